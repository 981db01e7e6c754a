// The edit oracle: seeded random edit sequences on random small documents
// must leave each document laid out as a fresh parse of the markup it
// writes back, and a second layout must change nothing. Sequences it once
// failed on are kept below, shrunk to their fewest steps.
#include <gtest/gtest.h>

#include "support/ahem_canvas.h"
#include "support/edit_script.h"

namespace ht::testing {

namespace {

// Rebuilds the page of a table row from nothing but its seed, so a row can store one number
// instead of markup. The generator lives only for this call, so no row's page depends on the rows
// before it or on their order.
String pageOfSeed(uint32_t Seed) {
  // The standard fixes the numbers mt19937 yields for a given seed, which is what lets a bare seed
  // stand for a page. A change to what RandomEditPage draws, or in what order, can give the stored
  // seeds other pages, and their steps would then act on markup they were not found on.
  std::mt19937 rng(Seed);
  // The two flags are left at their defaults here, while the sweep passes them from the seed. The
  // sweep draws seed 64 with false and true, so a seed taken from its output is sure to give the
  // same page here only if the flags it had there equal the defaults.
  return RandomEditPage(rng);
}

}  // namespace

// 150 seeds from 1, or TARNWICK_SEEDS from TARNWICK_SEED.
TEST(EditSequences, RandomEditsLayOutAsAFreshParse) {
  // The range is half open: a first seed of 1 and a count of 150 run seeds 1 to 150. A count of 0
  // runs nothing and passes.
  const uint32_t first = FirstSweepSeed(), count = SweepSeedCount(150);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    // One generator serves both the page and its edits, so the seed alone reproduces the pair. The
    // page has to be drawn first, in a statement of its own, because RandomEdits goes on from the
    // state the page left; an extra draw for the page would shift the edits too. The flags repeat
    // every four seeds: seed 1 passes true and false, seed 2 true and true, seed 3 true and false,
    // seed 4 false and true. A page without a body tag is therefore also one that draws sections.
    std::mt19937 rng(seed);
    // Every fourth page names no body tag; every other one draws sections.
    const String page = RandomEditPage(rng, seed % 4 != 0, seed % 2 == 0);
    // Asks for six edits and hands them over with the check itself rather than with its result, so
    // that the check can be run again on shorter lists of steps. An empty string means there is
    // nothing to report.
    const std::string failure =
        FailureWithFewestSteps(page, RandomEdits(rng, 6), [](const String& p, const TEditSteps& s) {
          // Captures nothing and takes page and steps as arguments, so a result rests on those two
          // and not on the loop around it. The canvas is the one the table below uses, which keeps
          // a failure found here comparable with a row there. Ahem's plain square glyphs make text
          // widths predictable, so differences in layout don't hang on the fonts of the machine.
          return CheckEdits(&TAhemCanvas::ClassType, p, s);
        });
    // Does not end the test, so one run goes on to report the later seeds that fail as well. The
    // seed leads the message because it is what a rerun needs to draw the same page and edits.
    if (!failure.empty()) ADD_FAILURE() << "seed " << seed << ": " << failure;
  }
}

// Each row: the seed of the page and the fewest steps that once gave a
// layout other than the fresh parse's.
TEST(EditSequences, SequencesThatOnceFailed) {
  // A plain aggregate: the rows below fill it by position, so the order of the fields is part of
  // the table's format.
  struct Case {
    // Only labels a failure in the output; the check never sees it.
    const char* Fault;
    // Has to be unsigned and 32 bits wide: seeds such as 4294903559 lie above the largest signed
    // value, 2147483647. It need not be unique. Several rows share seed 263, and so the same page,
    // and differ only in their steps.
    uint32_t PageSeed;
    // Applied in order, a step being a kind and three numbers. The kinds are written as casts from
    // integers, so the table depends on the numeric values of TEditKind: an enumerator put in
    // before others would silently turn their steps into different edits. The same goes for the
    // way the three numbers are read, which run from 0 to values above four thousand million.
    TEditSteps Steps;
  };
  // Rows are independent and may stand in any order, but the steps within a row may not. Equal
  // steps in a row are not duplicates to tidy away: a repeated step meets a document that the
  // earlier ones have already edited, and removing it can change what the later ones act on. An
  // altered row may still pass while no longer reaching the fault it is named for, so a new case
  // belongs in a new row.
  const Case cases[] = {
      {"right-to-left text in an inline-block resolved from its last layout's direction", 33554695u,
       {{TEditKind(0), 0u, 0u, 101u},
        {TEditKind(4), 72u, 9u, 3u},
        {TEditKind(8), 17u, 33u, 6u},
        {TEditKind(11), 27u, 27u, 250u},
        {TEditKind(10), 250u, 250u, 27u}}},
      {"an inserted element with empty text is a 10 px line", 11,
       {{TEditKind(0), 3164687441u, 2715853915u, 2888409496u}}},
      {"emptied inner text of an inserted inline", 2,
       {{TEditKind(0), 1376693511u, 1418777250u, 663257521u}, {TEditKind(9), 2083814687u, 1146014426u, 2717587860u}}},
      {"a div with empty text is still :empty", 64, {{TEditKind(0), 4110108892u, 720149864u, 3056197436u}}},
      {"outer markup without a class keeps the replaced element's classes", 39,
       {{TEditKind(8), 950722662u, 1058862538u, 170609506u}}},
      {"outer markup keeps the replaced element's counters", 59,
       {{TEditKind(8), 3994603907u, 4047637913u, 2326897450u}}},
      {"an absolute paragraph given float:left moves its content", 1748127239u, {{TEditKind(6), 56u, 84u, 69u}}},
      {"an absolute box given float:left is placed as a float from its old place", 231,
       {{TEditKind(0), 2056892401u, 2652233125u, 2298524549u}, {TEditKind(6), 2975706254u, 3435288264u, 2784034063u}}},
      {"::after of a flex list keeps the place its loose text gave it", 17,
       {{TEditKind(4), 2051412994u, 2411662380u, 2253446070u}, {TEditKind(7), 3257299954u, 1255493499u, 758130647u}}},
      {"an inline-block holding an absolute list becomes inline again", 4176868643u, {{TEditKind(5), 245u, 248u, 245u}}},
      {"a float in a flex item placed again below its own last place", 263,
       {{TEditKind(1), 5u, 9u, 3u},   {TEditKind(8), 17u, 33u, 6u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u},   {TEditKind(0), 0u, 0u, 0u},   {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u},   {TEditKind(0), 0u, 0u, 0u},   {TEditKind(1), 5u, 9u, 3u},
        {TEditKind(8), 17u, 33u, 6u}, {TEditKind(1), 97u, 3u, 1u},  {TEditKind(7), 33u, 6u, 6u},
        {TEditKind(1), 97u, 3u, 1u},  {TEditKind(7), 33u, 6u, 6u},  {TEditKind(1), 97u, 3u, 1u},
        {TEditKind(1), 97u, 3u, 1u},  {TEditKind(7), 33u, 6u, 6u},  {TEditKind(1), 97u, 3u, 1u},
        {TEditKind(7), 33u, 6u, 6u},  {TEditKind(1), 97u, 3u, 1u},  {TEditKind(1), 97u, 3u, 1u},
        {TEditKind(5), 9u, 3u, 8u},   {TEditKind(7), 33u, 6u, 6u},  {TEditKind(9), 65u, 9u, 9u}}},
      {"text written into an emptied text node of an :empty div", 263,
       {{TEditKind(1), 5u, 9u, 3u},   {TEditKind(8), 17u, 33u, 9u},  {TEditKind(1), 5u, 9u, 3u},
        {TEditKind(8), 17u, 33u, 6u}, {TEditKind(7), 33u, 6u, 6u},   {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u},   {TEditKind(0), 0u, 0u, 0u},    {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u},   {TEditKind(0), 0u, 0u, 1u},    {TEditKind(5), 9u, 3u, 8u},
        {TEditKind(1), 97u, 17u, 33u}, {TEditKind(6), 6u, 49u, 65u}, {TEditKind(9), 9u, 81u, 97u}}},
      {"an absolute child of a block made flex again keeps its place from the block", 263,
       {{TEditKind(1), 5u, 9u, 3u}, {TEditKind(8), 17u, 33u, 6u}, {TEditKind(6), 17u, 33u, 6u},
        {TEditKind(6), 49u, 65u, 9u}}},
      {"text content changed beside a restyle shows its old text until a second layout", 327943u,
       {{TEditKind(0), 1u, 9u, 3u},   {TEditKind(1), 5u, 9u, 3u},   {TEditKind(1), 97u, 3u, 1u},
        {TEditKind(1), 97u, 3u, 1u},  {TEditKind(7), 33u, 6u, 6u},  {TEditKind(7), 33u, 6u, 6u},
        {TEditKind(1), 97u, 3u, 1u},  {TEditKind(0), 65u, 9u, 9u},  {TEditKind(1), 97u, 3u, 1u},
        {TEditKind(8), 65u, 9u, 1u},  {TEditKind(7), 9u, 81u, 97u}, {TEditKind(3), 1u, 5u, 9u},
        {TEditKind(3), 8u, 17u, 33u}, {TEditKind(6), 6u, 48u, 65u}, {TEditKind(9), 9u, 81u, 97u}}},
      {"a float inside an unchanged block forgotten by a later block restyled alone", 263,
       {{TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 1u, 0u, 0u}, {TEditKind(3), 8u, 0u, 0u},
        {TEditKind(3), 1u, 0u, 0u}, {TEditKind(3), 5u, 0u, 0u}, {TEditKind(1), 5u, 9u, 0u},
        {TEditKind(1), 5u, 9u, 0u}, {TEditKind(1), 5u, 9u, 0u}, {TEditKind(1), 1u, 5u, 0u},
        {TEditKind(8), 41u, 0u, 0u}, {TEditKind(3), 1u, 0u, 0u}, {TEditKind(3), 8u, 0u, 0u},
        {TEditKind(3), 1u, 0u, 0u}, {TEditKind(3), 8u, 0u, 0u}, {TEditKind(9), 3u, 0u, 0u},
        {TEditKind(3), 5u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(1), 5u, 2u, 0u},
        {TEditKind(1), 97u, 2u, 0u}, {TEditKind(5), 2u, 3u, 0u}, {TEditKind(6), 6u, 1u, 1u}}},
      {"a floating flex item placed as a float, off its slot in the line", 4294903559u,
       {{TEditKind(1), 3u, 1u, 0u}, {TEditKind(5), 2u, 0u, 0u}, {TEditKind(5), 3u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 1u, 0u, 0u}, {TEditKind(5), 9u, 3u, 0u}, {TEditKind(0), 0u, 0u, 2u},
        {TEditKind(8), 5u, 2u, 0u}, {TEditKind(1), 1u, 0u, 0u}}},
      {"a flex item a hair off a whole pixel makes its line a pixel wider in one layout only", 4294903559u,
       {{TEditKind(1), 182u, 2u, 1u}, {TEditKind(5), 2u, 1u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(5), 3u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 3u, 0u, 0u},
        {TEditKind(5), 9u, 3u, 0u}, {TEditKind(7), 4u, 0u, 0u}, {TEditKind(1), 65u, 9u, 0u},
        {TEditKind(1), 5u, 3u, 1u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(7), 33u, 0u, 0u},
        {TEditKind(9), 1u, 1u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 3u}, {TEditKind(1), 5u, 2u, 0u}, {TEditKind(8), 17u, 3u, 0u},
        {TEditKind(9), 4u, 1u, 3u}, {TEditKind(1), 1u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}}},
      {"::after text from a changed attribute kept its old runs in a partial layout", 1799,
       {{TEditKind(0), 0u, 0u, 0u}, {TEditKind(3), 5u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 5u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(7), 1u, 0u, 0u}, {TEditKind(1), 2u, 1u, 0u}, {TEditKind(0), 1u, 0u, 0u}, {TEditKind(0), 1u, 0u, 0u},
        {TEditKind(7), 33u, 0u, 0u}, {TEditKind(1), 5u, 1u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(3), 1u, 0u, 0u},
        {TEditKind(3), 1u, 0u, 0u}, {TEditKind(3), 1u, 0u, 0u}, {TEditKind(3), 1u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(3), 1u, 0u, 0u}, {TEditKind(3), 1u, 0u, 0u}, {TEditKind(6), 0u, 1u, 1u},
        {TEditKind(4), 116u, 0u, 1u}}},
      {"an emptied flex item with a set width counted in its row where a fresh empty one was not", 263,
       {{TEditKind(1), 5u, 9u, 3u},       {TEditKind(3), 237u, 237u, 237u}, {TEditKind(7), 237u, 237u, 237u},
        {TEditKind(7), 237u, 237u, 122u}, {TEditKind(7), 237u, 255u, 7u},   {TEditKind(7), 237u, 109u, 237u},
        {TEditKind(3), 8u, 17u, 33u},     {TEditKind(7), 237u, 237u, 237u}, {TEditKind(2), 237u, 237u, 255u},
        {TEditKind(7), 237u, 237u, 237u}, {TEditKind(7), 237u, 237u, 237u}, {TEditKind(5), 9u, 9u, 81u},
        {TEditKind(6), 3u, 1u, 5u},       {TEditKind(9), 3u, 6u, 8u}}},
      {"a flex item measured where an earlier layout flexed it to came out a float residue narrower", 263,
       {{TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 0u, 51u, 95u},
        {TEditKind(8), 95u, 49u, 3u}, {TEditKind(5), 255u, 255u, 255u}, {TEditKind(6), 49u, 1u, 5u}}},
      {"the end of an inline around a kept block moved by the block's laid-out width", 67339,
       {{TEditKind(0), 3u, 0u, 0u}, {TEditKind(5), 1u, 0u, 0u}, {TEditKind(5), 3u, 0u, 0u}, {TEditKind(6), 2u, 1u, 1u}}},
      {"::after of an element replaced by outer markup lost once CSS() made its own sheet", 350,
       {{TEditKind(8), 1073598905u, 1380100758u, 80662723u}, {TEditKind(11), 186070499u, 3805989063u, 1360361618u}}},
      {"outer markup kept the replaced element's presentational height", 512,
       {{TEditKind(8), 208229410u, 2641036914u, 407937842u},
        {TEditKind(0), 3546871247u, 3017230205u, 3556536267u},
        {TEditKind(10), 4065706438u, 3818283482u, 1993519649u},
        {TEditKind(8), 224059312u, 698409197u, 809694669u}}},
      {"an emptied presentational width kept the width it gave", 152,
       {{TEditKind(12), 238112936u, 2313842095u, 2878386373u}, {TEditKind(15), 1247297847u, 307120017u, 3513775597u}}},
      {"a cell made an inline block by its class kept a cell's vertical centring", 1940,
       {{TEditKind(12), 3346222898u, 1536236196u, 2942184113u},
        {TEditKind(6), 3239209246u, 2288809805u, 2037705775u},
        {TEditKind(3), 3147520627u, 919770241u, 3181407231u},
        {TEditKind(1), 868615433u, 1509521123u, 673568455u},
        {TEditKind(12), 2326125908u, 2283380711u, 779372940u},
        {TEditKind(5), 4099451789u, 1451040423u, 3341371285u}}},
      {"nowrap given to an empty block after layout", 951,
       {{TEditKind(12), 1296943595u, 3923402335u, 876822170u},
        {TEditKind(7), 2426958023u, 2312389847u, 2855824875u},
        {TEditKind(5), 1780281318u, 3158095966u, 2719333283u},
        {TEditKind(2), 4158063656u, 3457825282u, 882703372u},
        {TEditKind(3), 2223233541u, 809749411u, 1203780921u},
        {TEditKind(10), 1694008342u, 3218347680u, 856830852u}}},
      {"the body sized with the margin a replaced list collapsed through it on the last layout", 2762253476u,
       {{TEditKind(8), 88u, 88u, 88u}, {TEditKind(8), 88u, 88u, 88u}, {TEditKind(10), 164u, 164u, 133u}}},
  };
  // Runs the steps exactly as stored, with no shrinking, since the rows are short already.
  // CheckEdits returns an empty string when all is well; otherwise the comparison prints its text
  // next to the row's label. EXPECT_EQ lets the loop carry on, so one broken row does not hide the
  // others.
  for (const Case& c : cases)
    EXPECT_EQ(CheckEdits(&TAhemCanvas::ClassType, pageOfSeed(c.PageSeed), c.Steps), "") << c.Fault;
}

}  // namespace ht::testing
