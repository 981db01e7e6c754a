#include "document/origin_memo.h"

#include <array>
#include <unordered_map>

#include "document/document.h"
#include "document/element.h"
#include "layout/overflow_data.h"

namespace ht {

namespace {

// What a box's own step of the walk reads: its place, its edges, its scroll
// offsets, and the document's offsets and footnote area (the running boxes'
// origins). The origin kept holds while these do.
using TStance = std::array<float, 14>;

TStance stanceOf(const TElement& E) {
  const TOverflowData* o = E.FOverflowData.get();
  const THtDocument* d = E.Document;
  return {float(E.OuterRect.Left),
          float(E.OuterRect.Top),
          float(E.MarginLeft),
          float(E.MarginTop),
          float(E.BorderLeft),
          float(E.BorderTop),
          float(E.LeftDelta()),
          float(E.TopDelta()),
          float(E.VDelta),
          o ? float(o->HOffset) : 0.0f,
          o ? float(o->VOffset) : 0.0f,
          d ? float(d->FDocOffsetX) : 0.0f,
          d ? float(d->FDocOffsetY) : 0.0f,
          d ? float(d->FFootnoteHeight) : 0.0f};
}

struct TKept {
  int Layouts = 0;     // layouts of the box running now
  bool Known = false;  // Origin and Stance hold a walk's answer
  uint64_t Epoch = 0;  // ForgetContentOrigins calls before it
  THtDrawInfo Origin;
  TStance Stance{};
};

// Layout and paging run on one thread per document; each thread keeps its
// own memo.
struct TOriginMemo {
  int SettledScopes = 0;
  uint64_t Epoch = 0;
  std::unordered_map<const TElement*, TKept> Laying;   // boxes being laid out
  std::unordered_map<const TElement*, TKept> Settled;  // under a TOriginMemoScope
};

thread_local TOriginMemo memo;
thread_local uint64_t chainSteps = 0;

const TKept* valid(const std::unordered_map<const TElement*, TKept>& Map, const TElement* E) {
  const auto it = Map.find(E);
  if (it == Map.end() || !it->second.Known || it->second.Epoch != memo.Epoch) return nullptr;
  return it->second.Stance == stanceOf(*E) ? &it->second : nullptr;
}

}  // namespace

TOriginMemoScope::TOriginMemoScope() { ++memo.SettledScopes; }

TOriginMemoScope::~TOriginMemoScope() {
  if (--memo.SettledScopes == 0) memo.Settled.clear();
}

TOriginLayoutScope::TOriginLayoutScope(const TElement* AE) : E(AE) { ++memo.Laying[E].Layouts; }

TOriginLayoutScope::~TOriginLayoutScope() {
  const auto it = memo.Laying.find(E);
  if (it != memo.Laying.end() && --it->second.Layouts <= 0) memo.Laying.erase(it);
}

bool OriginMemoOpen() { return memo.SettledScopes > 0 || !memo.Laying.empty(); }

const THtDrawInfo* FindContentOrigin(const TElement* E) {
  if (!E) return nullptr;
  if (const TKept* k = valid(memo.Laying, E)) return &k->Origin;
  if (memo.SettledScopes > 0)
    if (const TKept* k = valid(memo.Settled, E)) return &k->Origin;
  return nullptr;
}

void KeepContentOrigin(const TElement* E, const THtDrawInfo& DI) {
  if (!E) return;
  TKept* k = nullptr;
  if (const auto it = memo.Laying.find(E); it != memo.Laying.end()) k = &it->second;
  else if (memo.SettledScopes > 0) k = &memo.Settled[E];
  if (!k) return;
  k->Known = true;
  k->Epoch = memo.Epoch;
  k->Origin = DI;
  k->Stance = stanceOf(*E);
}

void ForgetContentOrigins() { ++memo.Epoch; }

void ForgetContentOrigin(const TElement* E) {
  if (!memo.Settled.empty()) memo.Settled.erase(E);
  if (const auto it = memo.Laying.find(E); it != memo.Laying.end()) it->second.Known = false;
}

uint64_t OriginChainSteps() { return chainSteps; }
void CountOriginChainStep() { ++chainSteps; }

}  // namespace ht
