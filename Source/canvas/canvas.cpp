/*
 * Supplies the behaviour that drawing back ends inherit: class-level services such as font
 * look-up, and the matrix, paging and drawing helpers of a canvas. A pass starts with BeginScene,
 * which empties the matrix stack; the transforms then change FCurrentMatrix, which SaveState and
 * RestoreState stack and DocumentRectInView reads. Simple shapes become a temporary path that ends
 * in DrawPath or FillPath, while form controls, images and shadows go to free functions that are
 * handed this canvas to draw on. Several operations do nothing here and take effect only where a
 * back end overrides them.
 */
#include "canvas/canvas.h"

#include <cmath>

#include "canvas/box_shadow.h"
#include "canvas/geometry.h"
#include "canvas/image_drawing.h"
#include "canvas/path_records.h"
#include "canvas/shape_composites.h"
#include "markup/object_list.h"

namespace ht {

// The constant initialiser takes effect before any dynamic initialisation, so a back end that
// stores its class from a static initialiser does not have it overwritten with null.
const THtCanvasClass* HtDefaultCanvasClass = nullptr;

// The last argument, the creator, is null because THtCanvas has pure virtual methods and cannot be
// instantiated.
const THtCanvasClass THtCanvas::ClassType{"THtCanvas", nullptr, nullptr};

namespace {

// Guards the installed-font lists of every canvas class.
std::mutex& fontLock() {
  // Built on first use, so the lock also works when a static initialiser elsewhere asks for a
  // font.
  static std::mutex lock;
  return lock;
}

// Returns a reference to the one process-wide slot, so that RegisterFontService can assign through
// it.
std::shared_ptr<IHtFontService>& fontService() {
  static std::shared_ptr<IHtFontService> service;
  return service;
}

}  // namespace

const THtCanvasClass* CanvasClassOrDefault(const THtCanvasClass* ACanvasClass) {
  if (ACanvasClass) return ACanvasClass;
  if (HtDefaultCanvasClass) return HtDefaultCanvasClass;
  throw Exception(String(u"No canvas class provided to HTML document"));
}

// ---------------------------------------------------------------------------
// THtCanvasClass

THtStringList* THtCanvasClass::InstalledFonts() const { throw EAbstractError(String(u"Abstract Error")); }
const THtBrushClass* THtCanvasClass::BrushClass() const { return &THtBrush::ClassType; }
const THtPenClass* THtCanvasClass::PenClass() const { return &THtPen::ClassType; }
const THtFontClass* THtCanvasClass::FontClass() const { return &THtFont::ClassType; }
const THtImageClass* THtCanvasClass::ImageClass() const { return &THtImage::ClassType; }
const THtPathClass* THtCanvasClass::PathClass() const { return &THtCustomPath::ClassType; }
const THtPageClass* THtCanvasClass::PageClass() const { return &THtPage::ClassType; }
const THtBitmapClass* THtCanvasClass::BitmapClass() const { return &THtBitmap::ClassType; }

std::unique_ptr<THtFontCollection> THtCanvasClass::CreateFontCollection() const {
  return std::make_unique<THtFontCollection>(this, false);
}

THtCanvasFlags THtCanvasClass::GetFlags() const {
  return {hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing};
}

void THtCanvasClass::GetFonts(std::vector<String>&) const {}

bool THtCanvasClass::HasFont(StringView FontName) const {
  std::lock_guard<std::mutex> guard(fontLock());
  THtStringList* installed = InstalledFonts();
  if (!installed) return false;
  if (installed->Count() == 0) {
    // A class whose GetFonts yields nothing retries on every call.
    std::vector<String> names;
    // Runs with fontLock held. The mutex is not recursive and is shared by all canvas classes, so
    // a GetFonts override must not call HasFont.
    GetFonts(names);
    for (const String& n : names) installed->Add(FontNameLowerCase(n), nullptr);
  }
  // Asked for every text's font: one buffer, guarded by the lock, serves
  // every look-up.
  static String name;
  // Installed names were stored through the matching lower-case conversion, so the look-up ignores
  // case only as long as both sides use it.
  name.assign(FontName);
  FontNameLowerCaseInPlace(name);
  if (installed->Contains(name)) return true;
  // The leading space makes a suffix match whole words only: "semibold" does not lose its "bold".
  // The list is walked once in this order and the name is looked up again only after the walk, so
  // "arial bold narrow" loses " narrow", then " bold", and is finally sought as "arial".
  static const StringView kSuffixes[] = {u" narrow", u" black",  u" bold",       u" extrabold",
                                         u" medium", u" light",  u" extralight", u" regular"};
  for (StringView suffix : kSuffixes)
    if (name.size() >= suffix.size() && StringView(name).substr(name.size() - suffix.size()) == suffix)
      name.resize(name.size() - suffix.size());
  return installed->Contains(name);
}

THtBytes THtCanvasClass::ImageListItemtoBytes(THtObject*, int) const { return THtBytes(); }

float THtCanvasClass::MeasureString(StringView, THtFont*, const THtTextStyle&, float, int, int) const {
  throw EAbstractError(String(u"Abstract Error"));
}

void THtCanvasClass::SplitString(StringView s, THtTextRuns& Runs, const THtTextRunClass* RunClass) const {
  SplitTextRuns(s, Runs, RunClass);
}

void THtCanvasClass::SplitStringSpans(StringView s, std::vector<THtTextRunSpan>& Spans) const {
  SplitTextRunSpans(s, Spans);
}

void THtCanvasClass::DecodeFontFamily(String& Family) const {
  static const struct {
    StringView generic, family;
  } kFamilies[] = {
      {u"monospace", u"Courier New"}, {u"serif", u"Times New Roman"},     {u"sans-serif", u"Arial"},
      {u"system-ui", u"Segoe UI"},    {u"cursive", u"Lucida Calligraphy"}, {u"fantasy", u"Harrington"},
      {u"times", u"Times New Roman"},
  };
  // Compares the whole string, so Family must be a single bare name and not a comma-separated
  // list. The replacement comes from the fixed table without a look-up in the installed fonts, and
  // the return means a name is replaced at most once.
  for (const auto& f : kFamilies)
    if (SameTextAscii(Family, f.generic)) {
      Family = String(f.family);
      return;
    }
}

bool THtCanvasClass::PointInPath(float, float, THtPath*) const { return false; }
bool THtCanvasClass::PointOnPath(float, float, THtPath*, float) const { return false; }

// ---------------------------------------------------------------------------
// THtCanvas

THtCanvas::THtCanvas() = default;
// Defined here and not in the header because FShadowCache points to a type that canvas.h only
// declares; unique_ptr needs the full type from box_shadow.h to delete it.
THtCanvas::~THtCanvas() = default;

THtPage* THtCanvas::GetPage(int Index) const {
  if (Index < 0 || Index >= PageCount()) throw EListError(u"List index out of bounds (%d)", Index);
  return fPages[size_t(Index)].get();
}

void THtCanvas::BeginScene(const THtCanvasScene& AScene) {
  // The scene is copied before its update rectangles are stretched below, so the caller's scene
  // keeps its own.
  Scene = AScene;
  // Drops states left over from an earlier pass; the stack's storage stays for reuse.
  // FCurrentMatrix starts as the identity, and RootMatrix is only prepared here, not applied to
  // it.
  FStateStackIndex = -1;
  FCurrentMatrix.Reset();
  InitialMatrix.Reset();
  RootMatrix.Reset();
  RootMatrix.Translate(float(Scene.ViewPort.Left) + Scene.OffsetX, float(Scene.ViewPort.Top) + Scene.OffsetY);
  if (!SameSingle(Scene.Scale, 1)) RootMatrix.Scale(Scene.Scale, Scene.Scale);

  // Stretch the update rectangles towards the area the scroll uncovered.
  const int dx = -RoundHalfEven(Scene.ScrollX), dy = -RoundHalfEven(Scene.ScrollY);
  if (dx == 0 && dy == 0) return;
  // The sign of the rounded scroll picks the edge that moves. ScrollX = -12 gives dx = 12 and
  // moves Right by 12, at most to the view port's edge; ScrollX = 12 moves Left back by 12, at
  // most to 0. An axis that did not scroll adds 0.
  for (TRect& r : Scene.UpdateRects) {
    if (dx > 0)
      r.Right = std::min(Scene.ViewPort.Right, r.Right + dx);
    else
      r.Left = std::max(0, r.Left + dx);
    if (dy > 0)
      r.Bottom = std::min(Scene.ViewPort.Bottom, r.Bottom + dy);
    else
      r.Top = std::max(0, r.Top + dy);
  }
}

void THtCanvas::CachedDraw(THtObject*, const TRectF&, float, float, uint32_t, float) {}

void THtCanvas::SaveState() {
  // Grows the stack only when the top is its last slot; otherwise a slot freed by RestoreState is
  // reused. The cast to int matters: on an empty stack the unsigned size minus 1 would wrap round,
  // whereas here -1 >= -1 adds the first slot.
  if (FStateStackIndex >= int(FStateStack.size()) - 1) FStateStack.emplace_back();
  ++FStateStackIndex;
  FStateStack[size_t(FStateStackIndex)].M = FCurrentMatrix;
}

void THtCanvas::RestoreState() {
  if (FStateStackIndex < 0) return;
  FCurrentMatrix = FStateStack[size_t(FStateStackIndex)].M;
  --FStateStackIndex;
}

// The base keeps no clip, so a back end that leaves these out draws unclipped. Its clip state, if
// it has one, must follow SaveState and RestoreState.
void THtCanvas::IntersectClip(const TRectF&) {}
void THtCanvas::IntersectClip(THtPath*) {}
void THtCanvas::SetClip(const TRectF&) {}
void THtCanvas::SetSmoothingMode(bool) {}
void THtCanvas::SetCompositingMode(bool) {}

std::unique_ptr<THtPath> THtCanvas::newPath() const {
  const THtPathClass* cls = PathClass();
  std::unique_ptr<THtPath> path = cls ? cls->Create(false) : nullptr;
  // Covers both a missing path class and a creator that returns null, so the shape methods below
  // can use the path unchecked.
  if (!path) throw EAbstractError(String(u"Abstract Error"));
  return path;
}

void THtCanvas::DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) {
  auto path = newPath();
  path->AddLine(x1, y1, x2, y2);
  // The path is destroyed when this method returns, so a DrawPath or FillPath override must not
  // keep the pointer. The same goes for the other shapes below.
  DrawPath(Pen, path.get());
}

void THtCanvas::DrawArc(THtPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle) {
  auto path = newPath();
  path->AddArc(X, Y, w, h, StartAngle, SweepAngle, 1.0f);
  DrawPath(Pen, path.get());
}

void THtCanvas::FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) {
  auto path = newPath();
  // The arc stops 0.1 degree short of a full turn, and CloseFigure joins its two ends to complete
  // the outline.
  path->AddArc(X, Y, w, h, 0, 359.9f, 1.0f);
  path->CloseFigure();
  FillPath(Brush, path.get());
}

void THtCanvas::DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) {
  auto path = newPath();
  path->AddArc(X, Y, w, h, 0, 360, 1.0f);
  path->CloseFigure();
  DrawPath(Pen, path.get());
}

void THtCanvas::FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) {
  auto path = newPath();
  path->AddRectangle(X, Y, w, h);
  FillPath(Brush, path.get());
}

void THtCanvas::DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) {
  auto path = newPath();
  path->AddRectangle(X, Y, w, h);
  DrawPath(Pen, path.get());
}

void THtCanvas::FillRoundRect(THtBrush* Brush, const TRectF& R, float RadiusX, float RadiusY) {
  // Both radii must be 0 for the plain rectangle; if only one is, the path is still built by
  // AddRoundRect.
  if (SameSingle(RadiusX, 0) && SameSingle(RadiusY, 0)) {
    FillRectangle(Brush, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    return;
  }
  auto path = newPath();
  path->AddRoundRect(R, RadiusX, RadiusY);
  FillPath(Brush, path.get());
}

void THtCanvas::RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) {
  // The ht:: prefix is needed: inside the class the bare name finds the member function, which
  // hides the free function of the same name. This holds for the similar calls below as well.
  ht::RoundRect(*this, Pen, R, RadiusX, RadiusY);
}

void THtCanvas::DrawCheck(const TRectF& R, int DPI, bool Checked, bool Active, bool HOver, bool Disabled) {
  ht::DrawCheck(*this, R, DPI, Checked, Active, HOver, Disabled);
}

void THtCanvas::DrawRadio(const TRectF& R, int DPI, bool Checked, bool Active, bool HOver, bool Disabled) {
  ht::DrawRadio(*this, R, DPI, Checked, Active, HOver, Disabled);
}

void THtCanvas::DrawButton(const TRectF& R, int DPI, bool Checked, bool Active, bool HOver, bool Disabled) {
  ht::DrawButton(*this, R, DPI, Checked, Active, HOver, Disabled);
}

void THtCanvas::DrawWavyLine(float x1, float y1, float x2, float y2, THtPen* Pen) {
  ht::DrawWavyLine(*this, x1, y1, x2, y2, Pen);
}

void THtCanvas::DrawTextShadow(StringView s, const TRectF& R, const THtTextStyle& TextStyle, THtFont* Font,
                               float HOffset, float VOffset, float Blur, uint32_t ShadowColor) {
  ht::DrawTextShadow(*this, s, R, TextStyle, Font, HOffset, VOffset, Blur, ShadowColor);
}

void THtCanvas::DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                             const TSingleArray&, THtBrush*, THtPen*, int AFirstChar, int ALength) {
  DrawString(s, R, Font, TextStyle, AFirstChar, ALength);
}

std::unique_ptr<THtTextObject> THtCanvas::CreateTextObject(StringView, THtFont*, const THtTextStyle&,
                                                           const TRectF&, int, int) {
  return nullptr;
}

void THtCanvas::DrawTextObject(THtTextObject*, const TRectF&, THtFont*) {}
void THtCanvas::DrawLink(const TRectF&, StringView, bool) {}
void THtCanvas::BeginLink(StringView, StringView) {}

void THtCanvas::ScaleTransform(float XScale, float YScale) {
  // A scale of 1 on both axes returns before MatrixTransform, so an overriding back end is not
  // called for a change without effect. TranslateTransform does the same for a zero offset;
  // RotateTransform passes every angle on.
  if (SameSingle(XScale, 1) && SameSingle(YScale, 1)) return;
  THtMatrixData m;
  m.Init(XScale, 0, 0, YScale, 0, 0);
  MatrixTransform(m, true);
}

void THtCanvas::TranslateTransform(float XOffset, float YOffset) {
  if (SameSingle(XOffset, 0) && SameSingle(YOffset, 0)) return;
  THtMatrixData m;
  m.Init(1, 0, 0, 1, XOffset, YOffset);
  MatrixTransform(m, true);
}

void THtCanvas::RotateTransform(float Angle) { MatrixTransform(THtMatrixData::CreateRotation(Angle), true); }

// With Add false, M replaces the whole matrix, including everything set up since the pass began;
// matrices saved on the stack are untouched. With Add true the newest transform meets a point
// first: after a translation by 10 and a scale of 2, x = 5 lands at 20, not 30.
void THtCanvas::MatrixTransform(const THtMatrixData& M, bool Add) {
  if (Add)
    FCurrentMatrix.Multiply(M);
  else
    FCurrentMatrix = M;
}

void THtCanvas::BlurRect(const TRectF&, THtPath*, float) {}
void THtCanvas::DrawBitmap(THtBitmap*, const TRectF&, const TRect&, float) {}

void THtCanvas::DrawImage(THtImage* Image, const TRectF& R, float Opacity) { BaseDrawImage(*this, Image, R, Opacity); }

void THtCanvas::TileImage(THtImage* Image, float W, float H, const TRectF& R, const TPointF& Origin, bool RepeatX,
                          bool RepeatY, float Opacity, float Radius) {
  BaseTileImage(*this, Image, W, H, R, Origin, RepeatX, RepeatY, Opacity, Radius);
}

void THtCanvas::FillImage(const TRectF& R, THtImage* Image, float OriginDeltaX, float OriginDeltaY,
                          const TElementBackground& Background, float Opacity, float Radius) {
  BaseFillImage(*this, R, Image, OriginDeltaX, OriginDeltaY, Background, Opacity, Radius);
}

void THtCanvas::DrawShadow(THtPath* Path, const THtShadowProps& Props) {
  // The cache is passed by reference so that the first large shadow can create it. BeginScene does
  // not clear it, so a later pass can reuse the bitmap.
  DrawBoxShadow(*this, Props, Path, FShadowCache);
}

THtPen* THtCanvas::GetPen(uint32_t AColor, float AWidth) {
  if (FPen) {
    FPen->SetColor(AColor);
    FPen->SetWidth(AWidth);
    // The pen is shared by all callers, so join, cap, style and dashes left by the previous one
    // are put back here. Any further pen property that callers may change needs a reset here too,
    // or it carries over to the next user.
    FPen->SetLineJoin(ljMiter);
    FPen->SetLineCap(lcFlat);
    FPen->SetStyle(hpsSolid);
    FPen->SetDashes({});
  } else {
    FPen = PenClass()->Create(AColor, AWidth);
  }
  return FPen.get();
}

// On reuse only the colour is set. A caller that changes other fields of the returned brush must
// restore them, since the next caller gets the same object.
THtBrush* THtCanvas::GetBrush(uint32_t AColor) {
  if (FSolidBrush)
    FSolidBrush->SetColor(AColor);
  else
    FSolidBrush = BrushClass()->Create(AColor);
  return FSolidBrush.get();
}

void THtCanvas::SetImageColorMatrix(const THtColorMatrix& CM) {
  // Allocated once and then overwritten in place, so a pointer obtained from ImageColorMatrix sees
  // the new values after a later call.
  if (!FImageColorMatrix) FImageColorMatrix = std::make_unique<THtColorMatrix>();
  *FImageColorMatrix = CM;
}

void THtCanvas::SetPageWidthMM(float Value) {
  FPageWidthMM = Value;
  // There are 25.4 mm to the inch: 210 mm at 96 DPI is 793.7, stored as 794. FDPI is read at this
  // moment, so the resolution has to be set first.
  FPageWidthPixels = RoundHalfEven(Value * float(FDPI) / 25.4f);
}

void THtCanvas::SetPageHeightMM(float Value) {
  FPageHeightMM = Value;
  FPageHeightPixels = RoundHalfEven(Value * float(FDPI) / 25.4f);
}

void THtCanvas::BeginPaging(float APageWidthMM, float APageHeightMM, int ADPI) {
  FPageWidthMM = APageWidthMM;
  FPageHeightMM = APageHeightMM;
  FDPI = ADPI;
  FPageWidthPixels = RoundHalfEven(APageWidthMM * float(ADPI) / 25.4f);
  FPageHeightPixels = RoundHalfEven(APageHeightMM * float(ADPI) / 25.4f);
  FPaged = true;
  // Destroys the pages of an earlier run, so pointers from GetPage end here. NewPage then opens
  // the first page, and PageCount is 1 on return.
  fPages.clear();
  NewPage(coDefault);
}

void THtCanvas::NewPage(TCSSOrientation Orientation) {
  float w = FPageWidthMM, h = FPageHeightMM;
  // Swaps only when the current size contradicts the request: 210 x 297 with coLandscape becomes
  // 297 x 210. coDefault takes the size as it stands, so getting back to upright pages needs an
  // explicit coPortrait. A square page is never swapped.
  if ((Orientation == coPortrait && w > h) || (Orientation == coLandscape && w < h)) {
    std::swap(w, h);
    // Following pages keep the exchanged size.
    SetPageWidthMM(w);
    SetPageHeightMM(h);
  }
  // The page number is worked out before the page is appended, so the first page gets 0 + 1 = 1.
  fPages.push_back(PageClass()->Create(w, h, PageCount() + 1, FDPI));
}

bool THtCanvas::Print(THtObject*, StringView) { return false; }

void THtCanvas::SavetoPDF(StringView FileName) {
  // The file is touched only once the PDF exists: a failing export leaves
  // an existing file as it was.
  TMemoryStream pdf;
  // Virtual, so a back end that overrides only the stream version gets file export as well.
  SavetoPDFStream(pdf);
  TFileStream stream(FileName, fmCreate);
  stream.WriteBuffer(pdf.Data().data(), pdf.Data().size());
}

void THtCanvas::SavetoPDFStream(TStream&) {}

float THtCanvas::CurrentScale() const {
  // Equals the scale factor when a uniform scale is combined with quarter turns, where one of the
  // two terms is 0. At other angles it comes out larger: a 45 degree turn at scale 1 gives about
  // 1.41.
  return std::fabs(FCurrentMatrix.Data[THtMatrixData::m11]) + std::fabs(FCurrentMatrix.Data[THtMatrixData::m12]);
}

void THtCanvas::Clear(uint32_t AColor) {
  THtMatrixData inverse = FCurrentMatrix;
  // FillRectangle works in current coordinates, so the device rectangles are mapped back first and
  // the two mappings cancel out. At scale 2 a device rectangle from 0 to 100 is passed as 0 to 50.
  inverse.Inverse();
  // Copy: FillRectangle of a back end may start a new scene.
  const std::vector<TRect> rects =
      Scene.UpdateRects.empty() ? std::vector<TRect>{Scene.ClipRect} : Scene.UpdateRects;
  for (const TRect& r : rects) FillRectangle(GetBrush(AColor), inverse.TransformRect(RectToRectF(r)));
}

bool THtCanvas::FastScale(const THtCanvasScene&, const TRectF&) { return false; }

void THtCanvas::RegisterFontService(std::shared_ptr<IHtFontService> AFontService) {
  // The former service lives on for as long as someone holds a pointer obtained from FontService.
  fontService() = std::move(AFontService);
}

std::shared_ptr<IHtFontService> THtCanvas::FontService() { return fontService(); }

int THtCanvas::Scale(float X) const { return RoundHalfEven(X * ScaleFactor()); }

bool THtCanvas::CanvasRectInView(const TRect& R) const {
  if (!RectsIntersect(R, Scene.ClipRect)) return false;
  // An empty list means that the whole clip rectangle is being painted, the same reading as in
  // Clear.
  if (Scene.UpdateRects.empty()) return true;
  for (const TRect& u : Scene.UpdateRects)
    if (RectsIntersect(R, u)) return true;
  return false;
}

bool THtCanvas::DocumentRectInView(const TRectF& R) const {
  const TRectF m = FCurrentMatrix.TransformRect(R);
  // Shifting by half a pixel before rounding moves the edges outwards: 10.7 to 20.3 becomes 10 to
  // 21. An edge already on a whole pixel may gain one more, as 11 goes to 10.5 and then 10, so the
  // test can accept slightly too much but does not cut off part of R.
  return CanvasRectInView(TRect(RoundHalfEven(m.Left - 0.5f), RoundHalfEven(m.Top - 0.5f), RoundHalfEven(m.Right + 0.5f),
                                RoundHalfEven(m.Bottom + 0.5f)));
}

}  // namespace ht
