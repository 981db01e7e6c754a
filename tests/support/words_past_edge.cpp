#include "support/words_past_edge.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "layout/flow.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"
#include "support/page_text.h"

namespace ht::testing {

namespace {

float leftOf(const TElement& E) { return E.RealLeft() + E.OuterRect.Left; }

// Whether E goes on to the next page with content of its own flow: a
// float whose box ends on this page but holds an absolute box that goes
// on leaves its room to what follows there.
bool goesOnInFlow(const TElement& E) {
  if (E.HasFlag(efCompletelyDrawn)) return false;
  bool unfinished = false;
  const THtNodeList* l = E.ChildNodeList();
  for (int i = 0; l && i < l->Count(); ++i) {
    const TElement* c = AsElement(static_cast<THtNode*>(l->List()[i]));
    if (!c || c->HasFlag(efCompletelyDrawn)) continue;
    unfinished = true;
    const TElementPosition pos = c->Style() ? c->Style()->Position() : epStatic;
    if (pos != epAbsolute && pos != epFixed && goesOnInFlow(*c)) return true;
  }
  return !unfinished;
}

float rightEdge(const THtDocument& Doc) { return float(Doc.Surface->PageWidthPixels()) + 0.5f; }

// A run of text of Doc's current layout and where it stands, in the
// document's pixels.
struct TPlacedRun {
  TRunKey Key;
  TRectF R;
  // Where the flow's last drawing put it: the rest of a flex container on
  // a later page is drawn at the page top, without the top margin its
  // laid-out place still counts.
  TRectF Drawn;
  std::string Text;  // UTF-8
};

std::vector<TPlacedRun> laidOut(THtDocument& Doc) {
  std::unordered_map<const TElement*, int> order;
  std::vector<TElement*> owners;  // every element with a flow of its own
  auto note = [&](TElement* E) {
    order.emplace(E, int(order.size()));
    if (E->SelfFlow) owners.push_back(E);
  };
  // Depth first, generated content among the children (its text is an
  // element of its own, outside the tree).
  std::vector<TElement*> stack{&Doc};
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    note(e);
    const size_t mark = stack.size();
    if (TElement* b = AsElement(e->Before)) stack.push_back(b);
    const THtNodeList* l = e->ChildNodeList();
    for (int i = 0; l && i < l->Count(); ++i)
      if (TElement* c = AsElement(static_cast<THtNode*>(l->List()[i]))) stack.push_back(c);
    if (TElement* a = AsElement(e->After)) stack.push_back(a);
    std::reverse(stack.begin() + std::ptrdiff_t(mark), stack.end());
  }
  std::vector<TPlacedRun> out;
  auto walk = [&](const TFlow& Flow) {
    for (THtLineBlock* b = Flow.FirstBlock; b; b = b->NextBlock())
      if (b->E && b->IsPlainText() && b->LogicalWidth > 0)
        if (const auto at = order.find(b->E); at != order.end())
          out.push_back(TPlacedRun{TRunKey{at->second, b->Start, b->Count}, b->RealRect(),
                                   TRectF(Flow.PaintOriginX + b->X(), Flow.PaintOriginY + b->Y(),
                                          Flow.PaintOriginX + b->X() + b->XSize(), Flow.PaintOriginY + b->Y() + b->YSize()),
                                   StringToUtf8(b->DisplayText())});
  };
  if (Doc.FDocFlow) walk(*Doc.FDocFlow);
  for (TElement* e : owners) walk(*e->SelfFlow);
  return out;
}

}  // namespace

// Called once Page is laid out and drawn: the floats that went on to it
// stand where they stood on the page before, and those it leaves
// unfinished go on to the next.
void TGoingOnFloatWatch::PageDone(THtDocument& Doc, int Page) {
  if (Page < 0) return;
  if (Pages.size() <= size_t(Page)) Pages.resize(size_t(Page) + 1, TGoingOnFloats::None);
  TGoingOnFloats& here = Pages[size_t(Page)];
  // A rest that moved with its container keeps its x as well: the
  // container stood beside a float that ended on the page before, and
  // moves to the edge that float leaves free, as a browser moves it.
  for (const auto& [e, x] : GoingOn)
    if (std::fabs(leftOf(*e) - x.first) > 0.5f && std::fabs(e->OuterRect.Left - x.second) > 0.5f)
      here = TGoingOnFloats::Moved;
    else if (here == TGoingOnFloats::None) here = TGoingOnFloats::KeptX;
  GoingOn.clear();
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement())
    if (IsFloated(e) && e->StartPage >= 0 && e->StartPage <= Page && goesOnInFlow(*e))
      GoingOn[e] = {leftOf(*e), e->OuterRect.Left};

  // The runs the page drew past the edge, told by the layout runs they
  // cover: a drawn run may join several of them. Runs of lines earlier
  // pages printed keep their old places, so the text must agree too.
  const std::vector<TPlacedRun> laid = laidOut(Doc);
  for (const TPlacedRun& p : laid) Runs.insert(p.Key);
  if (PastEdge.size() <= size_t(Page)) PastEdge.resize(size_t(Page) + 1);
  const std::vector<TPageRun> runs = Doc.Surface ? PageRuns(*Doc.Surface, Page) : std::vector<TPageRun>{};
  for (size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].R.Right <= rightEdge(Doc)) continue;
    const TRectF& d = runs[i].Drawn;
    std::vector<TRunKey>& keys = PastEdge[size_t(Page)][i];
    auto covers = [&d](const TRectF& R) {
      return R.Left >= d.Left - 0.5f && R.Right <= d.Right + 0.5f && R.Top < d.Bottom && R.Bottom > d.Top;
    };
    for (const TPlacedRun& p : laid)
      if ((covers(p.R) || covers(p.Drawn)) && runs[i].Text.find(p.Text) != std::string::npos) keys.push_back(p.Key);
  }
}

std::shared_ptr<TGoingOnFloatWatch> WatchGoingOnFloats(THtDocument& Doc, int MaxPages) {
  auto watch = std::make_shared<TGoingOnFloatWatch>();
  Doc.OnNewPage = [watch, MaxPages](THtDocument* D, int Page) {
    watch->PageDone(*D, Page - 1);
    return Page < MaxPages;
  };
  DrawPastTheSides(Doc);
  return watch;
}

void DrawPastTheSides(THtDocument& Doc) {
  Doc.BeforeBeginScene = [](THtDocument*, THtCanvasScene& Scene) {
    Scene.ClipRect.Left = -1000000;
    Scene.ClipRect.Right = 1000000;
  };
}

void Finish(TGoingOnFloatWatch& Watch, THtDocument& Doc) {
  // A paging that OnNewPage ended has noted its last page already.
  if (Doc.Surface && Watch.Pages.size() < size_t(Doc.Surface->PageCount()))
    Watch.PageDone(Doc, Doc.Surface->PageCount() - 1);
}

std::map<std::string, int> WordsPastRightEdge(const THtDocument& Doc) {
  std::map<std::string, int> n;
  const float edge = rightEdge(Doc);
  for (const auto& page : AllPageRuns(*Doc.Surface))
    for (const TPageRun& r : page)
      if (r.R.Right > edge)
        for (const std::string& w : WordsOf(r.Text)) ++n[w];
  return n;
}

TWordsPastEdge ExplainWordsPastRightEdge(const THtDocument& Paper, const TGoingOnFloatWatch& Watch,
                                         const TGoingOnFloatWatch& Tall) {
  TWordsPastEdge past;
  const float edge = rightEdge(Paper);
  const auto pages = AllPageRuns(*Paper.Surface);
  for (size_t p = 0; p < pages.size(); ++p) {
    const bool kept = p < Watch.Pages.size() && Watch.Pages[p] == TGoingOnFloats::KeptX;
    for (size_t i = 0; i < pages[p].size(); ++i) {
      const TPageRun& r = pages[p][i];
      if (r.R.Right <= edge) continue;
      bool explained = false;
      if (kept && p < Watch.PastEdge.size())
        if (const auto l = Watch.PastEdge[p].find(i); l != Watch.PastEdge[p].end() && !l->second.empty()) {
          explained = true;
          for (const TRunKey& k : l->second) explained = explained && Tall.Runs.count(k);
        }
      for (const std::string& w : WordsOf(r.Text))
        if (!explained) ++past.Unexplained[w];
        else if (r.Clipped) ++past.ExplainedClipped[w];
    }
  }
  return past;
}

}  // namespace ht::testing
