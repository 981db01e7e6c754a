#include "elements/table_cell_text.h"

#include "document/element.h"
#include "layout/text_element.h"
#include "markup/node_list.h"
#include "markup/text_extract.h"

namespace ht {

void AppendCellText(TElement* Cell, String& Out) {
  if (HoldsNoRawText(*Cell)) return;
  THtNodeList* nodes = Cell->ChildNodeList();
  if (!nodes) return;
  const size_t start = Out.size();
  for (THtNode* child : *nodes) {
    // Only a text element of exactly the text class: a derived class may
    // answer its raw text otherwise.
    if (child->ClassRefOf() == &TTextElement::ClassType) {
      auto* text = static_cast<TTextElement*>(child);
      if (text->HasFlag(efLineBreak)) Out += u"\r\n";
      else text->AppendVisibleText(Out);
    } else if (auto* h = dynamic_cast<THtmlNode*>(child)) {
      Out += h->GetRawInnerText();
    } else {
      Out.resize(start);
      Out += Cell->GetRawInnerText();
      return;
    }
  }
}

}  // namespace ht
