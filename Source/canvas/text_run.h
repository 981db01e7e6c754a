#pragma once
// Text runs and text style. Before text is measured, broken into lines and
// drawn it is cut into runs: words, runs of spaces, tabs, line breaks, single
// CJK characters, numbers and punctuation, each with its line-break
// opportunities and its direction class. Layout derives its line blocks from
// THtTextRun, which is why the run class is a parameter of the split.
#include <cstdint>
#include <vector>

#include "platform/rtl/enum_set.h"
#include "css/css_keywords.h"
#include "markup/char_direction.h"
#include "markup/node_pool.h"
#include "markup/object_list.h"
#include "platform/rtl/class_ref.h"
#include "platform/rtl/string.h"

namespace ht {

class THtTextRun;
class THtTextRuns;

enum THtTextRunFlag : uint8_t {
  trfSpace,
  trfBlank,
  trfRTL,
  trfBreakBefore,
  trfBreakAfter,
  trfLineBreak,
  trfProhibitRightBreak,
  trfProhibitLeftBreak,
  trfHidden,
  trfProcessed,
  trfBlock,
  trfOutofFlow,
  trfInlineStart,
  trfInlineEnd,
  trfCollapsible,
  trfText,
  trfSpellIncorrect,
  trfHyphen,
  trfTab,
  // The run's own direction class as box building found it, in two bits
  // (see THtLineBlock::OwnBidi): a line resolves neutral runs into Bidi,
  // and a run kept for the next layout is resolved again from these.
  trfOwnBidi1,
  trfOwnBidi2,
};
using THtTextRunFlags = TEnumSet<THtTextRunFlag, uint32_t>;

class THtTextRunClass : public TClassRef<THtTextRun> {
 public:
  using TClassRef::TClassRef;
};

class THtTextRun : public THtObject {
 public:
  // A book has hundreds of thousands of runs, walked in order by every
  // layout pass: from the pool, those made one after another lie side by
  // side instead of scattered among the heap's other blocks.
  HT_NODE_POOL_OPERATORS
  static const THtTextRunClass ClassType;
  virtual const THtTextRunClass* ClassRefOf() const { return &ClassType; }

  int Start = 0;  // 1-based index of the run's first UTF-16 unit
  int Count = 0;  // number of units
  int Line = 0;   // filled by layout
  float LogicalWidth = 0;  // filled by layout
  THtTextRunFlags Flags;
  THtTextRunBidi Bidi = bdLTR;
};

// Owns its runs.
class THtTextRuns : public THtObjectListOf<THtTextRun> {
 public:
  THtTextRuns() : THtObjectListOf<THtTextRun>(true) {}
  float FontScale = 0;
  THtTextRun* GetRun(int Index) const { return Get(Index); }
};

// The options of one text measuring or drawing call.
struct THtTextStyle {
  float WordSpacing = 0, LetterSpacing = 0;  // extra pixels
  float Opacity = 1;
  String FontFeatures;  // CSS font-feature settings
  TCSSTextOverflow Overflow = toClip;
  bool Shadow = false;
  bool RTL = false;
  uint32_t Color = 0, ShadowColor = 0, DecorationColor = 0;
  TCSSTextDecorationStyle DecorationStyle = tsSolid;
  float ShadowX = 0, ShadowY = 0, ShadowBlur = 0;
  TCSSWritingMode WritingMode = wmHorizontalTB;

  // Every field zero, empty or the first value, except Opacity 1.
  void Reset() { *this = THtTextStyle(); }
  static THtTextStyle Default() { return THtTextStyle(); }
};

// The options a text element keeps between its measuring and drawing
// calls: the fields of THtTextStyle it sets, in 24 bytes where the full
// options take 88. A long page has hundreds of thousands of texts, and
// none sets font features or a shadow (a text's shadow is drawn from its
// style). It stands wherever the full options are asked for.
struct THtTextStyleValues {
  float WordSpacing = 0, LetterSpacing = 0;  // extra pixels
  float Opacity = 1;
  uint32_t Color = 0, DecorationColor = 0;
  TCSSTextOverflow Overflow = toClip;
  TCSSTextDecorationStyle DecorationStyle = tsSolid;
  TCSSWritingMode WritingMode = wmHorizontalTB;
  bool RTL = false;

  void Reset() { *this = THtTextStyleValues(); }
  operator THtTextStyle() const {
    THtTextStyle s;
    s.WordSpacing = WordSpacing;
    s.LetterSpacing = LetterSpacing;
    s.Opacity = Opacity;
    s.Color = Color;
    s.DecorationColor = DecorationColor;
    s.Overflow = Overflow;
    s.DecorationStyle = DecorationStyle;
    s.WritingMode = WritingMode;
    s.RTL = RTL;
    return s;
  }
};
static_assert(sizeof(THtTextStyleValues) <= 24);

// Appends runs of RunClass covering s from its first to its last unit, in
// order, without gaps or overlaps; runs already in Runs stay. A surrogate
// pair is never split. (THtCanvasClass::SplitString calls this.)
void SplitTextRuns(StringView s, THtTextRuns& Runs, const THtTextRunClass* RunClass);

// One run of a split as a plain record: layout keeps its runs as records,
// and making an object per word first, only to copy it, cost more than
// the scan itself.
struct THtTextRunSpan {
  int Start = 0;  // 1-based index of the run's first UTF-16 unit
  int Count = 0;  // number of units
  THtTextRunFlags Flags;
  THtTextRunBidi Bidi = bdLTR;
};

// Appends to Spans the runs SplitTextRuns makes of s, in the same order.
void SplitTextRunSpans(StringView s, std::vector<THtTextRunSpan>& Spans);

}  // namespace ht
