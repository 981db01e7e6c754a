/*
 * Replays a recorded page's display list while tracking a transform and a clip, and reports each
 * string drawn with its place and whether its middle is cut off. Matrix, state and clip records
 * update the running state and text records read it, so the records must be taken in order. Apart
 * from that, it reads a PDF's text back through a shell command, splits it at form feeds, and cuts
 * text into words.
 */
#include "support/page_text.h"

#include <cctype>
#include <cstdio>

#include "canvas/meta_canvas.h"
#include "canvas/meta_records.h"
#include "canvas/path.h"

namespace ht::testing {

namespace {

// What a save record stacks and a restore brings back, both parts together.
struct TState {
  THtMatrixData M;
  TRectF Clip;
};

// Rectangles that don't meet give one whose right or bottom edge comes before its left or top; no
// point passes the inside test of PageRuns then, so all text under such a clip counts as clipped.
TRectF intersect(const TRectF& A, const TRectF& B) {
  return TRectF{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                std::min(A.Bottom, B.Bottom)};
}

}  // namespace

std::vector<TPageRun> PageRuns(const THtCanvas& Surface, int Index) {
  std::vector<TPageRun> runs;
  if (Index < 0 || Index >= Surface.PageCount()) return runs;
  auto* page = dynamic_cast<THtPageMeta*>(Surface.GetPage(Index));
  if (!page || !page->Meta) return runs;
  const TRectF pageRect{0, 0, float(page->WidthPx), float(page->HeightPx)};
  // The clip starts as the page itself, so text off the paper counts as clipped even when no clip
  // record came before it.
  TState now{THtMatrixData{}, pageRect};
  std::vector<TState> saved;
  for (THtMetaCanvasRec* rec : *page->Meta) {
    if (auto* m = dynamic_cast<THtMetaMatrixRec*>(rec)) {
      now.M.Multiply(m->M);
    } else if (auto* st = dynamic_cast<THtMetaStateRec*>(rec)) {
      if (st->Save) {
        saved.push_back(now);
      } else if (!saved.empty()) {
        now = saved.back();
        saved.pop_back();
      }
    } else if (auto* c = dynamic_cast<THtMetaClipRec*>(rec)) {
      TRectF r = c->Clip;
      // A path clips by its bounding box here, not by its exact outline.
      if (c->Path) c->Path->GetBounds(r, nullptr);
      // The clip is kept in page pixels, mapped by the matrix in force now, so later matrix
      // records don't move it.
      now.Clip = intersect(now.Clip, now.M.TransformRect(r));
    } else if (auto* t = dynamic_cast<THtMetaTextRec*>(rec)) {
      const TRectF r = now.M.TransformRect(t->R);
      const float mx = (r.Left + r.Right) / 2, my = (r.Top + r.Bottom) / 2;
      // Left and top edges count as inside, right and bottom as outside: text from 10 to 30 under
      // a clip ending at 20 has its middle at 20 and is clipped.
      const bool inside = mx >= now.Clip.Left && mx < now.Clip.Right && my >= now.Clip.Top && my < now.Clip.Bottom;
      runs.push_back(TPageRun{StringToUtf8(t->Text), r, t->R, !inside});
    }
  }
  return runs;
}

std::vector<std::vector<TPageRun>> AllPageRuns(const THtCanvas& Surface) {
  std::vector<std::vector<TPageRun>> pages;
  for (int i = 0; i < Surface.PageCount(); ++i) pages.push_back(PageRuns(Surface, i));
  return pages;
}

std::optional<std::vector<std::string>> PdfPageTexts(const std::string& Path) {
  // The shell prints the program's path only if it finds it; nullopt keeps "not installed" apart
  // from a file with no pages.
  if (CommandOutput("command -v pdftotext").find("pdftotext") == std::string::npos) return std::nullopt;
  const std::string text = CommandOutput("pdftotext -q '" + Path + "' - 2>/dev/null");
  std::vector<std::string> pages;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\f') {
      pages.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  // Text after the last form feed makes one more page; output that ends in a form feed adds no
  // empty one.
  if (start < text.size()) pages.push_back(text.substr(start));
  return pages;
}

std::string CommandOutput(const std::string& Cmd) {
  std::string out;
  FILE* p = ::popen(Cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

std::vector<std::string> WordsOf(const std::string& Text) {
  std::vector<std::string> words;
  std::string w;
  for (const char ch : Text) {
    // The cast keeps bytes above 127 from turning negative, which isalnum does not accept.
    if (std::isalnum(static_cast<unsigned char>(ch))) {
      w += ch;
    } else if (!w.empty()) {
      words.push_back(w);
      w.clear();
    }
  }
  if (!w.empty()) words.push_back(w);
  return words;
}

}  // namespace ht::testing
