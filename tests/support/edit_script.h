#pragma once
// Seeded random edit sequences on small documents, for differential tests
// and fuzzing: an edited document must lay out as a fresh parse of the
// markup it writes back, and a second layout must change nothing. Steps
// hold raw numbers resolved against the tree when applied, so any prefix
// or subset of a sequence is a valid sequence: a failing one shrinks by
// dropping steps.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/string.h"

namespace ht {
class THtDocument;
class THtCanvasClass;
class TElement;
}  // namespace ht

namespace ht::testing {

enum class TEditKind : uint8_t {
  ekInsert,       // a new element with text under an element
  ekMove,         // an element to another parent (before a sibling or last)
  ekMoveAcross,   // an element into the other document
  ekDelete,       // an element
  ekAttribute,    // a data attribute (read by generated content and selectors)
  ekClass,        // the class attribute
  ekStyle,        // the style attribute
  ekInnerHTML,    // new inner markup
  ekOuterHTML,    // new outer markup
  ekText,         // a text element's content, or an element's inner text
  ekPresentational,  // a presentational attribute set, emptied or given another attribute's value
  ekOwnCSS,          // declarations given through CSS()
  ekRich,            // a small table or SVG drawing inserted under an element
  ekColumnResize,    // a user's drag of a table column's border
  ekGrid,            // a row or column edit of the data grid (see GridEdit)
  ekSVGAttribute,    // an attribute of an SVG shape set or emptied
  ekAddHTML,         // markup added at an element's end (AddHTML)
  ekInsertHTML,      // markup inserted at an element's start (InsertHTML)
  ekInsertBuilt,     // a new element given its inner markup, then added under an element
  ekCount
};

struct TEditStep {
  TEditKind Kind = TEditKind::ekInsert;
  uint32_t A = 0, B = 0, C = 0;  // picks: target, place or value, value
};

using TEditSteps = std::vector<TEditStep>;

// A small page over the Ahem font: a style sheet with structural
// pseudo-classes, sibling combinators, counters and generated content, and
// a body of nested blocks, inlines, floats, positioned, flex and list boxes.
// BodyTags false: the markup names no html, head or body tag (the
// document may then be its own body). Sections: a div drawn may be a
// section, figure or blockquote instead (the draws stay the same, so a
// seed's page without them is the page it always was).
String RandomEditPage(std::mt19937& Rng, bool BodyTags = true, bool Sections = false);
TEditSteps RandomEdits(std::mt19937& Rng, int Count);
// Two small tables or drawings first, then Count random edits that may
// meet them.
TEditSteps RichThenRandomEdits(std::mt19937& Rng, int Count);
// The first seed of a sweep: TARNWICK_SEED when set, else 1.
uint32_t FirstSweepSeed();
// How many seeds a sweep runs: TARNWICK_SEEDS when set (for a sweep by
// hand in an optimised build), else Default.
uint32_t SweepSeedCount(uint32_t Default);
// One step from raw bytes (fuzzing): four bytes a step.
TEditSteps EditsFromBytes(const uint8_t* Data, size_t Size);

// Edits the data grid of Table (op and argument as picked); set by suites
// that link the table elements, else ekGrid steps do nothing.
std::function<void(TElement& Table, uint32_t Op, uint32_t Arg)>& GridEdit();

// Applies Step to Doc; Other receives cross-document moves. Steps whose
// target is missing do nothing. The step's description in C++ table-row
// form.
std::string ApplyEdit(THtDocument& Doc, THtDocument& Other, const TEditStep& Step);
std::string DescribeEdits(const TEditSteps& Steps);

// What a run of Steps on Page gives: empty when the edited document lays
// out as a fresh parse of its markup and a second layout changes nothing;
// else the first difference.
std::string CheckEdits(const THtCanvasClass* Canvas, const String& Page, const TEditSteps& Steps);
// The markup a fresh parse of Doc reads: its outer markup, or for a
// document that is its own body its content after its document type.
String PageMarkup(THtDocument& Doc);

// Where two layout dumps first differ, as an oracle reports it: the line
// of each at the first differing character.
std::string DumpDifference(const std::string& What, const std::string& Got, const std::string& Expected);

// Dump with text nodes side by side on a line joined into one, as the
// markup an edited document writes reads back.
std::string JoinNeighbourTexts(const std::string& Dump);

// Empty when Doc, laid out at Width x Height, lays out box by box as a
// fresh parse of the markup it writes (or when that markup reads back as
// another tree); else the first difference.
std::string FreshParseDifference(const THtCanvasClass* Canvas, THtDocument& Doc, int Width, int Height);

// The fewest steps (greedy, one step at a time) for which Fails still holds.
TEditSteps ShrinkEdits(TEditSteps Steps, const std::function<bool(const TEditSteps&)>& Fails);

// An oracle's verdict on Steps over Page: empty when they pass, else the
// failure and the fewest steps that still fail, as a sweep reports them.
using TEditCheck = std::function<std::string(const String& Page, const TEditSteps& Steps)>;
std::string FailureWithFewestSteps(const String& Page, const TEditSteps& Steps, const TEditCheck& Check);

}  // namespace ht::testing
