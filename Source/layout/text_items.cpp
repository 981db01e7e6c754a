#include "layout/text_items.h"

#include "document/computed_style.h"
#include "document/document.h"
#include "layout/flow.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "layout/text_element.h"

namespace ht {

namespace {

TElement* childAt(const THtNodeList& L, int I) { return AsElement(static_cast<THtNode*>(L.List()[I])); }

// A text that joins a run; a line break is an element to a browser and
// stands between runs.
bool joinsRun(const TElement* C) { return C->IsText() && !C->HasFlag(efLineBreak); }

bool hidden(const TElement* C) { return !C->IsText() && DisplayOf(C) == dsNone; }

bool showsText(const TElement* C) { return joinsRun(C) && !IsBlankString(C->Content()); }

// C's runs go to the flow of Container.
void takeContainer(TElement* C, TElement* Container) {
  if (C->Container == Container) return;
  C->Container = Container;
  C->UpdateFontSize();
}

// The item's style: a block taking everything inheritable from its
// container (fonts, line height, alignment, white space, direction,
// visibility), nothing of the container's own box. Taken again after any
// style pass, as a child's style would be.
void styleItem(TElement& Owner, TElement::TTextItemSlot& Slot) {
  TElement& item = *Slot.Item;
  const uint64_t stamp = StyleChangeStamp();
  if (Slot.StyledAt != stamp) {
    Slot.StyledAt = stamp;
    TElementStyle* own = ElementStyleOf(&Owner);
    TElementStyle* s = ElementStyleOf(&item);
    if (!own || !s) return;
    item.ResetStyle();
    s->Inherit(*own);
    s->SetDisplay(dsBlock);
    s->Visibility = own->Visibility;
    // Painted at its container's level, as the texts that share its
    // container's style are.
    s->ZIndex = own->ZIndex;
    item.Index = Owner.Index;
    item.FindContainer();
    item.UpdateFontSize();
    item.CalcEdges();
    // What line passes read of its inherited values was read of the style
    // it had.
    item.Memos().Inherited = {};
  }
  if (Owner.HasFlag(efVisible)) item.IncludeFlag(efVisible);
  else item.ExcludeFlag(efVisible);
}

// The K-th item of Owner, made when it has fewer, for the run from child
// First.
TElement* itemAt(TElement& Owner, size_t K, int First) {
  std::vector<TElement::TTextItemSlot>& slots = Owner.TextItems();
  if (K == slots.size()) {
    TElement::TTextItemSlot slot;
    slot.Item = std::make_unique<TElement>();
    slot.Item->AttachAsTextItem(Owner);
    slot.Item->IncludeFlag(efStyleCalculated);
    slots.push_back(std::move(slot));
  }
  TElement::TTextItemSlot& slot = slots[K];
  slot.First = First;
  // A move finds containers for the whole subtree, items too, while this
  // container may have been no flex container: an item is its own.
  slot.Item->Container = &Owner;
  styleItem(Owner, slot);
  return slot.Item.get();
}

}  // namespace

bool GroupsLooseText(const TElement& E) {
  return !E.IsText() && IsFlexContainerDisplay(DisplayOf(&E)) && !(E.Document && E.Document->Paged);
}

TElement* TextItemOf(const TElement* C) {
  auto* c = static_cast<TElement*>(C->Container);
  return c && c->FTextItem && c->Parent() == C->Parent() ? c : nullptr;
}

void BuildFlexChildBoxes(TElement& Owner, TFlow* Flow) {
  const THtNodeList* l = Owner.ChildNodeList();
  size_t used = 0;
  bool prepared = true;
  for (int i = 0; l && i < l->Count(); ++i) {
    TElement* c = childAt(*l, i);
    if (!c) continue;
    if (joinsRun(c)) {
      // The run: texts, with what makes no box among them (comments,
      // hidden elements).
      int end = i;
      bool shows = false;
      for (; end < l->Count(); ++end) {
        TElement* e = childAt(*l, end);
        if (!e) continue;
        if (!joinsRun(e) && !hidden(e)) break;
        shows = shows || showsText(e);
      }
      TElement* holder = shows ? itemAt(Owner, used++, i) : &Owner;
      for (int k = i; k < end; ++k) {
        TElement* e = childAt(*l, k);
        if (!e) continue;
        if (hidden(e)) {
          e->HideControls();
        } else {
          takeContainer(e, holder);
          // White space alone stays in the container's flow, where the
          // flex layout passes over it.
          if (!shows) e->CalcBoxes(Flow);
        }
      }
      if (shows) {
        holder->CalcBoxes(Flow);
        prepared = holder->PrepareBuiltBox() && prepared;
      }
      i = end - 1;
      continue;
    }
    if (hidden(c)) {
      c->HideControls();
    } else {
      c->CalcBoxes(Flow);
      if (!c->IsText()) prepared = c->PrepareBuiltBox() && prepared;
    }
  }
  if (std::vector<TElement::TTextItemSlot>* slots = Owner.TextItemsIfAny(); slots && slots->size() > used) {
    // Every text of the runs took its holder above: none points at the
    // items freed here. Their runs are in no chain just built, which a
    // freed box empties in its container's flow: they have none.
    for (size_t k = used; k < slots->size(); ++k) (*slots)[k].Item->Container = nullptr;
    slots->resize(used);
  }
  Owner.NoteChildrenPrepared(l, prepared);
}

void BuildTextItemContent(TElement& Item, TFlow* Flow) {
  TElement* owner = Item.Parent();
  const THtNodeList* l = owner ? owner->ChildNodeList() : nullptr;
  std::vector<TElement::TTextItemSlot>* slots = owner ? owner->TextItemsIfAny() : nullptr;
  if (!l || !slots) return;
  int first = -1;
  for (const TElement::TTextItemSlot& s : *slots)
    if (s.Item.get() == &Item) first = s.First;
  auto held = [&](int I) {
    TElement* e = childAt(*l, I);
    return e && e->IsText() && e->Container == &Item;
  };
  if (first < 0 || first >= l->Count() || !held(first)) {
    first = -1;
    for (int i = 0; i < l->Count() && first < 0; ++i)
      if (held(i)) first = i;
  }
  for (int i = first; i >= 0 && i < l->Count(); ++i) {
    TElement* e = childAt(*l, i);
    if (!e || hidden(e)) continue;
    if (!held(i)) break;
    e->CalcBoxes(Flow);
  }
  Item.NoteChildrenPrepared(nullptr, true);
}

}  // namespace ht
