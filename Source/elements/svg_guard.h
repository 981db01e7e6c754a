#pragma once
// Bounds the depth of the recursive SVG walks (painting, boxes, hit tests,
// outlines), so that a deeply nested drawing ends instead of exhausting the
// stack; what lies deeper is skipped.
namespace ht {

struct TSVGDepthGuard {
  static constexpr int MaxDepth = 400;
  static thread_local int Depth;
  TSVGDepthGuard() { ++Depth; }
  ~TSVGDepthGuard() { --Depth; }
  TSVGDepthGuard(const TSVGDepthGuard&) = delete;
  TSVGDepthGuard& operator=(const TSVGDepthGuard&) = delete;
  bool Ok() const { return Depth <= MaxDepth; }
};

// Bounds the instances that use elements expand within one pass over a
// drawing (a paint of it, or a walk a use starts outside one): uses of uses
// multiply, and nine levels of ten uses make 10^9 shapes from 2 KB. The
// budget starts anew when the outermost scope opens; once it is spent the
// further uses of the pass draw, outline and hit nothing.
struct TSVGUseScope {
  static constexpr int MaxInstances = 20000;
  static thread_local int Depth, Instances;
  TSVGUseScope() {
    if (Depth++ == 0) Instances = 0;
  }
  ~TSVGUseScope() { --Depth; }
  TSVGUseScope(const TSVGUseScope&) = delete;
  TSVGUseScope& operator=(const TSVGUseScope&) = delete;
  // Counts one instance; false once the budget is spent.
  static bool Take() {
    if (Instances >= MaxInstances) return false;
    ++Instances;
    return true;
  }
};

}  // namespace ht
