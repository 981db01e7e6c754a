#pragma once
// TPagingRun: everything one paging of a document keeps while it cuts the
// document into pages. THtDocument::BeginPaging makes it, EndPaging ends it
// (giving back what it took from the boxes), and the document holds it in
// FPaging, which is null whenever no paging runs: layout and painting reach
// paging state only through that pointer, so a document laid out and drawn
// on screen keeps none and pays nothing for it.
//
// Most of it is keyed by element (or by a run's element and first unit). An
// element deleted while a paging runs leaves it through Forget, so an
// element made later at the same address is never taken for one paging
// knew.
#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ht {

class TElement;
class TFlow;
class THtLineBlock;

struct TPagingRun {
  // A run's key: its element and first unit (doubled, plus one for the run
  // that closes an inline box); a box's own key has -1.
  using TRunKey = std::pair<const void*, int>;

  // Boxes without content of their own cut at a page end, and how much of
  // each earlier pages and this page show; the rest continues on the next
  // page.
  struct TPageSlice {
    int Page = 0;
    float Full = 0;  // the content height before the first cut
    float Before = 0, Here = 0;
    // A footnote's: the width of the column the page that registered it
    // measured it in, which it keeps when drawn and its rests keep (0: its
    // container's width as it stands).
    float Column = 0;
  };
  std::unordered_map<const TElement*, TPageSlice> PageSlices;
  // How much of each footnote registered on a page (Full, its height)
  // earlier pages and this page show. A note taller than the room its page
  // leaves below its call shows what fits there, cut between its lines, and
  // the rest goes on at the top of the next pages' footnote areas.
  std::unordered_map<const TElement*, TPageSlice> NoteSlices;
  // The notes whose rests page NoteRestsPage carries on, in document order.
  std::vector<TElement*> NoteRests;
  int NoteRestsPage = -2;
  // How much of the padding box of each box that holds absolute boxes, and
  // goes on over pages, earlier pages showed (Before; Here is this page's
  // part). An absolute box placed by its top inset stands that far up from
  // where the box's rest begins: measured from the rest on every page, it
  // stood as far below each page's top, past the end of every page, and was
  // never printed.
  std::unordered_map<const TElement*, TPageSlice> ShownAbove;
  // Blocks a page printed to their end that go on only for the absolute
  // boxes they hold, each with the first page that carried them on. Later
  // pages show none of them, only those boxes: they stand wherever their
  // flow carried them, and what they show of their padding box there counts
  // from the page's top.
  std::unordered_map<const TElement*, int> CarriedBoxPages;
  // Absolute boxes placed by a top or bottom inset. Each keeps the distance
  // from where its containing block began that the first page placing it
  // found (Start): on later pages the block's height is what is left of it,
  // and the box's own height what it shows there. It stands where its last
  // layout on this page put it, the place its lines were cut at the page end
  // for; one a bottom inset places is first laid out at its static place
  // (StaticPage), for its height, and then again where that puts it. Put
  // past the end of a page, it moves the print on as a slice does: one put
  // off page after page (an inset a billion pixels tall) stands at the top
  // of the next page (AtTop).
  struct TInsetPlace {
    bool Known = false;
    float Start = 0;
    int StaticPage = -1;
    int LaidOutPage = -1;
    float LaidOutTop = 0;
    int PutOffPage = -1;
    bool AtTop = false;
  };
  std::unordered_map<const TElement*, TInsetPlace> InsetPlaces;
  // Set when such a box, laid out again where its bottom inset puts it after
  // the page's layout, goes on past the page end: the flows holding it were
  // laid out taking it for complete, and the page is laid out once more, the
  // box at its place from the start.
  bool LayOutPageAgain = false;
  // The boxes whose forced page breaks this page's layout took: laid out
  // once more, the page takes them again.
  std::vector<TElement*> BreaksTakenOnPage;
  // Set when a forced break ended the page being laid out: the next page
  // keeps the top margin of the box it begins with.
  bool ForcedBreakEndsPage = false;
  // Where each float was last placed (its left edge in its container, before
  // any relative offset), and where it stood on the last page that drew it
  // going on. The rest of a float keeps its place across the page end:
  // placed afresh at the left edge, it took the room of the floats beside
  // it, which then stood further right than they do on one tall page, their
  // words past the paper's edge.
  struct TFloatPlace {
    int Page = -1;
    float X = 0;
    int GoingOnPage = -2;
    float GoingOnX = 0;
    // The last page its content moved on from leaving room above the page
    // end: a float in its flow moved on whole, or a line of it moved on with
    // the footnotes it calls.
    int RoomLeftPage = -2;
  };
  std::unordered_map<const TElement*, TFloatPlace> FloatPlaces;
  // Where the line held each inline box the page end cut the line at, the
  // box going on or moving on whole (its left edge from the line's start
  // beside the left floats, by the last page whose layout cut it there), and
  // where it stood on the last page that drew the line so cut. The box
  // starts the next page's line there: put at the line's start, it left the
  // content after it the room it took on one tall page, and words that page
  // wraps stayed on that line, past the paper's edge where the box's
  // container is wider.
  // Right: where that line ended beside the right floats, measured as X is.
  // The rest's line ends there too where the next page's floats leave it
  // more room: wider, it took in words one tall page wraps below it, past the
  // paper's edge in a box wider than the paper.
  // Cut: what the floats beside the box took from its container's width
  // where the cut line laid it out. Its rest keeps that width where the next
  // page's floats leave it more room, as paper cuts one box: laid out wider,
  // it broke its lines elsewhere and set its content further right.
  // KeptPage: the page whose line starts with the rest kept in its place,
  // which lays it out at the width it had (see FloatRoomCut).
  struct TInlineRestPlace {
    int Page = -1;
    float X = 0;
    float Right = 0;
    float Cut = 0;
    int GoingOnPage = -2;
    float GoingOnX = 0;
    float GoingOnRight = 0;
    float GoingOnCut = 0;
    int KeptPage = -2;
  };
  std::unordered_map<const TElement*, TInlineRestPlace> InlineRestPlaces;
  // For each box whose flow's lines a page laid out, the first run (its
  // key) of the last whole line there (one that begins where the box's
  // lines broke before the page end, not the rest of a line a page end
  // cut): the line that moves on whole when the page ends before it. Last:
  // that of the last page to lay one out (Page); Before: that of the page
  // before it. A page's first line going on from an earlier page is whole
  // only when it is that line; any other may be the rest of a line a page
  // end cut, further left than the line it belongs to.
  struct TWholeLineStart {
    int Page = -2;
    TRunKey Last{}, Before{};
  };
  std::unordered_map<const TElement*, TWholeLineStart> WholeLineStarts;
  // The room beside floats (the line's offsets from its sides) that each
  // table took on the first page laying it out. Its rest on later pages
  // keeps that width and place, as paper cuts one table: laid out afresh
  // where the floats beside it had ended, it stood wider there, the cells
  // after the first further right, and what they held past the paper's
  // edge.
  struct TBesideFloats {
    int Left = 0, Right = 0;
  };
  std::unordered_map<const TElement*, TBesideFloats> BesideFloats;
  // Why each box that goes on to the next page goes on, by the last page
  // whose layout cut it so. Own: its own content (its lines, the in-flow
  // boxes it holds); ForOutOfFlow: an absolute, fixed or running box it
  // holds.
  struct TGoesOn {
    int Own = -2;
    int ForOutOfFlow = -2;
    int Cut = -2;  // a table row or a box of a set height it holds was cut
  };
  std::unordered_map<const TElement*, TGoesOn> GoesOn;
  // What the pages printed so far (a box, or a text run by its element and
  // first unit), so that a page printing nothing new is known: it ends
  // paging, and pages that only go on showing the rest of tall boxes are
  // bounded. Each with the count of edits from OnNewPage made before the
  // page that last printed it: content an edit moved prints again where it
  // went, and that is new, or a page holding only such content ended paging
  // with all after it unprinted.
  std::map<TRunKey, int> PrintedItems;
  int PagingEdits = 0;     // edits from OnNewPage in this paging
  // The tree's change stamp as the paging's start or its last page was
  // done, and whether no restyle or layout was asked for then: an
  // application driving the pages by hand may edit between them, as a page
  // handler does within them.
  uint64_t TreeAfterPage = 0;
  bool QuietAfterPage = false;
  // BeginPaging or NextPage is at work (its page handler apart): an edit
  // made now is the paging's own, not the application's.
  bool Working = false;
  bool PrintedNew = false;  // this page printed something no page before did
  int BlankPages = 0;       // pages in a row that showed only the rest of cut boxes
  static constexpr int kMaxBlankPages = 50;
  // A page that printed nothing new is given one more page on which the
  // first line that does not fit is placed all the same, so content a
  // layout fault keeps off every page is still printed.
  bool PlaceNextLine = false;  // the next line that does not fit is placed
  bool PlacingTried = false;   // the page just drawn was such a page
  // The runs the flows have moved past, by their keys. An edit from
  // OnNewPage builds the boxes again, and each rebuilt flow resumes after
  // the runs earlier pages took: the marks the flows kept point into chains
  // the edit freed.
  std::set<TRunKey> PassedRuns;
  // The runs pages carried past what they printed after them (see
  // CarriedRuns), by the same keys, so that the chains an edit from
  // OnNewPage builds again, every run in tree order, carry them again.
  // Resumed in tree order, the page after the edit laid such a float out
  // ahead of the text printed after it, and what the float held was lost.
  std::set<TRunKey> CarriedKeys;
  // The boxes this page drew that continue on the next one, and the top
  // margin, border and padding of boxes continued from an earlier page,
  // which later pages leave out; given back when paging ends.
  std::vector<TElement*> Continuing;
  // MarginOnly: only the top margin was left out, by a page that begins
  // where the one before ran out of room (see DropContinuedTopEdges).
  struct TDroppedEdges {
    TElement* E;
    float Margin, Border, Padding;
    bool MarginOnly = false;
  };
  std::vector<TDroppedEdges> DroppedTopEdges;
  // The bottom margin, border and padding of boxes whose rest paging gave
  // up showing (a billion pixels tall): they would hold what follows the
  // box off every page. Given back when paging ends.
  std::vector<TDroppedEdges> DroppedBottomEdges;
  // Boxes this page drew whole, their own content and bottom edges, that go
  // on only for the out-of-flow boxes they hold. Their rest on later pages
  // has neither height nor edges: it has nothing to show, and edges taken
  // again there would push the floats beside it aside and what follows it
  // down.
  std::vector<TElement*> EmptyRests;
  // Runs of floats and absolute boxes that go on, moved in their flow's
  // chain past what a page printed after them, each with the run it
  // followed; put back in place when paging ends. Forgotten when the boxes
  // are built again, which carries them anew (CarriedKeys).
  struct TCarriedRun {
    TFlow* F;
    THtLineBlock* Run;
    THtLineBlock* After;
  };
  std::vector<TCarriedRun> CarriedRuns;

  // Whether the out-of-flow boxes an element holds are all footnotes (a
  // walk's answer, kept until an edit from OnNewPage), and the elements
  // holding a note this page registered (for NotesOnPage notes, the first
  // being NotesFirst), so that placing a page's out-of-flow boxes passes
  // by every part of the document that holds only other pages' notes. It
  // went into each of them on every page: time growing with the square of
  // the notes.
  std::unordered_map<const TElement*, bool> OnlyNotesBelow;
  std::unordered_set<const TElement*> PageNoteHolders;
  int HoldersPage = -2;
  size_t NotesOnPage = 0;
  const TElement* NotesFirst = nullptr;

  // Takes E, being deleted, out of everything the paging keeps. Its
  // container's chain is forgotten, and the carried runs may go with it:
  // the boxes are built again before paging goes on.
  void Forget(const TElement* E);
};

}  // namespace ht
