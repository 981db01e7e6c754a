/*
 * Carries out the steps that change a document's tree and tells the caller which steps it leaves
 * alone. A step's numbers are reduced to the elements with ids that exist at that moment, so the
 * same step can hit different elements as the tree changes. Steps that find no fitting element do
 * nothing but still count as handled.
 */
#include "support/reference_steps.h"

#include <vector>

#include "elements/svg_elements.h"

namespace ht::testing {

namespace {

// Walks in document order and is run afresh for each step, since pointers from an earlier step may
// belong to deleted elements.
std::vector<TElement *> elementsWithIds(THtDocument &Doc) {
  std::vector<TElement *> out;
  for (THtNode *n = &Doc; n; n = n->NextNode())
    if (auto *e = AsElement(n); e && !e->GetAttribute(u"id").empty()) out.push_back(e);
  return out;
}

}  // namespace

bool ApplyTreeStep(THtDocument &Doc, const TStep &S, THtDocument *Other) {
  const uint32_t kind = S.Kind % rsCount;
  if (kind != rsDelete && kind != rsMove && kind != rsClip && kind != rsInner && kind != rsFocus && kind != rsAdopt)
    return false;
  if (kind == rsAdopt) {
    // Still true: the step is a tree step, with nowhere to move to.
    if (!Other) return true;
    // Into the other document or back, under an element with an id there
    // or its body; the element keeps whatever it found in the one it left.
    const bool back = S.B % 2;
    THtDocument &from = back ? *Other : Doc, &to = back ? Doc : *Other;
    const std::vector<TElement *> moving = elementsWithIds(from), into = elementsWithIds(to);
    if (moving.empty()) return true;
    TElement *target = moving[S.A % moving.size()];
    TElement *receiver = into.empty() || (S.B >> 1) % 4 == 0 ? to.Body() : into[(S.B >> 3) % into.size()];
    if (target->Parent() && receiver) receiver->Add(target);
    return true;
  }
  const std::vector<TElement *> ids = elementsWithIds(Doc);
  TElement *target = ids.empty() ? nullptr : ids[S.A % ids.size()];
  TElement *other = ids.empty() ? nullptr : ids[S.B % ids.size()];
  switch (kind) {
    case rsDelete:
      if (target && target->Parent()) target->Parent()->DeleteChild(target);
      break;
    case rsMove:
      // Moving an element under itself or under something it holds would make a loop in the tree.
      if (!target || !other || other == target || other->HasAsParent(target)) break;
      if (S.B % 2 && other->Count() > 0) {
        // The child picked may be text, or the moved element itself; either way the element goes
        // last instead.
        auto *before = AsElement(other->GetNode(int(S.B % uint32_t(other->Count()))));
        if (before && before != target)
          other->InsertBefore(before, target);
        else
          other->Add(target);
      } else {
        other->Add(target);
      }
      break;
    case rsClip: {
      std::vector<TElement *> shapes;
      for (TElement *e : ids)
        if (dynamic_cast<TSVGBaseElement *>(e)) shapes.push_back(e);
      if (!shapes.empty())
        shapes[S.A % shapes.size()]->SetAttribute(u"clip-path", Utf8ToString("url(#" + RefId(S.B) + ")"));
      break;
    }
    case rsInner: {
      if (!target || dynamic_cast<TSVGBaseElement *>(target)) break;
      // Seeded from the step, so replaying it gives the same markup. Numbering starts from B as
      // well, so the new ids can repeat ones already in the document.
      std::mt19937 rng(S.B);
      int next = int(S.B % kRefIds);
      target->SetInnerHTML(Utf8ToString(ReferencePiece(rng, next)));
      break;
    }
    case rsFocus:
      if (target) target->Focus();
      break;
  }
  return true;
}

}  // namespace ht::testing
