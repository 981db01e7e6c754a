// The element's side of its computed style, apart from the document so
// that the style's declarations stay out of the drawing headers.
#include "css/styled_element_link.h"
#include "document/computed_style.h"
#include "document/element.h"

namespace ht {

void TElement::takeStyleFromParent(TElement* Child) {
  // A text child shares this element's style even when it already holds one, as does a child that
  // has none.
  if (!Child->FStyle || Child->IsText()) {
    Child->shareStyleOf(this);
    return;
  }
  if (!StyleCalculated()) return;
  auto* own = ElementStyleFactsOf(FStyle.get());
  auto* childStyle = ElementStyleFactsOf(Child->FStyle.get());
  // Inherit writes into the child's style object, so a child that only shares one is skipped; the
  // write would otherwise reach its other holders.
  if (own && childStyle && Child->OwnsStyle()) childStyle->Style().Inherit(own->Style());
}

const TElementStyleClass* TElement::StyleClass() const { return &ElementStyleClass; }

// Stores the font size resolved to pixels; a style this element does not own stays untouched.
void TElement::UpdateFontSize() {
  if (!FStyle || !OwnsStyle()) return;
  if (auto* facts = ElementStyleFactsOf(FStyle.get()))
    facts->Style().IntFontSize = facts->Style().FontSize().ToPixels();
}

void TElement::ResetStyle() {
  TStyledHTMLNode::ResetStyle();
  FLayoutFontKept = false;
  TElement* bodyNode = bodyElement();
  // Without a body, or on the body itself, there is no other text style to copy.
  if (!bodyNode || bodyNode == this) return;
  auto* own = ElementStyleFactsOf(FStyle.get());
  auto* body = ElementStyleFactsOf(bodyNode->FStyle.get());
  if (own && body && OwnsStyle()) own->Style().CalculatedTextStyle = body->Style().CalculatedTextStyle;
}

void TElement::setStyleDisplay(TDisplayStyle Value) {
  if (auto* own = ElementStyleFactsOf(FStyle.get()); own && OwnsStyle()) own->Style().SetDisplay(Value);
}

void TElement::setStyleFontSize(float Px) {
  if (auto* own = ElementStyleFactsOf(FStyle.get()); own && OwnsStyle()) {
    // Both sizes take Px, so 20 leaves 20 in each.
    own->Style().IntFontSize = Px;
    own->Style().RootBaseFontSize = Px;
  }
}

}  // namespace ht
