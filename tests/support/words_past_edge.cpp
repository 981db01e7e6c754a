#include "support/words_past_edge.h"

#include <cmath>
#include <set>

#include "layout/layout_style.h"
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

}  // namespace

// Called once Page is laid out and drawn: the floats that went on to it
// stand where they stood on the page before, and those it leaves
// unfinished go on to the next.
void TGoingOnFloatWatch::PageDone(THtDocument& Doc, int Page) {
  if (Page < 0) return;
  if (Pages.size() <= size_t(Page)) Pages.resize(size_t(Page) + 1, TGoingOnFloats::None);
  TGoingOnFloats& here = Pages[size_t(Page)];
  for (const auto& [e, x] : GoingOn)
    if (std::fabs(leftOf(*e) - x) > 0.5f) here = TGoingOnFloats::Moved;
    else if (here == TGoingOnFloats::None) here = TGoingOnFloats::KeptX;
  GoingOn.clear();
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement())
    if (IsFloated(e) && e->StartPage >= 0 && e->StartPage <= Page && goesOnInFlow(*e)) GoingOn[e] = leftOf(*e);
}

std::shared_ptr<TGoingOnFloatWatch> WatchGoingOnFloats(THtDocument& Doc, int MaxPages) {
  auto watch = std::make_shared<TGoingOnFloatWatch>();
  Doc.OnNewPage = [watch, MaxPages](THtDocument* D, int Page) {
    watch->PageDone(*D, Page - 1);
    return Page < MaxPages;
  };
  return watch;
}

void Finish(TGoingOnFloatWatch& Watch, THtDocument& Doc) {
  // A paging that OnNewPage ended has noted its last page already.
  if (Doc.Surface && Watch.Pages.size() < size_t(Doc.Surface->PageCount()))
    Watch.PageDone(Doc, Doc.Surface->PageCount() - 1);
}

TWordsPastEdge ExplainWordsPastRightEdge(const THtDocument& Paper, const TGoingOnFloatWatch& Watch, const THtDocument& Tall) {
  std::set<std::string> tallRuns;
  for (const auto& page : AllPageRuns(*Tall.Surface))
    for (const TPageRun& r : page) tallRuns.insert(r.Text);
  TWordsPastEdge past;
  const float edge = float(Paper.Surface->PageWidthPixels()) + 0.5f;
  const auto pages = AllPageRuns(*Paper.Surface);
  for (size_t p = 0; p < pages.size(); ++p) {
    const bool kept = p < Watch.Pages.size() && Watch.Pages[p] == TGoingOnFloats::KeptX;
    for (const TPageRun& r : pages[p])
      if (r.R.Right > edge) {
        const bool explained = kept && tallRuns.count(r.Text);
        for (const std::string& w : WordsOf(r.Text))
          if (!explained) ++past.Unexplained[w];
          else if (r.Clipped) ++past.ExplainedClipped[w];
      }
  }
  return past;
}

}  // namespace ht::testing
