#pragma once
// One scene on any of the three canvases (GDI+, GDI, Direct2D through a
// device-context target), drawn onto an off-screen platform bitmap, so one
// test can drive all three with the same calls and read the pixels.
#include <memory>
#include <string>

#include "backends/backends_startup.h"
#include "backends/canvas_dx.h"
#include "backends/canvas_gdi.h"
#include "backends/canvas_gp.h"
#include "platform/core/core_fonts.h"
#include "platform/gdi/gdi_canvas.h"
#include "support/pixel_compare.h"

namespace ht::testing {

inline const THtCanvasClass* const kBackEnds[] = {&THtCanvasGP::ClassType, &THtCanvasGDI::ClassType,
                                                   &THtCanvasDX::ClassType};

class TCanvasProbe {
 public:
  TCanvasProbe(const THtCanvasClass* C, int W, int H, uint32_t Background = 0xFFFFFFFFu) : Target(W, H) {
    static const bool started = [] {
      core::FontSystem::UseTestFonts();
      HtBackendsInitialize();
      return true;
    }();
    (void)started;
    Target.Surface().Fill(Background);
    Target.Surface().MarkDirty();
    Fonts = C->CreateFontCollection();
    Canvas = C->Create();
    Canvas->SetFontCollection(Fonts.get());
    THtCanvasScene s;
    s.Init(TRect(0, 0, W, H), &Target.Canvas());
    Canvas->BeginScene(s);
  }
  ~TCanvasProbe() { End(); }
  void End() {
    if (!FEnded) Canvas->EndScene();
    FEnded = true;
  }
  // The picture after the scene ends.
  TPixels Pixels() {
    End();
    Target.Surface().Flush();
    TPixels p{Target.Width(), Target.Height(), {}};
    for (int y = 0; y < p.H; ++y)
      for (int x = 0; x < p.W; ++x) p.P.push_back(Target.Surface().Pixel(x, y));
    return p;
  }
  THtCanvas& operator*() { return *Canvas; }
  THtCanvas* operator->() { return Canvas.get(); }

  gdi::TBitmap Target;
  std::unique_ptr<THtFontCollection> Fonts;
  std::unique_ptr<THtCanvas> Canvas;

 private:
  bool FEnded = false;
};

inline std::string BackEndName(const THtCanvasClass* C) { return std::string(C->ClassName()); }

}  // namespace ht::testing
