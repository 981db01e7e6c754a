/*
 * Cuts a string into runs in one forward pass. Splitter::scan looks at the unit at an index, picks
 * the kind of run, extends it as far as that kind allows and reports its break flags and
 * direction. Both split functions loop over scan, each starting where the last run ended, and
 * differ only in storing objects or plain records. A change to the rules in scan therefore reaches
 * both.
 */
#include "canvas/text_run.h"

namespace ht {

const THtTextRunClass THtTextRun::ClassType{"THtTextRun", nullptr, &CreateInstance<THtTextRun, THtTextRun>};

namespace {


bool isLetterOrDigit(char16_t c) {
  return IsAsciiDigit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isAsciiPunct(char16_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

bool isCJK(char16_t c) {
  // Tests the high byte only: U+4E00 to U+9FFF, U+F900 to U+FAFF and U+3000 to U+30FF, which
  // includes kana. Hangul is not matched and is split like ordinary words.
  const unsigned hi = c >> 8;
  return (hi >= 0x4E && hi <= 0x9F) || hi == 0xF9 || hi == 0xFA || hi == 0x30;
}

// Marks that must not start a line. Those outside isCJK, such as U+FF0C, matter only as the unit
// after a CJK character.
constexpr char16_t kClosingMarks[] =
    u"!),.:;?]}\uFF0C\u3001\u3002\u2014\u02C7\u0401\u3003\u3005\uFF5E\u2026\u2019\u201D"
    u"\u3015\u3009\u300B\u300D\u300F\u3017\u3011";
constexpr char16_t kOpeningMarks[] = u"([{\u2018\u201C";

bool isIn(const char16_t* set, char16_t c) {
  if (c == 0) return false;
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

// The scan over one string; at() gives the terminating NUL past the end.
class Splitter {
 public:
  explicit Splitter(StringView s) : s_(s), n_(s.size()) {}

  char16_t at(size_t i) const { return i < n_ ? s_[i] : u'\0'; }

  // Chooses the run's kind by the unit at i and returns the index after it.
  size_t scan(size_t i, THtTextRunFlags& flags, THtTextRunBidi& bidi) const {
    const char16_t c = at(i);
    const THtTextRunFlags breakable{trfSpace, trfBlank, trfBreakBefore, trfBreakAfter};
    // Starting one past i gives every run at least one unit, which the callers' loops rely on to
    // reach the end.
    size_t j = i + 1;
    if (c == 0x09) {
      while (at(j) == 0x09) ++j;
      flags = breakable + THtTextRunFlags{trfTab};
      bidi = bdNeutral;
    } else if (c == 0x0A || c == 0x0D) {
      const char16_t next = at(j);
      // CR LF or LF CR is one break, but two equal units are two: LF LF yields two runs and so
      // keeps an empty line.
      if ((c == 0x0D && next == 0x0A) || (c == 0x0A && next == 0x0D)) ++j;
      flags = breakable + THtTextRunFlags{trfLineBreak};
      bidi = bdNeutral;
    } else if (c == 0x20) {
      while (at(j) == 0x20) ++j;
      flags = breakable;
      bidi = bdNeutral;
    } else if (isAsciiPunct(c)) {
      bidi = bdNeutral;
      if (c == u'/') {
        flags = {trfBreakBefore};
      } else if (c == u'!' || c == u'%' || c == u',' || c == u'-' || c == u'?') {
        // A separator inside a number (1,000 or 10-20) allows no break.
        if ((c == u',' || c == u'-') && i > 0 && IsAsciiDigit(at(i - 1)) && IsAsciiDigit(at(j))) {
          // In "10-20" the hyphen is a run of its own without break flags; in "a-b" it allows a
          // break after it.
          flags = {};
          bidi = bdWeakLRT;
        } else {
          flags = {trfBreakAfter};
        }
      } else {
        // Later marks join whatever they are, so in ")," the comma loses its own break chance. "@"
        // is not accepted here and starts a new run.
        for (;; ++j) {
          const char16_t u = at(j);
          const bool low = u < 0x40 && u != 0 && u != 0x09 && u != 0x0A && u != 0x0D && u != 0x20 &&
                           !IsAsciiDigit(u);
          if (!(low || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E))) break;
        }
        flags = {};
      }
    } else if (IsAsciiDigit(c)) {
      for (;; ++j) {
        const char16_t u = at(j);
        if (u == 0) break;
        if (isLetterOrDigit(u)) continue;
        if (u == u',' || u == u'.') {
          // A comma or point joins only between letters or digits: "3.14" is one run, while "5."
          // ends before the point.
          if (isLetterOrDigit(at(j - 1)) && isLetterOrDigit(at(j + 1))) continue;
          break;
        }
        if (CharBidiClass(u) != bdLTR) break;
      }
      flags = {};
      bidi = bdWeakLRT;
    } else if (c == 0xAD) {
      // A soft hyphen: a run of its own that lines may break after (a
      // hyphen is shown there), and nothing to see where they do not.
      while (at(j) == 0xAD) ++j;
      flags = {trfBreakAfter};
      bidi = bdNeutral;
    } else if (c == 0xA0) {
      while (at(j) == 0xA0) ++j;
      // A no-break space counts as a space but gets no break flags, so lines hold together across
      // it.
      flags = {trfSpace};
      bidi = bdNeutral;
    } else if (isCJK(c)) {
      flags = {};
      // With U+6587 followed by U+3002, the first gets no break after it and the second none
      // before it, so the full stop cannot begin a line.
      if (!isIn(kClosingMarks, c)) flags.Include(trfBreakBefore);
      if (!isIn(kOpeningMarks, c) && !isIn(kClosingMarks, at(j))) flags.Include(trfBreakAfter);
      bidi = bdLTR;
    } else {
      bidi = CharBidiClass(c);
      for (; j < n_; ++j) {
        const char16_t u = at(j);
        // Most of a page's words are ASCII letters, which join a
        // left-to-right run without the tests below.
        if (bidi == bdLTR && char16_t(u | 0x20) >= u'a' && char16_t(u | 0x20) <= u'z') continue;
        if (u == 0x09 || u == 0x0A || u == 0x0D || u == 0x20 || u == 0xA0 || u == 0xAD) break;
        if ((u >= 0x21 && u <= 0x26) || (u >= 0x28 && u <= 0x2F) || (u >= 0x3A && u <= 0x3F)) break;
        if (isCJK(u)) break;
        // The low half of a surrogate pair stays with its high half.
        if (IsLowSurrogate(u) && IsHighSurrogate(at(j - 1))) continue;
        if (CharBidiClass(u) == bidi) continue;
        // Keeps words such as "don't", "h2o" and "a_b" whole.
        if (bidi == bdLTR && (u == 0x27 || IsAsciiDigit(u) || u == 0x5F || u == 0x60)) continue;
        // A high half joins whatever the run's direction, and the surrogate test above then takes
        // its low half, so the pair stays in one run.
        if (IsHighSurrogate(u)) continue;
        break;
      }
      flags = {};
    }
    return j;
  }

 private:
  StringView s_;
  size_t n_;
};

}  // namespace

void SplitTextRuns(StringView s, THtTextRuns& Runs, const THtTextRunClass* RunClass) {
  if (!RunClass) RunClass = &THtTextRun::ClassType;
  const Splitter splitter(s);
  size_t i = 0;
  while (i < s.size()) {
    THtTextRunFlags flags;
    THtTextRunBidi bidi = bdLTR;
    const size_t end = splitter.scan(i, flags, bidi);
    std::unique_ptr<THtTextRun> run = RunClass->Create();
    // For "Hi, you" the runs start at 1, 3, 4 and 5 with counts 2, 1, 1 and 3.
    run->Start = int(i + 1);
    run->Count = int(end - i);
    run->Flags = flags;
    run->Bidi = bidi;
    // release hands the run to the list, which deletes it later.
    Runs.Add(run.release());
    i = end;
  }
}

void SplitTextRunSpans(StringView s, std::vector<THtTextRunSpan>& Spans) {
  const Splitter splitter(s);
  size_t i = 0;
  while (i < s.size()) {
    THtTextRunSpan& span = Spans.emplace_back();
    // scan writes straight into the new record; the reference holds only until the next
    // emplace_back may move the vector's storage.
    const size_t end = splitter.scan(i, span.Flags, span.Bidi);
    span.Start = int(i + 1);
    span.Count = int(end - i);
    i = end;
  }
}

}  // namespace ht
