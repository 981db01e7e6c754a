/*
 * Links runs into a two-way chain, answers questions about a run's text and place, and stores the
 * runs each element owns. The chain and the ownership are separate: THtLineBlocks creates, reuses
 * and frees runs, while the links are set by whoever builds a flow. The walks start from a run's
 * own links, go down into an element's own flow and climb through containers, and the line and
 * word queries are built on them. A run leaves the chain before it is destroyed, set aside as a
 * spare or reused, so neighbours hold no pointer to it.
 */
#include "layout/line_blocks.h"

#include <algorithm>
#include <new>

#include <unicode/uchar.h>

#include "document/element.h"
#include "layout/layout_style.h"
#include "layout/text_element.h"
#include "platform/rtl/rtl_errors.h"

namespace ht {

const THtTextRunClass THtLineBlock::ClassType{"THtLineBlock", &THtTextRun::ClassType,
                                              &CreateInstance<THtLineBlock, THtTextRun>};

namespace {

TElement* containerOf(const TElement* E) { return E ? static_cast<TElement*>(E->Container) : nullptr; }

// Containers are climbed up to the root, which is its own container.
bool isRoot(const TElement* C) { return !C || C->Container == C; }

bool isMarker(const THtLineBlock* r) { return r->Has(trfInlineStart) || r->Has(trfInlineEnd); }

// The first code point of the run's text, 0 without one.
UChar32 firstCodePoint(const THtLineBlock* r) {
  // Start counts from 1, so a Start of 0 or less means the run has no text position.
  if (!r->E || r->Start <= 0 || r->Count <= 0) return 0;
  const String& s = r->E->Content();
  const size_t i = size_t(r->Start - 1);
  if (i >= s.size()) return 0;
  const char16_t c = s[i];
  // A surrogate pair is joined into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
  // = 0x1F600. A surrogate without its partner is returned as it stands.
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
    return UChar32(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00));
  return c;
}

}  // namespace

// A run always leaves the chain as it goes, even when its container goes
// too: a run of an element moved out of that container since the last
// layout is still linked to the runs freed here, and would otherwise keep
// pointers into them. Every run unlinking itself keeps every link live.
THtLineBlock::~THtLineBlock() { RemoveFromFlow(); }

// The old successor is released first, but only if it still points back here. SetPreviousBlock
// does the same for the old predecessor of Value, so linking A to C in A-B and X-C leaves B
// without a predecessor and X without a successor.
void THtLineBlock::SetNextBlock(THtLineBlock* Value) {
  if (Value == this) throw EAssertionFailed(u"Assertion failure (%s, line %d)", u"line_blocks.cpp", __LINE__);
  if (FNextBlock && FNextBlock != Value && FNextBlock->FPreviousBlock == this) FNextBlock->FPreviousBlock = nullptr;
  FNextBlock = Value;
  // The two setters call each other. FNextBlock is already set here, so the call back finds the
  // pair in agreement and the recursion ends.
  if (Value && Value->FPreviousBlock != this) Value->SetPreviousBlock(this);
}

void THtLineBlock::SetPreviousBlock(THtLineBlock* Value) {
  if (Value == this) throw EAssertionFailed(u"Assertion failure (%s, line %d)", u"line_blocks.cpp", __LINE__);
  if (FPreviousBlock && FPreviousBlock != Value && FPreviousBlock->FNextBlock == this) FPreviousBlock->FNextBlock = nullptr;
  FPreviousBlock = Value;
  if (Value && Value->FNextBlock != this) Value->SetNextBlock(this);
}

// A neighbour is changed only if it still points to this run. With both links already null nothing
// happens, so a second call does no harm.
void THtLineBlock::RemoveFromFlow() {
  THtLineBlock* prev = FPreviousBlock;
  THtLineBlock* next = FNextBlock;
  if (prev && prev->FNextBlock == this) prev->FNextBlock = next;
  if (next && next->FPreviousBlock == this) next->FPreviousBlock = prev;
  FPreviousBlock = nullptr;
  FNextBlock = nullptr;
}

void THtLineBlock::UpdateFlags() {
  // Clears every flag, including the two bits that SetOwnBidi keeps there, so the own direction
  // class has to be set after this call.
  Flags = THtTextRunFlags();
  if (!E || E->IsText()) return;
  if (IsBlockLevelDisplay(DisplayOf(E))) {
    Flags.Include(trfBlock);
    if (E->OutofFlow()) Flags.Include(trfOutofFlow);
  } else if (E->OutofFlow()) {
    Flags.Include(trfOutofFlow);
  }
}

TRectF THtLineBlock::R() const { return TRectF(X(), Y(), X() + XSize(), Y() + YSize()); }

TRectF THtLineBlock::RealRect() const {
  const float l = X() + (E ? E->RealLeft() : 0.0f);
  const float t = Y() + (E ? E->RealTop() : 0.0f);
  return TRectF(l, t, l + XSize(), t + YSize());
}

// With Start 7 and Count 5, "hello world" gives "world", from index 6. A Count reaching past the
// content is cut at its end, and a Start beyond it gives an empty string.
String THtLineBlock::Text() const {
  if (!E || Count <= 0 || Start <= 0) return String();
  const String& s = E->Content();
  const size_t from = size_t(Start - 1);
  if (from >= s.size()) return String();
  return s.substr(from, size_t(Count));
}

String THtLineBlock::DisplayText() const {
  if (IsLineBreak()) return String();
  // IsText tells a text element (the paint asks this for every run).
  if (!E || !E->IsText()) return Text();
  auto* t = static_cast<const TTextElement*>(E);
  const String& s = t->DisplayText;
  if (Start == 1 && size_t(Count) == s.size()) return s;
  if (Start <= 0 || Count <= 0 || size_t(Start - 1) >= s.size()) return String();
  return s.substr(size_t(Start - 1), size_t(Count));
}

int THtLineBlock::VisibleLength() const {
  // Tested before Hidden, so a replaced element counts as 1 even when its run is hidden.
  if (E && E->IsReplacedElement()) return 1;
  if (Hidden()) return 0;
  return Count;
}

bool THtLineBlock::IsPlainText() const {
  return Has(trfText) && !Has(trfSpace) && !Has(trfBlank) && !Has(trfLineBreak) && !Has(trfHidden);
}

// Only the first code point decides: a run "a1" counts as letters.
bool THtLineBlock::IsLetters() const {
  if (!IsText()) return false;
  const UChar32 c = firstCodePoint(this);
  return c != 0 && u_isalpha(c);
}

// Judged by the first code point too, and only the ASCII digits 0 to 9 count.
bool THtLineBlock::IsNumbers() const {
  if (!IsText()) return false;
  const UChar32 c = firstCodePoint(this);
  return c >= u'0' && c <= u'9';
}

bool THtLineBlock::IsLineElement() const { return IsText() || (E && E->IsLineElement()); }

bool THtLineBlock::SameBlock(const THtLineBlock* ABlock) const {
  return ABlock && E && ABlock->E && E->Container == ABlock->E->Container;
}

TWhiteSpace THtLineBlock::WhiteSpace() const {
  if (!E) return wsNormal;
  // The line break flag comes before the display and the style, so such an element wraps whatever
  // its own white-space says.
  if (E->HasFlag(efLineBreak)) return wsPreLine;
  if (!IsText() && !IsInlineLevelDisplay(DisplayOf(E))) return wsNowrap;
  return WhiteSpaceOf(E);
}

// The flag only marks a possible break; the element's display and white-space can still forbid it.
// The line pass asks this of runs that are not text, or have no element, and applies the
// StyleWhiteSpace stored in text runs itself.
bool THtLineBlock::CanBreakBefore() const {
  if (!Has(trfBreakBefore)) return false;
  if (E && E->HasFlag(efLineBreak)) return true;
  if (!IsText() && !IsInlineLevelDisplay(DisplayOf(E))) return false;
  return WhiteSpace() != wsNowrap;
}

bool THtLineBlock::CanBreakAfter() const {
  if (!Has(trfBreakAfter)) return false;
  if (E && E->HasFlag(efLineBreak)) return true;
  if (!IsText() && !IsInlineLevelDisplay(DisplayOf(E))) return false;
  return WhiteSpace() != wsNowrap;
}

// ---------------------------------------------------------------------------
// Walks

THtLineBlock* THtLineBlock::Next() const {
  // Document order: a box's run comes first, then the content of its own flow, then the run after
  // it.
  if (E && E->SelfFlow && E->SelfFlow->FirstBlock) return E->SelfFlow->FirstBlock;
  if (FNextBlock) return FNextBlock;
  for (TElement* c = containerOf(E); !isRoot(c); c = containerOf(c)) {
    // An element can have several runs, such as its start and end markers. Going on from the last
    // one leaves the whole element behind.
    THtLineBlock* r = c->LastRun();
    if (r && r->FNextBlock) return r->FNextBlock;
  }
  return nullptr;
}

THtLineBlock* THtLineBlock::Last() {
  THtLineBlock* r = this;
  while (r->E && r->E->SelfFlow && r->E->SelfFlow->LastBlock) {
    // The chain is followed past LastBlock, in case runs are linked behind it.
    THtLineBlock* inner = r->E->SelfFlow->LastBlock;
    while (inner->FNextBlock) inner = inner->FNextBlock;
    // A flow that ends in this same run would otherwise keep the loop going for ever.
    if (inner == r) break;
    r = inner;
  }
  return r;
}

// Steps to the deepest last run of what stands before. Unlike Next, it does not stop at the run of
// a box whose flow has runs: from the first run inside, it climbs to what precedes the box.
THtLineBlock* THtLineBlock::Previous() const {
  if (FPreviousBlock) return FPreviousBlock->Last();
  for (TElement* c = containerOf(E); !isRoot(c); c = containerOf(c)) {
    THtLineBlock* r = c->FirstRun();
    if (r && r->FPreviousBlock) return r->FPreviousBlock->Last();
  }
  return nullptr;
}

// Whether a walk that started on Start stops at this run.
bool THtLineBlock::visibleStep(const THtLineBlock* Start) const {
  if (Hidden() || !IsLineElement()) return false;
  // Out-of-flow content is passed over unless the walk began in that same element.
  if (E && E->OutofFlow() && E != Start->E) return false;
  if (IsText() && Count == 0 && !IsLineBreak()) return false;
  return true;
}

THtLineBlock* THtLineBlock::NextVisible() const {
  for (THtLineBlock* r = Next(); r; r = r->Next())
    if (r->visibleStep(this)) return r;
  return nullptr;
}

THtLineBlock* THtLineBlock::PreviousVisible() const {
  for (THtLineBlock* r = Previous(); r; r = r->Previous())
    if (r->visibleStep(this)) return r;
  return nullptr;
}

namespace {

// The line of the outer flow of Target that run r lies on, climbing out of
// the inline-level boxes with flows of their own; false when a block-level
// box lies between.
bool lineIn(const THtLineBlock* r, const TStyledHTMLNode* Target, int& Line) {
  const TElement* e = r->E;
  int line = r->Line;
  while (e) {
    const TElement* c = containerOf(e);
    if (!c) return false;
    if (c == Target) {
      Line = line;
      return true;
    }
    if (isRoot(c)) return false;
    if (!c->IsText() && IsBlockLevelDisplay(DisplayOf(c))) return false;
    // Everything inside an inline-level box lies on the line of its run.
    line = c->StartLine();
    e = c;
  }
  return false;
}

}  // namespace

// Line numbers compare directly only within one container. Otherwise one run must lie, through
// inline-level boxes, inside the other's container; runs inside two neighbouring inline blocks
// give false.
bool THtLineBlock::SameLine(const THtLineBlock* Block) const {
  if (!Block || !E || !Block->E) return false;
  if (E->Container == Block->E->Container) return Line == Block->Line;
  int l = 0;
  if (lineIn(this, Block->E->Container, l)) return l == Block->Line;
  if (lineIn(Block, E->Container, l)) return l == Line;
  return false;
}

THtLineBlock* THtLineBlock::LineStart() {
  THtLineBlock* r = this;
  for (THtLineBlock* p = r->PreviousVisible(); p && !p->IsLineBreak() && p->SameLine(r); p = r->PreviousVisible())
    r = p;
  return r;
}

// Compares containers instead of lines, so it goes back over wrapped lines until a line break or
// another container.
THtLineBlock* THtLineBlock::WrappedLineStart() {
  THtLineBlock* r = this;
  for (THtLineBlock* p = r->PreviousVisible(); p && !p->IsLineBreak() && p->SameBlock(r); p = r->PreviousVisible())
    r = p;
  return r;
}

THtLineBlock* THtLineBlock::LineEnd() {
  THtLineBlock* last = this;
  THtLineBlock* n = NextVisible();
  while (n && !n->IsLineBreak() && n->SameLine(this)) {
    last = n;
    n = n->NextVisible();
  }
  // After a last run that is not text, the line break itself is the end.
  if (!last->IsText() && n && n->IsLineBreak()) return n;
  return last;
}

String THtLineBlock::FullLineText() {
  String s;
  THtLineBlock* end = LineEnd();
  for (THtLineBlock* r = LineStart(); r && r != end; r = r->Next()) s += r->Text();
  return s;
}

bool THtLineBlock::GetWord(THtWord& W) {
  if (!IsPlainText()) return false;
  THtLineBlock* start = this;
  // Markers are crossed, so a word partly inside an inline element stays whole. To the left only
  // letters are taken: "ab" before "12" joins it, but "12" before "ab" does not. W is left
  // untouched when the answer is false.
  for (THtLineBlock* p = start->FPreviousBlock; p && ((p->IsPlainText() && p->IsLetters()) || isMarker(p));
       p = p->FPreviousBlock)
    start = p;
  THtLineBlock* end = start;
  for (THtLineBlock* n = end->FNextBlock;
       n && ((n->IsPlainText() && (n->IsLetters() || n->IsNumbers())) || isMarker(n)); n = n->FNextBlock)
    end = n;
  W.StartBlock = start;
  W.EndBlock = end;
  return true;
}

// ---------------------------------------------------------------------------
// THtWord

String THtWord::Text() const {
  String s;
  // Without a StartBlock the text is empty. If EndBlock does not follow in the chain, the runs up
  // to the chain's end are taken.
  for (THtLineBlock* r = StartBlock; r; r = r->NextBlock()) {
    s += r->Text();
    if (r == EndBlock) break;
  }
  return s;
}

int THtWord::AbsoluteStart() const {
  return StartBlock && StartBlock->E ? StartBlock->E->AbsoluteLinePosition() + StartBlock->Start : 0;
}

// The position of the last character, itself included: with an element position of 100, Start 7
// and Count 5, a one-run word goes from 107 to 111.
int THtWord::AbsoluteEnd() const {
  return EndBlock && EndBlock->E ? EndBlock->E->AbsoluteLinePosition() + EndBlock->Start + EndBlock->Count - 1 : 0;
}

// ---------------------------------------------------------------------------
// THtLineBlocks

void THtLineBlock::renew(TElement* AE) {
  RemoveFromFlow();
  // Resets only the base class part. The fields THtLineBlock adds are reset one by one below, so a
  // new field needs its line here, or a reused run keeps the old value.
  static_cast<THtTextRun&>(*this) = THtTextRun();
  E = AE;
  Left = Top = LogicalHeight = Ascent = 0;
  VAlign = vaBaseLine;
  WordBreak = wbNormal;
  StyleWhiteSpace = wsNormal;
}

void THtLineBlocks::Reserve(int Capacity) {
  if (sideBySide()) {
    if (Capacity <= FSlots) return;
    // Runs do not move once made, so an array in use cannot be replaced by a larger one; the list
    // changes to pointers instead.
    if (FSize > 0) return spread(Capacity);
    // Nothing made in the array yet: a larger one takes its place.
    NodePoolFree(FSpread.Array, size_t(FSlots) * sizeof(THtLineBlock));
    FSlots = 0;
    // Back to the state of a fresh list. An array is only made for more than kInline runs, so
    // Capacity is above kInline here and the code below makes the new array.
    FCapacity = kInline;
  }
  if (Capacity <= FCapacity) return;
  if (FSize == 0 && FSlots == 0 && FCapacity <= kInline) {
    // Nothing made yet: the runs to come are made side by side.
    FSpread.Array = static_cast<THtLineBlock*>(NodePoolAllocate(size_t(Capacity) * sizeof(THtLineBlock)));
    FSlots = Capacity;
    FCapacity = 0;
    return;
  }
  auto* grown = static_cast<THtLineBlock**>(NodePoolAllocate(size_t(Capacity) * sizeof(THtLineBlock*)));
  // Copied before Heap is set: the inline pointers share their memory with FSpread and would be
  // overwritten.
  std::copy(items(), items() + FSize, grown);
  if (FCapacity > kInline) NodePoolFree(FSpread.Heap, size_t(FCapacity) * sizeof(THtLineBlock*));
  FSpread.Heap = grown;
  FCapacity = Capacity;
}

void THtLineBlocks::spread(int Capacity) {
  // At least kInline + 1, so that the pointers go to the heap: inline ones would overlay the Array
  // pointer, which is still needed to free the runs.
  const int capacity = std::max({Capacity, FSize, kInline + 1});
  auto* heap = static_cast<THtLineBlock**>(NodePoolAllocate(size_t(capacity) * sizeof(THtLineBlock*)));
  for (int i = 0; i < FSize; ++i) heap[i] = FSpread.Array + i;
  FSpread.Heap = heap;
  FCapacity = capacity;
}

int THtLineBlocks::IndexOf(const THtLineBlock* Block) const {
  // Only the first FCount runs count, so a spare gives -1 in either way of keeping the list.
  if (sideBySide()) return Block >= FSpread.Array && Block < FSpread.Array + FCount ? int(Block - FSpread.Array) : -1;
  THtLineBlock* const* p = items();
  for (int i = 0; i < FCount; ++i)
    if (p[i] == Block) return i;
  return -1;
}

THtLineBlock* THtLineBlocks::Insert(int Index, std::unique_ptr<THtLineBlock> Block) {
  // A run allocated on its own cannot join the array, so the list changes to pointers first.
  if (sideBySide()) spread(FSize + 1);
  if (FSize == FCapacity) Reserve(FCapacity * 2);
  THtLineBlock** p = items();
  // Spares move up as well, which keeps them behind the list's own runs.
  std::copy_backward(p + Index, p + FSize, p + FSize + 1);
  p[Index] = Block.release();
  ++FSize;
  ++FCount;
  return p[Index];
}

THtLineBlock* THtLineBlocks::CreateBlock(TElement* AE) {
  THtLineBlock* b = InsertBlock(FCount, AE);
  b->UpdateFlags();
  return b;
}

THtLineBlock* THtLineBlocks::InsertBlock(int Index, TElement* AE) {
  if (sideBySide()) {
    // Appending takes a spare first, then an unused slot of the array. Any other case changes the
    // list to pointers and goes on below.
    if (Index == FCount && FCount < FSize) {
      THtLineBlock* b = FSpread.Array + FCount++;
      b->renew(AE);
      return b;
    }
    if (Index == FCount && FSize < FSlots) {
      THtLineBlock* b = ::new (FSpread.Array + FSize) THtLineBlock(AE);
      ++FSize;
      ++FCount;
      return b;
    }
    spread(FSize * 2);
  }
  if (FCount == FSize) return Insert(Index, std::make_unique<THtLineBlock>(AE));
  // The first spare moves to Index.
  THtLineBlock** p = items();
  // With runs a, b, c and a spare s, Index 1 gives a, s, b, c; further spares stay where they are.
  std::rotate(p + Index, p + FCount, p + FCount + 1);
  ++FCount;
  THtLineBlock* b = p[Index];
  b->renew(AE);
  return b;
}

THtLineBlock* THtLineBlocks::GetLineBlock(int ALine) const {
  for (int i = 0; i < FCount; ++i)
    if (THtLineBlock* b = Get(i); b->Line == ALine) return b;
  return nullptr;
}

void THtLineBlocks::Truncate(int Index) {
  if (Index < 0 || Index >= FCount) return;
  // The runs are unlinked but not destroyed: FSize stays, and they can be handed out again.
  for (int i = Index; i < FCount; ++i) Get(i)->RemoveFromFlow();
  FCount = Index;
}

void THtLineBlocks::Clear() {
  // Emptied first: nothing a run's destructor reaches sees freed runs here.
  const bool side = sideBySide();
  THtLineBlock** p = side ? nullptr : items();
  THtLineBlock* array = FSlots > 0 ? FSpread.Array : nullptr;
  const int size = FSize, capacity = FCapacity, slots = FSlots;
  // A list kept by pointer may mix runs made in the array with runs allocated singly. The address
  // tells which must only be destroyed and which deleted.
  auto made = [&](THtLineBlock* b) { return array && b >= array && b < array + slots; };
  FCount = FSize = FSlots = 0;
  FCapacity = kInline;
  for (int i = 0; i < size; ++i) {
    THtLineBlock* b = side ? array + i : p[i];
    // Runs made in the array are ended in place; the array goes last.
    if (made(b))
      b->~THtLineBlock();
    else
      delete b;
  }
  // Only now: a short list's pointers are these.
  FInline[0] = FInline[1] = nullptr;
  // The capacity is 0 side by side and kInline for inline pointers, so only a pointer array from
  // the pool is freed here.
  if (capacity > kInline) NodePoolFree(p, size_t(capacity) * sizeof(THtLineBlock*));
  if (array) NodePoolFree(array, size_t(slots) * sizeof(THtLineBlock));
}

}  // namespace ht
