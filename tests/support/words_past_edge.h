#pragma once
// Words a paging lays past the paper's right edge, told apart by whether
// the page explains them. Paper clips what stands past its edge, and text
// may stand there for reasons of its own (list padding that pushes a
// narrow float's text out); one page of the paper's width holding the
// whole document is the reference for those. Paging adds one more: the
// rest of a float going on from an earlier page keeps its x there, so
// floats that follow it, which stand below it on the tall page, may stand
// beside it, further right, their overflowing text past the edge.
#include <compare>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/document.h"

namespace ht::testing {

// Per page of a paging: whether the page holds the rest of a float going on
// from an earlier page (its own content, not only an absolute box it
// holds), and whether each such rest stands at the x it had on the page
// before (a rest placed anywhere else is a fault of its own, and explains
// nothing).
enum class TGoingOnFloats { None, KeptX, Moved };

// A run of text as layout placed it, the same in two documents parsed from
// one markup: its text element by place in document order (generated
// content after its owner), its first unit and its length.
struct TRunKey {
  int Element = 0, Start = 0, Count = 0;
  auto operator<=>(const TRunKey&) const = default;
};

// A box of its own formatting context holding a run of text, in the
// document's pixels, and the run's x from the box's left edge. Placed: the
// box is a float, or stands against a float's right edge, where the float
// map put it. OnLine: the box stands on a line (an inline block), where
// what precedes it there puts it; InLine: its x from the left edge of the
// box holding it.
struct TRunBox {
  int Element = 0;  // by place in document order, as TRunKey counts
  float Offset = 0, Left = 0, Right = 0;
  bool Placed = false;
  bool OnLine = false;
  float InLine = 0;
};

// A layout run a page draws past the paper's edge, the boxes holding it
// (nearest first, up to the body), and its right edge on the page: Shift
// takes the document's x to the page's.
struct TPlacedKey {
  TRunKey Key;
  std::vector<TRunBox> Boxes;
  float Right = 0, Shift = 0;
};

struct TGoingOnFloatWatch {
  std::vector<TGoingOnFloats> Pages;
  // Each float going on, by its x on the page before: on the page and
  // within its container.
  std::map<const TElement*, std::pair<float, float>> GoingOn;
  std::set<TRunKey> Runs;                    // every run of text any page laid out
  std::map<TRunKey, std::vector<TRunBox>> Boxes;  // the boxes holding each run, as last laid out
  // Per page, the runs it draws past the paper's right edge (by their place
  // among the page's runs, as PageRuns lists them) and the layout runs each
  // one draws; none found leaves it empty.
  std::vector<std::map<size_t, std::vector<TPlacedKey>>> PastEdge;
  // Each box on a line, by element, and its x from the box holding it on
  // the first page that draws text of it: a page end before it that moved
  // its line's words otherwise than one tall page breaks them puts it
  // elsewhere on its line, and its rest on later pages keeps that place.
  std::map<int, float> FirstOnLine;
  void PageDone(THtDocument& Doc, int Page);
};

// Sets Doc's OnNewPage to note its pages' going-on floats and lines,
// refusing pages from MaxPages on, and has every page drawn whole across
// (drawing leaves out what lies wholly past the paper's sides, so a word
// laid out there would look lost); call Finish after GeneratePagesForPrint.
std::shared_ptr<TGoingOnFloatWatch> WatchGoingOnFloats(THtDocument& Doc, int MaxPages);
void Finish(TGoingOnFloatWatch& Watch, THtDocument& Doc);

// Has Doc's pages draw what stands wholly past the paper's left or right
// side too, which drawing otherwise leaves out as out of view: counted with
// the rest, a word there tells "past the edge" from "lost".
void DrawPastTheSides(THtDocument& Doc);

// How often each word reaches past the paper's right edge, on any page.
std::map<std::string, int> WordsPastRightEdge(const THtDocument& Doc);

struct TWordsPastEdge {
  std::map<std::string, int> Unexplained;       // every word past the edge no page explains
  std::map<std::string, int> ExplainedClipped;  // explained ones the paper clips away whole
};

// What lets a word stand past the paper's right edge on a page.
enum class TPastEdgeReasons {
  // Only a rest of a float going on at its x, beside which floats that
  // follow stand, where one tall page has them below it: a document the
  // tall page shows within the paper shows within it on paper elsewhere.
  KeptRests,
  // Besides, any placing of boxes that paging changes: a float the page
  // end cuts moves to the next page with what follows it, and there floats
  // and the boxes beside them stand beside other floats than on one tall
  // page, moving the text that overflows them; a box standing beside other
  // floats has another width, and inside a box wider than the paper its
  // lines, broken otherwise, reach elsewhere. The words are drawn: for an
  // oracle that asks what is lost, not whether paging keeps words within
  // the paper.
  PlacingByPaging,
};

// The words of Paper's pages that reach past the paper's right edge. One
// is explained when its page holds only rests of floats at their x and
// Tall, the document on one page of the paper's width (both watched), lays
// out the very run as it is, not only one of the same text: the same text
// element broken at the same places, so that its box has the width it has
// there. With PlacingByPaging, on a page where no rest moved, so is one
// that stands where Tall has it in each box holding it up to a float, a
// box against a float's right edge, or a box on a line that stands where
// the first page drawing it put it, elsewhere than on Tall; and one whose nearest box has another
// width than on Tall, inside a box that Tall has at the same place and
// width reaching past the paper's edge.
TWordsPastEdge ExplainWordsPastRightEdge(const THtDocument& Paper, const TGoingOnFloatWatch& Watch,
                                         const TGoingOnFloatWatch& Tall,
                                         TPastEdgeReasons Reasons = TPastEdgeReasons::KeptRests);

}  // namespace ht::testing
