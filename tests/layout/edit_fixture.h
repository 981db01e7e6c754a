#pragma once
// Documents edited after loading, and the same markup loaded fresh.
#include <memory>
#include <string>

#include "layout/box_dump.h"
#include "layout_fixture.h"

namespace ht::testing {

inline const char16_t* const kEditBase = u"<!DOCTYPE html><html><head><style>body{margin:0;font:10px/1 Ahem}";

inline TElement* ElementById(THtDocument& Doc, StringView Id) {
  for (THtNode* n = &Doc; n; n = n->NextNode())
    if (n->GetAttribute(u"id") == Id) return static_cast<TElement*>(n);
  return nullptr;
}

class DocumentEditsTest : public LayoutTest {
 public:
  // Loads kEditBase, Css and </style>, then Body, and lays it out.
  void Load(StringView Css, StringView Body) {
    Doc = std::make_unique<THtDocument>(Doc->CanvasClass, false);
    Doc->Parse(String(kEditBase) + String(Css) + u"</style></head><body>" + String(Body) + u"</body></html>");
    Doc->CalcSize(800, 600);
  }
  TElement* Id(StringView Id) {
    TElement* e = ElementById(*Doc, Id);
    if (!e) ADD_FAILURE() << "no element #" << std::string(Id.begin(), Id.end());
    return e;
  }
  // The layout of a fresh document parsed from Doc's written markup.
  std::string Fresh() {
    THtDocument fresh(Doc->CanvasClass, false);
    fresh.Parse(Doc->GetOuterHTML());
    fresh.CalcSize(800, 600);
    return LayoutDump(fresh);
  }
  std::string Laid() {
    Doc->CalcSize(800, 600);
    return LayoutDump(*Doc);
  }
};

}  // namespace ht::testing
