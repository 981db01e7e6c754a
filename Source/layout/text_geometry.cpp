// Text elements after placement: mapping between characters, visible
// indexes, blocks and points; hit testing; the text answers and HTML of a
// text; the editing entry; the neighbourhood tests.
#include <algorithm>

#include "document/document.h"
#include "layout/display_text_stamp.h"
#include "layout/layout_style.h"
#include "layout/text_element.h"
#include "markup/html_writer.h"

namespace ht {

namespace {

// The slice [From, From + Count) of S (0-based), cut to S.
StringView slice(const String& S, int From, int Count) {
  // A start before the string uses up part of the count: From -2 with Count 5 becomes the three
  // characters from 0.
  if (From < 0) {
    Count += From;
    From = 0;
  }
  // Tested before substr, which throws on a start past the end. A count that runs too far needs no
  // test, as substr cuts it.
  if (Count <= 0 || size_t(From) >= S.size()) return StringView();
  return StringView(S).substr(size_t(From), size_t(Count));
}

// Only the plain space counts. SetAndPrepareContent relies on a no-break space not being one, or
// its replacement loop would not come to an end.
bool isSpace(char16_t c) { return c == u' '; }

// Blocks that leave a text at the edge of a line box: blanks, hidden runs
// and the markers of inline elements are looked through.
bool transparentForEdge(const THtLineBlock* b) {
  return b->Has(trfBlank) || b->Hidden() || b->Has(trfInlineStart) || b->Has(trfInlineEnd);
}

}  // namespace

// --- Characters and visible indexes ------------------------------------------------

THtLineBlock* TTextElement::CharBlock(int ACharIndex) const {
  const int index = CharBlockIndex(ACharIndex);
  return index < 0 ? nullptr : LineBlocks.Get(index);
}

// Gives -1 only when there are no blocks. The block found need not hold N: an N before the first
// block gives block 0, and one in a hidden block falls back to an earlier block. Callers that need
// N inside the block check its range themselves, as GetWordAt does.
int TTextElement::CharBlockIndex(int N) const {
  const int count = LineBlocks.Count();
  if (count == 0) return -1;
  // Blocks are in text order: the last one starting at or before N.
  int lo = 0, hi = count - 1, found = 0;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (LineBlocks.Get(mid)->Start <= N) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  while (found > 0 && LineBlocks.Get(found)->Hidden()) --found;
  return found;
}

// Counts from 1 over the blocks that are not hidden. With visible runs 1-5 and 9-12 and a hidden
// one between them, character 10 gives 5 + 10 - 9 + 1 = 7. A character past the last visible run
// gives one more than the visible total.
int TTextElement::VisibleCharIndex(int ACharIndex) const {
  if (LineBlocks.Count() == 0) return 0;
  int before = 0;
  for (int i = 0; i < LineBlocks.Count(); ++i) {
    const THtLineBlock* b = LineBlocks.Get(i);
    if (b->Hidden()) continue;
    if (b->LastChar() >= ACharIndex) return std::max(0, before + ACharIndex - b->Start + 1);
    before += b->VisibleLength();
  }
  return before + 1;
}

// The way back from VisibleCharIndex: with the same runs 1-5 and 9-12, visible index 7 gives 9 +
// (7 - 5 - 1) = 10. An index of 0 or less gives the start of the first visible run, and one past
// the total gives the caret position after the display text.
int TTextElement::CharIndex(int AVisibleIndex) const {
  if (LineBlocks.Count() == 0) return 0;
  int before = 0;
  for (int i = 0; i < LineBlocks.Count(); ++i) {
    const THtLineBlock* b = LineBlocks.Get(i);
    if (b->Hidden()) continue;
    const int len = b->VisibleLength();
    if (AVisibleIndex <= before + len) return b->Start + std::max(0, AVisibleIndex - before - 1);
    before += len;
  }
  return int(DisplayText.size()) + 1;
}

int TTextElement::VisibleLength() const {
  int n = 0;
  for (int i = 0; i < LineBlocks.Count(); ++i) n += LineBlocks.Get(i)->VisibleLength();
  return n;
}

String TTextElement::VisibleText() const {
  String s;
  AppendVisibleText(s);
  return s;
}

void TTextElement::AppendVisibleText(String& s) const {
  // Content and display text are indexed alike, but a template or a
  // parameter's answer can leave them of different lengths: every range is
  // cut to the content.
  const String& content = Content();
  int from = 0, to = 0;  // the pending range, 0-based, end excluded
  for (int i = 0; i < LineBlocks.Count(); ++i) {
    const THtLineBlock* b = LineBlocks.Get(i);
    if (b->Hidden() || b->Count <= 0) continue;
    const int start = b->Start - 1, end = b->Start - 1 + b->Count;
    // Runs that touch are joined into one range, so a text wrapped over many lines is appended
    // with few copies: runs 1-5 and 6-9 become the single range 0 to 9.
    if (to > from && start == to) {
      to = end;
      continue;
    }
    // For the first run the pending range is still empty and this adds nothing.
    s += slice(content, from, to - from);
    from = start;
    to = end;
  }
  // The last range is still pending when the loop ends.
  s += slice(content, from, to - from);
}

// Positions start at 1, so 0 says that the text has no runs. SelectWordAt gives up on it.
int TTextElement::FirstChar() const { return LineBlocks.Count() ? LineBlocks.First()->Start : 0; }

int TTextElement::LastChar() const {
  if (!LineBlocks.Count()) return 0;
  return std::min(LineBlocks.Last()->LastChar(), int(Content().size()));
}

int TTextElement::LastVisibleChar() const {
  for (int i = LineBlocks.Count() - 1; i >= 0; --i)
    if (!LineBlocks.Get(i)->Hidden()) return LineBlocks.Get(i)->LastChar();
  return 0;
}

// An offset from 0, unlike the character indexes it takes. A position that lies in no run gives
// the offset after all visible characters.
int TTextElement::AbsoluteCharPosition(int ACharIndex) {
  int before = 0;
  for (int i = 0; i < LineBlocks.Count(); ++i) {
    const THtLineBlock* b = LineBlocks.Get(i);
    if (ACharIndex >= b->Start && ACharIndex <= b->LastChar())
      return AbsoluteLinePosition() + before + ACharIndex - b->Start;
    before += b->VisibleLength();
  }
  return AbsoluteLinePosition() + before;
}

// A line break counts as two characters, the length of the "\r\n" that OwnInnerText answers for
// it.
int TTextElement::AbsolutePositionDelta() { return HasFlag(efLineBreak) ? 2 : VisibleLength(); }

// --- Points and hit testing -------------------------------------------------------------

TPointF TTextElement::CharPoint(int CharIndex, bool AfterPrevious) {
  if (Empty || LineBlocks.Count() == 0)
    return TPointF{RealLeft() + OuterRect.Left, RealTop() + OuterRect.Top};
  int index = std::max(CharIndex, LineBlocks.First()->Start);
  // One past the last character is a valid caret position, the one after the text.
  index = std::min(index, int(DisplayText.size()) + 1);
  int bi = -1;
  for (int i = 0; i < LineBlocks.Count(); ++i)
    if (LineBlocks.Get(i)->Start <= index) bi = i;
  // Reached when the display text is now so short that the clamped index lies before the first
  // run.
  if (bi < 0) {
    const TRectF r = InnerRect();
    return TPointF{r.Left, r.Top};
  }
  while (bi > 0 && LineBlocks.Get(bi)->Hidden()) --bi;
  const THtLineBlock* b = LineBlocks.Get(bi);
  // Where two runs meet, one index has two places: the end of the earlier run and the start of
  // this one, which may be on the next line. AfterPrevious chooses the former.
  if (index == b->Start && AfterPrevious && bi > 0 && b->Count > 0) {
    const THtLineBlock* p = LineBlocks.Get(bi - 1);
    const TRectF r = p->RealRect();
    const float x = index > p->LastChar() ? r.Right : r.Left + TextWidth(DisplayText, p->Start, index - p->Start);
    return TPointF{x, r.Top};
  }
  const TRectF r = b->RealRect();
  const bool rtl = b->Has(trfRTL);
  float x;
  if (index > b->LastChar()) {
    x = rtl ? r.Left : r.Right;
  } else {
    // The width of the characters before the caret is measured from the side where reading starts.
    // With a run from 10 to 110 and a width of 30, x is 40 left to right and 80 right to left.
    const float w = TextWidth(DisplayText, b->Start, index - b->Start);
    x = rtl ? r.Right - w : r.Left + w;
  }
  return TPointF{x, r.Top};
}

bool TTextElement::InternalHitTest(float X, float Y, float Left, float Top, bool SelfOnly, bool Outside) {
  (void)SelfOnly;
  if (Outside || DisplayOf(this) == dsNone || !HasFlag(efDrawn) || LineBlocks.Count() == 0) return false;
  const float y = Y - Top, x = X - Left;
  // A quick refusal by height before each run is tested.
  if (y < LineBlocks.First()->Y() || y > LineBlocks.Last()->Y() + LineBlocks.Last()->YSize()) return false;
  for (int i = 0; i < LineBlocks.Count(); ++i) {
    const TRectF r = LineBlocks.Get(i)->R();
    // Right and bottom edges are excluded, so a point on the border of two touching runs hits just
    // one of them.
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
  }
  return false;
}

// --- Words and editing ---------------------------------------------------------------------

String TTextElement::GetWordAt(int CharPos) {
  THtLineBlock* b = CharBlock(CharPos);
  // CharBlock answers with a nearby block when none holds the position, so the range is tested
  // here.
  if (!b || CharPos < b->Start || CharPos > b->LastChar()) return String();
  THtWord w;
  return b->GetWord(w) ? w.Text() : String();
}

void TTextElement::ReplaceWordAt(int CharPos, StringView NewWord) {
  THtLineBlock* b = CharBlock(CharPos);
  THtWord w;
  if (!b || CharPos < b->Start || CharPos > b->LastChar() || !b->GetWord(w)) return;
  // The word's own runs of this element are replaced; runs of other
  // elements in the word (across bold, say) keep their text.
  int from = 0, to = 0;
  for (THtLineBlock* r = w.StartBlock; r; r = r->NextBlock()) {
    if (r->E == this) {
      // Zero can stand for "not found yet" because Start counts from 1. The end kept in the next
      // line is excluded.
      if (!from) from = r->Start;
      to = r->Start + r->Count;
    }
    if (r == w.EndBlock) break;
  }
  if (!from) return;
  String s = Content();
  // Run positions belong to the display text, and the content may be shorter: both start and
  // length are cut to it.
  const size_t f = std::min(size_t(from - 1), s.size());
  const size_t n = std::min(size_t(to - from), s.size() - f);
  s.replace(f, n, NewWord);
  SetAndPrepareContent(s);
  if (Document) Document->Selection.Clear();
}

// Keeps typed blanks from collapsing by turning some spaces into no-break spaces, and turns back
// those no longer needed. The edges are judged by the runs of the last placement, so this comes
// before the new text is set.
void TTextElement::SetAndPrepareContent(StringView S) {
  String s(S);
  const TWhiteSpace ws = WhiteSpace();
  if (ws != wsPre && ws != wsPreWrap && !s.empty()) {
    bool leftEdge = true, rightEdge = true;
    if (THtLineBlock* first = LineBlocks.First()) {
      THtLineBlock* p = first->PreviousBlock();
      while (p && transparentForEdge(p)) p = p->PreviousBlock();
      // No neighbour at all, or a block, makes this an edge of the line box.
      leftEdge = !p || p->Has(trfBlock);
    }
    if (THtLineBlock* last = LineBlocks.Last()) {
      THtLineBlock* n = last->NextBlock();
      while (n && transparentForEdge(n)) n = n->NextBlock();
      rightEdge = !n || n->Has(trfBlock);
    }
    if (isSpace(s.front()) && (leftEdge || IsLineStart())) s.front() = u'\u00A0';
    if (isSpace(s.back()) && rightEdge) s.back() = u'\u00A0';
    // Works in place, so each step sees the one before: of two no-break spaces between letters,
    // the first becomes a space and the second then stays.
    for (size_t i = 1; i + 1 < s.size(); ++i)
      if (s[i] == u'\u00A0' && !isSpace(s[i - 1]) && !isSpace(s[i + 1])) s[i] = u' ';
    // Each pass replaces the pairs it meets left to right, as one
    // replace-all does; a run of three spaces needs a second pass.
    for (bool again = true; again;) {
      again = false;
      for (size_t i = 0; i + 1 < s.size(); ++i)
        if (isSpace(s[i]) && isSpace(s[i + 1])) {
          s[i] = u'\u00A0';
          // The partner is skipped and stays a plain space, so a pair ends as a no-break space
          // followed by a space.
          ++i;
          again = true;
        }
    }
  }
  // The content must be set first, as the display text then shares it.
  setText(s);
  DisplayText.Share(Content());
  NoteDisplayTextChange();
  if (TElement* c = static_cast<TElement*>(Container)) c->ExcludeFlag(efSpellChecked);
  NotifyParent(this, 0, 0);
}

// --- Text and HTML ------------------------------------------------------------------------------

bool TTextElement::OwnInnerText(String& Out) {
  if (HasFlag(efLineBreak)) {
    Out = u"\r\n";
    return true;
  }
  const String* source = templateText();
  // Template text comes first, then the visible characters once the text is prepared, and the raw
  // content before that.
  Out = source && !source->empty() ? *source : HasTextFlag(tfTextPrepared) ? VisibleText() : Content();
  if (WhiteSpace() == wsNormal)
    for (char16_t& c : Out)
      if (c == u'\r' || c == u'\n') c = u' ';
  return true;
}

bool TTextElement::OwnRawInnerText(String& Out) {
  Out = HasFlag(efLineBreak) ? String(u"\r\n") : VisibleText();
  return true;
}

void TTextElement::FastInnerHTML(TFastString& FS) {
  const String* source = templateText();
  if (Document && Document->FSerializingSelection) {
    // While a selection is being written, texts outside it add nothing, not even their line
    // breaks.
    if (!Document->Selection.PartiallyInSelection(this)) return;
    if (HasFlag(efLineBreak)) FS.Add(u"<br/>");
    else if (source && !source->empty()) AddEscapedHtmlText(FS, *source);
    else AddEscapedHtmlText(FS, SelectedHTMLText());
    return;
  }
  if (source && !source->empty()) AddEscapedHtmlText(FS, *source);
  else if (HasFlag(efLineBreak)) FS.Add(u"<br/>");
  else AddEscapedHtmlText(FS, Content());
}

void TTextElement::GetSelectionRange() {
  const TDocSelection* sel = Document ? &Document->Selection : nullptr;
  if (!sel || !sel->InSelection(this)) {
    SetOwnTextFlag(tfInSelection, false);
    return;
  }
  SetOwnTextFlag(tfInSelection, true);
  // The flag must be cleared again once the selection ends: the next
  // scroll bar pass walks every text, and caches kept against the tree
  // see the change.
  if (Document) Document->FScrollWalkDue = true;
  NoteTreeChange();
  // The range counts from 1 with both ends included. It starts as the whole text, and is narrowed
  // only where the selection starts or ends in this element.
  SelStart = 1;
  SelEnd = int(DisplayText.size());
  // In an inverted selection the start lies after the end, so the two swap roles. Dragging from 8
  // back to 3 gives 3 to 7, just as selecting from 3 to 8 does, since the later position is
  // excluded.
  if (sel->Inverted()) {
    if (sel->StartElement() == this) SelEnd = sel->StartPos - 1;
    if (sel->EndElement() == this) SelStart = sel->EndPos;
  } else {
    if (sel->StartElement() == this) SelStart = sel->StartPos;
    if (sel->EndElement() == this) SelEnd = sel->EndPos - 1;
  }
}

void TTextElement::UpdateScrollBars() {
  TElement::UpdateScrollBars();
  const TDocSelection* sel = Document ? &Document->Selection : nullptr;
  if (sel && Document->EnableSelection && sel->StartElement() && sel->EndElement()) GetSelectionRange();
  else SetOwnTextFlag(tfInSelection, false);
}

bool TTextElement::Visible() const {
  const TElement* p = Parent();
  if ((Empty && HasTextFlag(tfNearBlock)) || (p && !p->HasFlag(efVisible))) return false;
  // A text with several blocks is not judged by them here.
  if (LineBlocks.Count() == 1 && LineBlocks.First()->Hidden()) return false;
  return TElement::Visible();
}

// --- Neighbourhood -------------------------------------------------------------------------------

TTextElement* TTextElement::NextTextElement() const {
  for (THtNode* n = NextNode(); n; n = n->NextNode())
    if (auto* t = dynamic_cast<TTextElement*>(n); t && t->Visible()) return t;
  return nullptr;
}

TTextElement* TTextElement::PreviousTextElement() const {
  for (THtNode* n = PreviousNode(); n; n = n->PreviousNode())
    if (auto* t = dynamic_cast<TTextElement*>(n); t && t->Visible()) return t;
  return nullptr;
}

bool TTextElement::IsNext(const TTextElement* TE) const {
  if (!TE) return false;
  for (THtNode* n = TE->NextNode(); n; n = n->NextNode()) {
    // Tested before visibility, so this text is found even when it is not visible itself.
    if (n == this) return true;
    auto* e = dynamic_cast<TElement*>(n);
    if (!e || !e->Visible()) continue;
    if (e->IsText()) {
      // A text without runs takes no place and is looked through, as inline elements are.
      if (e->LineBlocks.Count()) return false;
    } else if (DisplayOf(e) != dsInline) {
      return false;
    }
  }
  return true;
}

bool TTextElement::IsLineStart() const {
  for (THtNode* n = PreviousNode(); n; n = n->PreviousNode()) {
    auto* e = dynamic_cast<TElement*>(n);
    // An inline element does not decide; the walk goes on to what stands before it.
    if (!e || !e->Visible() || (!e->IsText() && DisplayOf(e) == dsInline)) continue;
    if (e->Container != Container) return true;
    if (e->Tag() == u"br") return true;
    // The nearest element that counts decides alone: this text starts a line if that element ended
    // on an earlier one.
    return e->EndLine() < StartLine();
  }
  return true;
}

bool TTextElement::IsLineEnd() const {
  for (THtNode* n = NextNode(); n; n = n->NextNode()) {
    auto* e = dynamic_cast<TElement*>(n);
    // Unlike in IsLineStart, a visible inline element is not passed over: its own first line is
    // compared.
    if (!e || !e->Visible()) continue;
    if (e->Container != Container || e->HasFlag(efLineBreak)) return true;
    return EndLine() < e->StartLine();
  }
  return true;
}

}  // namespace ht
