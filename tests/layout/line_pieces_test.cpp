// An inline box's line pieces from one walk (AllRects) against the pieces
// asked for line by line (Rects), on seeded random paragraphs of nested
// inline boxes with margins, borders, padding, breaks and spaces.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "layout/text_element.h"
#include "layout_fixture.h"

namespace ht::testing {

namespace {

// Random markup built from these tables is laid out in a fresh document each round, then every
// element is visited in tree order and its two sets of rectangles are compared. One generator
// feeds the width, the alignment and the markup, so adding or moving a draw changes all later
// paragraphs.
const char16_t* const kOpen[] = {
    u"<span>",
    u"<b style='padding:2px 5px'>",
    u"<i style='margin:0 7px;border:3px solid'>",
    u"<span style='font-size:20px'>",
    u"<a href=x style='padding-left:4px;margin-right:9px'>",
    u"<span style='vertical-align:super'>",
};
// Index i here closes entry i of kOpen, so both tables must change together.
const char16_t* const kClose[] = {u"</span>", u"</b>", u"</i>", u"</span>", u"</a>", u"</span>"};
const char16_t* const kWords[] = {u"a", u"bb", u"ccc", u"dddd", u"eeeeeeeeeee", u"ff gg", u" ", u"<br>"};

// A paragraph of random words inside randomly nested inline boxes.
String randomParagraph(std::mt19937& Rng) {
  String out;
  std::vector<int> open;
  const int steps = 10 + int(Rng() % 60);
  for (int i = 0; i < steps; ++i) {
    // Of ten values, 0 and 1 open a box, 2 and 3 close one, the rest add a word. With five boxes
    // open, 0 and 1 close instead; with none open, 2 and 3 add a word.
    const unsigned k = Rng() % 10;
    if (k < 2 && open.size() < 5) {
      const int t = int(Rng() % std::size(kOpen));
      out += kOpen[t];
      open.push_back(t);
    } else if (k < 4 && !open.empty()) {
      out += kClose[open.back()];
      open.pop_back();
    } else {
      out += kWords[Rng() % std::size(kWords)];
      out += u" ";
    }
  }
  while (!open.empty()) {
    out += kClose[open.back()];
    open.pop_back();
  }
  return out;
}

// Exact float equality, so even a rounding difference between the two paths fails.
bool same(const TRectF& A, const TRectF& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

}  // namespace

TEST_F(LayoutTest, AllLinePiecesFromOneWalkAreThePiecesOfEachLine) {
  std::mt19937 rng(7);
  int inlineChecked = 0, multiLine = 0;
  for (int round = 0; round < 100; ++round) {
    const int width = 40 + int(rng() % 200);
    const String align = rng() % 3 == 0 ? u"text-align:right;" : u"";
    const String page = u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style><p style='width:" +
                        Utf8ToString(std::to_string(width)) + u"px;" + align + u"'>" + randomParagraph(rng) +
                        u"</p>";
    // The argument reads the canvas class from the old document before the assignment destroys it.
    Doc = std::make_unique<THtDocument>(Doc->CanvasClass, false);
    Doc->Parse(page);
    Doc->CalcSize(800, 600);
    SCOPED_TRACE(StringToUtf8(page));
    for (THtNode* n = Doc->NextNode(); n; n = n->NextNode()) {
      auto* e = AsElement(n);
      if (!e) continue;
      const std::vector<TRectF> all = e->AllRects();
      const int lines = std::max(0, e->EndLine() - e->StartLine()) + 1;
      ASSERT_EQ(int(all.size()), lines) << StringToUtf8(e->Tag());
      for (int l = 0; l < lines; ++l)
        ASSERT_TRUE(same(all[size_t(l)], e->Rects(l))) << StringToUtf8(e->Tag()) << " line " << l;
      if (!e->IsText() && e->Style() && e->Style()->Display() == dsInline) {
        // Counted so that the test cannot pass without having compared enough inline boxes.
        ++inlineChecked;
        if (lines > 1) ++multiLine;
      }
    }
  }
  // The paragraphs did give inline boxes over several lines.
  EXPECT_GT(inlineChecked, 100);
  EXPECT_GT(multiLine, 50);
}

}  // namespace ht::testing
