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

float topOf(const TElement& E) { return E.RealTop() + E.OuterRect.Top; }
float widthOf(const TElement& E) { return E.OuterRect.Right - E.OuterRect.Left; }
float heightOf(const TElement& E) { return E.OuterRect.Bottom - E.OuterRect.Top; }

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
  std::vector<TRunBox> Boxes;
};

// Whether E stands against the right edge of a left float beside it, where
// the float map put it.
bool againstFloat(const TElement& E, const std::vector<const TElement*>& Floats) {
  const float left = leftOf(E), top = topOf(E), bottom = top + heightOf(E);
  for (const TElement* f : Floats)
    if (f != &E && std::fabs(leftOf(*f) + widthOf(*f) - left) <= 0.5f && topOf(*f) < bottom &&
        topOf(*f) + heightOf(*f) > top)
      return true;
  return false;
}

// Whether Part holds words, each one a word of Text.
bool wordsAmong(const std::string& Part, const std::string& Text) {
  const std::vector<std::string> part = WordsOf(Part), text = WordsOf(Text);
  return !part.empty() && std::all_of(part.begin(), part.end(), [&text](const std::string& W) {
    return std::find(text.begin(), text.end(), W) != text.end();
  });
}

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
  std::vector<const TElement*> leftFloats;
  for (const auto& [e, at] : order)
    if (IsFloated(e) && e->Style()->Float() == fLeft && widthOf(*e) > 0) leftFloats.push_back(e);
  std::vector<TPlacedRun> out;
  auto walk = [&](TElement* Owner, const TFlow& Flow) {
    // The boxes of their own formatting context holding the flow, below
    // the body, nearest first.
    std::vector<const TElement*> boxes;
    for (TElement* e = Owner; e && e != Doc.BodyElement && e->Parent(); e = AsElement(e->Parent()))
      if (e->IsBlockContainer() && order.count(e)) boxes.push_back(e);
    for (THtLineBlock* b = Flow.FirstBlock; b; b = b->NextBlock())
      if (b->E && b->IsPlainText() && b->LogicalWidth > 0)
        if (const auto at = order.find(b->E); at != order.end()) {
          TPlacedRun p{TRunKey{at->second, b->Start, b->Count}, b->RealRect(),
                       TRectF(Flow.PaintOriginX + b->X(), Flow.PaintOriginY + b->Y(),
                              Flow.PaintOriginX + b->X() + b->XSize(), Flow.PaintOriginY + b->Y() + b->YSize()),
                       StringToUtf8(b->DisplayText()),
                       {}};
          for (size_t i = 0; i < boxes.size(); ++i) {
            const TElement* x = boxes[i];
            const float left = leftOf(*x);
            const float outer = i + 1 < boxes.size() ? leftOf(*boxes[i + 1]) : 0.0f;
            p.Boxes.push_back(TRunBox{order.at(x), p.R.Left - left, left, left + widthOf(*x),
                                      IsFloated(x) || againstFloat(*x, leftFloats),
                                      !IsFloated(x) && IsInlineLevelDisplay(DisplayOf(x)), left - outer});
          }
          out.push_back(std::move(p));
        }
  };
  if (Doc.FDocFlow) walk(&Doc, *Doc.FDocFlow);
  for (TElement* e : owners) walk(e, *e->SelfFlow);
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
  // A footnote stands in the footnote area, beside no float: where its
  // rest is drawn there moves nothing else.
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement())
    if (IsFloated(e) && e->Style()->Float() != fFootNote && e->StartPage >= 0 && e->StartPage <= Page &&
        goesOnInFlow(*e))
      GoingOn[e] = {leftOf(*e), e->OuterRect.Left};

  // The runs the page drew past the edge, told by the layout runs they
  // cover: a drawn run may join several of them. Runs of lines earlier
  // pages printed keep their old places, so the text must agree too.
  const std::vector<TPlacedRun> laid = laidOut(Doc);
  for (const TPlacedRun& p : laid) {
    Runs.insert(p.Key);
    Boxes[p.Key] = p.Boxes;
  }
  if (PastEdge.size() <= size_t(Page)) PastEdge.resize(size_t(Page) + 1);
  const std::vector<TPageRun> runs = Doc.Surface ? PageRuns(*Doc.Surface, Page) : std::vector<TPageRun>{};
  for (size_t i = 0; i < runs.size(); ++i) {
    const bool pastEdge = runs[i].R.Right > rightEdge(Doc);
    const TRectF& d = runs[i].Drawn;
    auto covers = [&d](const TRectF& R) {
      return R.Left >= d.Left - 0.5f && R.Right <= d.Right + 0.5f && R.Top < d.Bottom && R.Bottom > d.Top;
    };
    for (const TPlacedRun& p : laid)
      if ((covers(p.R) || covers(p.Drawn)) && runs[i].Text.find(p.Text) != std::string::npos) {
        // Whole words only: a blank run, or a footnote call's number,
        // matches part of any drawn text.
        if (wordsAmong(p.Text, runs[i].Text))
          for (const TRunBox& b : p.Boxes)
            if (b.OnLine) FirstOnLine.emplace(b.Element, b.InLine);
        if (pastEdge)
          PastEdge[size_t(Page)][i].push_back(
              TPlacedKey{p.Key, p.Boxes, p.R.Right + runs[i].R.Left - d.Left, runs[i].R.Left - d.Left});
      }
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

namespace {

// Whether the box on a line stands where the first page drawing it put
// it, elsewhere on its line than on Tall: the line before it broke
// otherwise on paper.
bool placedOnLineByPaging(const TRunBox& Here, const TRunBox& There, const TGoingOnFloatWatch& Watch) {
  const auto first = Watch.FirstOnLine.find(Here.Element);
  return Here.OnLine && first != Watch.FirstOnLine.end() && std::fabs(first->second - Here.InLine) <= 0.5f &&
         std::fabs(Here.InLine - There.InLine) > 0.5f;
}

// Whether the run stands where Tall has it in each box holding it, up to
// one the float map placed, or one on a line the page ends broke
// otherwise: what moved it is where paging put that box.
bool movedWithItsBox(const TPlacedKey& Run, const TGoingOnFloatWatch& Watch, const TGoingOnFloatWatch& Tall) {
  const auto t = Tall.Boxes.find(Run.Key);
  if (t == Tall.Boxes.end()) return false;
  for (size_t i = 0; i < Run.Boxes.size() && i < t->second.size(); ++i) {
    const TRunBox &here = Run.Boxes[i], &there = t->second[i];
    if (here.Element != there.Element || std::fabs(here.Offset - there.Offset) > 0.5f) return false;
    if (here.Placed || placedOnLineByPaging(here, there, Watch)) return true;
  }
  return false;
}

// Whether the run's nearest box has another width than on Tall, its lines
// broken otherwise, inside a box that stands as on Tall and reaches past
// the paper's edge there too.
bool insideWideBox(const TPlacedKey& Run, const TGoingOnFloatWatch& Tall, float Edge) {
  const auto t = Tall.Boxes.find(Run.Key);
  if (t == Tall.Boxes.end() || Run.Boxes.empty() || t->second.size() != Run.Boxes.size()) return false;
  const auto width = [](const TRunBox& B) { return B.Right - B.Left; };
  if (std::fabs(width(Run.Boxes[0]) - width(t->second[0])) <= 0.5f) return false;
  for (size_t i = 1; i < Run.Boxes.size(); ++i) {
    const TRunBox &here = Run.Boxes[i], &there = t->second[i];
    if (here.Element == there.Element && std::fabs(here.Left - there.Left) <= 0.5f &&
        std::fabs(here.Right - there.Right) <= 0.5f && here.Right + Run.Shift > Edge &&
        Run.Right <= here.Right + Run.Shift + 0.5f)
      return true;
  }
  return false;
}

}  // namespace

TWordsPastEdge ExplainWordsPastRightEdge(const THtDocument& Paper, const TGoingOnFloatWatch& Watch,
                                         const TGoingOnFloatWatch& Tall, TPastEdgeReasons Reasons) {
  const bool byPaging = Reasons == TPastEdgeReasons::PlacingByPaging;
  TWordsPastEdge past;
  const float edge = rightEdge(Paper);
  const auto pages = AllPageRuns(*Paper.Surface);
  for (size_t p = 0; p < pages.size(); ++p) {
    const TGoingOnFloats state = p < Watch.Pages.size() ? Watch.Pages[p] : TGoingOnFloats::None;
    for (size_t i = 0; i < pages[p].size(); ++i) {
      const TPageRun& r = pages[p][i];
      if (r.R.Right <= edge) continue;
      bool explained = false;
      if (state != TGoingOnFloats::Moved && p < Watch.PastEdge.size())
        if (const auto l = Watch.PastEdge[p].find(i); l != Watch.PastEdge[p].end() && !l->second.empty()) {
          bool asLaidOut = state == TGoingOnFloats::KeptX, placed = byPaging;
          for (const TPlacedKey& k : l->second) {
            asLaidOut = asLaidOut && Tall.Runs.count(k.Key);
            placed = placed && (movedWithItsBox(k, Watch, Tall) || insideWideBox(k, Tall, edge));
          }
          explained = asLaidOut || placed;
        }
      for (const std::string& w : WordsOf(r.Text))
        if (!explained) ++past.Unexplained[w];
        else if (r.Clipped) ++past.ExplainedClipped[w];
    }
  }
  return past;
}

}  // namespace ht::testing
