// The geometry an application reads back equals what is painted: every box
// of the browser-checked layout pages (tests/data/layout/css) is given a
// background colour of its own, the page is painted on the trace canvas,
// and the rectangle filled with each colour must be the box's border box as
// the geometry accessors report it (RealLeft/RealTop and BorderRect).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/computed_style.h"
#include "document/document.h"
#include "support/layout_pages.h"
#include "support/trace_canvas.h"

namespace ht::testing {
namespace {

namespace fs = std::filesystem;

fs::path cssPagesDir() { return LayoutPagesDir("css"); }

// A colour no page uses, one per box.
uint32_t boxColour(size_t I) { return 0xFF000000u | 0x00A50000u | uint32_t((I * 37) & 0xFFFF); }

bool transformed(const TElement* E) {
  for (const TElement* e = E; e; e = e->Parent()) {
    const TElementStyle* s = e->IsText() ? nullptr : ElementStyleOf(e);
    if (s && s->HasTransform()) return true;
  }
  return false;
}

// "FillRect AARRGGBB l,t,r,b" calls by colour: the first rectangle of each.
std::map<uint32_t, TRectF> filledRects(const std::vector<std::string>& Calls) {
  std::map<uint32_t, TRectF> rects;
  for (const std::string& c : Calls) {
    unsigned colour = 0;
    float l = 0, t = 0, r = 0, b = 0;
    if (std::sscanf(c.c_str(), "FillRect %8x %f,%f,%f,%f", &colour, &l, &t, &r, &b) == 5)
      rects.emplace(uint32_t(colour), TRectF(l, t, r, b));
  }
  return rects;
}

class GeometryPaint : public ::testing::TestWithParam<std::string> {};

TEST_P(GeometryPaint, PaintedBoxesAreTheReportedBorderBoxes) {
  const std::string name = GetParam();
  std::string html = ReadTextFile(cssPagesDir() / (name + ".html"));
  ASSERT_FALSE(html.empty());
  // A background of its own for every box with an id.
  std::vector<std::string> ids;
  for (size_t at = html.find("id=\""); at != std::string::npos; at = html.find("id=\"", at)) {
    at += 4;
    const size_t close = html.find('"', at);
    if (close == std::string::npos) break;
    if (close > at) ids.push_back(html.substr(at, close - at));
  }
  std::string sheet = "<style>";
  for (size_t i = 0; i < ids.size(); ++i) {
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%06X", unsigned(boxColour(i) & 0xFFFFFF));
    sheet += "#" + ids[i] + "{background-color:" + colour + " !important}";
  }
  sheet += "</style>";
  const size_t head = html.find("</head>");
  html.insert(head == std::string::npos ? 0 : head, sheet);

  THtDocument doc(&TTraceCanvas::ClassType);
  doc.Parse(Utf8ToString(html));
  doc.CalcSize(800, 600);
  auto& canvas = static_cast<TTraceCanvas&>(*doc.Surface);
  THtCanvasScene scene;
  scene.Init(TRect(0, 0, 800, 600), nullptr);
  canvas.BeginScene(scene);
  canvas.Groups = TTraceCanvas::tcAll;
  canvas.Calls.clear();
  THtObject target;
  doc.Draw(&target, TRect(0, 0, 800, 600), TRect(0, 0, 800, 600), 0, 0, 0);
  const std::map<uint32_t, TRectF> painted = filledRects(canvas.Calls);

  size_t checked = 0, untransformed = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    TElement* e = nullptr;
    for (THtNode* n = &doc; n && !e; n = n->NextNode())
      if (TElement* el = AsElement(n); el && !el->IsText() && el->GetId() == Utf8ToString(ids[i])) e = el;
    // A transformed box is painted through its matrix (the layout
    // fixtures check its bounds on the page).
    if (!e || !e->Style() || !e->Visible() || transformed(e)) continue;
    // The root's background fills the whole canvas, not its box.
    if (e->Tag() == u"html" || e == doc.BodyElement) continue;
    ++untransformed;
    // Inline boxes paint a background per line fragment.
    const TDisplayStyle d = e->Style()->Display();
    if (d == dsInline && !e->IsReplacedElement()) continue;
    TRectF box = e->BorderRect();
    const float x = e->RealLeft(), y = e->RealTop();
    box = TRectF(box.Left + x, box.Top + y, box.Right + x, box.Bottom + y);
    if (box.Right <= box.Left || box.Bottom <= box.Top) continue;
    if (box.Left >= 800 || box.Top >= 600 || box.Right <= 0 || box.Bottom <= 0) continue;
    SCOPED_TRACE(name + " #" + ids[i]);
    const auto it = painted.find(boxColour(i));
    if (it == painted.end()) {
      ADD_FAILURE() << "not painted; reported " << box.Left << "," << box.Top << "," << box.Right << ","
                    << box.Bottom;
      continue;
    }
    const TRectF& p = it->second;
    // A square background is filled on whole pixels: each edge lies on the
    // box's edge or on the pixel edge that rounds it.
    auto onEdge = [](float painted, float edge) {
      return std::abs(painted - edge) < 0.02f || painted == std::round(edge);
    };
    EXPECT_TRUE(onEdge(p.Left, box.Left) && onEdge(p.Top, box.Top) && onEdge(p.Right, box.Right) &&
                onEdge(p.Bottom, box.Bottom))
        << "painted " << p.Left << "," << p.Top << "," << p.Right << "," << p.Bottom << "; reported " << box.Left
        << "," << box.Top << "," << box.Right << "," << box.Bottom;
    ++checked;
  }
  // A page whose boxes all escaped the check would prove nothing.
  if (untransformed > 0) {
    EXPECT_GT(checked, 0u) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(CssPages, GeometryPaint, ::testing::ValuesIn(LayoutPageNames("css")), PageTestName);

}  // namespace
}  // namespace ht::testing
