#include "css/styled_element_link.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "css/property_registry.h"
#include "css/style_maps.h"

namespace ht {

namespace {
std::unique_ptr<IElementStyleFacts> createFacts(TStyledHTMLNode* Node) {
  return std::make_unique<TElementStyleFacts>(Node);
}

// A weight list borrowed for one element's style and handed back cleared:
// a list keeps the room of its items and of its set of held values, which a
// fresh list per element would allocate again. Lists are taken from a pool
// of the thread, so a style computed while another is under way gets its own.
class TBorrowedWeightList {
 public:
  TBorrowedWeightList() {
    if (pool().empty()) {
      fList = std::make_unique<TCSSWeightList>();
    } else {
      fList = std::move(pool().back());
      pool().pop_back();
    }
  }
  ~TBorrowedWeightList() {
    fList->Clear();
    pool().push_back(std::move(fList));
  }
  TBorrowedWeightList(const TBorrowedWeightList&) = delete;
  TBorrowedWeightList& operator=(const TBorrowedWeightList&) = delete;
  TCSSWeightList& operator*() { return *fList; }

 private:
  std::unique_ptr<TCSSWeightList> fList;
  static std::vector<std::unique_ptr<TCSSWeightList>>& pool() {
    thread_local std::vector<std::unique_ptr<TCSSWeightList>> lists;
    return lists;
  }
};
}  // namespace

const TElementStyleClass ElementStyleFactsClass{"TElementStyleFacts", nullptr, createFacts};

TStyledElementLink* TStyledElementLink::Of(const TStyledHTMLNode* Node) {
  IElementStyleFacts* facts = Node ? Node->Style() : nullptr;
  return facts ? facts->StyleLink() : nullptr;
}

IStyledElement* TStyledElementLink::StyleParent() const { return Of(FNode->StyledParent()); }

IStyledElement* TStyledElementLink::StyleContainer() const {
  return FNode->Container == FNode ? nullptr : Of(FNode->Container);
}

float TStyledElementLink::NodeBorderWidth(int Side) const {
  switch (Side) {
    case 0: return FNode->BorderTop;
    case 1: return FNode->BorderRight;
    case 2: return FNode->BorderBottom;
    default: return FNode->BorderLeft;
  }
}

static_assert(std::is_same_v<TCSSGeneralProperties, uint8_t>);
static_assert(GeneralBit(cgBorder) == 1u << unsigned(IElementStyleFacts::TEdgeGroup::Border) &&
                  GeneralBit(cgMargin) == 1u << unsigned(IElementStyleFacts::TEdgeGroup::Margin) &&
                  GeneralBit(cgPadding) == 1u << unsigned(IElementStyleFacts::TEdgeGroup::Padding),
              "the inline group tests read the style's bits by edge group");

TElementStyleFacts::TElementStyleFacts(TStyledHTMLNode* Node)
    : FStyle(std::make_unique<TBaseElementStyle>()), FLink(Node, FStyle.get()) {
  FStyle->FElement = &FLink;
  exposeBits();
}

TElementStyleFacts::TElementStyleFacts(TStyledHTMLNode* Node, std::unique_ptr<TBaseElementStyle> AStyle)
    : FStyle(std::move(AStyle)), FLink(Node, FStyle.get()) {
  FStyle->FElement = &FLink;
  exposeBits();
}

void TElementStyleFacts::exposeBits() {
  // The style is this object's for its whole life.
  FGroupBits = &FStyle->GeneralProps;
  FRelativeBits = &FStyle->RelativeProps;
  FOwnProps = &FStyle->FOwnPropSet;
}

TElementStyleFacts::~TElementStyleFacts() = default;

namespace {
TCSSGeneralProperties groupBit(IElementStyleFacts::TEdgeGroup g) {
  switch (g) {
    case IElementStyleFacts::TEdgeGroup::Border: return GeneralBit(cgBorder);
    case IElementStyleFacts::TEdgeGroup::Margin: return GeneralBit(cgMargin);
    default: return GeneralBit(cgPadding);
  }
}
}  // namespace

bool TElementStyleFacts::HasGroup(TEdgeGroup Group) const { return FStyle->GeneralProps & groupBit(Group); }
bool TElementStyleFacts::RelativeGroup(TEdgeGroup Group) const { return FStyle->RelativeProps & groupBit(Group); }

float TElementStyleFacts::MarginPx(int Side) const {
  switch (Side) {
    case 0: return FStyle->MarginTopPx();
    case 1: return FStyle->MarginRightPx();
    case 2: return FStyle->MarginBottomPx();
    default: return FStyle->MarginLeftPx();
  }
}

float TElementStyleFacts::PaddingPx(int Side) const {
  switch (Side) {
    case 0: return FStyle->PaddingTopPx();
    case 1: return FStyle->PaddingRightPx();
    case 2: return FStyle->PaddingBottomPx();
    default: return FStyle->PaddingLeftPx();
  }
}

bool TElementStyleFacts::DeclaredMeasure(StringView PropName, TMeasure& Out) const {
  return declaredMeasure(FindCSSProp(PropName), Out);
}

namespace {

// Layout asks for a dozen declared sizes of every box on every pass, so the
// names are compared as bytes: comparing them unit by unit was the larger
// part of each look-up.
[[maybe_unused]] bool sameName(const String& A, StringView B) {
  return A.size() == B.size() && std::memcmp(A.data(), B.data(), B.size() * sizeof(char16_t)) == 0;
}

}  // namespace

bool TElementStyleFacts::DeclaredMeasureOf(TCSSProperty Id, StringView PropName, TMeasure& Out) const {
  // The entry of the id answers only when it is the one of the name. Every
  // caller passes an id with its own name, and the property table gives
  // each of these ids one name, so a full comparison is left to debug
  // builds: a dozen of them per box per pass cost more than the rest of the
  // look-up. A name of another length still goes by the name.
  const TCSSPropRec* rec = CSSPropRecOf(Id);
  if (!rec || rec->Name.size() != PropName.size()) rec = FindCSSProp(PropName);
  assert(!rec || rec->Id != Id || sameName(rec->Name, PropName));
  return declaredMeasure(rec, Out);
}

bool TElementStyleFacts::declaredMeasure(const TCSSPropRec* rec, TMeasure& Out) const {
  if (!rec) return false;
  // Most look-ups miss: the bit answers them here, as the search would first.
  const TCSSproperties& own = FStyle->FOwnPropSet;
  if (size_t(rec->Id) < own.size() && !own.test(size_t(rec->Id))) return false;
  if (!FStyle->FindOwnProp(rec->Id)) return false;
  Out.Init(FStyle.get());
  FStyle->GetMeasure(rec->Id, Out, FStyle->GetPropParent(*rec), false, false);
  return true;
}

void TElementStyleFacts::SaveLastPropsOnce() {
  if (FStyle->FLastProps.empty()) FStyle->SaveLastProps();
}

bool ComputeElementStyle(TStyledHTMLNode& Node, std::span<TCSSStyleSheet* const> Sheets) {
  if (!Node.Style()) Node.CreateStyle();
  auto* facts = (Node.Style() ? Node.Style()->AsElementStyleFacts() : nullptr);
  if (!facts) return false;
  TBaseElementStyle& style = facts->Style();
  // What the element model keeps in CurrentPC before matching: the node's
  // place among its siblings, and the link state of an anchor with a target.
  constexpr TCSSPseudoSet structural = PseudoBit(pcFirstChild) | PseudoBit(pcLastChild) | PseudoBit(pcOnlyChild) |
                                       PseudoBit(pcFirstOfType) | PseudoBit(pcOnlyOfType) | PseudoBit(pcRoot);
  style.CurrentPC = (style.CurrentPC & ~structural) | StructuralPseudoClasses(Node);
  if (Node.Tag() == u"a" && Node.HasAttribute(u"href")) style.CurrentPC |= PseudoBit(pcLink);
  TBorrowedWeightList borrowed;
  TCSSWeightList& wl = *borrowed;
  Node.CollectDeclarations(Sheets, wl);
  style.LoadProps(wl, false);
  // Without a snapshot to compare with, nothing points into replaced sheets.
  if (style.FLastProps.empty()) Node.ReleaseRetiredSheets();
  // The font size that em and rem of this node's subtree resolve against.
  const TBaseElementStyle* parent = style.FElement->StyleParent() ? style.FElement->StyleParent()->ElementStyle() : nullptr;
  style.IntFontSize = parent ? parent->IntFontSize : float(DefaultFontSizePx);
  const float px = style.FontSize().ToPixels();
  if (px > 0 && std::isfinite(px)) style.IntFontSize = px;
  Node.IncludeFlag(efStyleCalculated);
  return true;
}

}  // namespace ht
