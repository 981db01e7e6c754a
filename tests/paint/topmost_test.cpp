// The element under a point is the one painted there on top: pages of
// overlapping, stacked, nested, scrolled and turned boxes, each box with a
// colour of its own, are painted; at points over the whole view the colour
// read back names the topmost painted box, and GetElementAt, the first of
// ElementsFromPoint and the pointer's move target must each name it (or a
// box inside it that paints nothing of its own).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "markup/node_list.h"
#include "paint/pointer_fixture.h"

namespace ht::testing {
namespace {

class TopmostTest : public PointerTest {
 protected:
  // Loads Html painted with the view moved down by Scroll; each box is
  // named by its id and painted in the colour its id maps to in Colours.
  void LoadColoured(StringView Html, std::vector<std::pair<std::string, uint32_t>> Colours, float Scroll = 0) {
    Load(Html);
    Names.clear();
    for (const auto& [id, colour] : Colours) Names[colour | 0xFF000000u] = id;
    Target.Surface().Fill(0xFFFFFFFFu);
    Doc->Draw(&Target.Canvas(), TRect(0, 0, 400, 300), TRect(0, 0, 400, 300), 0, -Scroll, 0);
    Target.Surface().Flush();
  }
  // The nearest element at or above E that has a colour; "-" for none.
  std::string Painted(TElement* E) {
    for (; E; E = E->Parent()) {
      const std::string id = utf8(E->GetAttribute(u"id"));
      for (const auto& [colour, name] : Names)
        if (name == id) return id;
    }
    return "-";
  }
  // Every point of a 5 px grid that shows a box's colour: the three
  // queries name that box. Returns how many points were checked.
  int Check(const char* Page) {
    int checked = 0;
    for (int y = 2; y < 300; y += 5)
      for (int x = 2; x < 400; x += 5) {
        const auto it = Names.find(Target.Surface().Pixel(x, y));
        if (it == Names.end()) continue;
        ++checked;
        const std::string& painted = it->second;
        EXPECT_EQ(Painted(Doc->GetElementAt(x, y)), painted) << Page << " GetElementAt " << x << "," << y;
        IHtNodeList under = Doc->ElementsFromPoint(float(x), float(y));
        EXPECT_EQ(Painted(under->Count() ? AsElement(under->GetNode(0)) : nullptr), painted)
            << Page << " ElementsFromPoint " << x << "," << y;
        Doc->Event.Target = nullptr;
        Move(x, y);
        EXPECT_EQ(Painted(AsElement(Doc->Event.Target)), painted) << Page << " move target " << x << "," << y;
        if (::testing::Test::HasFailure()) return checked;
      }
    return checked;
  }

  std::map<uint32_t, std::string> Names;
};

TEST_F(TopmostTest, QueriesNameTheBoxPaintedOnTop) {
  const auto abs = [](const char* Id, int L, int T, int W, int H, const char* Extra, const char* Colour) {
    return u"<div id=" + Utf8ToString(Id) + u" style='position:absolute;left:" + Utf8ToString(std::to_string(L)) +
           u"px;top:" + Utf8ToString(std::to_string(T)) + u"px;width:" + Utf8ToString(std::to_string(W)) +
           u"px;height:" + Utf8ToString(std::to_string(H)) + u"px;background:" + Utf8ToString(Colour) + u";" +
           Utf8ToString(Extra) + u"'></div>";
  };
  struct Page {
    const char* Name;
    String Html;
    std::vector<std::pair<std::string, uint32_t>> Colours;
    float Scroll;
  };
  const Page pages[] = {
      {"z-index order", abs("a", 10, 10, 150, 150, "z-index:5", "#ff0000") + abs("b", 80, 80, 150, 150, "z-index:4", "#00ff00") +
           abs("c", 200, 20, 100, 100, "z-index:-1", "#0000ff"),
       {{"a", 0xFF0000}, {"b", 0x00FF00}, {"c", 0x0000FF}}, 0},
      {"equal z-index, later on top",
       abs("a", 10, 10, 150, 150, "", "#ff0000") + abs("b", 80, 80, 150, 150, "", "#00ff00") +
           abs("c", 120, 30, 150, 150, "z-index:2", "#0000ff") + abs("d", 200, 60, 150, 150, "z-index:2", "#ffff00"),
       {{"a", 0xFF0000}, {"b", 0x00FF00}, {"c", 0x0000FF}, {"d", 0xFFFF00}}, 0},
      {"content of an absolute box",
       u"<div id=c style='position:absolute;left:20px;top:20px;width:250px;padding:10px;background:#0000ff'>"
       u"<p id=p style='margin:0;width:200px;height:40px;background:#ffff00'>Hello</p>"
       u"<div id=q style='width:150px;height:40px;background:#00ff00'></div></div>",
       {{"c", 0x0000FF}, {"p", 0xFFFF00}, {"q", 0x00FF00}}, 0},
      {"fixed box over a scrolled page",
       u"<div id=f style='position:fixed;left:0;top:0;width:300px;height:60px;background:#ff0000'></div>"
       u"<div style='height:100px'></div>"
       u"<div id=s style='position:relative;height:400px;width:350px;background:#00ff00'></div>"
       u"<div style='height:600px'></div>",
       {{"f", 0xFF0000}, {"s", 0x00FF00}}, 90},
      {"turned box",
       u"<div id=u style='width:380px;height:280px;background:#0000ff'></div>" +
           abs("r", 100, 60, 140, 140, "transform:rotate(45deg)", "#ff0000"),
       {{"u", 0x0000FF}, {"r", 0xFF0000}}, 0},
  };
  for (const Page& p : pages) {
    LoadColoured(p.Html, p.Colours, p.Scroll);
    EXPECT_GT(Check(p.Name), 300) << p.Name;
    if (HasFailure()) return;
  }
}

// A point on an absolute box's text finds the text, not the box.
TEST_F(TopmostTest, TextInsideAnAbsoluteBoxIsFound) {
  Load(u"<div id=a style='position:absolute;left:0;top:0'><p id=p style='margin:0;font:20px Arial'>Hello</p></div>");
  TElement* e = Doc->GetElementAt(5, 10);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->IsText());
  EXPECT_EQ(e->Parent(), Id(u"p"));
}

}  // namespace
}  // namespace ht::testing
