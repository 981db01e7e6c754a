#include "css/counter_lookup.h"

#include <unordered_map>
#include <vector>

#include "css/styled_node.h"
#include "markup/node_list.h"

namespace ht {

namespace {

// Where the last search among one parent's children for one name started
// (Last) and what it found there or before (Found, -1 for nothing).
struct TResume {
  String Name;
  int Last = -1;
  const THtNode* LastNode = nullptr;
  int Found = -1;
};

struct TPassState {
  int Depth = 0;
  std::unordered_map<const THtNode*, std::vector<TResume>> Resume;
};

thread_local TPassState gPass;

TCSSCounter* counterOn(const THtNode* N, StringView Name) {
  auto* s = const_cast<TStyledHTMLNode*>(N ? N->StyledSelf() : nullptr);
  if (!s) return nullptr;
  for (TCSSCounter& c : s->Counters)
    if (c.Name == Name) return &c;
  return nullptr;
}

TResume* resumeFor(const THtNode* Parent, StringView Name) {
  if (gPass.Depth == 0) return nullptr;
  std::vector<TResume>& v = gPass.Resume[Parent];
  for (TResume& r : v)
    if (r.Name == Name) return &r;
  v.push_back({String(Name)});
  return &v.back();
}

// The index of N in List, trying the places the last searches among the
// same children started first (the next sibling in a pass).
int indexIn(const THtNodeList& List, const THtNode* N, const THtNode* Parent) {
  if (gPass.Depth > 0) {
    auto it = gPass.Resume.find(Parent);
    if (it != gPass.Resume.end())
      for (const TResume& r : it->second)
        for (int i : {r.Last, r.Last + 1})
          if (i >= 0 && i < List.Count() && List.Get(i) == N) return i;
  }
  return List.IndexOf(const_cast<THtNode*>(N));
}

}  // namespace

TCounterPass::TCounterPass() {
  if (gPass.Depth++ == 0) gPass.Resume.clear();
}

TCounterPass::~TCounterPass() {
  if (--gPass.Depth == 0) gPass.Resume.clear();
}

TCSSCounter* FindCounter(const THtNode* From, StringView Name, const THtNode** Holder) {
  auto found = [&](const THtNode* N, TCSSCounter* C) {
    if (Holder) *Holder = N;
    return C;
  };
  for (const THtNode* level = From; level; level = level->Parent()) {
    const THtNode* parent = level->Parent();
    const THtNodeList* list = parent ? parent->ChildNodeList() : nullptr;
    const int at = list ? indexIn(*list, level, parent) : -1;
    if (at < 0) {
      if (TCSSCounter* c = counterOn(level, Name)) return found(level, c);
      continue;
    }
    TResume* r = resumeFor(parent, Name);
    // Siblings before the last start point were searched then; only the
    // ones since (and that start point, which may have set its counter
    // after its own search) are looked at again. The pass adds nodes (its
    // generated content) as it goes: a start point no longer where it was
    // means the list changed before it, and the search starts over.
    const bool resume = r && r->Last >= 0 && r->Last <= at && list->Get(r->Last) == r->LastNode;
    const int stop = resume ? r->Last : 0;
    int hit = -1;
    for (int i = at; i >= stop && hit < 0; --i)
      if (counterOn(list->Get(i), Name)) hit = i;
    if (hit < 0 && resume) hit = r->Found;
    if (r) {
      r->Last = at;
      r->LastNode = level;
      r->Found = hit;
    }
    if (hit >= 0)
      if (TCSSCounter* c = counterOn(list->Get(hit), Name)) return found(list->Get(hit), c);
    // The parent's ::before comes before all its children, so a counter it
    // starts is in scope for them.
    const TStyledHTMLNode* styledParent = parent->StyledSelf();
    if (const THtNode* before = styledParent ? styledParent->Before : nullptr; before && before != level)
      if (TCSSCounter* c = counterOn(before, Name)) return found(before, c);
  }
  return nullptr;
}

}  // namespace ht
