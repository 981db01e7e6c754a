// An element's style pass: the cascade into its computed style, and what
// layout and painting read from it (pseudo-classes of its place, its own
// sheet, ::before, ::after and ::marker, keyframes, display fix-ups,
// stacking contexts and z levels, visibility, change detection and
// transitions), then its children.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "css/counter_lookup.h"
#include "css/default_style_sheet.h"
#include "document/animation.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "document/element_registry.h"
#include "document/self_styles.h"
#include "markup/node_list.h"
#include "markup/str_utils.h"

namespace ht {

namespace {

const TStyledNodeFacts& nodeFacts() {
  static const TStyledNodeFacts facts;
  return facts;
}

bool outOfFlow(const TBaseElementStyle& S) {
  const TElementPosition p = S.Position();
  return p == epAbsolute || p == epFixed || p == epRunning || S.Float() != fNone;
}

TElementStyle* styleOf(const TStyledHTMLNode* E) { return E && E->OwnsStyle() ? ElementStyleOf(E) : nullptr; }

// Whether Class is the class named Name or derives from it (the table
// classes live above this unit, so they are known by name).
bool derivesFrom(const THtNodeClass* Class, std::string_view Name) {
  for (const auto* c = static_cast<const TClassRef<THtNode>*>(Class); c; c = c->ClassParent())
    if (c->ClassName() == Name) return true;
  return false;
}

bool rawTokenType(THTMLTokenType t) { return t == htScript || t == htStyle || t == htComment || t == htDirective; }

constexpr TCSSPseudoSet kStructural = PseudoBit(pcFirstChild) | PseudoBit(pcLastChild) | PseudoBit(pcOnlyChild) |
                                      PseudoBit(pcFirstOfType) | PseudoBit(pcOnlyOfType) | PseudoBit(pcRoot);

// z-index is kept within +-1e8 so that tripling it stays within 32 bits.
constexpr int32_t kZLimit = 100000000;

}  // namespace

bool THtDocument::CalcStyle(TCSSStyleSheet* AStyles) {
  if (Painting) return false;
  if (auto* facts = ElementStyleFactsOf(Style())) facts->Style().SetDisplay(dsBlock);
  if (!StyleCalculated()) {
    FRunningElements.clear();
    FFootNotes.clear();
  }
  SetCounter(u"footnote", 0);
  bool result = false;
  {
    std::lock_guard<std::recursive_mutex> guard(FLayoutLock);
    struct TCalculating {
      bool& Flag;
      ~TCalculating() { Flag = false; }
    } calculating{FCalculatingStyle}, listsKept{FChildListsKept};
    const TCounterPass counting;
    FCalculatingStyle = true;
    if (AStyles) AStyles->TestMediaSets(Media, ClientWidth, DeviceWidth);
    // Taken before the pass: nodes the pass itself adds get a full walk
    // next time.
    const uint64_t lists = ChildListChangeStamp();
    FChildListsKept = FStyledChildLists == lists || (FAppended && FAppendListsKept);
    FStyledChildLists = lists;
    result = TElement::CalcStyle(AStyles);
    FAppendStyleAlone = false;
  }
  Changed = false;
  return result;
}

void THtDocument::RecalcStyles() {
  if (FIndexesDirty) RecalcIndexes();
  SetStyleCalculated(false);
  // Each element's pass compares its style with the one it had and marks
  // its box for layout when what changed is read by layout.
  CalcStyle(Styles.get());
}

void THtDocument::RecalcStylesForWholeLayout() {
  RecalcStyles();
  FFullRecalcRequest = true;
}

// One pass over the earlier siblings (stepping back sibling by sibling
// searched the list again at each step: every list marker of a long list
// cost the square of its place).
int TElement::TagIndex() const { return THtNode::TagIndex(); }

void TElement::InsertZLevel(int32_t Level) {
  auto it = std::lower_bound(FZLevels.begin(), FZLevels.end(), Level);
  if (it == FZLevels.end() || *it != Level) FZLevels.insert(it, Level);
}

bool TElement::CalcChildStyles(TCSSStyleSheet* Styles) {
  bool changed = false, restyledBelow = false, markedBelow = false;
  // A kept block whose only marked child is the one appended last: the
  // others would each find their style kept, but for those that restyle
  // below on every pass (no child list changed since the pass that
  // listed them).
  TLayoutMemo* memo = FMemos ? FMemos->Layout.get() : nullptr;
  int everyPass = 0;
  // Styles one child and notes what its pass left below it, listing the
  // (at most two) children that restyle below on every pass.
  auto styleChild = [&](TElement* e) {
    changed |= e->CalcStyle(Styles);
    const bool below = e->FRestyledBelow || e->RestyledEveryPass();
    const bool counters = e->HasFlag(efHasCounters);
    restyledBelow |= below || counters;
    markedBelow |= e->FChildNeedsStyle;
    if (memo && everyPass >= 0 && (below || counters)) {
      if (everyPass < 2 && !counters) memo->EveryPassChildren[everyPass++] = e;
      else everyPass = -1;
    }
  };
  if (THtDocument* d = Document; d && d->FAppendStyleAlone && d->FAppendTo == this && d->FAppended &&
                                 d->FChildListsKept && StyleCalculated() && Count() > 0 &&
                                 GetNode(Count() - 1) == d->FAppended &&
                                 (!FRestyledBelow || (memo && memo->EveryPassCount >= 0))) {
    FChildNeedsStyle = false;
    TElement* visit[3] = {};
    int n = 0;
    if (FRestyledBelow)
      for (int i = 0; i < memo->EveryPassCount; ++i) visit[n++] = memo->EveryPassChildren[i];
    visit[n++] = d->FAppended;
    // The list comes out as the walk over all children would leave it: the
    // others kept what they were.
    for (int i = 0; i < n; ++i) styleChild(visit[i]);
  } else {
    FChildNeedsStyle = false;
    // Siblings after one that resets counters count again on every pass,
    // with everything below them: the reset starts its counters afresh.
    bool afterCounters = false;
    for (int i = 0; i < Count(); ++i)
      if (auto* e = AsElement(GetNode(i))) {
        if (afterCounters) e->SetFlag(efStyleCalculated, false, false, true);
        styleChild(e);
        afterCounters |= e->HasFlag(efHasCounters);
      }
  }
  if (memo) memo->EveryPassCount = everyPass;
  FRestyledBelow = restyledBelow;
  // A child whose pass did not go into its children keeps its mark, and
  // so this element keeps its own: marks never stand below an unmarked
  // ancestor, which is what lets marking stop at the first marked one.
  if (markedBelow) FChildNeedsStyle = true;
  return changed;
}

void TElement::RestyleSelf() {
  if (Document && Document->Styles) CalcStyle(Document->Styles.get());
}

void TElement::processSelfStyle() {
  setSelfStyleSheet(nullptr);
  const String& virtualStyle = VirtualSelfStyle();
  const String style = GetAttribute(u"style");
  const String& ownCSS = OwnCSS();
  // Presentational declarations have a sheet of their own, of less weight.
  if (style.empty() && ownCSS.empty()) {
    IncludeFlag(efSelfStyleProcessed);
    return;
  }
  auto parse = [&] {
    auto sheet = std::make_unique<TCSSStyleSheet>();
    if (!style.empty()) sheet->ParseValues(style, InlineStyleWeight);
    // Read after the attribute's, so they win over them.
    if (!ownCSS.empty()) sheet->ParseValues(ownCSS, InlineStyleWeight);
    return sheet;
  };
  TSelfStyles* cache = InlineStyleCache();
  if (Document && Document->SharedStyles && cache && virtualStyle.empty() && ownCSS.empty()) {
    // Elements with the same style text share one sheet; one that also has
    // presentational declarations keeps a private one.
    TCSSStyleSheet* shared = cache->FindOrAdd(style, parse);
    shared->RefCounter++;
    setSelfStyleSheet(shared);
    return;
  }
  setSelfStyleSheet(parse().release());
}

void TElement::keyframeAnimation(TCSSStyleSheet* Styles) {
  TElementStyle* st = styleOf(this);
  THtDocument* doc = Document;
  if (!st || !doc) return;
  std::lock_guard<std::recursive_mutex> guard(doc->FAnimationLock);
  if (st->Animation && !st->Animation->Active) {
    // The cascade no longer names it: its driver goes with it.
    std::vector<TAbstractAnimation*> drivers;
    for (const auto& a : doc->Animations())
      if (a->Element == this && dynamic_cast<TAnimatedElement*>(a.get())) drivers.push_back(a.get());
    for (TAbstractAnimation* d : drivers) doc->DeleteAnimation(d);
    st->Animation.reset();
  }
  TCSSAnimation* a = st->Animation.get();
  if (!a || a->Iterations.load() == 0) return;
  if (a->Steps.empty()) {
    Styles->GetAnimationSteps(a->Name, a->Steps);
    auto driver = std::make_unique<TAnimatedElement>();
    driver->Element = this;
    doc->AddAnimation(driver.release());
  }
  TCSSWeightList& wl = *doc->FWeights;
  wl.Clear();
  if (a->Duration > 0) {
    Styles->GetAnimationSelectors(a->Name, a->StepDuration(), wl);
    if (wl.Count() > 0) st->LoadProps(wl, true);
  }
}

namespace {
std::atomic<uint64_t> styleChanges{1};
}  // namespace

uint64_t StyleChangeStamp() { return styleChanges.load(std::memory_order_relaxed); }
void NoteStyleChange() { styleChanges.fetch_add(1, std::memory_order_relaxed); }

// One element's style pass, step by step. The steps run in the order
// CalcStyle lists them; what one step leaves for a later one is a field.
struct TElement::TStylePass {
  TElement& E;
  THtDocument& Doc;
  TElementStyle& St;          // the element's own computed style
  TCSSStyleSheet* Styles;     // the document's sheet
  bool Changed;               // the result: this style or one below changed
  uint32_t OldPC = 0;         // pseudo-classes before the pass, for transitions
  // Display and visibility before the pass, for change detection.
  TDisplayStyle OldDisplay{};
  TCSSVisibility OldVisibility{};
  TElementStyle* ParentStyle = nullptr;  // inherited from; null at the root
  TCSSStyleSheet* UA = nullptr;          // the built-in sheet, when there is one
  // The document's lists for ::before and ::after, null where the element
  // has no such pseudo-element.
  TCSSWeightList* BeforeWL = nullptr;
  TCSSWeightList* AfterWL = nullptr;
  bool Visible = false;  // efVisible as this pass sets it
  // The box was laid out with this style's edges and the pass asks for no
  // layout of it (nothing changed, or a change painting alone shows).
  bool EdgesStay = false;

  TStylePass(TElement& AE, THtDocument& ADoc, TElementStyle& ASt, TCSSStyleSheet* AStyles)
      : E(AE), Doc(ADoc), St(ASt), Styles(AStyles), Changed(ASt.PropertySet.none() && !AE.StyleCalculated()) {}

  bool rawText();
  bool keptStyle();
  void prepare();
  void cascade();
  void resolveFontSize();
  void pseudoElementsAndMarker();
  void blockify();
  void detectChange();
  void updateVisibility();
  void markOutOfFlow();
};

// Text shares its parent's style: only its visibility follows.
void TElement::calcTextStyle() {
  FLayoutFontKept = false;
  FChildNeedsStyle = false;  // nothing below is restyled on its own
  NoteStyleChange();
  TElement* p = Parent();
  if (!p || p->HasFlag(efVisible)) IncludeFlag(efVisible);
  else ExcludeFlag(efVisible);
  IncludeFlag(efStyleCalculated);
}

bool TElement::CalcStyle(TCSSStyleSheet* Styles) {
  THtDocument* doc = Document;
  TElementStyle* st = styleOf(this);
  if (!st || !doc || !Styles) {
    calcTextStyle();
    return false;
  }
  TStylePass pass(*this, *doc, *st, Styles);
  if (pass.rawText() || pass.keptStyle()) return pass.Changed;
  pass.prepare();
  pass.cascade();
  pass.resolveFontSize();
  keyframeAnimation(Styles);
  // Edges given as a share of another box are worked out by layout, against
  // widths this pass does not know; CalcEdges clears them. A restyle that
  // asks for no layout of the box (nothing changed, or only what painting
  // shows) leaves them as laid out, since a box whose layout is kept is not
  // asked for them again, and a window paints what the restyle left. So
  // with the margins, which layout settles by the box's final display (a
  // table row has none, a cell's place in its row sets its own) and
  // against its container's width.
  const float paddings[4] = {PaddingTop, FPaddingRight, PaddingBottom, FPaddingLeft};
  const float borders[4] = {BorderTop, BorderRight, BorderBottom, BorderLeft};
  const float margins[4] = {MarginTop, MarginRight, MarginBottom, MarginLeft};
  CalcEdges();
  PrepareStacking();
  pass.pseudoElementsAndMarker();
  pass.blockify();
  pass.detectChange();
  pass.updateVisibility();
  if (pass.Changed) UpdateStyleFlags();
  if (const IElementStyleFacts* facts = Style(); facts && (!pass.Changed || pass.EdgesStay)) {
    using TGroup = IElementStyleFacts::TEdgeGroup;
    MarginTop = margins[0];
    MarginRight = margins[1];
    MarginBottom = margins[2];
    MarginLeft = margins[3];
    if (facts->HasGroupInline(TGroup::Padding) && facts->RelativeGroupInline(TGroup::Padding)) {
      PaddingTop = paddings[0];
      FPaddingRight = paddings[1];
      PaddingBottom = paddings[2];
      FPaddingLeft = paddings[3];
    }
    if (facts->HasGroupInline(TGroup::Border) && facts->RelativeGroupInline(TGroup::Border)) {
      BorderTop = borders[0];
      BorderRight = borders[1];
      BorderBottom = borders[2];
      BorderLeft = borders[3];
    }
  }
  pass.Changed = CalcChildStyles(Styles) || pass.Changed;
  // The children's last styles may hold values of a sheet this element has
  // just replaced (a row's presentational sheet, read by its cells): it is
  // freed once they have been styled again.
  ReleaseRetiredSheets();
  if (doc->Paged && st->Position() == epRunning) doc->AddRunningElement(this);
  IncludeFlag(efStyleCalculated);
  pass.markOutOfFlow();
  return pass.Changed;
}

// Script, style, comments and directives hold raw text only: never shown.
bool TElement::TStylePass::rawText() {
  if (!rawTokenType(E.TagType)) return false;
  E.FChildNeedsStyle = false;  // raw text only below
  St.SetDisplay(dsNone);
  E.ExcludeFlag(efVisible);
  E.IncludeFlag(efStyleCalculated);
  return true;
}

// Whether the element keeps its style from the last pass; its subtree is
// then walked only where something below may have changed.
bool TElement::TStylePass::keptStyle() {
  OldPC = St.CurrentPC;
  // The document's own counter (footnotes) is bookkeeping, not content:
  // it does not restyle the whole tree on every pass.
  // Its children count again on every pass, so it resets its counters
  // again first: restyled itself, it takes its counter-reset anew.
  if (E.HasFlag(efHasCounters) && &E != &Doc) {
    E.ExcludeFlag(efStyleCalculated);
    for (int i = 0; i < E.Count(); ++i)
      if (auto* s = dynamic_cast<TStyledHTMLNode*>(E.GetNode(i))) s->SetFlag(efStyleCalculated, false, false, true);
  }
  if (E.StyleCalculated()) {
    if (E.Parent() && !E.Parent()->StyleCalculated()) E.ExcludeFlag(efStyleCalculated);
    // Nothing below went stale since the last pass, no node was added or
    // moved and nothing below restyles on every pass: the subtree stays.
    if (E.StyleCalculated() && !E.FChildNeedsStyle && !E.FRestyledBelow && Doc.FChildListsKept) return true;
    if (E.StyleCalculated()) {
      Changed = E.CalcChildStyles(Styles) || Changed;
      return true;
    }
  }
  NoteStyleChange();
  return false;
}

// What the cascade starts from: the pseudo-classes of the element's place,
// its font size, the snapshot for change detection, the reset style and
// what it inherits.
void TElement::TStylePass::prepare() {
  // Counters come from this pass's counter-reset alone: one the element no
  // longer resets (its class, its style or its markup changed) must not go
  // on counting its siblings and descendants.
  if (E.HasFlag(efHasCounters) && &E != &Doc) {
    E.Counters.clear();
    E.ExcludeFlag(efHasCounters);
  }
  if (E.Tag() == u"a" && E.HasAttribute(u"href")) St.CurrentPC |= PseudoBit(pcLink);
  if (E.Tag() == u"body" && Doc.BodyElement != &E && !(E.Parent() && E.Parent()->Tag() == u"foreignobject"))
    E.SetTag(u"xbody");
  E.ExcludeFlag(efHasOutOfFlowElements);
  // The place among the siblings is worked out again on every pass: an
  // insertion may have moved it.
  if (!E.Parent() || E.Parent()->ChildNodeList())
    St.CurrentPC = (St.CurrentPC & ~kStructural) | StructuralPseudoClasses(E);
  E.UpdateFontSize();
  OldDisplay = St.Display();
  OldVisibility = St.Visibility;
  if (!Doc.Paged && St.FLastProps.empty()) St.SaveLastProps();
  {
    // The reset writes the keyframe state the animation thread reads.
    std::lock_guard<std::recursive_mutex> guard(Doc.FAnimationLock);
    E.ResetStyle();
  }
  ParentStyle = styleOf(E.Parent());
  if (ParentStyle) St.Inherit(*ParentStyle);
}

// The matching declarations of every sheet, in the order of their weight:
// the element's own into the document's list and loaded, those of
// ::before and ::after into theirs for the pseudo-elements.
void TElement::TStylePass::cascade() {
  UA = DefaultStyleSheet();
  const ICSSNodeFacts& facts = nodeFacts();
  if (!E.HasFlag(efSelfStyleProcessed)) {
    E.processSelfStyle();
    E.FPseudoElements = 0;
    if (UA) UA->GetElementPseudoClasses(E, facts, E.FPseudoElements);
    Styles->GetElementPseudoClasses(E, facts, E.FPseudoElements);
  }
  St.CurrentPC &= ~PseudoBit(pcEmpty);
  if (E.Content().empty() && !HasContentNodes(E)) St.CurrentPC |= PseudoBit(pcEmpty);

  TCSSWeightList& wl = *Doc.FWeights;
  wl.Clear();
  if ((E.FPseudoElements & PseudoBit(pcBefore)) && ((UA && UA->Before) || Styles->Before)) {
    BeforeWL = Doc.FBeforeWeights.get();
    BeforeWL->Clear();
  }
  if ((E.FPseudoElements & PseudoBit(pcAfter)) && ((UA && UA->After) || Styles->After)) {
    AfterWL = Doc.FAfterWeights.get();
    AfterWL->Clear();
  }
  if (UA) UA->GetElementSelectors(E, facts, wl, &UA->Main, 0);
  Styles->GetElementSelectors(E, facts, wl, &Styles->Main, 0);
  if (TCSSStyleSheet* p = E.PresentationalStyleSheet())
    p->GetAllSelectors(wl, PresentationalWeight, PresentationalOrder);
  if (TCSSStyleSheet* own = E.SelfStyleSheet()) own->GetAllSelectors(wl);
  E.NoteOwnSheetsCascaded();
  for (auto [list, bit] : {std::pair{BeforeWL, pcBefore}, std::pair{AfterWL, pcAfter}}) {
    if (!list) continue;
    for (TCSSStyleSheet* sheet : {UA, Styles}) {
      if (!sheet) continue;
      const TCSSStyleMaps* map = bit == pcBefore ? sheet->Before.get() : sheet->After.get();
      if (map) sheet->GetElementSelectors(E, facts, *list, map, PseudoBit(bit));
    }
  }
  St.LoadProps(wl, false);
}

void TElement::TStylePass::resolveFontSize() {
  // The root starts from the document's default size, when it has one.
  const float base = ParentStyle               ? ParentStyle->IntFontSize
                     : Doc.DefaultFontSize > 0 ? Doc.DefaultFontSize
                                               : float(DefaultFontSizePx);
  if (!ParentStyle) St.RootBaseFontSize = base;
  const float px = St.FontSize().ToPixels();
  St.IntFontSize = base;
  if (px > 0 && std::isfinite(px)) St.IntFontSize = St.Zoom != 0 ? px / St.Zoom : 1;
}

void TElement::TStylePass::pseudoElementsAndMarker() {
  E.updatePseudoElement(E.Before, BeforeWL, Styles);
  E.updatePseudoElement(E.After, AfterWL, Styles);
  // A footnote's call: the ::after of a footnote element sits in the text
  // it belongs to and carries the note's text as its title.
  if (E.After && St.Position() == epRunning && St.Float() == fFootNote) {
    E.After->Container = E.NearestBlockParent();
    E.After->SetAttr(u"title", E.GetInnerText());
  }
  if (St.Display() == dsListItem && Styles->Marker) {
    TCSSWeightList& wl = *Doc.FWeights;
    wl.Clear();
    Styles->GetElementSelectors(E, nodeFacts(), wl, Styles->Marker.get(), PseudoBit(pcMarker));
    if (wl.Count() > 0) {
      St.LoadProps(wl, true);
      E.GenerateContent(&E);
    }
  }
}

void TElement::TStylePass::blockify() {
  if (Doc.Paged) St.ZIndex = 0;
  if (St.Float() != fNone || St.Position() == epAbsolute || St.Position() == epFixed ||
      St.Position() == epRunning) {
    // A flex container stays one: out of flow it is a box of its own.
    const TDisplayStyle d = St.Display();
    if (d == dsInlineFlex)
      St.SetDisplay(dsFlex);
    else if (d != dsInlineBlock && d != dsNone && d != dsTable && d != dsTableCell && d != dsFlex)
      St.SetDisplay(dsBlock);
  }
  if (St.Display() == dsInline && E.InlineLaysOutAsBlock()) St.SetDisplay(dsInlineBlock);
}

// Compares with the snapshot: asks the document for the relayout or
// repaint the change needs and starts transitions.
void TElement::TStylePass::detectChange() {
  if (E.Container != &E) {
    // An empty snapshot is a style that declared nothing: what it declares
    // now is a change too (padding given to a bare span). Before the first
    // layout there is nothing to compare with.
    const bool snapshot = !St.FLastProps.empty() || (Doc.FLaidOut && !Doc.Paged);
    if (St.Display() != dsNone && snapshot) {
      bool recalc = false, repaint = Doc.NeedRepaint;
      Changed = St.StyleChanged(recalc, repaint) || Changed;
      EdgesStay = !recalc;
      if (recalc) {
        // This box, what contains it and what it contains are laid out
        // again; the rest may keep their layout.
        E.SetFlag(efNeedRecalc, true, true, true);
        Doc.NeedRecalc.RequestMarked();
        // A fresh element appended (and what it holds) is laid out with
        // its block, as the append asks: it is no root of its own.
        bool appended = false;
        for (const THtNode* n = Doc.FAppended ? &E : nullptr; n && !appended; n = n->Parent())
          appended = n == Doc.FAppended;
        if (!appended && (Doc.FRelayoutRoots == 0 || (Doc.FRelayoutRoots == 1 && Doc.FRelayoutRoot == &E))) {
          Doc.FRelayoutRoot = &E;
          Doc.FRelayoutRoots = 1;
          Doc.FRelayoutRootByText = false;
        } else if (!appended) {
          Doc.FRelayoutRoots = 2;
        }
      }
      Doc.NeedRepaint = repaint;
    } else {
      Changed = Changed || OldDisplay != St.Display() || OldVisibility != St.Visibility;
    }
  } else if (&E == static_cast<TElement*>(&Doc) && Doc.FLaidOut && !Doc.Paged) {
    // The root is its own container, and its box is placed by the
    // document's pass only: a change its layout reads (a theme class on
    // html giving it a width or margins) lays everything out again.
    bool recalc = false, repaint = Doc.NeedRepaint;
    Changed = St.StyleChanged(recalc, repaint) || Changed;
    if (recalc) {
      Doc.NeedRecalc = true;
      Doc.FFullRecalcRequest = true;
    }
    Doc.NeedRepaint = repaint;
  }
  if (OldDisplay != St.Display()) {
    EdgesStay = false;
    Doc.NeedRepaint = true;
    // A fresh element appended to a block takes its first display here:
    // it is laid out with the append, which asked for layout already.
    bool fresh = false;
    if (Doc.FAppended)
      for (const THtNode* n = &E; n && !fresh; n = n->Parent()) fresh = n == Doc.FAppended;
    if (!fresh) {
      Doc.NeedRecalc = true;
      Doc.FFullRecalcRequest = true;
    }
  } else if (OldVisibility != St.Visibility) {
    Doc.NeedRepaint = true;
  }
  if ((Changed || St.CurrentPC != OldPC) && (St.IsSet(cspTransition) || St.Transitions)) {
    auto& list = Doc.FTransitionElements;
    if (std::find(list.begin(), list.end(), &E) == list.end()) list.push_back(&E);
    St.ApplyTransitions();
  }
  St.FLastProps.clear();
}

void TElement::TStylePass::updateVisibility() {
  if ((St.Float() == fLeft || St.Float() == fRight) && E.Parent())
    if (TStyledHTMLNode* bc = E.BlockContainer()) bc->IncludeFlag(efHasFloatElements);
  Visible = St.Display() != dsNone && St.Visibility != cvHidden &&
            (!E.Parent() || E.Parent()->HasFlag(efVisible)) && (Doc.Paged || St.Position() != epRunning);
  if (Visible) E.IncludeFlag(efVisible);
  else E.ExcludeFlag(efVisible);
  // The pseudo-elements took their visibility from this element's flag
  // before it was known for this pass: on the first pass it is still clear,
  // and a block or inline-block ::before would keep its room unpainted.
  for (TStyledHTMLNode* n : {E.Before, E.After}) {
    auto* pe = static_cast<TElement*>(n);
    TElementStyle* ps = styleOf(pe);
    if (!ps || pe->Content() == u"none") continue;
    if (Visible && ps->Display() != dsNone && ps->Visibility != cvHidden) pe->IncludeFlag(efVisible);
    else pe->ExcludeFlag(efVisible);
    // Its generated text follows it: hidden text is not painted.
    for (int i = 0; i < pe->Count(); ++i)
      if (auto* t = dynamic_cast<TElement*>(pe->GetNode(i)); t && t->IsText()) {
        if (pe->HasFlag(efVisible)) t->IncludeFlag(efVisible);
        else t->ExcludeFlag(efVisible);
      }
  }
}

// Out-of-flow boxes (and relative ones) are looked for only below
// ancestors that say they hold some.
void TElement::TStylePass::markOutOfFlow() {
  auto markUp = [](TStyledHTMLNode* From) {
    for (TStyledHTMLNode* n = From; n; n = n->StyledParent()) n->IncludeFlag(efHasOutOfFlowElements);
  };
  for (TStyledHTMLNode* pe : {E.Before, E.After})
    if (TElementStyle* ps = styleOf(pe); ps && outOfFlow(*ps)) markUp(&E);
  if ((outOfFlow(St) || St.Position() == epRelative) && E.Parent() && E.HasFlag(efVisible)) markUp(E.Parent());
}

void TElement::PrepareStacking() {
  TElementStyle* st = styleOf(this);
  THtDocument* doc = Document;
  if (!st || !doc) return;
  const TElementPosition pos = st->Position();
  const bool root = !Parent() || Container == this;
  if (st->IsSet(cspOpacity) || st->IsSet(cspTransform) || st->IsSet(cspZIndex) || pos == epAbsolute ||
      pos == epFixed || root || IsReplacedElement() || doc->BodyElement == this) {
    FZLevels.assign(1, 0);
    IncludeFlag(efStackingContext);
  } else {
    ExcludeFlag(efStackingContext);
  }
  const TFloat fl = st->Float();
  st->BlockifiedInline = false;
  if (fl != fNone || pos == epAbsolute || pos == epFixed) {
    const TDisplayStyle d = st->Display();
    st->BlockifiedInline = d == dsInlineFlex || d == dsInline || d == dsInlineBlock || d == dsInlineTable;
    if (d == dsInlineFlex)
      st->SetDisplay(dsFlex);
    else if (d == dsInline || d == dsInlineBlock || d == dsInlineTable)
      st->SetDisplay(dsBlock);
  }
  if (HasFlag(efDrag) && st->Position() == epStatic) st->SetPosition(epRelative);
  if (fl == fFootNote) {
    if (!HasClass(u"footnote")) AddClass(u"footnote");
    st->SetPosition(epRunning);
  }
  FindContainer();
  auto* container = dynamic_cast<TElement*>(Container);
  TElementStyle* cs = container && container != this ? styleOf(container) : nullptr;
  if (st->Display() == dsTableRowGroup && cs && cs->Display() != dsTable && cs->Display() != dsInlineTable)
    st->SetDisplay(dsBlock);
  // Rows and cells are laid out by the table elements alone. Any other
  // element with a table display would be sized by neither, leaving its
  // content without height, so a table or row of divs is laid out as a block
  // (an inline table as an inline block) and its cells as inline blocks: the
  // content keeps its size and cells stand side by side. Such a block still
  // holds its floats and keeps out of those beside it, as a table does.
  st->TableAsBlock = false;
  if (!derivesFrom(ClassRefOf(), "TTableElement") && !derivesFrom(ClassRefOf(), "TTableRow")) {
    const TDisplayStyle d = st->Display();
    if (d == dsTable || d == dsTableRow) {
      st->SetDisplay(dsBlock);
      st->TableAsBlock = true;
    } else if (d == dsInlineTable) {
      st->SetDisplay(dsInlineBlock);
    }
  }
  if (st->Display() == dsTableCell && std::string_view(ClassRefOf()->ClassName()) != "TTableCell") {
    st->SetDisplay(dsInlineBlock);
    IncludeFlag(efTableCell);
  } else {
    // Restyled to another display, it is aligned as a cell no more.
    ExcludeFlag(efTableCell);
  }
  const bool flexContainer = cs && (cs->Display() == dsFlex || cs->Display() == dsInlineFlex);
  if (st->Display() == dsInline && flexContainer) {
    st->SetDisplay(dsInlineBlock);
  } else if (st->Display() == dsInlineBlock && flexContainer) {
    // An item declared an inline block is a flex item like any box: it
    // keeps its margins on the main axis as a block does. (Read from the
    // declaration: the display this step set on an inline child stays.)
    PCSSValue declared = st->FindOwnProp(cspDisplay);
    if (declared && !declared->Inherit && !declared->Tokens.empty() && declared->Tokens[0].Color == dsInlineBlock)
      st->SetDisplay(dsBlock);
  }
  if (st->ZIndex != 0) st->ZIndex = std::clamp(st->ZIndex, -kZLimit, kZLimit) * 3;
  else if (st->Position() != epStatic || fl != fNone) st->ZIndex = 1;
  if (cs && !container->HasFlag(efStackingContext)) st->ZIndex += cs->ZIndex;
  if (doc->DragElement == this) st->ZIndex = 1000;
  if (root) st->ZIndex = 0;
  if (st->ZIndex != 0) {
    for (auto* c = container; c; c = c->Container == c ? nullptr : dynamic_cast<TElement*>(c->Container))
      if (c->HasFlag(efStackingContext)) {
        c->InsertZLevel(st->ZIndex);
        break;
      }
  }
  const TElementStyle* ps = styleOf(Parent());
  st->CalculatedOpacity = st->Opacity() * (Parent() ? (ps ? ps->CalculatedOpacity : 1.0f) : doc->Opacity);
  const TCSSWritingMode wm = st->WritingMode();
  if (wm == wmVerticalRL || wm == wmVerticalLR || wm == wmSidewaysRL || wm == wmSidewaysLR) IncludeFlag(efVertical);
  else ExcludeFlag(efVertical);
}

void TElement::UpdateStyleFlags() {
  TElementStyle* st = styleOf(this);
  if (!st) return;
  if (st->Position() == epFixed && st->Display() != dsNone && Document) Document->HasFixedAttachment = true;
  if (st->Filter() && Document) Document->HasFilters = true;
  if (st->BackgroundPresent()) IncludeFlag(efHasBackground);
  else ExcludeFlag(efHasBackground);
  if (st->BorderPresent() || st->PageBreakBefore() == pbAlways || st->PageBreakAfter() == pbAlways)
    IncludeFlag(efHasBorder);
  else
    ExcludeFlag(efHasBorder);
  CalcRelativeEdges();
}

void TElement::updatePseudoElement(TStyledHTMLNode*& Slot, TCSSWeightList* List, TCSSStyleSheet* Styles) {
  THtDocument* doc = Document;
  TElementStyle* st = styleOf(this);
  bool createdOrFreed = false;
  auto* pe = static_cast<TElement*>(Slot);
  // Generated text is no edit, so no text change asks for layout: a new
  // text (an attr() or counter that changed) does so below.
  const String oldText = pe ? String(pe->Content()) : String();
  // Outside the style pass (a hover's restyle) the text is not generated
  // again, so an empty content there says nothing of a change.
  bool textRegenerated = false;
  // Rules that give no content make no pseudo-element: a universal reset
  // ("*::before { box-sizing: border-box }") must leave no empty box, nor
  // an item in a flex container.
  // Nor does a winning "none" or "normal", which a restyle may bring over
  // an earlier text: the box goes with its text.
  auto givesContent = [](const TCSSWeightList& L) {
    for (int32_t i = L.Count() - 1; i >= 0; --i)
      if (PCSSValue v = L.ValueAt(i); v && v->PropRec && v->PropRec->Id == cspContent)
        return !(v->Tokens.size() == 1 && v->Tokens[0].CType == ctIdent &&
                 (SameTextAscii(v->Tokens[0].Name, u"none") || SameTextAscii(v->Tokens[0].Name, u"normal")));
    return false;
  };
  if (List && List->Count() > 0 && givesContent(*List)) {
    if (pe) {
      pe->SetContent(u"");
      // Its counters come from this pass's declarations alone: one it
      // started by counting must not be counted on from last pass's value.
      pe->Counters.clear();
      pe->ExcludeFlag(efHasCounters);
    } else {
      pe = new TElement();
      pe->SetParent(this);
      Slot = pe;
      pe->FindContainer();
      pe->UpdateFontSize();
      createdOrFreed = true;
    }
    TElementStyle* ps = styleOf(pe);
    pe->Index = Index;
    ps->SaveLastProps();
    pe->ResetStyle();
    ps->Inherit(*st);
    ps->LoadProps(*List, false);
    if (!ps->FindOwnProp(cspContent)) {
      pe->SetContent(u"");
      textRegenerated = true;
    } else if (doc->FCalculatingStyle) {
      GenerateContent(pe);
      textRegenerated = true;
    }
    if (pe->Content() != u"none") {
      pe->FindContainer();
      pe->UpdateFontSize();
      // Taken out of the flow, a generated box is a block as an element is.
      // Relatively positioned it stays in its line: an icon or arrow nudged
      // a pixel or two ("position: relative; top: 1px") must not go onto a
      // line of its own.
      const TElementPosition pp = ps->Position();
      if (ps->Display() != dsNone && (pp == epAbsolute || pp == epFixed || pp == epRunning || ps->Float() != fNone) &&
          ps->Display() != dsInlineBlock)
        ps->SetDisplay(dsBlock);
      // A generated box in a flex container is an item as any inline child
      // is; left inline, its text would find the container as its own and
      // be laid out at the container's content start.
      if (ps->Display() == dsInline && (st->Display() == dsFlex || st->Display() == dsInlineFlex))
        ps->SetDisplay(dsInlineBlock);
      if (ps->BackgroundPresent()) pe->IncludeFlag(efHasBackground);
      else pe->ExcludeFlag(efHasBackground);
      if (ps->BorderPresent()) pe->IncludeFlag(efHasBorder);
      else pe->ExcludeFlag(efHasBorder);
      if (ps->Display() != dsNone && ps->Visibility != cvHidden && Visible()) pe->IncludeFlag(efVisible);
      else pe->ExcludeFlag(efVisible);
      if (pe->Content().empty()) {
        // The text an earlier content made goes once the content is
        // generated again as empty (outside the style pass it is kept).
        if (textRegenerated)
          for (int i = pe->Count() - 1; i >= 0; --i)
            if (auto* c = dynamic_cast<TElement*>(pe->GetNode(i)); c && c->IsText()) pe->DeleteChild(c);
        for (int i = 0; i < pe->Count(); ++i)
          if (auto* c = dynamic_cast<TElement*>(pe->GetNode(i))) c->CalcStyle(Styles);
      } else {
        auto* text = pe->Count() > 0 ? dynamic_cast<TElement*>(pe->GetNode(0)) : nullptr;
        if (text && !text->IsText()) {
          pe->DeleteChild(text);
          text = nullptr;
        }
        if (!text) {
          std::unique_ptr<TElement> made = doc->CreateTextNode(u"");
          text = made.get();
          pe->InsertAfter(nullptr, made.release());
        }
        text->FindContainer();
        text->SetContent(pe->Content());
        text->CalcStyle(Styles);
      }
      pe->keyframeAnimation(Styles);
      ps->ApplyTransitions();
    }
  } else if (pe) {
    if (auto* c = dynamic_cast<TElement*>(Container); c && c->SelfFlow) c->SelfFlow->Reset();
    Slot = nullptr;
    delete pe;
    pe = nullptr;
    createdOrFreed = true;
  }
  if (createdOrFreed) {
    doc->NeedRecalc = true;
    doc->NeedRepaint = true;
  }
  if (pe) {
    TElementStyle* ps = styleOf(pe);
    bool recalc = false, repaint = doc->NeedRepaint;
    ps->StyleChanged(recalc, repaint);
    if (recalc) doc->NeedRecalc = true;
    doc->NeedRepaint = repaint;
    if (!createdOrFreed && textRegenerated && pe->Content() != oldText) {
      // The box and what contains it are laid out again; a partial layout
      // would keep the runs of the old text.
      pe->SetFlag(efNeedRecalc, true, true, true);
      doc->NeedRecalc.RequestMarked();
      doc->NeedRepaint = true;
      if (doc->FRelayoutRoots == 0) {
        doc->FRelayoutRoot = pe;
        doc->FRelayoutRoots = 1;
        doc->FRelayoutRootByText = false;
      } else if (doc->FRelayoutRoot != pe) {
        doc->FRelayoutRoots = 2;
      }
    }
    pe->CalcEdges();
    ps->FLastProps.clear();
    pe->PrepareStacking();
  }
}

}  // namespace ht
