// Text of the Direct2D canvas: layouts, measuring, decorations and spacing.
#include <algorithm>
#include <cmath>

#include "backends/canvas_dx.h"
#include "canvas/colors.h"
#include "canvas/pen.h"

namespace ht {

using namespace d2d;

namespace {

// Clamps a 1-based run to s; false when nothing is left. A negative length
// runs to the end.
bool clampRun(StringView s, int& First, int& Length) {
  // First and Length are rewritten in place, so the caller goes on with the clamped run; both
  // count UTF-16 units, not visible characters.
  int n = int(s.size());
  if (First < 1) {
    // The part that lies before the text is cut from the length: First -1 with Length 5 covers
    // positions -1 to 3, so 3 characters remain from position 1.
    if (Length >= 0) Length += First - 1;
    First = 1;
  }
  // This comes after First has been clamped, so the count starts from a real position.
  if (Length < 0) Length = n - First + 1;
  if (First > n) return false;
  // With 5 characters, First 4 and Length 9, two are left: positions 4 and 5.
  Length = std::min(Length, n - First + 1);
  return Length > 0;
}

// Built on the first call and then shared by every font without settings of its own, so callers
// may read it but must not add features to it.
std::shared_ptr<IDWriteTypography> defaultTypography() {
  static std::shared_ptr<IDWriteTypography> t = [] {
    std::shared_ptr<IDWriteTypography> r;
    GetDWriteFactory()->CreateTypography(&r);
    // A value of 0 turns a feature off and 1 turns it on: the four digit styles are left to the
    // font's own default, while kerning, ligatures, contextual forms and composition are on.
    const std::pair<const char*, UINT32> defaults[] = {{"lnum", 0}, {"pnum", 0}, {"onum", 0},
                                                       {"tnum", 0}, {"kern", 1}, {"liga", 1},
                                                       {"clig", 1}, {"calt", 1}, {"ccmp", 1}};
    for (auto& [tag, value] : defaults)
      r->AddFontFeature({DWriteFontFeature(tag[0], tag[1], tag[2], tag[3]), value});
    return r;
  }();
  return t;
}

// Control characters count as blank along with the space, but a no-break space (U+00A0) does not.
// An empty run is blank too.
bool blank(StringView s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c <= u' '; });
}

}  // namespace

// The font's own settings go in first, then each default whose tag the font did not name. With the
// single setting kern=0 the result holds kern 0 and the eight other defaults. When no setting is
// usable the shared default object itself is returned.
std::shared_ptr<IDWriteTypography> THtCanvasDX::GetFontTypography(THtFont* Font) {
  std::shared_ptr<IDWriteTypography> def = defaultTypography();
  if (!Font || Font->FontFeatureSettings.empty()) return def;
  std::vector<DWRITE_FONT_FEATURE> list;
  for (const String& f : Font->FontFeatureSettings) {
    size_t eq = f.find(u'=');
    // Without an equals sign eq is npos, so the whole string becomes the name and the value stays
    // empty.
    String name = f.substr(0, eq);
    String value = eq == String::npos ? String() : f.substr(eq + 1);
    // The tag is built from exactly four characters below, so a name of another length has to be
    // dropped here.
    if (name.size() != 4 || name == u"auto") continue;
    UINT32 param = 1;
    // A missing or non-numeric value leaves the parameter at 1. The limit of nine digits keeps the
    // number within UINT32 and stops std::stoul from throwing on a long one.
    if (!value.empty() && std::all_of(value.begin(), value.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }) &&
        value.size() < 10)
      param = UINT32(std::stoul(std::string(value.begin(), value.end())));
    list.push_back({DWriteFontFeature(char(name[0]), char(name[1]), char(name[2]), char(name[3])), param});
  }
  if (list.empty()) return def;
  // Taken before the defaults are appended, so that each default is compared only with the font's
  // settings. The iterators are fetched anew for each default because push_back may move the list.
  size_t given = list.size();
  for (const DWRITE_FONT_FEATURE& d : def->Features)
    if (std::none_of(list.begin(), list.begin() + ptrdiff_t(given),
                     [&](const DWRITE_FONT_FEATURE& f) { return f.nameTag == d.nameTag; }))
      list.push_back(d);
  std::shared_ptr<IDWriteTypography> t;
  GetDWriteFactory()->CreateTypography(&t);
  for (const DWRITE_FONT_FEATURE& f : list) t->AddFontFeature(f);
  return t;
}

// ---------------------------------------------------------------- class functions

const THtFontClass* THtCanvasDXClass::FontClass() const { return &THtFontDX::ClassType; }

// One collection for the whole process, made on first use with the class object that asked first.
// The static keeps ownership, so callers must not delete the result.
THtFontCollection* THtCanvasDXClass::SharedFontCollection() const {
  static std::unique_ptr<THtDXFontCollection> shared = std::make_unique<THtDXFontCollection>(this, true);
  return shared.get();
}

std::unique_ptr<THtFontCollection> THtCanvasDXClass::CreateFontCollection() const {
  return std::make_unique<THtDXFontCollection>(this, false);
}

// Names are appended; whatever List already holds stays in front of them.
void THtCanvasDXClass::GetFonts(std::vector<String>& List) const {
  std::shared_ptr<IDWriteFontCollection> c;
  OleCheck(GetDWriteFactory()->GetSystemFontCollection(&c, 0));
  for (UINT32 i = 0; i < c->GetFontFamilyCount(); ++i) {
    std::shared_ptr<IDWriteFontFamily> family;
    OleCheck(c->GetFontFamily(i, &family));
    std::shared_ptr<IDWriteLocalizedStrings> names;
    OleCheck(family->GetFamilyNames(&names));
    UINT32 index;
    BOOL exists;
    OleCheck(names->FindLocaleName(u"en-us", &index, &exists));
    // A family without an en-us name is listed under its first name.
    if (!exists) index = 0;
    String name;
    OleCheck(names->GetString(index, &name));
    List.push_back(name);
  }
}

float THtCanvasDXClass::MeasureString(StringView s, THtFont* Font, const THtTextStyle& TextStyle, float,
                                      int AFirstChar, int ALength) const {
  auto* font = dynamic_cast<THtFontDX*>(Font);
  // clampRun comes last because it changes the arguments, which are this method's own copies.
  // Every failure is reported as a width of 0.
  if (!font || !THtCanvasDX::IsDirectXSupported() || !clampRun(s, AFirstChar, ALength)) return 0;
  String text(s.substr(size_t(AFirstChar - 1), size_t(ALength)));
  // A carriage return would break the line and leave only the widest line measured. One character
  // replaces another, so ALength still fits the text.
  std::replace(text.begin(), text.end(), u'\r', u' ');
  // The same swap as in CreateTextObject, so the width is that of the glyph it will show.
  if (font->IsTimes && font->Style().Contains(hfsItalic)) std::replace(text.begin(), text.end(), u'"', u'\u201C');
  std::shared_ptr<IDWriteTextLayout> layout;
  // The box is so large that its size cannot influence the measured width.
  if (FAILED(GetDWriteFactory()->CreateTextLayout(text, font->Font.get(), 2147483648.0f, 2147483648.0f, &layout)))
    return 0;
  layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  layout->SetTypography(THtCanvasDX::GetFontTypography(font), {0, UINT32(ALength)});
  DWRITE_TEXT_METRICS m;
  layout->GetMetrics(&m);
  // The layout knows nothing of letter spacing, so it is added per character, the last one
  // included: 5 characters at spacing 2 add 10. Trailing spaces count towards the width.
  return m.widthIncludingTrailingWhitespace + TextStyle.LetterSpacing * float(ALength);
}

// ---------------------------------------------------------------- drawing

bool THtCanvasDX::beginText(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                            int& AFirstChar, int& ALength, float& Y, bool& Layout) {
  // The result and Layout answer different questions. True means that endText has to follow;
  // Layout tells whether there are glyphs to draw. A blank run gives true without a layout, so
  // that its underline still appears.
  Layout = false;
  auto* font = dynamic_cast<THtFontDX*>(Font);
  if (!font || !drawing() || !FDXSolidBrush || TextStyle.Opacity == 0 || !clampRun(s, AFirstChar, ALength))
    return false;
  SetSolidColor(TextStyle.Color);
  // The opacity stays on the shared brush until endText puts it back to 1.
  if (TextStyle.Opacity != 1) FDXSolidBrush->Opacity = TextStyle.Opacity;
  // Y is the baseline, not the top. The callers subtract the ascent again to get the layout's
  // origin.
  Y = SnapCoordinate(R.Top + font->Ascent, true);
  StringView run = s.substr(size_t(AFirstChar - 1), size_t(ALength));
  if (blank(run)) return true;
  FTextLayout.reset();
  GetDWriteFactory()->CreateTextLayout(run, font->Font.get(), std::max(0.0f, R.Right - R.Left),
                                       std::max(0.0f, R.Bottom - R.Top), &FTextLayout);
  // The callers skip endText when this returns false, so the brush's opacity has to be restored
  // here.
  if (!FTextLayout) {
    if (TextStyle.Opacity != 1) FDXSolidBrush->Opacity = 1;
    return false;
  }
  DWRITE_TEXT_RANGE all{0, UINT32(ALength + 1)};
  // Uniform spacing puts the baseline exactly one ascent below the layout's top, so a layout drawn
  // at Y minus the ascent has its glyphs standing on Y, whatever fallback fonts it uses.
  FTextLayout->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, 0, font->Ascent);
  if (font->Style().Contains(hfsStrikeOut)) FTextLayout->SetStrikethrough(1, all);
  if (TextStyle.RTL) FTextLayout->SetReadingDirection(DWRITE_READING_DIRECTION_RIGHT_TO_LEFT);
  FTextLayout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  FTextLayout->SetTypography(GetFontTypography(font), all);
  Layout = true;
  return true;
}

void THtCanvasDX::endText(const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle, float Y) {
  // The plain cast relies on beginText, which has already checked the font's type before returning
  // true.
  auto* font = static_cast<THtFontDX*>(Font);
  // The underline is drawn by hand across the whole of R instead of being set on the layout, which
  // is why it also works for a blank run.
  if (font->Style().Contains(hfsUnderline))
    drawDecorationLine(R.Left, std::round(Y + font->Underline) + 0.5f, R.Right, TextStyle, font);
  // Reset only after the underline, since straight lines are drawn with the same brush and need
  // the opacity.
  if (TextStyle.Opacity != 1) FDXSolidBrush->Opacity = 1;
}

void THtCanvasDX::DrawString(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                             int AFirstChar, int ALength) {
  float y;
  bool layout;
  // The glyphs go through Direct2D's own renderer, which takes no account of
  // TextStyle.LetterSpacing; DrawStringEx is the path that applies it.
  if (!beginText(s, R, Font, TextStyle, AFirstChar, ALength, y, layout)) return;
  if (layout)
    FContext->DrawTextLayout({SnapCoordinate(R.Left - 0.5f, true), y - Font->Ascent}, FTextLayout.get(),
                             FDXSolidBrush.get(),
                             IsWindows81OrLater ? D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT : D2D1_DRAW_TEXT_OPTIONS_NONE);
  endText(R, Font, TextStyle, y);
}

void THtCanvasDX::DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                               const TSingleArray& ASpacing, THtBrush*, THtPen*, int AFirstChar, int ALength) {
  float y;
  bool layout;
  if (!beginText(s, R, Font, TextStyle, AFirstChar, ALength, y, layout)) return;
  // ASpacing counts from 1, relative to the clamped run: entry 1 widens the character at
  // AFirstChar and entry 0 is not used.
  if (layout) drawSpaced({SnapCoordinate(R.Left, true), y - Font->Ascent}, FTextLayout.get(), TextStyle, ASpacing);
  endText(R, Font, TextStyle, y);
}

void THtCanvasDX::drawSpaced(D2D1_POINT_2F Origin, IDWriteTextLayout* Layout, const THtTextStyle& TextStyle,
                             const TSingleArray& Spacing) {
  // The renderer holds only a pointer to the caller's style, so it is set just for the duration of
  // Draw and cleared afterwards.
  FCustomRender->TextStyle = &TextStyle;
  FCustomRender->Spacing = Spacing;
  // The canvas is passed as the client context and comes back as Context in each renderer
  // callback.
  Layout->Draw(this, FCustomRender.get(), Origin.x, Origin.y);
  FCustomRender->Spacing.clear();
  FCustomRender->TextStyle = nullptr;
}

// ---------------------------------------------------------------- the text renderer

HRESULT TDXCustomTextRenderer::IsPixelSnappingDisabled(void*, BOOL* Disabled) {
  *Disabled = 0;
  return S_OK;
}

HRESULT TDXCustomTextRenderer::GetCurrentTransform(void* Context, D2D1_MATRIX_3X2_F* Transform) {
  // DirectWrite needs the real transform to snap baselines to device pixels, as
  // IsPixelSnappingDisabled leaves snapping on.
  static_cast<THtCanvasDX*>(Context)->FContext->GetTransform(Transform);
  return S_OK;
}

HRESULT TDXCustomTextRenderer::GetPixelsPerDip(void*, float* PixelsPerDip) {
  *PixelsPerDip = 1;  // targets draw at 96 dots per inch
  return S_OK;
}

HRESULT TDXCustomTextRenderer::DrawGlyphRun(void* Context, float BaselineOriginX, float BaselineOriginY,
                                            DWRITE_MEASURING_MODE, const DWRITE_GLYPH_RUN& Run,
                                            const DWRITE_GLYPH_RUN_DESCRIPTION& Description, IUnknown* Effect) {
  auto* canvas = static_cast<THtCanvasDX*>(Context);
  // TextStyle is null outside drawSpaced; the run is then drawn without letter spacing.
  const float L = TextStyle ? TextStyle->LetterSpacing : 0;
  const bool spaced = !SameSingle(L, 0) || !Spacing.empty();
  const UINT32 P = Description.textPosition, C = Description.stringLength, n = Run.glyphCount;
  // The advances belong to the layout and are read-only, so they are widened in a copy.
  FAdvances.assign(Run.glyphAdvances, Run.glyphAdvances + n);
  // The characters before the run widen everything before it: the run
  // moves right by their letter spacing and extra advances.
  FRunShift = 0;
  if (spaced && n > 0) {
    // For a run at position 3 with letter spacing 2 and extras of 1 for each character before it,
    // the shift is 3 * 2 + 3 = 9.
    FRunShift = L * float(P);
    // The test for an empty array keeps size() - 1 from wrapping round to a huge bound.
    for (size_t i = 1; i <= std::min<size_t>(P, Spacing.size() ? Spacing.size() - 1 : 0); ++i) FRunShift += Spacing[i];
    // Extras are given per character but advances per glyph, and the cluster map links the two.
    // Characters joined in a ligature all add their extras to the same glyph.
    for (UINT32 c = 0; c < C; ++c)
      if (size_t(P + c) + 1 < Spacing.size() && Description.clusterMap[c] < n)
        FAdvances[Description.clusterMap[c]] += Spacing[P + c + 1];
    if (L != 0)
      for (float& a : FAdvances) a += L;
  }
  FGlyphs.resize(n);
  FPositions.resize(n);
  float pen = BaselineOriginX + FRunShift;
  for (UINT32 i = 0; i < n; ++i) {
    FGlyphs[i] = Run.glyphIndices[i];
    // The ascender offset points up while y grows downwards, hence the minus. Both offsets move
    // only this glyph; the pen goes on by the advance alone.
    FPositions[i] = TPointF(pen + Run.glyphOffsets[i].advanceOffset, BaselineOriginY - Run.glyphOffsets[i].ascenderOffset);
    pen += FAdvances[i];
  }
  // A brush set on the range by SetColor arrives here as the effect and takes the place of the
  // canvas's brush.
  auto* effect = dynamic_cast<ID2D1SolidColorBrush*>(Effect);
  ID2D1Brush* brush = effect ? effect : canvas->FDXSolidBrush.get();
  canvas->FContext->DrawGlyphs(*Run.fontFace, Run.fontEmSize, FGlyphs.data(), FPositions.data(), int(n), brush);
  return S_OK;
}

HRESULT TDXCustomTextRenderer::DrawStrikethrough(void* Context, float BaselineOriginX, float BaselineOriginY,
                                                 const DWRITE_STRIKETHROUGH& S, IUnknown*) {
  auto* canvas = static_cast<THtCanvasDX*>(Context);
  // The offset gives the top edge of the line, while DrawLine strokes around its centre, so half
  // the thickness is added.
  const float y = BaselineOriginY + S.offset + S.thickness / 2;
  // FRunShift is left over from the last glyph run drawn, so the line starts as far to the right
  // as those glyphs.
  const float x = canvas->SnapToDevicePixel(BaselineOriginX + FRunShift);
  canvas->FContext->DrawLine({x, y}, {x + S.width, y}, canvas->FDXSolidBrush.get(), canvas->SnapStrokeWidth(S.thickness),
                             canvas->decorationStrokeStyle(tsSolid).get());
  return S_OK;
}

// Creates a new style object on every call. Any value without a case of its own gives a solid
// line.
std::shared_ptr<ID2D1StrokeStyle> THtCanvasDX::decorationStrokeStyle(TCSSTextDecorationStyle Style) {
  D2D1_STROKE_STYLE_PROPERTIES p;
  p.dashCap = D2D1_CAP_STYLE_SQUARE;
  p.dashOffset = 0.5f;
  switch (Style) {
    case tsDotted: p.dashStyle = D2D1_DASH_STYLE_DOT; break;
    case tsDashed: p.dashStyle = D2D1_DASH_STYLE_DASH; break;
    case tsWavy: p.dashStyle = D2D1_DASH_STYLE_DASH_DOT_DOT; break;
    default: p.dashStyle = D2D1_DASH_STYLE_SOLID; break;
  }
  std::shared_ptr<ID2D1StrokeStyle> s;
  D2DHelper().D2DFactory->CreateStrokeStyle(p, nullptr, 0, &s);
  return s;
}

void THtCanvasDX::drawDecorationLine(float x1, float y, float x2, const THtTextStyle& TextStyle, THtFont* Font) {
  auto* font = static_cast<THtFontDX*>(Font);
  // The wavy line uses a pen, so the opacity is worked into its colour. The straight line below
  // takes it from the brush, where the caller must have set it already.
  if (TextStyle.DecorationStyle == tsWavy) {
    THtPen* pen = GetPen(ApplyOpacity(TextStyle.DecorationColor, TextStyle.Opacity), float(font->UnderlineHeight));
    DrawWavyLine(x1, y, x2, y, pen);
    return;
  }
  // This changes the colour of the shared brush, so text drawn afterwards has to set its own
  // colour again.
  SetSolidColor(TextStyle.DecorationColor);
  FContext->DrawLine({x1, y}, {x2, y}, FDXSolidBrush.get(), float(font->UnderlineHeight),
                     decorationStrokeStyle(TextStyle.DecorationStyle).get());
}

}  // namespace ht

namespace ht {

using namespace d2d;

namespace {

// A then B, in Direct2D's row-vector order.
D2D1_MATRIX_3X2_F mul(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
  // The third column of both matrices is taken as 0, 0, 1, so b's translation is added unscaled. A
  // move by 10 followed by a scale of 2 gives _31 = 10 * 2 + 0 = 20.
  D2D1_MATRIX_3X2_F r;
  r._11 = a._11 * b._11 + a._12 * b._21;
  r._12 = a._11 * b._12 + a._12 * b._22;
  r._21 = a._21 * b._11 + a._22 * b._21;
  r._22 = a._21 * b._12 + a._22 * b._22;
  r._31 = a._31 * b._11 + a._32 * b._21 + b._31;
  r._32 = a._31 * b._12 + a._32 * b._22 + b._32;
  return r;
}

// Turns a 1-based run into DirectWrite's 0-based range: FirstChar 3 with Length 4 becomes start 2,
// length 4. Negative results become 0 instead of wrapping round in UINT32.
DWRITE_TEXT_RANGE range(int FirstChar, int Length) {
  return {UINT32(std::max(0, FirstChar - 1)), UINT32(std::max(0, Length))};
}

}  // namespace

// ---------------------------------------------------------------- text objects

void THtTextObjectDX::SetColor(uint32_t Color, int FirstChar, int Length) {
  // The brush is made by the owner's device context, so colours can be set only while the canvas
  // has one.
  if (!Layout || !Owner || !Owner->Context()) return;
  std::shared_ptr<ID2D1SolidColorBrush> brush;
  Owner->Context()->CreateSolidColorBrush(THtCanvasDX::ColorF(Color), nullptr, &brush);
  // The layout keeps the brush as a drawing effect and uses it for this range in place of the
  // default brush.
  if (brush) Layout->SetDrawingEffect(brush, range(FirstChar, Length));
}

void THtTextObjectDX::SetStyle(THtFontStyles Style, int FirstChar, int Length, uint32_t AUnderlineColor,
                               TCSSTextDecorationStyle AUnderlineStyle) {
  if (!Layout) return;
  DWRITE_TEXT_RANGE r = range(FirstChar, Length);
  // The first match decides, so bold wins when several weight flags are set.
  Layout->SetFontWeight(Style.Contains(hfsBold)         ? 700
                        : Style.Contains(hfsLight)      ? 300
                        : Style.Contains(hfsUltraLight) ? 200
                                                        : 400,
                        r);
  Layout->SetFontStyle(Style.Contains(hfsItalic) ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL, r);
  Layout->SetStrikethrough(Style.Contains(hfsStrikeOut), r);
  // Underlines are not set on the layout but collected for DrawTextObject, which draws them in
  // their own colour and style. A call without the flag leaves the ones already collected.
  if (!Style.Contains(hfsUnderline)) return;
  // A range that begins where the last one ends, in the same colour, extends it: 1 to 3 followed
  // by 4 to 7 becomes one entry of length 7. Pieces that add up to the whole text can then take
  // the full-width path in DrawTextObject.
  if (!Underlines.empty() && Underlines.back().FirstChar + Underlines.back().Length == FirstChar &&
      Underlines.back().Color == AUnderlineColor) {
    Underlines.back().Length += Length;
    return;
  }
  Underlines.push_back({FirstChar, Length, AUnderlineColor, AUnderlineStyle});
}

void THtTextObjectDX::SetAlignment(THAlign Align) {
  // Other alignments leave the layout as it is.
  if (Align == thJustify && Layout) Layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_JUSTIFIED);
}

std::unique_ptr<THtTextObject> THtCanvasDX::CreateTextObject(StringView s, THtFont* Font, const THtTextStyle& TextStyle,
                                                             const TRectF& R, int AFirstChar, int ALength) {
  auto t = std::make_unique<THtTextObjectDX>();
  // SetColor reaches the device context through this pointer, so the canvas has to outlive its
  // use.
  t->Owner = this;
  t->TextStyle = TextStyle;
  auto* font = dynamic_cast<THtFontDX*>(Font);
  // The result is never null: on failure it is an object without a layout, which SetColor,
  // SetStyle, SetAlignment and DrawTextObject all check for.
  if (!font || !IsDirectXSupported() || !clampRun(s, AFirstChar, ALength)) return t;
  // The object holds only the clamped run, so positions given to SetColor and SetStyle count from
  // AFirstChar, not from the start of s.
  String text(s.substr(size_t(AFirstChar - 1), size_t(ALength)));
  // An italic Times face has no straight double quote that looks right.
  if (font->Style().Contains(hfsItalic) && font->IsTimes) std::replace(text.begin(), text.end(), u'"', u'\u201C');
  GetDWriteFactory()->CreateTextLayout(text, font->Font.get(), std::max(0.0f, R.Right - R.Left),
                                       std::max(0.0f, R.Bottom - R.Top), &t->Layout);
  if (!t->Layout) return t;
  t->TextLength = UINT32(ALength);
  t->Layout->SetTypography(GetFontTypography(font), {0, UINT32(text.size())});
  if (TextStyle.RTL) t->Layout->SetReadingDirection(DWRITE_READING_DIRECTION_RIGHT_TO_LEFT);
  t->Layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  t->Layout->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, 0, font->Ascent);
  return t;
}

void THtCanvasDX::DrawTextObject(THtTextObject* TextObject, const TRectF& R, THtFont* Font) {
  auto* t = dynamic_cast<THtTextObjectDX*>(TextObject);
  auto* font = dynamic_cast<THtFontDX*>(Font);
  if (!t || !font || !drawing() || !FDXSolidBrush) return;
  const THtTextStyle& T = t->TextStyle;
  // Written as a negation so that NaN is rejected along with zero and negative values.
  if (!(T.Opacity > 0)) return;
  if (T.Opacity != 1) FDXSolidBrush->Opacity = T.Opacity;
  float y = SnapToDevicePixel(R.Top + font->Ascent);
  // Underlines go first, so the glyphs are painted over them.
  for (const THtTextObjectDX::TUnderline& u : t->Underlines) {
    float x, w;
    // An underline under the whole text takes the width of R, which need not equal the width of
    // the glyphs, and works without a layout.
    if (u.FirstChar == 1 && u.Length == int(t->TextLength)) {
      x = SnapCoordinate(R.Left, true);
      w = R.Right - R.Left;
    } else {
      if (!t->Layout) continue;
      t->Layout->SetTypography(GetFontTypography(font), {UINT32(u.FirstChar - 1), UINT32(u.Length)});
      std::vector<DWRITE_HIT_TEST_METRICS> hits;
      // Passing the corner of R as the origin gives the hits in canvas coordinates, ready for
      // drawing.
      t->Layout->HitTestTextRange(UINT32(u.FirstChar - 1), UINT32(u.Length), R.Left, R.Top, &hits);
      if (hits.empty()) continue;
      // A range may come back in several pieces (one per word or run):
      // the line spans them all.
      float l = hits[0].left, r = hits[0].left + hits[0].width;
      // Pieces from 10 to 40 and from 45 to 70 give one line from 10 to 70, so x is 10 and w is
      // 60.
      for (const DWRITE_HIT_TEST_METRICS& h : hits) {
        l = std::min(l, h.left);
        r = std::max(r, h.left + h.width);
      }
      x = l;
      w = r - l;
    }
    // A copy, so that each underline's colour and style leave the object's own style untouched.
    THtTextStyle line = T;
    line.DecorationColor = u.Color;
    line.DecorationStyle = u.Style;
    drawDecorationLine(x, SnapCoordinate(y + font->Underline + 0.5f, true), x + w, line, font);
  }
  bool vertical = T.WritingMode != wmHorizontalTB;
  if (vertical) {
    SaveState();
    D2D1_MATRIX_3X2_F move, rot, current;
    if (T.WritingMode == wmSidewaysLR) {
      move._31 = R.Left - R.Right;
      move._32 = font->Height();
      D2D1MakeRotateMatrix(-90, {R.Left, R.Top}, &rot);
    } else {
      // The line is lifted above R.Top by its height and then turned clockwise about the corner.
      // With a height of 20, offsets -20 to 0 above the corner become 0 to 20 to its right, and
      // the text reads downwards.
      move._32 = -font->Height();
      D2D1MakeRotateMatrix(90, {R.Left, R.Top}, &rot);
    }
    FContext->GetTransform(&current);
    // The order matters: the text is moved, then turned, and only then placed by the transform
    // already in force.
    FContext->SetTransform(mul(mul(move, rot), current));
    if (!StateStack.empty()) ++StateStack.back().TransformCount;
  }
  if (t->Layout) {
    UINT32 options = IsWindows81OrLater ? D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT : D2D1_DRAW_TEXT_OPTIONS_NONE;
    if (t->Ellipsis) {
      std::shared_ptr<IDWriteInlineObject> sign;
      GetDWriteFactory()->CreateEllipsisTrimmingSign(t->Layout.get(), &sign);
      DWRITE_TRIMMING trim;
      trim.granularity = DWRITE_TRIMMING_GRANULARITY_CHARACTER;
      t->Layout->SetTrimming(trim, sign);
      // Trimming is measured against the layout's maximum width, so it is set to the current R,
      // which may differ from the one used at creation.
      t->Layout->SetMaxWidth(std::max(0.0f, R.Right - R.Left));
    }
    float x = SnapCoordinate(R.Left, true);
    // The shadow is drawn before the text so that the text covers it.
    if (t->Shadow) {
      SetSolidColor(t->ShadowColor);
      FContext->DrawTextLayout({x + t->ShadowX, y - font->Ascent + t->ShadowY}, t->Layout.get(), FDXSolidBrush.get(),
                               options);
    }
    // Set only now because the underlines and the shadow have left their own colours in the brush.
    SetSolidColor(T.Color);
    // Direct2D's own call cannot widen the advances, so letter spacing needs the custom renderer;
    // there are no per-character extras here.
    if (SameSingle(T.LetterSpacing, 0))
      FContext->DrawTextLayout({x, y - font->Ascent}, t->Layout.get(), FDXSolidBrush.get(), options);
    else
      drawSpaced({x, y - font->Ascent}, t->Layout.get(), T, {});
  }
  if (T.Opacity != 1) FDXSolidBrush->Opacity = 1;
  // Pairs with the SaveState above and must run under the same condition, or the saved states get
  // out of step.
  if (vertical) RestoreState();
}

}  // namespace ht
