#pragma once
// The text of recorded pages, for tests of paged output: every string a
// page's display list draws, where it lands on the page and whether the
// page or a clip cuts it off; and the text of a PDF file read back with
// pdftotext, where that program is installed.
#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas.h"

namespace ht::testing {

struct TPageRun {
  std::string Text;  // UTF-8
  TRectF R;          // on the page, in the page's pixels
  TRectF Drawn;      // as drawing gave it, before the page's transforms: the
                     // document's pixels for text in no transformed box
  bool Clipped;      // its middle lies outside the page or the clip in force
};

// The strings of page Index of a recording surface, in drawing order; empty
// for a surface that records nothing.
std::vector<TPageRun> PageRuns(const THtCanvas& Surface, int Index);
// Every page's runs, page by page.
std::vector<std::vector<TPageRun>> AllPageRuns(const THtCanvas& Surface);

// The text of each page of a PDF file (pdftotext splits pages with form
// feeds); nullopt when pdftotext is not installed.
std::optional<std::vector<std::string>> PdfPageTexts(const std::string& Path);

// What a shell command writes to standard output; empty when it cannot start.
std::string CommandOutput(const std::string& Cmd);

// The words of Text: runs of letters and digits.
std::vector<std::string> WordsOf(const std::string& Text);

}  // namespace ht::testing
