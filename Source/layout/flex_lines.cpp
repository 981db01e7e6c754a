// Flex lines: the children of a flex container are gathered into lines
// along its main axis, sized from their flex bases with flex-grow and
// flex-shrink, spread with justify-content and aligned across each line
// with align-items and align-self. Each flex line is one entry of the
// flow's line table; the items' runs are moved with their boxes and the
// run chain is not walked.
//
// Where this layout keeps its own rules rather than CSS's: flex-basis auto
// and 0 both mean the content size; space-around spaces like space-evenly
// (equal gaps before, between and after); items that overflow their line
// give it back in equal shares times their flex-shrink, not in shares
// weighted by their flex bases, each held at its least size (items of 400
// and 100 px in an empty 300 px row end 300 and 0 wide, where CSS makes
// them 240 and 60); a row's item with a width of its
// own in a container of fixed width neither grows nor shrinks; order,
// align-content and baseline
// alignment are not read: lines always share the container's extra cross
// size, as align-content's stretch does. Gaps (row-gap, column-gap) stand
// between the items of a line and between lines as in CSS. Auto margins
// work as in CSS: along the main axis they share the free space left after
// flexing (justify-content then has none to give); across it they place
// the item in its line instead of align-self, and the item is not
// stretched.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "css/element_style.h"
#include "css/float_bands.h"
#include "css/styled_element_link.h"
#include "document/document.h"
#include "document/element.h"
#include "layout/flow.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"
#include "layout/text_items.h"

namespace ht {

namespace {

// Sizes past 2^30 pixels, negative ones and NaN are no sizes a page holds.
float sane(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, NoSizeLimit) : 0.0f; }

// Flex factors: NaN and negative ones count as 0; huge ones are capped so
// that sums over many items and their products with a unit stay finite.
float factor(float v) { return std::isfinite(v) && v > 0 ? std::min(v, 1e9f) : 0.0f; }

bool positionedOut(const TElement* E) {
  const TElementPosition p = E->Style() ? E->Style()->Position() : epStatic;
  return p == epAbsolute || p == epFixed;
}

// Which margins of a flex item are auto: its own style's margin-left,
// -right, -top and -bottom.
struct TAutoMargins {
  bool Left = false, Right = false, Top = false, Bottom = false;
};

TAutoMargins autoMarginsOf(const TBaseElementStyle* S) {
  if (!S) return {};
  return {S->MarginLeft().GetAuto(), S->MarginRight().GetAuto(), S->MarginTop().GetAuto(),
          S->MarginBottom().GetAuto()};
}

// The share of the free cross space that goes before an item whose
// margins on that axis are auto: all of it, half or none; -1 when neither
// margin is auto (align-self places the item).
float autoCrossShare(bool Before, bool After) {
  if (Before && After) return 0.5f;
  if (Before) return 1.0f;
  return After ? 0.0f : -1.0f;
}

// A column's place across the container: its left edge and width.
struct TColumnBand {
  size_t First = 0, Count = 0;  // its items in the layout's list
  float Left = 0, Width = 0;
};

struct TFlexItem {
  TElement* E = nullptr;
  TAutoMargins Auto;
  float Main = 0;    // outer size along the main axis
  float Grow = 0, Shrink = 0;
  bool Percent = false;  // the basis is a percentage
  bool Clamped = false;  // shrinking stopped at its minimum; its shrink left the sum
  bool Capped = false;   // growing stopped at its maximum; its grow left the sum
  int Line = 0;
  float Laid = 0;  // the outer main size its measuring layout gave it
  bool Fresh = true;  // its content stands as its measuring layout left it
};

void layOutBox(TElement* E) {
  if (!LayoutDepthLeft()) return;
  TLayoutDepth depth;
  E->CalcLayout();
}

// What measuring a flex item gave, by the size its box took before its
// content was laid out. Nested flex boxes measure each item, then lay it
// out at its flexed size, and that layout measures the items inside again:
// the same item measured at the same size (its max-content width, most
// often, whatever its container's) gives the same answer, and laying it
// out anew each time made the work grow with the square of the depth. Kept
// for one outermost flex layout, in which no box is freed or restyled.
struct TMeasureKey {
  float InnerWidth = 0, InnerHeight = 0;
  uint32_t SizeFlags = 0;
  float Margins[4] = {0, 0, 0, 0};
  float ContainerHeight = 0;
  uint32_t ContainerFlags = 0;
  bool operator==(const TMeasureKey&) const = default;
};

struct TItemMeasure {
  TMeasureKey Key;
  float Width = 0, Height = 0;  // of OuterRect
  float InnerWidth = 0, InnerHeight = 0, ContentWidth = 0, ContentHeight = 0, VDelta = 0;
  uint32_t SizeFlags = 0;
  float RunWidth = 0, RunHeight = 0, Ascent = 0;
};

struct TMeasures {
  const THtDocument* Doc = nullptr;  // items of other documents laid out meanwhile are not kept
  std::unordered_map<const TElement*, TItemMeasure> Items;
};
thread_local TMeasures* gMeasures = nullptr;

// The outermost flex layout keeps the measures of every flex layout inside it.
struct TMeasuresScope {
  TMeasures own;
  bool outermost = gMeasures == nullptr;
  explicit TMeasuresScope(const THtDocument* Doc) {
    own.Doc = Doc;
    if (outermost) gMeasures = &own;
  }
  ~TMeasuresScope() {
    if (outermost) gMeasures = nullptr;
  }
  TMeasuresScope(const TMeasuresScope&) = delete;
  TMeasuresScope& operator=(const TMeasuresScope&) = delete;
};

// Items whose content's layout follows from their own box's size alone.
bool measureKept(const TElement* E) {
  const TDisplayStyle d = DisplayOf(E);
  const THtDocument* doc = E->Document;
  return gMeasures && doc && doc == gMeasures->Doc && !doc->Paged && !E->IsReplacedElement() && E->SelfFlow && E->Style() &&
         E->Style()->OverflowX() == eoVisible && E->Style()->OverflowY() == eoVisible &&
         (d == dsBlock || d == dsFlex || d == dsListItem || d == dsInlineBlock || d == dsInlineFlex) &&
         E->Container && E->Container != E;
}

// Measures the item: a full layout, unless it was measured at the size its
// box now takes; then its sizes are those and false says that its content
// was not laid out (it stands as some other layout left it).
bool measure(TElement* E) {
  if (!measureKept(E)) {
    layOutBox(E);
    return true;
  }
  // The box's own sizing, as its layout starts it; undone for a layout.
  const uint32_t flags = E->SizeFlags;
  const float innerWidth = E->InnerWidth, innerHeight = E->InnerHeight;
  const TRectF outer = E->OuterRect;
  THtLineBlock* run = E->FirstRun();
  const float runWidth = run ? run->LogicalWidth : 0.0f, runHeight = run ? run->LogicalHeight : 0.0f;
  E->CalcSizeFlags(false);
  E->CalcBoxSize(E->InnerDeltaX() + E->OuterDeltaX(), E->InnerDeltaY() + E->OuterDeltaY(), E->MinWidth(),
                 E->MaxWidth());
  TMeasureKey key;
  key.InnerWidth = E->InnerWidth;
  key.InnerHeight = E->InnerHeight;
  key.SizeFlags = E->SizeFlags;
  key.Margins[0] = E->MarginTop;
  key.Margins[1] = E->MarginRight;
  key.Margins[2] = E->MarginBottom;
  key.Margins[3] = E->MarginLeft;
  key.ContainerFlags = E->Container->SizeFlags;
  if (key.ContainerFlags & (sfHeightFixed | sfHeightDefinite)) key.ContainerHeight = E->Container->InnerHeight;
  if (auto it = gMeasures->Items.find(E); it != gMeasures->Items.end() && it->second.Key == key) {
    const TItemMeasure& m = it->second;
    E->OuterRect.Right = E->OuterRect.Left + m.Width;
    E->OuterRect.Bottom = E->OuterRect.Top + m.Height;
    E->SizeFlags = m.SizeFlags;
    E->InnerWidth = m.InnerWidth;
    E->InnerHeight = m.InnerHeight;
    E->ContentWidth = m.ContentWidth;
    E->ContentHeight = m.ContentHeight;
    E->VDelta = m.VDelta;
    E->CalcRects();
    E->OuterRect.Right = E->OuterRect.Left + m.Width;
    E->OuterRect.Bottom = E->OuterRect.Top + m.Height;
    if (run) {
      run->LogicalWidth = m.RunWidth;
      run->LogicalHeight = m.RunHeight;
      run->Ascent = m.Ascent;
    }
    return false;
  }
  E->SizeFlags = flags;
  E->InnerWidth = innerWidth;
  E->InnerHeight = innerHeight;
  E->OuterRect = outer;
  if (run) {
    run->LogicalWidth = runWidth;
    run->LogicalHeight = runHeight;
  }
  layOutBox(E);
  TItemMeasure& m = gMeasures->Items[E];
  m.Key = key;
  m.Width = E->OuterRect.Right - E->OuterRect.Left;
  m.Height = E->OuterRect.Bottom - E->OuterRect.Top;
  m.SizeFlags = E->SizeFlags;
  m.InnerWidth = E->InnerWidth;
  m.InnerHeight = E->InnerHeight;
  m.ContentWidth = E->ContentWidth;
  m.ContentHeight = E->ContentHeight;
  m.VDelta = E->VDelta;
  if (run) {
    m.RunWidth = run->LogicalWidth;
    m.RunHeight = run->LogicalHeight;
    m.Ascent = run->Ascent;
  }
  return true;
}

void contentAgain(TElement* E, bool UpdateHeight) {
  if (!LayoutDepthLeft()) return;
  TLayoutDepth depth;
  // The item's floats are placed again with its lines: the bands they left
  // in its float map on the last pass would push each one below itself.
  if (TBlockFloats* floats = E->FloatMapIfAny()) floats->Reset();
  E->CalcContentLayout(false, UpdateHeight);
  E->ForgetKeptLayouts();
}

// The item's content laid out again inside the height flex layout gave it,
// which is definite for what the item holds: a percentage height inside
// resolves against it, and a flex container item grows its own items
// into it.
void contentAgainAtDefiniteHeight(TElement* E) {
  const uint32_t definite = E->SizeFlags & sfHeightDefinite;
  E->SizeFlags |= sfHeightDefinite;
  contentAgain(E, false);
  E->SizeFlags = (E->SizeFlags & ~uint32_t(sfHeightDefinite)) | definite;
}

// The first run follows the outer box; a replaced item's picture fills
// the box the flex layout gave it.
void syncRun(TElement* E) {
  if (E->IsReplacedElement()) {
    E->ContentWidth = std::max(0.0f, E->InnerWidth);
    E->ContentHeight = std::max(0.0f, E->InnerHeight);
  }
  if (THtLineBlock* run = E->FirstRun()) {
    run->Left = E->OuterRect.Left;
    run->Top = E->OuterRect.Top;
    run->LogicalWidth = E->CalcWidth();
    run->LogicalHeight = E->CalcHeight();
  }
}

bool heightDefinite(const TElement* E) { return E->SizeFlags & (sfHeightDefinite | sfHeightFixed); }

// Whether E's style gives it a height other than auto.
bool declaresHeight(const TElement* E) {
  const TBaseElementStyle* s = BaseStyleOf(E);
  return s && s->PropertySet.test(cspHeight) && !s->Height().GetAuto();
}


// One flex layout of a container's children, in the order of the flex
// algorithm: read the container, take its items, then line by line
// collect the items that fit, resolve their flexible lengths, place them
// along the main axis and align them across it; last, share the
// container's extra cross size among the lines.
struct TFlexLayout {
  TFlow& F;
  TElement* const owner;  // the flex container

  // --- The container, read once.
  const TBaseElementStyle* const os;         // its style, or null
  TCSSJustifyContent justify = jcFlexStart;  // justify-content
  TCSSAlignItems alignItems = aiNormal;      // align-items, for items whose align-self is auto
  bool column = false;               // the main axis runs down
  bool reverse = false;              // items run from the main axis's end
  bool rtl = false;                  // the container's direction is right to left
  bool wraps = false;                // items wrap onto further lines
  bool ownerHeightDefinite = false;  // the container's height does not follow its content
  bool ownerWidthFixed = false;      // the container's width is fixed
  float mainGap = 0;                 // between the items of a line
  float crossGap = 0;                // between lines
  float wrapSize = 0;                // the main size lines wrap at
  float ownerMinMain = 0;            // columns: the container's min-height
  float ownerMaxMain = NoSizeLimit;  // columns: the container's max-height

  // --- The items.
  std::vector<TElement*> kids;   // ::before, the children, ::after
  std::vector<TFlexItem> items;  // the in-flow kids, line after line
  int child = 0;                 // the next kid to collect
  float crossPos = 0;            // columns: the left edge of the current column
  float columnEnd = 0;           // columns: the largest end of a column's items
  int stretchedLines = 0;        // lines that share the container's extra height
  std::vector<TColumnBand> bands;  // columns: each line's place across the container

  // --- The line being laid out.
  PHtLineInfo L = nullptr;  // its table entry
  size_t first = 0;         // its first item in items
  size_t n = 0;             // how many items it holds
  float total = 0;          // the items' hypothetical main sizes and the gaps between them
  float growSum = 0;        // the items' flex-grow factors
  float shrinkSum = 0;      // the flex-shrink factors of the items not yet clamped
  float lineSize = 0;       // the main size the line spreads over
  float start = 0;          // justify-content: the space before the first item
  float between = 0;        // justify-content: the space after each item
  float growUnit = 0;       // the main size one unit of flex-grow takes
  float shrinkUnit = 0;     // the main size one unit of flex-shrink gives
  float overflow = 0;       // how far the items pass the line's size (negative: free space)
  float widest = 0;         // columns: the widest item of the column
  bool capped = false;      // an item stopped growing at its maximum in this round

  explicit TFlexLayout(TFlow& AF) : F(AF), owner(AF.Owner), os(BaseStyleOf(AF.Owner)) {}

  bool Run() {
    readContainer();
    takeItems();
    while (child < int(kids.size())) {
      openLine();
      collectLine();
      if (n == 0) {
        // Nothing but boxes out of flow (or nothing at all): the table
        // keeps its entry and the flow its height.
        if (first == 0) return true;
        break;
      }
      spaceFromLineBefore();
      findFreeSpace();
      resolveFlexibleLengths();
      placeAlongMain();
      alignAcross();
      closeLine();
    }
    shareExtraCrossSize();
    return true;
  }

  // --- The container and its items ----------------------------------------------------------

  void readContainer() {
    const TCSSFlexDirection dir = os ? os->FlexDirection() : fdRow;
    const TCSSFlexWrap wrap = os ? os->FlexWrap() : fwNowrap;
    justify = os ? os->JustifyContent() : jcFlexStart;
    alignItems = os ? os->AlignItems() : aiNormal;
    column = dir == fdColumn || dir == fdColumnReverse;
    rtl = owner->Style() && owner->Style()->CalculatedDirection() == cdRTL;
    // Right to left, a row starts at the right, as row-reverse does left
    // to right; a column's lines and items start at the right.
    reverse = column ? dir == fdColumnReverse : (dir == fdRowReverse) != rtl;
    wraps = wrap == fwWrap || wrap == fwReverse;
    ownerHeightDefinite = heightDefinite(owner);
    // Only a width of the container's own counts: a row of auto width in a
    // box of fixed width takes that width, but its items flex in it as in
    // any row (a 400 px item shrinks in a 300 px row).
    float ownWidth = 0;
    bool ownPercent = false;
    const bool isRoot = !owner->Container || owner->Container == owner;
    ownerWidthFixed = (owner->SizeFlags & sfWidthFixed) &&
                      (isRoot || owner->GetUserWidth() != 0 || (SetWidthOf(owner, ownWidth, &ownPercent) && !ownPercent));
    // A row's items are apart by column-gap, a column's by row-gap.
    mainGap = os ? sane(os->FlexGap(column).ToPixels()) : 0.0f;
    crossGap = os ? sane(os->FlexGap(!column).ToPixels()) : 0.0f;
    if (!column) {
      wrapSize = owner->InnerWidth;
      if (owner->IsFlexItem()) wrapSize = std::max(wrapSize, owner->MinContentWidth());
    } else {
      wrapSize = ownerHeightDefinite ? owner->InnerHeight : owner->MaxHeight();
    }
    wrapSize = sane(wrapSize);
    ownerMinMain = column ? sane(owner->MinHeight()) : 0.0f;
    ownerMaxMain = column ? sane(owner->MaxHeight()) : NoSizeLimit;
  }

  // Generated boxes are items like any child; left out, they kept whatever
  // place they had before. A run of text stands as its anonymous item.
  void takeItems() {
    if (TElement* b = AsElement(owner->Before)) kids.push_back(b);
    for (int i = 0; i < owner->Count(); ++i) {
      TElement* c = AsElement(owner->GetNodes()->Get(i));
      if (!c || (!c->IsText() && DisplayOf(c) == dsNone)) continue;
      if (c->IsText()) {
        if (TElement* item = TextItemOf(c); item && (kids.empty() || kids.back() != item)) kids.push_back(item);
        continue;
      }
      kids.push_back(c);
    }
    if (TElement* a = AsElement(owner->After)) kids.push_back(a);
  }

  TCSSAlignItems alignOf(const TElement* E) const {
    const TBaseElementStyle* s = BaseStyleOf(E);
    const TCSSAlignItems a = s ? s->AlignSelf() : aiInherit;
    return a == aiInherit ? alignItems : a;
  }

  // The least main size an item shrinks to. A column's item of a height
  // of its own shrinks to no more than that height, however tall its
  // content: the content overflows it, as it would outside a flex box.
  float shrinkFloor(const TElement* E) const {
    // A box that scrolls or clips what overflows it shows its content
    // whatever its size: only its min-height or min-width holds it.
    const bool scrolls = E->Style() && (E->Style()->OverflowX() != eoVisible || E->Style()->OverflowY() != eoVisible);
    if (column) {
      float content = heightDefinite(E) ? std::min(E->ContentHeight, E->InnerHeight) : E->ContentHeight;
      if (scrolls) content = 0;
      return std::max(E->MinHeight(), content) + E->InnerDeltaY() + E->OuterDeltaY();
    }
    // A min-width of the item's own is its floor in place of its content's
    // narrowest width: "min-width: 0" lets an item of long lines shrink to
    // its share of the row, its lines overflowing it. A width of its own is
    // no floor: a 400 px box shrinks in a 300 px row as far as what it
    // holds lets it.
    return rowFloor(E) + E->InnerDeltaX() + E->OuterDeltaX();
  }

  // A row item's least content width: its min-width when it sets one or
  // shows its overflow by scrolling or clipping, else also its content's
  // narrowest width. A flex basis below it is raised to it, as shrinking
  // stops at it, so a "flex: 0 0 30%; min-width: 0" card of long lines is
  // 30% wide and lets its lines overflow.
  static float rowFloor(const TElement* E) {
    const bool scrolls = E->Style() && (E->Style()->OverflowX() != eoVisible || E->Style()->OverflowY() != eoVisible);
    float setMin = 0;
    const bool ownFloor = scrolls || FixedMinWidthOf(E, setMin);
    // Under border-box a min-width holds the border box, as a width does.
    const float setFloor = std::max(0.0f, E->MinWidth() - borderBoxEdges(E, false));
    return std::max(setFloor, ownFloor ? 0.0f : basisFloor(E));
  }

  // The most main size an item grows to: its max-width (max-height in a
  // column) as an outer size, but never below its min-width, which wins.
  // Limits hold the border box under border-box, as widths do.
  float growCeiling(const TElement* E) const {
    const float max = column ? E->MaxHeight() : E->MaxWidth();
    if (max >= NoSizeLimit) return NoSizeLimit;
    const float min = column ? E->MinHeight() : E->MinWidth();
    const float edges = column ? E->InnerDeltaY() + E->OuterDeltaY() : E->InnerDeltaX() + E->OuterDeltaX();
    return std::max(0.0f, std::max(max, min) - borderBoxEdges(E, column)) + edges;
  }

  // --- Collecting a line --------------------------------------------------------------------

  void openLine() {
    L = F.CurrentLine();
    L->Align = thLeft;
    L->Height = 0;
    L->IsBlock = false;
    first = items.size();
    total = growSum = shrinkSum = 0;
  }

  // Takes items into the line until the next would pass the wrap size;
  // boxes out of flow are laid out on the way and take no place.
  void collectLine() {
    for (; child < int(kids.size()); ++child) {
      TElement* c = kids[size_t(child)];
      if (c->IsText() || DisplayOf(c) == dsNone || positionedOut(c)) {
        if (!c->IsText() && DisplayOf(c) != dsNone && positionedOut(c)) {
          // Its static position is the container's content start: no line
          // of this flow places its run, which would keep the place an
          // earlier layout as a block gave it.
          if (THtLineBlock* run = c->LineBlocks.First()) {
            run->SetX(0);
            run->SetY(0);
          }
          layOutBox(c);
        }
        continue;
      }
      const TFlexItem it = hypotheticalItem(c);
      const float gaps = mainGap * float(items.size() - first);
      if (items.size() > first && wraps && total + gaps + it.Main > wrapSize + 0.1f) break;
      // An item that keeps its size takes no share of the room to give or
      // take: counted, it left the others that much short of the line's
      // size (text beside a check box of a set width overflowed its label).
      if (!keepsItsSize(c)) {
        growSum += it.Grow;
        shrinkSum += it.Shrink;
      }
      total += it.Main;
      items.push_back(it);
    }
    n = items.size() - first;
  }

  // What a flex basis holds beyond the content box: under border-box the
  // basis, like a width, counts the paddings and borders (a grid column of
  // flex: 0 0 33.3% with paddings is a third of the row), else nothing.
  static float borderBoxEdges(const TElement* C, bool Column) {
    if (BoxSizingOf(C) != bsBorderbox) return 0;
    const float borders = C->Style() && C->Style()->HasGroup(IElementStyleFacts::TEdgeGroup::Border)
                              ? (Column ? C->BorderTop + C->BorderBottom : C->BorderLeft + C->BorderRight)
                              : 0.0f;
    return borders + (Column ? C->InnerDeltaY() : C->InnerDeltaX());
  }

  // The item laid out at its content size, with its flex factors and its
  // hypothetical outer main size from its flex basis.
  TFlexItem hypotheticalItem(TElement* C) {
    C->InnerWidth = 0;
    // Measured at the container's content start, as on a first layout. A
    // box's width is the difference of its edges: measured at the
    // fractional place an earlier pass flexed it to, the same content came
    // out a float residue off, and so did the flexed sizes after it.
    if (THtLineBlock* run = C->FirstRun()) {
      run->SetX(0);
      run->SetY(0);
    }
    // What the measuring layout reached of the page's width is no reach of
    // the item's: laid out at its content size, a long pre line that
    // scrolls in the item's flexed box stood as wide as the line. The
    // item's own layout, or its measure kept where it stands, reaches the
    // page again.
    THtDocument* doc = C->Document;
    const float savedWidth = doc ? doc->ContentWidth : 0.0f;
    const TElement::TScrollReach savedReach = doc ? doc->FLayoutReach : TElement::TScrollReach{};
    // A stretched item of a single column is as wide as the container, which
    // is known before the item's content is laid out: a percentage width
    // inside it (an image of width 100%) is a share of that width.
    if (column && !wraps && stretchesAcross(C) && (owner->SizeFlags & sfWidthDefinite) && !C->IsReplacedElement())
      C->SizeFlags |= sfWidthDefinite;
    // An image of a percentage width in a single column takes its share of
    // the container's width, settled by the time its items are laid out
    // though the container shrinks to fit: its height follows from that
    // width before the column places it.
    float share = 0;
    bool percentWidth = false;
    const bool shareOfColumn = column && !wraps && C->IsReplacedElement() && !(owner->SizeFlags & sfWidthDefinite) &&
                               owner->InnerWidth > 0 && SetWidthOf(C, share, &percentWidth) && percentWidth;
    if (shareOfColumn) owner->SizeFlags |= sfWidthDefinite;
    bool fresh = measure(C);
    if (shareOfColumn) owner->SizeFlags &= ~uint32_t(sfWidthDefinite);
    if (column && (wraps || !stretchesAcross(C)) && fitToContent(C)) fresh = true;
    if (doc) {
      doc->ContentWidth = savedWidth;
      doc->FLayoutReach.SetBack(savedReach, false);
    }
    C->SizeFlags &= ~uint32_t(sfWidthFixed);
    const TBaseElementStyle* cs = BaseStyleOf(C);
    TFlexItem it;
    it.E = C;
    it.Auto = autoMarginsOf(cs);
    float basis = 0;
    if (cs) {
      const TMeasure m = cs->FlexBasis();
      if (!m.GetAuto()) {
        basis = sane(m.ToPixels());
        it.Percent = m.FMUnit == muPercent;
      }
      it.Grow = factor(cs->FlexGrow());
      it.Shrink = factor(cs->FlexShrink());
    }
    if (basis == 0) {
      it.Percent = false;
      it.Main = column ? C->CalcHeight() : C->CalcWidth();
    } else if (column) {
      it.Main = std::max(0.0f, basis - borderBoxEdges(C, true)) + C->InnerDeltaY() + C->OuterDeltaY();
    } else {
      it.Main = std::max(rowFloor(C), basis - borderBoxEdges(C, false)) + C->InnerDeltaX() + C->OuterDeltaX();
    }
    // An item starts no larger than its maximum, however wide its basis or
    // its content.
    it.Main = sane(std::min(it.Main, growCeiling(C)));
    it.Line = F.Line;
    it.Laid = column ? C->CalcHeight() : C->CalcWidth();
    it.Fresh = fresh;
    return it;
  }

  // The least content width a row's flex basis gives: the item's
  // min-content width, but a set width counts only as far as the content
  // needs it, so a basis below the set width is taken (flex: 0 0 4em on a
  // box 5em wide is 4em wide).
  // An empty box's content needs nothing.
  static float basisFloor(const TElement* C) {
    float w = 0;
    bool percent = false;
    // A replaced box of no width of its own (a check box, a field, an
    // image) keeps the size it brings: beside text long enough to wrap it
    // shrank to nothing, as the flex pass takes its width-fixed flag away.
    if (C->IsReplacedElement() && !C->HasFlag(efVertical) && !SetWidthOf(C, w))
      return std::max(C->MinContentWidth(), C->ContentWidth);
    if (C->IsReplacedElement() || C->HasFlag(efVertical) || DisplayOf(C) == dsTableCell ||
        !SetWidthOf(C, w, &percent) || percent)
      return C->MinContentWidth();
    return C->SelfFlow ? std::min(C->MinContentWidth(), C->SelfFlow->ContentMinWidth) : 0.0f;
  }

  // Whether the item takes its line's whole cross size: aligned by stretch
  // (or normal) and without auto margins across.
  bool stretchesAcross(const TElement* C) const {
    const TAutoMargins a = autoMarginsOf(BaseStyleOf(C));
    const TCSSAlignItems al = alignOf(C);
    return (al == aiNormal || al == aiStretch) && !(column ? a.Left || a.Right : a.Top || a.Bottom);
  }

  // An item of a column is as wide as its content asks, within the
  // container's width, unless it stretches across a single column: the
  // line of a column that wraps is as wide as its widest item, and the
  // lines stand side by side; an item aligned to an edge or the centre
  // stands there at its own width.
  // True when the item's content was laid out again at that width.
  bool fitToContent(TElement* C) {
    if ((C->SizeFlags & sfWidthDefinite) || C->IsReplacedElement()) return false;
    float fit = std::min(C->MaxContentWidth(), std::max(C->MinContentWidth(), C->InnerWidth));
    // Within its max-width and then its min-width (the minimum wins), which
    // hold the border box under border-box, as a stretched item's do.
    const float box = borderBoxEdges(C, false);
    fit = std::max(std::min(fit + box, C->MaxWidth()), C->MinWidth()) - box;
    if (!(std::fabs(fit - C->InnerWidth) > 0.01f)) return false;
    C->OuterRect.Right = C->OuterRect.Left + fit + C->InnerDeltaX() + C->OuterDeltaX();
    C->CalcRects();
    syncRun(C);
    // The fitted width is settled: a percentage width inside (an image's
    // 100%) is a share of it.
    const uint32_t definite = C->SizeFlags & sfWidthDefinite;
    C->SizeFlags |= sfWidthDefinite;
    contentAgain(C, true);
    C->SizeFlags = (C->SizeFlags & ~uint32_t(sfWidthDefinite)) | definite;
    syncRun(C);
    return true;
  }

  // Whether the layout that measured the item stands at its flexed size.
  // Laid out again at the size it already has, its content comes out the
  // same and only its place changes; laying it out anew at each level of
  // nested flex boxes made the work grow exponentially with their depth.
  // Not while paging cuts boxes at page ends, where the place decides the
  // height, nor for replaced boxes, whose sizing pass sets their facts.
  bool measureStands(const TFlexItem& it) const {
    const THtDocument* doc = it.E->Document;
    if (doc && doc->FPaging && !doc->FPaging->PageSlices.empty()) return false;
    return it.Fresh && !it.E->IsReplacedElement() && it.Main == it.Laid;
  }

  // The item keeps the layout of its measure, moved: what its content
  // reached of the scroll area is reached again where it now stands.
  void keepMeasure(TElement* E) {
    syncRun(E);
    E->ReachAgain();
  }

  // Lines after the first stand a gap from the one before; the items'
  // gaps are no free space.
  void spaceFromLineBefore() {
    if (first > 0) {
      if (column) {
        crossPos += crossGap;
      } else {
        F.FCurY += crossGap;
        L->Y = F.FCurY;
      }
    }
    total += mainGap * float(n - 1);
  }

  // --- Free space and flexible lengths ------------------------------------------------------

  // The line's free space goes to justify-content, unless the items grow
  // into it (or shrink out of a negative one).
  void findFreeSpace() {
    // A column of indefinite height spreads over its content's size within
    // its min- and max-height, not over its max-height.
    lineSize = wrapSize;
    if (column && !ownerHeightDefinite)
      lineSize = std::clamp(total, ownerMinMain, std::max(ownerMinMain, ownerMaxMain));
    const float f = lineSize - total;
    start = between = 0;
    switch (justify) {
      case jcFlexEnd:
        start = f;
        break;
      case jcCenter:
        start = std::max(0.0f, f / 2);
        break;
      case jcSpaceBetween:
        between = std::max(0.0f, f / float(std::max<size_t>(1, n - 1)));
        break;
      case jcSpaceAround:
        start = between = std::max(0.0f, f / float(n + 1));
        break;
      default:
        break;
    }
    growUnit = shrinkUnit = 0;
    if (growSum > 0 && total < lineSize) {
      growUnit = f / growSum;
      start = between = 0;
    }
    if (shrinkSum > 0 && total > lineSize) {
      shrinkUnit = (total - lineSize) / shrinkSum;
      start = between = 0;
    }
    overflow = total - lineSize;
  }

  // Items with a percentage basis flex first, then all of them.
  void resolveFlexibleLengths() {
    bool anyPercent = false;
    for (size_t k = first; k < items.size(); ++k) anyPercent = anyPercent || items[k].Percent;
    if (anyPercent) flexRounds(true);
    if (overflow != 0) flexRounds(false);
  }

  // Grows or shrinks the items; an item that shrinks below its floor is
  // clamped there and leaves the shrink factors, and the next round shares
  // what it could not give among the others.
  void flexRounds(bool PercentOnly) {
    float previous = overflow;
    // Each round either clamps another item or ends: rounds past one per
    // item only chase float residues.
    for (size_t round = 0; round <= n; ++round) {
      capped = false;
      for (size_t k = 0; k < n; ++k) {
        TFlexItem& it = items[first + (reverse ? n - 1 - k : k)];
        if (PercentOnly && !it.Percent) continue;
        if (keepsItsSize(it.E)) continue;
        flexItem(it);
      }
      if (growUnit != 0) {
        // What items stopped at their maximum could not take goes to the
        // others that still grow.
        if (!capped || growSum <= 0 || overflow > -0.01f) break;
        growUnit = -overflow / growSum;
        previous = overflow;
        continue;
      }
      if (!(overflow < previous)) break;
      previous = overflow;
      growUnit = 0;
      if (shrinkSum > 0) shrinkUnit = std::max(0.0f, overflow / shrinkSum);
      else shrinkUnit = 0;
      if (overflow <= 0 || shrinkUnit == 0) break;
    }
  }

  // A row's item with a width of its own, in a container whose width is
  // fixed, keeps that width: it neither grows nor shrinks. A column's
  // items flex along their heights whatever their widths.
  bool keepsItsSize(const TElement* E) const {
    return !column && (E->SizeFlags & sfWidthDefinite) && ownerWidthFixed;
  }

  void flexItem(TFlexItem& it) {
    const float old = it.Main;
    if (growUnit != 0 && it.Grow != 0 && !it.Capped) {
      it.Main += it.Grow * growUnit;
      const float ceiling = growCeiling(it.E);
      if (it.Main > ceiling) {
        it.Main = std::max(old, ceiling);
        it.Capped = capped = true;
        growSum -= it.Grow;
      }
    }
    if (shrinkUnit != 0 && it.Shrink != 0) {
      it.Main -= shrinkUnit * it.Shrink;
      const float floor = shrinkFloor(it.E);
      if (it.Main < floor) {
        it.Main = floor;
        if (!it.Clamped) {
          it.Clamped = true;
          shrinkSum -= it.Shrink;
        }
      }
    }
    it.Main = sane(it.Main);
    overflow -= old - it.Main;
  }

  // --- The main axis ------------------------------------------------------------------------

  // Auto margins share the space the flexed items leave; with none left
  // they count as 0 and justify-content places the items.
  void placeAlongMain() {
    float resolved = mainGap * float(n - 1);
    int autoMargins = 0;
    for (size_t k = first; k < items.size(); ++k) {
      resolved += items[k].Main;
      const TAutoMargins& a = items[k].Auto;
      autoMargins += column ? int(a.Top) + int(a.Bottom) : int(a.Left) + int(a.Right);
    }
    float p = start;
    float autoUnit = 0;
    if (autoMargins > 0 && lineSize - resolved > 0) {
      autoUnit = (lineSize - resolved) / float(autoMargins);
      p = between = 0;
    }
    // Reversed, the items are placed from the last, so the first stands
    // where the main axis starts, at its far end: the placing starts where
    // the last item's far edge lies, and flex-end packs them at the near
    // end.
    if (reverse) p = lineSize - p - (resolved + between * float(n - 1) + autoUnit * float(autoMargins));
    L->FirstBox = items[first + (reverse ? n - 1 : 0)].E->FirstRun();
    widest = 0;
    for (size_t k = 0; k < n; ++k) {
      TFlexItem& it = items[first + (reverse ? n - 1 - k : k)];
      if (THtLineBlock* run = it.E->FirstRun()) run->Line = F.Line;
      // The margins before and after the box on the main axis are its left
      // and right (top and bottom) ones in either direction.
      if (column ? it.Auto.Top : it.Auto.Left) p += autoUnit;
      if (column) placeInColumn(it, p);
      else placeInRow(it, p);
      p += it.Main + between + mainGap;
      if (column ? it.Auto.Bottom : it.Auto.Right) p += autoUnit;
    }
    if (column) columnEnd = std::max(columnEnd, p - between - mainGap);
  }

  void placeInRow(TFlexItem& it, float P) {
    TElement* e = it.E;
    const bool stands = measureStands(it);
    e->OffsetRects(P - e->OuterRect.Left, F.FCurY - e->OuterRect.Top);
    e->OuterRect.Right = P + it.Main;
    e->CalcRects();
    syncRun(e);
    if (stands) {
      keepMeasure(e);
      L->Height = std::max(L->Height, e->CalcHeight());
      return;
    }
    if (LayoutDepthLeft()) {
      e->RecalcWidth();
      // A width of the box's own style would undo the flexed size.
      if (std::fabs(e->CalcWidth() - it.Main) > 0.01f) {
        e->OuterRect.Right = P + it.Main;
        e->CalcRects();
      }
    }
    // The flexed width is definite for what the item holds: a percentage
    // width inside (a control's, an inline block's) is a share of it.
    const uint32_t definite = e->SizeFlags & sfWidthDefinite;
    e->SizeFlags |= sfWidthDefinite;
    contentAgain(e, true);
    e->SizeFlags = (e->SizeFlags & ~uint32_t(sfWidthDefinite)) | definite;
    syncRun(e);
    L->Height = std::max(L->Height, e->CalcHeight());
  }

  void placeInColumn(TFlexItem& it, float P) {
    TElement* e = it.E;
    const bool stands = measureStands(it);
    e->OffsetRects(crossPos - e->OuterRect.Left, P - e->OuterRect.Top);
    e->OuterRect.Bottom = P + it.Main;
    e->CalcRects();
    syncRun(e);
    if (stands) keepMeasure(e);
    else contentAgainAtDefiniteHeight(e);
    e->OuterRect.Bottom = P + it.Main;
    e->CalcRects();
    syncRun(e);
    L->Height = std::max(L->Height, e->CalcHeight());
    widest = std::max(widest, e->CalcWidth());
  }

  // --- The cross axis -----------------------------------------------------------------------

  void alignAcross() {
    // A single row in a container of definite height is as tall as the
    // container: items taller than that stick out of it.
    if (!column && !wraps && ownerHeightDefinite) L->Height = sane(owner->InnerHeight);
    bool stretchedLine = false;
    for (size_t k = first; k < items.size(); ++k) {
      TFlexItem& it = items[k];
      if (column ? alignInColumn(it, crossPos, columnWidth()) : alignInBand(it, F.FCurY, L->Height))
        stretchedLine = true;
    }
    if (stretchedLine) L->Align = thCenter;
    if (!column || stretchedLine) ++stretchedLines;
  }

  // Row directions: the item's box in the band [Top, Top + Height); true
  // when it was stretched (its content is laid out again).
  bool alignInBand(TFlexItem& it, float Top, float Height) {
    TElement* e = it.E;
    const float h = e->CalcHeight();
    bool stretched = false;
    bool relaid = false;  // stretched to a new height: its content is laid out again
    // Auto margins take the room the item leaves in its line; an item
    // taller than its line starts at the line's top.
    const float autoShare = autoCrossShare(it.Auto.Top, it.Auto.Bottom);
    if (autoShare >= 0) {
      e->OffsetRects(0, Top + std::max(0.0f, Height - h) * autoShare - e->OuterRect.Top);
    } else switch (alignOf(e)) {
      case aiFlexStart:
        e->OffsetRects(0, Top - e->OuterRect.Top);
        break;
      case aiFlexEnd:
        e->OffsetRects(0, Top + Height - h - e->OuterRect.Top);
        break;
      case aiCenter:
        e->OffsetRects(0, Top + (Height - h) / 2 - e->OuterRect.Top);
        break;
      case aiNormal:
      case aiStretch:
        e->OffsetRects(0, Top - e->OuterRect.Top);
        // A box with a height of its own keeps it, also a percentage of a
        // height not known, which leaves it as tall as its content.
        if (!heightDefinite(e) && !declaresHeight(e)) {
          // One already as tall as the band is laid out as it stands.
          if (Height != h) relaid = true;
          e->OuterRect.Bottom = e->OuterRect.Top + Height;
          stretched = true;
        }
        break;
      default:
        break;
    }
    e->CalcRects();
    syncRun(e);
    if (relaid) {
      // The stretched height is definite for what the item holds: a
      // column's flex:1 item grows into it. So is the flexed width, as when
      // the item was placed: a percentage width inside (an image's) is a
      // share of it, not left to the picture's proportions.
      const uint32_t definite = e->SizeFlags & sfWidthDefinite;
      e->SizeFlags |= sfWidthDefinite;
      contentAgainAtDefiniteHeight(e);
      e->SizeFlags = (e->SizeFlags & ~uint32_t(sfWidthDefinite)) | definite;
      syncRun(e);
    }
    return stretched;
  }

  // A column's width across the container: its widest item's, or the
  // container's when it is the only column (items wider than that stick
  // out of it).
  float columnWidth() const { return wraps ? widest : sane(owner->InnerWidth); }

  // The outer width a stretched item of a column takes of the column's
  // Width: cut to its max-width and then raised to its min-width (the
  // minimum wins), which hold the border box under border-box.
  static float stretchedWidth(const TElement* E, float Width) {
    const float edges = E->InnerDeltaX() + E->OuterDeltaX();
    const float box = borderBoxEdges(E, false);
    float w = std::min(Width - edges + box, E->MaxWidth());
    w = std::max(w, E->MinWidth()) - box;
    return std::max(0.0f, w) + edges;
  }

  // Column directions: the item across its column, the band [Left, Left +
  // Width); true when the column counts as stretched.
  bool alignInColumn(TFlexItem& it, float Left, float Width) {
    TElement* e = it.E;
    const float w = e->CalcWidth();
    if (const float share = autoCrossShare(it.Auto.Left, it.Auto.Right); share >= 0) {
      e->OffsetRects(Left + std::max(0.0f, Width - w) * share - e->OuterRect.Left, 0);
      e->CalcRects();
      syncRun(e);
      return false;
    }
    bool stretched = false;
    switch (alignOf(e)) {
      case aiNormal:
      case aiStretch: {
        e->OffsetRects(Left - e->OuterRect.Left, 0);
        const float target = stretchedWidth(e, Width);
        if (!(e->SizeFlags & sfWidthDefinite) && w != target) {
          e->OuterRect.Right = e->OuterRect.Left + target;
          e->CalcRects();
          syncRun(e);
          contentAgainAtDefiniteHeight(e);
          e->OuterRect.Bottom = e->OuterRect.Top + it.Main;
          e->CalcRects();
        }
        stretched = true;
        break;
      }
      case aiFlexEnd:
        e->OffsetRects(Left + Width - w - e->OuterRect.Left, 0);
        break;
      case aiCenter:
        e->OffsetRects(Left + (Width - w) / 2 - e->OuterRect.Left, 0);
        break;
      default:
        e->OffsetRects(Left - e->OuterRect.Left, 0);
        break;
    }
    e->CalcRects();
    syncRun(e);
    return stretched;
  }

  void closeLine() {
    F.NextLine();
    F.FLines[size_t(F.Line)].Height = 0;
    if (column) {
      bands.push_back({first, n, crossPos, columnWidth()});
      crossPos += columnWidth();
    }
  }

  // --- Finishing ----------------------------------------------------------------------------

  // Rows: extra height of the container is shared among its lines, whose
  // items align in their grown bands. Then the flow's sizes, and the items
  // placed in the container.
  void shareExtraCrossSize() {
    F.FLines.resize(size_t(F.Line));
    --F.Line;
    if (!column) {
      const float target = ownerHeightDefinite ? owner->InnerHeight : owner->MinHeight();
      if (std::isfinite(target) && F.FHeight < target && stretchedLines > 0 && F.Line >= 0)
        growLines((target - F.FHeight) / float(stretchedLines));
      F.ContentWidth = int(std::lround(wrapSize));
      F.FHeight = F.FCurY;
      if (wraps && os && os->FlexWrap() == fwReverse) mirrorRows();
    } else {
      if (wraps) spreadColumns();
      if ((wraps && os && os->FlexWrap() == fwReverse) != rtl) mirrorColumns();
      F.FHeight = columnEnd;
      F.ContentWidth = std::max(int(std::lround(sane(owner->InnerWidth))), int(std::ceil(crossPos)));
    }
    for (TFlexItem& it : items) {
      it.E->PlaceBox(&F);
      F.UpdateContentRect(it.E->OuterRect);
    }
  }

  // Columns that wrap share the container's width left beside them, each
  // growing by an equal part and its items aligning again in it.
  void spreadColumns() {
    const float inner = sane(owner->InnerWidth);
    const float extra = bands.empty() ? 0.0f : std::max(0.0f, inner - crossPos) / float(bands.size());
    if (extra == 0) return;
    float grown = 0;
    for (TColumnBand& b : bands) {
      b.Left += grown;
      b.Width += extra;
      grown += extra;
      for (size_t k = b.First; k < b.First + b.Count; ++k) alignInColumn(items[k], b.Left, b.Width);
    }
    crossPos += grown;
  }

  // Under wrap-reverse, or right to left (not both), the columns and their
  // items are mirrored across the container: the first column stands at
  // the right and each item's place in its column is turned over.
  void mirrorColumns() {
    const float across = std::max(sane(owner->InnerWidth), crossPos);
    for (TFlexItem& it : items) {
      TElement* e = it.E;
      e->OffsetRects(across - e->OuterRect.Right - e->OuterRect.Left, 0);
      e->CalcRects();
      syncRun(e);
    }
  }

  // Under wrap-reverse the lines stack up from the container's bottom and
  // each item's place in its line is turned over: the rows laid out top
  // down are mirrored across the container's height.
  void mirrorRows() {
    const float across = ownerHeightDefinite ? std::max(F.FHeight, sane(owner->InnerHeight)) : F.FHeight;
    for (THtLineInfo& l : F.FLines) l.Y = across - l.Y - l.Height;
    for (TFlexItem& it : items) {
      TElement* e = it.E;
      e->OffsetRects(0, across - e->OuterRect.Bottom - e->OuterRect.Top);
      e->CalcRects();
      syncRun(e);
    }
  }

  void growLines(float Extra) {
    float y = 0;
    for (THtLineInfo& l : F.FLines) {
      if (&l != &F.FLines.front()) y += crossGap;
      l.Height += Extra;
      l.Y = y;
      y += l.Height;
    }
    F.FCurY = y;
    for (TFlexItem& it : items) {
      THtLineInfo& l = F.FLines[size_t(it.Line)];
      if (alignInBand(it, l.Y, l.Height)) l.Align = thCenter;
    }
  }
};

}  // namespace

bool TFlow::CalcFlexLines() {
  ClearBands(false);
  FLines.resize(1);
  FLines[0] = THtLineInfo{};
  Line = 0;
  FCurX = 0;
  if (!Owner) return true;
  TMeasuresScope measures(Owner->Document);
  TFlexLayout layout(*this);
  return layout.Run();
}

}  // namespace ht
