#pragma once
// Helpers shared by the SVG element files.
#include <span>

#include "canvas/canvas.h"
#include "css/transform.h"
#include "document/document.h"
#include "platform/rtl/geometry.h"

namespace ht {

// The document's drawing surface; null for an element outside a document.
inline THtCanvas* SVGSurfaceOf(const TElement* E) { return E->Document ? E->Document->Surface.get() : nullptr; }

// The transform origin of a box with outer rectangle Outer: left, right,
// top, bottom and center take its edges or middle; lengths and percentages
// are measured against its rounded width and height.
void SVGTransformOrigin(const TRectF& Outer, const TTransform& T, float& OX, float& OY);

// The presentation attributes that stand for CSS properties, as virtual
// CSS of E: those named in Declared as they are, transform about the
// user-space origin, font-family quoted. False for any other attribute.
bool AddSVGPresentationCSS(TElement& E, std::span<const StringView> Declared, StringView Param, StringView Value);

// Puts the surface back to the state depth it had when the guard was made,
// whatever a painter saved and left (also when painting raises).
struct TSVGStateRestore {
  THtCanvas* G;
  int Depth;
  explicit TSVGStateRestore(THtCanvas* AG) : G(AG), Depth(AG ? AG->StateDepth() : 0) {}
  ~TSVGStateRestore() {
    if (G)
      while (G->StateDepth() > Depth) G->RestoreState();
  }
  TSVGStateRestore(const TSVGStateRestore&) = delete;
  TSVGStateRestore& operator=(const TSVGStateRestore&) = delete;
};

}  // namespace ht
