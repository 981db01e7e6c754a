#pragma once
// TElement: the element node of the engine. Every element of a document,
// every pseudo-element, every text node (TTextElement) and the document
// itself is a TElement. It adds to the styled node the owning document, its
// own layout objects (SelfFlow, LineBlocks), its transform matrices, its
// scroll state and its listeners, and declares the virtual operations
// through which layout, painting and events run.
//
// Order numbers: Index (the styled node's fixed-point number, used here by
// its raw 64-bit value) orders elements in document order. A renumbering
// (THtDocument::RecalcIndexes) gives consecutive elements numbers 10000
// apart; an edit between renumberings numbers the new element at the
// midpoint of its neighbours in document order and marks the document's
// numbers dirty when no room is left between them.
//
// Ownership: an element owns its children, Before and After, LineBlocks,
// SelfFlow, FOverflowData, its rare fields (FRare) and MJoint. A text
// element shares its parent's computed style instead of owning one.
#include <cassert>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "canvas/matrix.h"
#include "css/styled_node.h"
#include "document/document_types.h"
#include "document/draw_info.h"
#include "document/z_levels.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "layout/overflow_data.h"

namespace ht {

class THtDocument;
class THtFont;
struct TTransform;

// The child list, viewed as elements.
using TElementList = THtNodeList;

// Where a point falls in a box (TElement::HitTestEx): outside its margin
// box, in the margin, border or padding before or after the content, or in
// the content box.
enum THitTestArea { htOutside, htBefore, htInside, htAfter };

// Pairs (event name, handler) added by AddEventListener; handlers are not
// owned.
using TElementListeners = std::vector<std::pair<String, THtObject*>>;

class TElement : public TStyledHTMLNode {
 public:
  static const THtNodeClass ClassType;
  const THtNodeClass* ClassRefOf() const override { return &ClassType; }

  TElement();
  ~TElement() override;

  // --- Fields ----------------------------------------------------------------
  std::unique_ptr<TOverflowData> FOverflowData;
  TCSSPseudoSet FPseudoElements = 0;
  // Set on each ancestor of an element whose style went stale, so that a
  // style pass passes over the subtrees where nothing did; cleared as the
  // pass walks this element's children.
  bool FChildNeedsStyle = false;
  // Some element below restyles on every pass whatever changed (see
  // RestyledEveryPass): the pass always walks this one's children.
  bool FRestyledBelow = false;
  // Listed with the document as having scroll pass work of its own (see
  // THtDocument::NoteScrollSubject).
  bool FScrollSubject = false;
  // Whether FLayoutFont is kept (see there); with the other flags, as
  // beside the font it left a 7-byte hole in every element and text.
  bool FLayoutFontKept = false;
  // An anonymous flex item: no node of the tree but a block its parent, a
  // flex container, keeps for a run of text lying directly inside it (see
  // TextItems).
  bool FTextItem = false;
  TZLevels FZLevels;
  // The font of the element's style as layout last asked for it, kept
  // until the element's next style pass (FLayoutFontKept).
  THtFont* FLayoutFont = nullptr;  // not owned
  THtDocument* Document = nullptr;  // not owned
  std::unique_ptr<TFlow> SelfFlow;
  THtLineBlocks LineBlocks;  // held in place: every element has one
  THtMatrixData M;
  // The layout pass in which DecideKeepLayout let the box keep its layout
  // (-1: it did not); here, it fills the matrix's tail padding.
  int FKeptInPass = -1;
  std::unique_ptr<THtCustomMatrix> MJoint;

  // The listeners AddEventListener added; null while there are none.
  const TElementListeners* Listeners() const;

  // A flex container's anonymous items: one block for each run of text
  // lying directly inside it, in child order, made by its box building.
  // The texts stay its children and take their run's block as their
  // container; the blocks go with the container.
  struct TTextItemSlot {
    std::unique_ptr<TElement> Item;
    int First = 0;          // the child index its run started at when last built
    uint64_t StyledAt = 0;  // the style stamp its style was taken at
  };
  std::vector<TTextItemSlot>* TextItemsIfAny() { return FRare && !FRare->TextItems.empty() ? &FRare->TextItems : nullptr; }
  std::vector<TTextItemSlot>& TextItems() { return rare().TextItems; }
  // Frees the anonymous items; the texts they held take this element as
  // their container again. ForgetOwnRuns: this element's flow lets go of
  // its chain, which held the items' runs (not while box building makes
  // the chain anew).
  void DropTextItems(bool ForgetOwnRuns = true);
  // Hangs a new anonymous item from Owner. Unlike SetParent it marks no
  // style stale and leaves the document unchanged: the item is no child
  // the style pass reaches (its container gives it its style), so a first
  // layout that makes items must not leave the page in need of a restyle.
  void AttachAsTextItem(TElement& Owner);

  TElement* Parent() const { return static_cast<TElement*>(FParent); }
  void SetParent(THtNode* Value) override;
  // The style shared with the parent (text) or owned.
  bool StyleCalculated() const { return HasFlag(efStyleCalculated); }
  void SetStyleCalculated(bool Value) {
    if (Value) {
      IncludeFlag(efStyleCalculated);
    } else {
      ExcludeFlag(efStyleCalculated);
      NoteStyleStale();
    }
  }

  // --- Tree edits --------------------------------------------------------------
  const THtNodeClass* GetElementClass(StringView Tag, THtNode* ARoot) override;
  THtNode* AddChild(const THtNodeClass* ElementClass) override;
  THtNode* CreateChild(const THtNodeClass* NodeClass) override;
  // Tree edits find E's container at once when this element's style is
  // calculated; before the first style pass the pass finds it.
  // Appends E (taking it from its old parent). E already listed here moves to
  // the end. Raises Exception "Element can not contain itself" when E is this
  // element or one of its ancestors; nothing changes then.
  TElement* Add(TElement* E);
  // Places E just after EAfter (null: as the first child). Raises Exception
  // "Element not found" when EAfter is not a child, or "Element can not
  // contain itself" when E would become its own ancestor; E is left where
  // it was in both cases.
  TElement* InsertAfter(TElement* EAfter, TElement* E);
  TElement* InsertBefore(TElement* EBefore, TElement* E);
  // InsertAfter(null, E): E becomes the first child.
  TElement* AppendChild(TElement* E) { return InsertAfter(nullptr, E); }
  THtmlNode* AddHTML(StringView HTML) override;
  void MoveChildrentoParent(bool ABefore) override;
  // Parses HTML and places its nodes as the first children; the first node
  // made, or null.
  THtmlNode* InsertHTML(StringView HTML);
  void SetInnerHTML(StringView s) override;
  void SetInnerText(StringView Value) override;
  void SetOuterHTML(StringView s) override;
  // When s begins with an element of another class than this one's, puts
  // a new element of that class, made from s, in this one's place and
  // answers true; this element is then out of the tree, emptied, and kept
  // by the document until it is freed or placed again.
  bool ReplacedByOuterHTML(StringView s);
  void SetSelfStyle(StringView Value) override;
  void AfterParse() override;

  // --- Order numbers -------------------------------------------------------------
  // Numbers this element and its subtree from the document's counter,
  // parents before children. Walks without recursion.
  void RenumberIndexes();
  // Sum of AbsolutePositionDelta of every node from the document up to this
  // one (excluded), in document order.
  int AbsoluteLinePosition();
  virtual int AbsolutePositionDelta() { return 0; }

  // --- Navigation ----------------------------------------------------------------
  TElement* Next() const { return static_cast<TElement*>(FNextSibling); }
  TElement* Previous() const { return static_cast<TElement*>(PreviousSibling()); }
  TElement* NextElement() const { return static_cast<TElement*>(NextNode()); }
  TElement* PreviousElement() const;
  TElement* NextVisibleElement() const;
  bool IsLineElement() const;
  TElement* NextLineElement() const;
  TElement* PreviousLineElement() const;
  TElement* CommonParentWith(const TElement* AElement) const;
  TElement* GetChild(int Index) const { return static_cast<TElement*>(FNodes->Get(Index)); }
  TElementList* Elements() { return GetNodes(); }

  // --- Overrides that ask the document --------------------------------------------
  const TRectF* ViewRect() const override;
  // What width and height percentages of a parentless box refer to.
  const float* RootWidthRef() const override;
  const float* RootHeightRef() const override;
  // The document's view rectangle and the device scale.
  bool Viewport(float& Width, float& Height, float& Scale) const override;
  const String& DefaultFontName() const override;
  THAlign DefaultTextAlign() const override;
  const TCSSproperties* DocumentProperties() const override;
  void NoteProperties(const TCSSproperties& Set) override;
  uint32_t DefaultTextColor() const override;
  float DeviceScale() const override;
  int GetUserWidth() const override;
  int GetUserHeight() const override;
  void SetUserWidth(int Value) override;
  void SetUserHeight(int Value) override;
  const TElementStyleClass* StyleClass() const override;
  void UpdateFontSize() override;
  void ResetStyle() override;
  void UpdatePseudoElements() override;
  bool IsQuirksMode() override;

  // --- State -------------------------------------------------------------------
  void StyleChanged(bool ForceRecalc) override;
  // Sets or clears a text flag (bits 0 to 15) on text elements, passing the
  // call up and down like SetFlag.
  void SetTextFlag(int TextFlag, bool Value, bool RecursiveUp, bool RecursiveDown,
                   const TElement* StopElement = nullptr);
  virtual void NotifyParent(TElement* Sender, int Code, int Value);
  TFlow* EnsureSelfFlow();
  int StartLine() const override;
  bool InView();
  bool IsInFixedLayer() const;
  void DeleteAllAnimations();
  virtual int GetScrollLeft();
  virtual int GetScrollTop();
  virtual void SetScrollLeft(int Value);
  virtual void SetScrollTop(int Value);
  int ScrollLeft() { return GetScrollLeft(); }
  int ScrollTop() { return GetScrollTop(); }
  virtual void CalcTableColumns() {}
  virtual void Focus() {}
  virtual void DrawBlockHook() {}
  // Forgets any image of the document's image cache the element holds
  // (the cache is about to free them).
  virtual void ReleaseImage() {}
  // Forgets the elements it found by id and keeps (a clip path, a use
  // element's target): it is moving into another document, where they may
  // be gone or freed with the document left while it still kept them.
  virtual void ForgetFoundElements() {}

  // --- Events ------------------------------------------------------------------
  // Queues Event for this element in the document's event queue.
  virtual void RunEvent(StringView Event, TShiftState Shift);
  // Runs the inline "on"+Event handler and the first listener for Event
  // through the script adapter now, unless the pointer event's propagation
  // was stopped.
  virtual void RunImmediateEvent(StringView Event);
  void AddEventListener(StringView Event, THtObject* AHandler);
  // Adds or removes PClass in CurrentPC (marking the element for restyling
  // when the set changed); Recursive does the same down the subtree.
  void SetPseudoClass(TCSSPseudoClass PClass, bool Add, bool Recursive);

  // --- Pointer input (bodies in the painting unit) --------------------------------------
  // Document points throughout. The hover state: added (with the
  // document's enter events) and removed (with its exit events).
  virtual void MouseEnter(int X, int Y, TShiftState State);
  virtual void MouseLeave(int X, int Y, TShiftState State);
  // A press (Down) or release at (X, Y), delivered to the pressed element
  // and each of its ancestors; Ignore is shared by the whole chain. Keeps
  // :active, queues "mousedown", "mouseup" and the clicks, and starts
  // resizing and dragging.
  virtual void DoMouseDown(int X, int Y, bool Down, bool& Ignore, TShiftState Shift);
  // Finds the innermost element under (X, Y) into the document's
  // Event.Target (children first, at the draw info's z level) and proposes
  // resize edges and designer handles. Outside: the point lies outside a
  // clipping ancestor. The base answers false.
  virtual bool MouseMove(int X, int Y, TShiftState State, bool Outside, const THtDrawInfo& DI);
  // Scrolls every overflow area under MousePos by the wheel step.
  virtual void MouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  // --- Drag and drop, interactive sizing (bodies in the painting unit) ----------------------
  // The press that makes this element the document's drag element.
  void BeginDrag(int X, int Y);
  // A move of the dragged element to (X, Y); it follows the pointer once
  // the pointer left a 10-pixel square around the press.
  void DragMove(int X, int Y, TShiftState State);
  // Ends the drag at (X, Y): writes the move into the inline style (left
  // and top, a translation, or a new place in a "sortable" list) and
  // queues "drop" and "dragend".
  virtual void EndDrag(int X, int Y);
  // A drop into a "sortable" list; the siblings' old places are kept so
  // that transitions on left and top animate the reflow.
  void SortableDrop(int X, int Y);
  void SaveSortPositions(TElement* Container);
  void AnimateSortPositions(TElement* Container);
  // Starts resizing at the right (Horizontal) and/or bottom edge.
  virtual void BeginSizing(bool Horizontal, bool Vertical, int X, int Y);
  void EndSizing();
  // A move while resized: the document's user width and height follow.
  void SizingMove(int X, int Y, TShiftState State);
  // --- Attributes (element_attributes.cpp) ------------------------------------------
  // Takes the parser's attributes; style, link and script elements feed the
  // document's sheet and script adapter.
  void ParseAttributes(THtmlParser& HP) override;
  using TStyledHTMLNode::ParseAttributes;
  void ParseAttributesString(StringView s);
  void ParseAttribute(StringView Param, StringView Value) override;
  // Style text for the document's sheet; nothing at element level.
  // Media: the style element's media attribute; its rules apply only where
  // that query matches (empty: everywhere).
  virtual void ParseStyles(const String& StyleText, const String& Media = String()) {
    (void)StyleText;
    (void)Media;
  }

  // --- Style computation (element_cascade.cpp) ---------------------------------------
  // Computes the style of this element and its subtree from the cascade;
  // true when any style changed.
  virtual bool CalcStyle(TCSSStyleSheet* Styles);
  virtual bool CalcChildStyles(TCSSStyleSheet* Styles);
  // True for elements whose style pass does more than restyle what changed
  // (grids, controls, drawings): the pass reaches them on every run.
  virtual bool RestyledEveryPass() const { return false; }
  // True for controls that lay out as an inline block where their style
  // says inline: the style pass gives them that display, so a restyle finds
  // the display their last layout used and asks for no layout by itself.
  virtual bool InlineLaysOutAsBlock() const { return false; }
  // Marks every ancestor with FChildNeedsStyle.
  void NoteStyleStale();
  virtual void RestyleSelf();
  virtual void PrepareStacking();
  virtual void UpdateStyleFlags();
  // Inserts Level into FZLevels, kept ascending without duplicates.
  void InsertZLevel(int32_t Level);
  // The number of preceding siblings with this element's tag.
  int TagIndex() const;

  // --- Generated content (generated_content.cpp) -------------------------------------
  // Builds Target's content from its style's "content" value, with this
  // element's attributes and counters.
  void GenerateContent(TElement* Target);
  String ExpandContent(StringView Content) override;

  // --- Layout (bodies in the layout unit) ----------------------------------------
  // Box building: this element's runs into Flow (its container's flow),
  // its children's into its own flow or, for an inline, into Flow too.
  virtual void CalcBoxes(TFlow* Flow);
  virtual void CalcChildBoxes(TFlow* Flow);
  // Box building of a block whose own flow holds content: instead of
  // building that content again, a box may take back what its last build
  // left in the flow (runs, chain, content widths) when nothing that build
  // read has changed and the line pass since left the runs as built; it
  // answers whether it did. Only table cells keep theirs.
  virtual bool TakeBackBuiltContent() { return false; }
  // The content of the own flow has just been built afresh, its widths
  // folded with AMinWidth and AMaxWidth.
  virtual void ContentBuilt(float AMinWidth, float AMaxWidth) {
    (void)AMinWidth;
    (void)AMaxWidth;
  }
  // Recursive; an element hosting a platform control hides it.
  virtual void HideControls();
  void CalcBlockBoxes(TFlow* Flow);
  void CalcInlineBoxes(TFlow* Flow);
  // Intrinsic widths of the content box, gathered in the own flow.
  float MinContentWidth() const override;
  float MaxContentWidth() const override;
  // Folds the box's own width limits into its flow's two widths.
  virtual void UpdateMinMaxWidth(float AMinWidth, float AMaxWidth);
  bool IsFlexItem() const;
  // Before a sizing pass, recursive: margins from the style and each own
  // flow ready for a new line pass.
  void BeforeCalcLayout();
  // The same for this box alone; false when its children take no part
  // (a box keeping its layout).
  virtual bool BeforeOwnLayout();
  // After an edit inside it alone, a box whose container lays out all its
  // children again on any change (a table's cell) may lay itself out
  // where it stands instead, when its container would take from it what
  // it took before; true when it did. Called by the document's layout in
  // place, on the one box that asked for layout.
  virtual bool LayOutInPlaceAlone() { return false; }
  // Box building calls this for each child box it has built, while the
  // box is at hand: the box is made ready as BeforeCalcLayout would, and it
  // answers whether its whole subtree now is (CalcChildBoxes notes the same
  // for its children). The document's walk before the line pass
  // (BeforeLayoutPass) then passes over what is ready.
  bool PrepareBuiltBox();
  void NoteChildrenPrepared(const THtNodeList* Children, bool Prepared);
  void BeforeLayoutPass(uint64_t Epoch);
  struct TPrepareMemo {
    uint64_t At = 0;  // the document's BoxPrepareEpoch when made ready
    int Depth = -1;   // the layout depth it was made ready at
    bool Children = false, Subtree = false;
    uint64_t ChildrenAt = 0;  // when every child box was ready, of this list and count
    const THtNodeList* ChildList = nullptr;
    int ChildCount = 0;
  };
  // The side margins as the sizing pass takes them from the style, for box
  // building, which runs before it: the margins the last layout left may
  // be stale (a margin since removed, a percentage of another width).
  void TakeStyleSideMargins();
  // All four margins from the style, as the sizing pass takes them before
  // its line pass (and notes them for a box that keeps its layout). A
  // percentage counts against the container's width as it stands.
  void TakeStyleMargins();
  // Paged output: a box continued from an earlier page leaves its top
  // margin, border and padding there.
  void DropTopEdgesOnLaterPage();
  // Box sizing: the used content-box width and height before the content is
  // laid out. Each Resolve answers whether its side is definite.
  bool ResolveWidth(float HorizontalDelta, float AMinWidth, float AMaxWidth);
  bool ResolveHeight();
  void CalcBoxSize(float HorizontalDelta, float VerticalDelta, float AMinWidth, float AMaxWidth);
  // After content layout: makes the overflow data of a scroll or auto box
  // (only with a host control) and sets its bars' ranges.
  void UpdateOverflow();
  // Before a paint: moves this element's bars, then those of every
  // displayed descendant. Called on the document, it goes only to the
  // elements listed as having work (bars, hosted controls), unless a
  // selection is under way or has just been: then every text must find
  // its selected range again, and the whole displayed tree is walked.
  virtual void UpdateScrollBars();
  // Whether the pass goes on into this element's children: not where an
  // override has all the work (a hosted control) or knows there is none.
  virtual bool ScrollPassEntersChildren() const { return true; }
  // The width (height) of the vertical (horizontal) bar in use; 0 without.
  int VScrollBarWidth() const override;
  int HScrollBarHeight() const override;
  // Scrolls this box vertically so that its descendant E comes into view.
  void ScrollIntoView(TElement* E);
  // The natural size of a replaced element; false (and KeepAspect false)
  // for every other element.
  virtual bool GetIntrinsicSize(float& Width, float& Height, bool& KeepAspect) {
    (void)Width;
    (void)Height;
    KeepAspect = false;
    return false;
  }
  // A replaced box that shows one line of text of its own (a text field, a
  // drop-down, a push button) stands in its line on that text's baseline:
  // Ascent is the baseline's distance below the border box's top. False
  // for every other box, which stands on its bottom edge.
  virtual bool TextBaseline(float& Ascent) const {
    (void)Ascent;
    return false;
  }
  // Sizes the box and lays out its content through its own flow; true when
  // something laid out on the way asks the caller to lay out again.
  virtual bool CalcLayout();
  bool CalcContentLayout(bool ResetFloats, bool UpdateHeight);
  // Width again after the containing size changed, down the block-level
  // descendants.
  virtual void RecalcWidth();
  // --- Placement -----------------------------------------------------------------
  // Final position of a sized box; Flow is the flow that placed its run, or
  // null in the out-of-flow pass.
  virtual void PlaceBox(TFlow* Flow);
  void PlaceFloat(TFlow* Flow);
  void PlaceAbsoluteBox();
  virtual void PlaceOutOfFlowElements();
  // Margin collapsing of the block of a block line: how far the block moves
  // up (M: its top margin in whole pixels), and what comes off the flow's
  // height at its end.
  int CollapseTopMargin(TFlow* Flow, int M);
  // This block's top margin joined with its first child's, Pos the largest
  // positive margin of the two and Neg the most negative: the border moves
  // where the joined margin puts it, or the margin passes on to a container
  // whose margin meets this block's.
  void JoinFirstChildMargin(float Pos, float Neg);
  int CollapseBottomMargin(TFlow* Flow);
  // --- Geometry after layout ---------------------------------------------------------
  float GetRealLeft() const override;
  float GetRealTop() const override;
  // The rectangle of the Line-th line fragment of an inline element, else
  // the border box.
  TRectF Rects(int Line) const override;
  // Rects(0) .. Rects(EndLine() - StartLine()) from one walk over the runs:
  // asking line by line walks them once per line, which a span over
  // thousands of lines cannot afford.
  virtual std::vector<TRectF> AllRects() const;
  // Whether the Line-th line of an inline element is the line of a block
  // inside it: that line carries no piece of the inline (its piece is empty).
  bool BlockSplitsLine(int Line) const;
  int EndLine() const override;
  // A table cell's content offset from its vertical-align.
  virtual void UpdateVAlign();
  // The content corner in canvas pixels, for placing platform controls.
  int GetClientLeft();
  int GetClientTop();
  // Incremental layout: in a pass over marked elements, an unmarked box
  // that was laid out before keeps its runs, lines and size; it is only
  // moved. Its layout is valid while the inputs remembered here hold.
  bool KeepsLayout() const;
  // The size facts, worked out once per layout pass while what they read
  // (style, container and its facts, width attribute) stays the same.
  void CalcSizeFlags(bool Reset) override;
  // Decided once per pass, when box building reaches the box: the pass
  // itself changes what the decision reads.
  void DecideKeepLayout();
  // Whether the box must be laid out again in an incremental pass: its
  // efNeedRecalc flag (a restyled subtree) or a mark of every box in the
  // document made after it was last laid out. Clearing takes both back.
  bool MarkedForLayout() const;
  void ClearLayoutMark();
  uint64_t FLayoutMarkClearedAt = 0;  // the layout mark clock when last cleared
  struct TLayoutInputs {
    float ContainerWidth = 0, ContainerHeight = 0;
    uint32_t ContainerFlags = 0;
    float Margins[4] = {0, 0, 0, 0};
    bool Floats = false;  // the container's floats may reach the box
    bool operator==(const TLayoutInputs&) const = default;
  };
  // What the boxes placed while a box is laid out add to the document's
  // scroll area: the furthest right and bottom they reach (as the area's
  // width and height count them) with the first box that reached each
  // (none: nothing reached that way), whether any of them stands where the
  // box's place does not move it (its chain of containers passes by the
  // box, or through a running box), and whether any was listed for the
  // scroll's repaint.
  struct TScrollReach {
    float Right = -std::numeric_limits<float>::infinity(), Bottom = -std::numeric_limits<float>::infinity();
    TElement* RightBy = nullptr;
    TElement* BottomBy = nullptr;
    bool Pinned = false;
    bool Listed = false;
    // Takes in what was reached after this, a reach already held winning a tie.
    void Add(const TScrollReach& Later);
    // Sets the width reached (and the height, when asked) back to Saved's,
    // where layout sets the document's extent back.
    void SetBack(const TScrollReach& Saved, bool Height);
  };
  // What the last full layout of the box took and left.
  // Most boxes of a long page make one: the pointer-aligned reach comes
  // first and the flags last, so that no padding sits between fields.
  struct TLayoutMemo {
    // Made with a box's first full layout: from the pool, as the boxes
    // themselves.
    HT_NODE_POOL_OPERATORS
    // The children the last style pass that walked them all found
    // restyling below on every pass (at most two; -1: more, or one that
    // resets counters), which a pass after an append visits beside the
    // fresh child.
    TElement* EveryPassChildren[2] = {nullptr, nullptr};
    int EveryPassCount = -1;
    // What the box's layout added to the scroll area, with the position
    // of the box's corner then, from the document's content edge (ReachX,
    // ReachY): a pass keeping the box adds it again where the box now
    // stands. Unknown (ReachKnown) once a box inside was laid out again on
    // its own; the box is then laid out again too.
    TScrollReach Reach;
    TLayoutInputs Inputs;
    float Width = 0, Height = 0;  // of OuterRect
    float InnerWidth = 0, InnerHeight = 0, ContentWidth = 0, ContentHeight = 0, VDelta = 0;
    uint32_t SizeFlags = 0;
    float Margins[4] = {0, 0, 0, 0};
    float RunWidth = 0, RunHeight = 0, Ascent = 0;  // of the box's own run, which box building resets
    // What the box gave its container's flow when it last took part in it
    // as a block: its share of the min- and max-content widths, of the
    // content width, and the rectangle it added to the content rectangle
    // (when ScrollContributed).
    float FlowMin = 0, FlowMax = 0;
    int FlowContentWidth = 0;
    TRectF ScrollRect;
    // The own flow's content rectangle as the box's layout left it: boxes
    // placed after the box (out-of-flow ones inside it) grow it later, and
    // a full pass places the box before they do.
    TRectF FlowRect;
    float ReachX = 0, ReachY = 0;
    bool Valid = false;
    bool Result = true;
    bool ScrollContributed = false;
    bool ReachKnown = false;
    // FlowRect holds what the box's last layout left (no edit changed the
    // rectangle since without laying the box out).
    bool FlowTaken = false;
    // A child's top margin joined this box's and then what stands outside
    // it: it passed on to the container's margin, or met the bottom margin
    // of the block above, or floats this box clears. What the margin gives
    // then changes with what is outside the box, so a pass relaying the
    // container lays this box out again.
    bool MarginPassedOn = false;
    // A child's top margin joined this box's with no block above the box
    // for it to meet: kept below a block, the box would keep a margin that
    // a layout would join with that block's.
    bool JoinedWithNoBlockAbove = false;
    // A block inside an inline: its run as box building left it, before
    // the block was laid out, with what box building read of its
    // container. The pen passes the run at that size before the block is
    // laid out, so a kept block gives it that size again.
    bool Built = false;
    float BuiltRunWidth = 0, BuiltRunHeight = 0;
    float BuiltContainerWidth = 0, BuiltContainerHeight = 0;
    uint32_t BuiltContainerFlags = 0;
  };
  // A static, unfloated block inside an inline element (whose closing runs
  // follow it on its line).
  bool BlockInsideInline() const;
  // After the box was laid out again on its own, the boxes around it no
  // longer know what their layout reached.
  void ForgetReachAround();
  // The content was laid out again outside the box's own layout, at a size
  // another box gave it (a flex item flexed from its measure): the memos of
  // the box and of the boxes inside no longer describe one layout, and no
  // later pass keeps them. (A box inside kept at the measuring layout would
  // find its container's width changed and send the pass round again in
  // full.)
  void ForgetKeptLayouts();
  // Adds again what the content reached in the box's last layout, moved
  // to where the box now stands and by ContentDy more (content moved in
  // the box since, as a cell's vertical alignment moves it).
  void ReachAgain(float ContentDy = 0);
  // While the box lays out again with its flow going on from where its
  // last pass ended: adds what its content reached in its last layout,
  // as the lines kept from it would add it again one by one.
  void ReachAgainForKeptLines();
  // Whether B is on this box's chain of containers.
  bool InContainerChain(const TStyledHTMLNode* B) const;
  // Everything the facts are worked out from. The layout pass is not part
  // of it: with no restyle (the stamp), the same style, container facts
  // and displays, the facts come out the same in the next pass too, and a
  // relayout of a long table would otherwise read every cell's dozen
  // declared sizes again. Position is kept too, as it can be set on a
  // style outside its cascade.
  // The displays and the position are kept in a byte each and the flags
  // last: every box keeps one.
  struct TSizeFactsKey {
    uint64_t Style = 0;  // StyleChangeStamp
    const void* Facts = nullptr;
    const TStyledHTMLNode* Container = nullptr;
    uint32_t ContainerFlags = 0;
    uint8_t Display = 0, ContainerDisplay = 0, Position = 0;
    bool Known = false;
    bool UserWidth = false;
    bool operator==(const TSizeFactsKey&) const = default;
  };
  struct TSizeFactsMemo {
    TSizeFactsKey Key;
    bool Reset = false;  // worked out from no facts
    uint32_t Flags = 0;  // SizeFlags as that left them
  };
  // The inherited values a line pass reads of a box (LayoutLineHeightOf,
  // LayoutTextAlignOf), remembered with what they were read from: the
  // style and child-list stamps, the style, its display and the document's
  // quirks mode (the last two can change outside a restyle); text-align
  // also with the box's default alignment and direction. Reading either
  // walks the style's ancestors, and a line pass asks for them for every
  // element on every line, on every relayout.
  struct TInheritedMemo {
    uint64_t Style = 0, Tree = 0;
    const void* Of = nullptr;
    TDisplayStyle Display{};
    bool Quirks = false;
    bool LineHeightKnown = false;
    bool AlignKnown = false;
    THAlign AlignFallback{};
    TCSSDirection AlignDirection{};
    THAlign Align{};
    TMeasure LineHeight;
  };
  // The memos above, made with the first one a box writes. Text and most
  // inline boxes never write one, and a long page has hundreds of
  // thousands of them: held in place, the memos were the larger part of
  // each. They are caches, so a const box may make them too.
  struct TLayoutMemos {
    // Made for most boxes on their first layout: from the pool, as the
    // boxes themselves, instead of one heap call each.
    HT_NODE_POOL_OPERATORS
    TPrepareMemo Prepare;
    TSizeFactsMemo SizeFacts;
    TInheritedMemo Inherited;
    float StyleMargins[4] = {0, 0, 0, 0};  // as the sizing pass took them from the style
    // Made with the first write (LayoutMemo): an inline box is never laid
    // out as a box of its own, and a long page has more inline boxes than
    // anything but texts.
    std::unique_ptr<TLayoutMemo> Layout;
  };
  TLayoutMemos& Memos() const {
    if (!FMemos) FMemos = std::make_unique<TLayoutMemos>();
    return *FMemos;
  }
  // For reading: a box that never wrote one reads the memos' first state.
  const TLayoutMemos& MemosRead() const { return FMemos ? *FMemos : kNoMemos; }
  TLayoutMemo& LayoutMemo() const {
    TLayoutMemos& m = Memos();
    if (!m.Layout) m.Layout = std::make_unique<TLayoutMemo>();
    return *m.Layout;
  }
  const TLayoutMemo& LayoutMemoRead() const { return FMemos && FMemos->Layout ? *FMemos->Layout : kNoLayoutMemo; }

 protected:
  // What the box's layout takes from outside it: its container's width,
  // facts and definite height, its margins, floats beside it.
  TLayoutInputs layoutInputs() const;

 private:
  // What the box's layout depends on besides its own style and content.
  bool canKeepLayout() const;
  static const TLayoutMemos kNoMemos;
  static const TLayoutMemo kNoLayoutMemo;
  mutable std::unique_ptr<TLayoutMemos> FMemos;
  void rememberLayout(const TLayoutInputs& Inputs, bool Result);
  // The kept box's size and run as its last layout left them; when its
  // inputs changed, the pass is marked for a full run instead.
  bool keepLayout();
  void restoreKeptSize();

 public:
  // The first, last and last visible placed run; null without runs.
  virtual THtLineBlock* FirstRun();
  virtual THtLineBlock* LastRun();
  virtual THtLineBlock* LastVisibleRun();

  // --- Transforms and coordinates (element_transform.cpp) -----------------------------
  // M is built around the transform origin in the coordinates of a flow
  // whose origin lies at (CX, CY); MJoint maps those coordinates through M
  // and then through the transforms of every transformed ancestor.
  //
  // Rebuilds M from the style (the identity without a transform). False
  // when the matrix is unusable: singular (a zero scale factor, a
  // degenerate matrix()) or not finite; painting then skips the element.
  bool CalcTransform(float CX, float CY);
  // The matrix CalcTransform builds, into Out, touching nothing here.
  bool TransformMatrix(float CX, float CY, THtMatrixData& Out) const;
  // CalcTransform; with a transform rebuilds MJoint and, when usable, saves
  // the surface state and pushes M (the caller restores the state after the
  // element when this answered true and M is not the identity); without one
  // frees MJoint.
  virtual bool ApplyTransform(float CX, float CY);
  virtual void GetTransformOrigin(float& OX, float& OY, float CX, float CY, const TTransform& T) const;
  // MJoint := a copy of the nearest ancestor's joint matrix, or the identity.
  void InitJointMatrix();
  // Frees MJoint here, in Before, After and the whole subtree.
  virtual void ClearJointMatrix();
  // P through the inverse of M (a nearly singular M inverts to the identity).
  virtual void UntransformPoint(TPointF& P);
  void InverseTransformPoint(TPointF& P);
  // P through the joint matrix of the nearest ancestor that has one.
  TPointF ParentTransformPoint(const TPointF& P) const;

  // DI holds the parent's values on entry; adjusts them for this element.
  virtual void PrepareDrawInfo(THtDrawInfo& DI);
  // Moves a flow origin to this element's content origin, less its scroll
  // offsets: the origin of its children.
  virtual void LocalToDocument(float& X, float& Y);
  TPoint ClienttoDocument(const TPoint& P);
  // A point of this element in device pixels of the destination canvas.
  TPoint ClientToDestCanvas(const TPoint& P);
  // The corner of the first line's rectangle in device pixels.
  TPoint AbsolutePosition();
  virtual TPointF CharPoint(int CharIndex, bool AfterPrevious);
  // The border box on the surface, through the joint matrix and the
  // surface's root matrix.
  TRectF GetBoundingClientRect();
  // Called by box placement for each placed box: grows the document's
  // content size (and the container's flow content rectangle) by the
  // transformed border box, unless a clipping container stops it.
  void ExtendScrollArea();

  // --- Selected HTML (element_serialise.cpp) ------------------------------------------
  // While the document writes its selection, only the selected part of the
  // subtree is written, with the tags that carry its structure and inline
  // formatting; otherwise the whole element.
  void FastInnerHTML(TFastString& FS) override;
  // The next (previous) sibling that is not text, or text that is neither a
  // line break nor blank; null when none.
  TElement* NextNonEmptySibling() const;
  TElement* PreviousNonEmptySibling() const;

  // --- Word walk (word_walk.cpp) ---------------------------------------------------------
  // The first word of this element's own flow (letters only).
  virtual bool GetFirstWord(THtWord& W);
  // The word after W in this element's own flow; false when none is left.
  bool GetNextSiblingWord(THtWord& W, bool LettersOnly);
  // Checks every word of the own flow with the document's hook once, and
  // marks the runs of rejected words.
  void ProcessSpellcheck();

  // --- Painting (forwarded to the painting services) --------------------------------
  // Flow: the flow in which the element is a run; each step works on its
  // own copy of DI. Subclasses override a step and call the base version.
  virtual void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI);
  virtual void DrawInline(TFlow* Flow, const THtDrawInfo& DI);
  virtual void DrawTable(TFlow* Flow, const THtDrawInfo& DI);
  virtual void FillBackground(const THtDrawInfo& DI);
  virtual void DrawRun(TFlow* Flow, THtLineBlock* Block, const THtDrawInfo& DI);
  virtual void DrawBlock(TFlow* Flow, const THtDrawInfo& DI);
  virtual void DrawBorder(const THtDrawInfo& DI);
  virtual void DrawOutline(const THtDrawInfo& DI);
  virtual void Draw(TFlow* Flow, const THtDrawInfo& DI);
  virtual bool IsVisibleInView(float X, float Y) const;
  float GetSurfaceLeft() const override;
  float GetSurfaceTop() const override;
  // Writes the interactive size into the inline style and ends sizing.
  virtual void ApplyUserSize();

  // --- Hit testing (bodies in the painting unit) --------------------------------------
  // Points are document coordinates. A box's half-open: its left and top
  // edges are inside it, its right and bottom edges outside. Overflow
  // clipping is passed down as Outside: the point lies outside the box of
  // an ancestor that clips, so only boxes that escape the clip can be hit.
  //
  // Point test of this element, whose boxes are relative to the page point
  // (Left, Top), then of its children (mapped through this element's
  // transform) unless SelfOnly. A box being resized is hit everywhere; one
  // being dragged never.
  virtual bool InternalHitTest(float X, float Y, float Left, float Top, bool SelfOnly, bool Outside);
  // InternalHitTest at the element's real position; false for a box that
  // is not displayed, not visible, not painted yet or being dragged.
  virtual bool HitTest(float X, float Y, bool SelfOnly, bool Outside);
  // The run of the own flow nearest to the page point, for placing a caret:
  // below the last line the run at X on the last line. FirstRun without
  // own runs.
  virtual THtLineBlock* GetNearestLineBlockAt(float X, float Y);
  // The coarse area of the box the page point falls in.
  THitTestArea HitTestEx(int X, int Y);
  // Whether R (surface coordinates) meets the visible area.
  bool RectInView(const TRectF& R) const;
  bool RectInView(const TRect& R) const;
  // The run under (X, Y) in this subtree, filtered by tag ("*": any
  // element, never text) and class: stored in Res when Res is null or the
  // found element's z-index is at least Res's. DI holds the caller's
  // origins.
  void GetLineBlockAt(float X, float Y, StringView ATag, StringView AStyleClass, THtLineBlock*& Res,
                      const THtDrawInfo& DI, bool Outside);
  // Appends to List the elements of this subtree under (X, Y) whose z-index
  // is at least ZLevel, topmost first (descendants before ancestors, later
  // siblings before earlier ones); an element already listed is not
  // appended again.
  void CollectElementsAtPoint(float X, float Y, int ZLevel, bool Outside, THtNodeList& List, const THtDrawInfo& DI);

  // Paged output: the element's "orientation" attribute ("portrait",
  // "landscape") becomes the document's page orientation.
  void ApplyPageOrientation();
  // Whether the element's page selector matches the page being laid out
  // (APage: the first page the selector counts from).
  bool IsOnPage(int APage) const;

 protected:
  // For classes that make no style of their own (text shares its parent's).
  explicit TElement(bool ACreateStyle);
  // Sets efDestroying and tells the document, once.
  void beginDestroy();
  // Direct writes to this element's own computed style (none when shared).
  void setStyleDisplay(TDisplayStyle Value);
  void setStyleFontSize(float Px);
  // Sets a text flag of a text element; nothing for other elements.
  virtual void ApplyTextFlag(int, bool) {}
  // Takes Source's style object as a shared, unowned one.
  void shareStyleOf(TElement* Source);
  // After shareStyleOf took another style object than the one held.
  virtual void sharedStyleChanged() {}
  // Document becomes D for this element and everything below it.
  void adoptDocument(THtDocument* D);
  // E and what it holds were never laid out (an element the application
  // made, or read from markup just now): added last to a block, it may be
  // styled and laid out alone.
  static bool freshSubtree(TElement& E);
  // This element, just placed, and everything below it find their
  // containers.
  void placedSubtree();
  // Frees the children depth first without recursion.
  void destroyChildren();
  // Whether E would become its own ancestor as a child of this element.
  bool wouldContain(const TElement* E) const;
  // What few elements and texts have, made with the first of it so that
  // every other one keeps a single pointer: event listeners, and the
  // source text of a templated text.
  struct TRareFields {
    TElementListeners Listeners;
    std::unique_ptr<String> Template;
    std::vector<TTextItemSlot> TextItems;
  };
  TRareFields& rare();
  // The source text a templated text keeps (setTemplateText); null when
  // none was kept.
  const String* templateText() const;
  void setTemplateText(StringView Value);

 private:
  struct TStylePass;
  // CalcStyle for a node without a style of its own.
  void calcTextStyle();
  void processSelfStyle();
  void updatePseudoElement(TStyledHTMLNode*& Slot, TCSSWeightList* List, TCSSStyleSheet* Styles);
  void keyframeAnimation(TCSSStyleSheet* Styles);
  void detach();
  TElement* bodyElement() const;
  void takeStyleFromParent(TElement* Child);

  std::unique_ptr<TRareFields> FRare;
};

// The element (or null) a node is, for walks over mixed node trees. Layout
// and the style pass ask this of every node on every pass: the class
// descriptor answers for element classes at the cost of one virtual call,
// and only other nodes pay for the full cast.
inline TElement* AsElement(THtNode* N) {
  if (!N) return nullptr;
  if (N->ClassRefOf()->InheritsFrom(&TElement::ClassType)) {
    assert(dynamic_cast<TElement*>(N) == static_cast<TElement*>(N));
    return static_cast<TElement*>(N);
  }
  return dynamic_cast<TElement*>(N);
}

// Whether N has a child that holds anything. A text child left empty (an
// emptied inner text keeps its text node) counts as no child at all, so
// the element matches selectors and lays out as the same element written
// with no content.
bool HasContentNodes(THtNode& N);
// Whether an inline element has no content (no child, no ::before or
// ::after) but paddings, borders or margins of its own: it still takes a line.
bool IsEmptyInlineWithEdges(TElement& E);

// A counter that moves whenever any element's style is worked out again
// (CalcStyle past its "already calculated" shortcut). Facts cached from
// styles stay valid while it holds; it starts at 1, so a stored 0 never
// matches.
uint64_t StyleChangeStamp();
void NoteStyleChange();

}  // namespace ht
