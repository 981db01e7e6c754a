// Elements that point at others (clip paths, use targets, paint servers
// by href, masks and markers, labels' for, form owners, anchors, the
// hovered and pressed element) while those others are deleted or moved: seeded random pages
// and edits, then layout, paint, hit tests, pointer input and paging. The
// test build's sanitizers are the oracle: nothing may read a freed element.
//
// TARNWICK_SEED and TARNWICK_SEEDS pick the sweep. A failing seed crashes
// under the sanitizers; its seed and steps are printed as it dies. Run that
// seed again with TARNWICK_SHRINK=1 to have it cut to its fewest steps in
// child processes and printed as a table row for Shrunk below.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "backends/canvas_gdi.h"
#include "backends/canvas_gp.h"
#include "document/document.h"
#include "platform/core/core_fonts.h"
#include "platform/gdi/gdi_canvas.h"
#include "support/edit_script.h"
#include "support/reference_pages.h"
#include "support/reference_steps.h"

#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define HT_HAS_DEATH_CALLBACK 1
#endif
#endif

namespace ht::testing {
namespace {

constexpr int kW = 300, kH = 200;

void applyStep(THtDocument& Doc, const TStep& S, bool Screen, gdi::TBitmap* Target, THtDocument* Other = nullptr) {
  if (ApplyTreeStep(Doc, S, Other)) return;
  if (!Screen) {  // on paper only paging
    if (S.Kind % rsCount == rsPaint) Doc.GeneratePagesForPrint(60, 50, false, 0);
    return;
  }
  const int x = int(S.A % kW), y = int(S.B % kH);
  switch (S.Kind % rsCount) {
    case rsPointer: Doc.OnMouseMove(x, y, 0); break;
    case rsClick:
      Doc.OnMouseDown(x, y, true, ssLeft);
      Doc.OnMouseDown(x, y, false, ssLeft);
      break;
    case rsPress: Doc.OnMouseDown(x, y, true, ssLeft); break;
    case rsRelease: Doc.OnMouseDown(x, y, false, ssLeft); break;
    case rsDrag: {
      const int toX = int((S.A >> 16) % kW), toY = int((S.B >> 16) % kH);
      Doc.OnMouseDown(x, y, true, ssLeft);
      Doc.OnMouseMove((x + toX) / 2, (y + toY) / 2, ssLeft);
      Doc.OnMouseMove(toX, toY, ssLeft);
      Doc.OnMouseDown(toX, toY, false, ssLeft);
      break;
    }
    case rsWheel: Doc.OnMouseWheel(0, S.B % 2 ? 120 : -120, TPoint{x, y}); break;
    case rsKey: break;  // keys reach the document through a panel only
    case rsPaint:
      Doc.CalcSize(kW, kH);
      Doc.Draw(&Target->Canvas(), TRect(0, 0, kW, kH), TRect(0, 0, kW, kH), 0, 0, 0);
      for (int i = 0; i < 4; ++i) Doc.GetElementAt(int((S.A >> (i * 8)) % kW), int((S.B >> (i * 8)) % kH));
      break;
  }
}

// The second document elements move into and out of, unless a case names
// its own.
const char* const kOtherPage =
    "<html><body><div id=e0>other</div><svg id=e1 width=100 height=60><clipPath id=e2><rect width=10 height=10 />"
    "</clipPath><rect id=e3 clip-path='url(#e2)' width=30 height=30 /></svg></body></html>";

// Runs Steps on Page twice: on screen (each step then layout, paint, hit
// tests, in both documents) and on paper (paging after some steps and at
// the end). On screen the first document is freed before the second is
// drawn a last time.
void runSteps(const std::string& Page, const std::vector<TStep>& Steps, const std::string& OtherPage = kOtherPage) {
  {
    gdi::TBitmap target(kW, kH);
    THtDocument other(&THtCanvasGP::ClassType);
    other.Parse(Utf8ToString(OtherPage));
    other.OnRepaint = [](THtObject*) {};
    {
      THtDocument doc(&THtCanvasGP::ClassType);
      doc.Parse(Utf8ToString(Page));
      // As in a host, a repaint the document asks for is a later paint.
      doc.OnRepaint = [](THtObject*) {};
      applyStep(doc, {rsPaint, 0, 0}, true, &target);
      applyStep(other, {rsPaint, 0, 0}, true, &target);
      for (const TStep& s : Steps) {
        applyStep(doc, s, true, &target, &other);
        applyStep(doc, {rsPaint, s.A, s.B}, true, &target);
        if (s.Kind % rsCount == rsAdopt) applyStep(other, {rsPaint, s.A, s.B}, true, &target);
      }
    }
    applyStep(other, {rsPaint, 0, 0}, true, &target);
    applyStep(other, {rsPointer, 10, 10}, true, &target);
  }
  THtDocument print(THtCanvasGDI::ClassType.PrintCanvasClass());
  print.Parse(Utf8ToString(Page));
  print.GeneratePagesForPrint(60, 50, false, 0);
  for (const TStep& s : Steps) applyStep(print, s, false, nullptr);
  print.GeneratePagesForPrint(60, 50, false, 0);
}

// What a dying run prints: the seed and the steps it was running.
std::string gRunning;

#ifdef HT_HAS_DEATH_CALLBACK
void printRunning() {
  if (!gRunning.empty()) std::fprintf(stderr, "\nreference deletion oracle died in: %s\n", gRunning.c_str());
}
#endif

// Whether Steps on Page end without a sanitizer report, run in a child.
bool passesInChild(const std::string& Page, const std::vector<TStep>& Steps) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stderr)) _exit(2);
    runSteps(Page, Steps);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Drops steps one at a time while the run still fails.
std::vector<TStep> shrink(const std::string& Page, std::vector<TStep> Steps) {
  for (size_t i = Steps.size(); i-- > 0;) {
    std::vector<TStep> fewer = Steps;
    fewer.erase(fewer.begin() + ptrdiff_t(i));
    if (!passesInChild(Page, fewer)) Steps = fewer;
  }
  return Steps;
}

class ReferenceDeletion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    core::FontSystem::UseTestFonts();
#ifdef HT_HAS_DEATH_CALLBACK
    __sanitizer_set_death_callback(printRunning);
#endif
  }
  void TearDown() override { gRunning.clear(); }
};

// Cases the random sweep found, cut to their fewest steps; and the two
// reported by hand.
TEST_F(ReferenceDeletion, Shrunk) {
  struct Case {
    const char* Fault;
    const char* Page;
    std::vector<TStep> Steps;
  } const cases[] = {
      {"a deleted clip path was still applied through the shape that named it",
       "<svg width=100 height=60><clipPath id=e1><rect width=40 height=30 /></clipPath>"
       "<rect id=e2 clip-path='url(#e1)' width=80 height=50 /></svg>",
       {{rsDelete, 0u, 0u}}},
      {"a clip path deleted with the group holding it was still applied",
       "<svg width=100 height=60><g id=e0><clipPath id=e1><rect width=40 height=30 /></clipPath></g>"
       "<rect id=e2 clip-path='url(#e1)' width=80 height=50 /></svg>",
       {{rsDelete, 0u, 0u}}},
      {"a use drew a deleted group",
       "<svg width=100 height=60><g id=e0><rect width=40 height=30 /></g><use id=e1 href=#e0 x=50 /></svg>",
       {{rsDelete, 0u, 0u}}},
      {"a use outlined a deleted group inside a clip path",
       "<svg width=100 height=60><g id=e0><rect width=40 height=30 /></g>"
       "<clipPath id=e1><use href=#e0 /></clipPath><rect id=e2 clip-path='url(#e1)' width=80 height=50 /></svg>",
       {{rsDelete, 0u, 0u}}},
      {"a use's target moved out of its drawing",
       "<div id=e3></div><svg width=100 height=60><g id=e0><rect width=40 height=30 /></g>"
       "<use id=e1 href=#e0 x=50 /></svg>",
       {{rsMove, 1u, 0u}}},
      {"a text area deleted after its table moved into a clip path stayed in the chain of the cell it had been laid out in",
       "<label id=e0 for=e10 title=hint>Email me <input id=e1 type=checkbox></label><input id=e2 type=radio name=r><div id=e3 style='display:flex'><div id=e4 class=card>one</div><div id=e5 class=card title=tip>two<select id=e6><option>a<option>b</select></div></div><svg id=e7 width=120 height=60><defs><clipPath id=e8><rect width=40 height=30 /><use href=#e2 /></clipPath><linearGradient id=e9 href=#e2><stop offset=0 stop-color=red /><stop offset=1 stop-color=blue /></linearGradient></defs><g id=e10 clip-path='url(#e8)'><rect id=e11 x=5 y=5 width=50 height=40 fill='url(#e11)' clip-path='url(#e17)' /><circle id=e12 cx=30 cy=30 r=20 /></g><use id=e13 href=#e2 x=51 /><clipPath id=e14><g><circle cx=20 cy=20 r=15 /></g></clipPath></svg><table id=e15><tr><td><input id=e16 type=checkbox><td><textarea id=e17>t</textarea></table>",
       {{rsMove, 3241500207u, 2015819438u}, {rsDelete, 847198633u, 714479880u}, {rsDelete, 398798411u, 3284579872u}, {rsDelete, 201294393u, 863412048u}, {rsDelete, 3179239179u, 237269800u}}},
      {"the hovered element deleted",
       "<div id=e0 style='height:50px'>hover <span id=e1>me</span></div>",
       {{rsPointer, 10u, 10u}, {rsDelete, 0u, 0u}, {rsPointer, 20u, 20u}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Fault);
    gRunning = std::string(c.Fault);
    runSteps(std::string("<html><body style='margin:0'>") + c.Page + "</body></html>", c.Steps);
  }
}

// An element moved into another document lets go of what it found in the
// one it left: the clip path it was drawn with, its use target, the images
// it took from that document's cache. The element's edit count is per
// document, so the second document's may stand where the first one's did
// when the reference was found: the test sets it so.
TEST_F(ReferenceDeletion, MovedIntoAnotherDocument) {
  const std::string png =
      "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
  struct Case {
    const char* What;
    std::string From;  // holds #m, moved into #to of the other page
  } const cases[] = {
      {"a shape keeps the clip path it was drawn with",
       "<svg width=100 height=60><clipPath id=c><rect width=40 height=30 /></clipPath>"
       "<rect id=m clip-path='url(#c)' width=80 height=50 /></svg>"},
      {"a use keeps its target",
       "<svg width=100 height=60><g id=c><rect width=40 height=30 /></g><use id=m href=#c x=50 /></svg>"},
      {"a group's shape keeps its clip path",
       "<svg width=100 height=60><clipPath id=c><rect width=40 height=30 /></clipPath>"
       "<g id=m><circle clip-path='url(#c)' cx=30 cy=30 r=20 /></g></svg>"},
      {"an image keeps the picture of the first document's cache", "<img id=m src='" + png + "' width=20 height=20>"},
      {"a box keeps its background picture",
       "<div id=m style='width:20px;height:20px;background-image:url(" + png + ")'></div>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    gRunning = c.What;
    gdi::TBitmap target(kW, kH);
    auto from = std::make_unique<THtDocument>(&THtCanvasGP::ClassType);
    THtDocument to(&THtCanvasGP::ClassType);
    from->Parse(Utf8ToString("<html><body>" + c.From + "</body></html>"));
    to.Parse(u"<html><body><svg id=to width=100 height=60></svg></body></html>");
    for (THtDocument* d : {from.get(), &to}) applyStep(*d, {rsPaint, 0, 0}, true, &target);
    const uint64_t foundAt = from->FTreeEdits;
    TElement* moved = from->GetElementbyId(u"m");
    TElement* into = to.GetElementbyId(u"to");
    ASSERT_TRUE(moved && into);
    (moved->Tag() == u"img" || moved->Tag() == u"div" ? to.Body() : into)->Add(moved);
    to.FTreeEdits = foundAt;
    from.reset();
    applyStep(to, {rsPaint, 0, 0}, true, &target);
    EXPECT_EQ(moved->Document, &to);
  }
}

TEST_F(ReferenceDeletion, RandomPagesAndEdits) {
  const uint32_t first = FirstSweepSeed(), count = SweepSeedCount(60);
  const bool shrinkOne = std::getenv("TARNWICK_SHRINK") != nullptr;
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::mt19937 rng(seed);
    const std::string page = ReferencePage(rng);
    const std::vector<TStep> steps = ReferenceSteps(rng);
    gRunning = "seed " + std::to_string(seed) + " steps " + DescribeSteps(steps) + "\npage " + page;
    SCOPED_TRACE(gRunning);
    if (shrinkOne) {
      if (!passesInChild(page, steps)) {
        const std::vector<TStep> cut = shrink(page, steps);
        std::printf("seed %u fails; shrunk row:\n{\"...\", \"%s\", %s},\n", seed, page.c_str(), DescribeSteps(cut).c_str());
        ADD_FAILURE() << "seed " << seed;
      }
      continue;
    }
    runSteps(page, steps);
  }
}

}  // namespace
}  // namespace ht::testing
