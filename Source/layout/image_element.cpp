/*
 * Carries an image element from its address to a laid out box. Parsing only records the address;
 * the picture is looked up when layout asks for an intrinsic size, and until it settles the CSS
 * sizes or a placeholder stand in. Layout then fits the size to the style's limits and hands the
 * flow a single run, while painting is forwarded to the paint services. Embedded pictures keep
 * just their prefix here and rebuild the full address from the cached bytes around tag writing, so
 * the begin and end calls must be paired. The frame variant replaces the picture look-up with
 * parsing a nested document.
 */
#include "layout/image_element.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "canvas/image.h"
#include "canvas/exporters.h"
#include "canvas/meta_canvas.h"
#include "canvas/pixel_buffer.h"
#include "css/styled_element_link.h"
#include "document/document.h"
#include "document/paint_services.h"
#include "layout/flow.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"
#include "markup/base64.h"
#include "markup/url_utils.h"
#include "platform/rtl/format.h"

namespace ht {

const THtNodeClass TImageElement::ClassType{"TImageElement", &TElement::ClassType,
                                            CreateInstance<TImageElement, THtNode>};
const THtNodeClass TIFrameElement::ClassType{"TIFrameElement", &TImageElement::ClassType,
                                             CreateInstance<TIFrameElement, THtNode>};

namespace {

// A string shorter than the prefix simply compares unequal, since substr stops at its end.
bool startsWith(StringView s, StringView prefix) { return s.substr(0, prefix.size()) == prefix; }

// A size in CSS that a percentage or auto leaves to the layout.
bool relativeSize(const TStyledHTMLNode* N, bool Height) {
  float px = 0;
  bool percent = false;
  const bool set = Height ? SetHeightOf(N, px, &percent) : SetWidthOf(N, px, &percent);
  return !set || percent;
}

// Falls back to 1 without a document or a positive factor, so callers can multiply by the result
// unchecked.
float shrinkOf(const TElement* E) {
  return E->Document && E->Document->FShrinkFactor > 0 ? E->Document->FShrinkFactor : 1.0f;
}

}  // namespace

// --- TImageElement ---------------------------------------------------------------------------

void TImageElement::SetUrl(StringView Value) {
  FUrl = String(Value);
  SetAttr(u"src", Value);
}

THtObject* TImageElement::InternalObject() const { return HI; }

void TImageElement::ClearJointMatrix() {
  TElement::ClearJointMatrix();
  HI = nullptr;
}

bool TImageElement::imageSettled() const {
  if (!HI) return false;
  const uint8_t state = HI->LoadState;
  // Both tests must pass: state 1 counts as unsettled even if IsLoaded answers true.
  return state != 1 && HI->IsLoaded();
}

bool TImageElement::Loaded() { return imageSettled(); }

// Either sign is enough: the prefix stays after src was given up, and the address itself tells
// before the first load.
bool TImageElement::Embedded() const { return !InlinePrefix.empty() || startsWith(TrimLeftBlanks(FUrl), u"data:"); }

void TImageElement::LoadUrl() {
  // Into the buffer a failed look-up below left: layout asks on every pass.
  if (FUrl.empty() && !Content().empty()) FUrl.assign(TrimLeftBlanks(Content()));
  if (FUrl.empty() || !Document) return;
  // A canvas class that supports image references lets the look-up work with the address alone.
  const bool urlOnly = Document->CanvasClass && Document->CanvasClass->GetFlags().Contains(hcfSupportsImageRef);
  HI = Document->GetImage(FUrl, this, urlOnly);
  if (!HI) {
    // An empty FUrl makes the next call start again from the content, if there is any.
    FUrl.clear();
  } else if (Embedded()) {
    // The cache keeps the bytes; the attribute would keep them twice.
    const size_t comma = FUrl.find(u',');
    // For "data:image/png;base64,AAAA" this keeps "data:image/png;base64,". Without a comma the
    // whole address becomes the prefix.
    InlinePrefix = FUrl.substr(0, comma == String::npos ? FUrl.size() : comma + 1);
    if (Attributes()) Attributes()->ClearAttr(u"src");
  }
}

void TImageElement::ParseAttribute(StringView Param, StringView Value) {
  // Kept to tell at the end whether this attribute really changed the address.
  const String old = FUrl;
  if (Param == u"src" || Param == u"xlink:href") {
    const StringView url = TrimLeftBlanks(Value);
    // Decoded once, here; a "+" is a plus.
    FUrl = startsWith(url, u"data:") ? String(url) : PercentDecode(url);
    // The content is what LoadUrl falls back to when FUrl is empty. Addresses of 1000 characters
    // or more, typically embedded pictures, are not copied there.
    if (Param == u"src" && FUrl.size() < 1000) SetContent(FUrl);
  } else if (Param == u"hspace" && !IsBlankString(Value)) {
    // The number becomes a pair of margins: hspace="5" gives 5px left and right. A blank value
    // adds nothing.
    AddVirtualCSS2(u"margin-left", String(TrimBlanks(Value)) + u"px");
    AddVirtualCSS2(u"margin-right", String(TrimBlanks(Value)) + u"px");
  } else if (Param == u"vspace" && !IsBlankString(Value)) {
    AddVirtualCSS2(u"margin-top", String(TrimBlanks(Value)) + u"px");
    AddVirtualCSS2(u"margin-bottom", String(TrimBlanks(Value)) + u"px");
  }
  // Writing the same address again keeps the picture. A different one drops both picture and
  // prefix, so that the next layout loads anew and the old prefix cannot be joined to the new
  // bytes.
  if (FUrl != old && HI) {
    HI = nullptr;
    InlinePrefix.clear();
    if (Document) Document->NeedRecalc = true;
  }
  TElement::ParseAttribute(Param, Value);
}

bool TImageElement::CalcStyle(TCSSStyleSheet* Styles) {
  const bool result = TElement::CalcStyle(Styles);
  // Done after the inherited pass, whose result it adjusts. Displays other than inline stay as the
  // style gave them.
  if (auto* facts = ElementStyleFactsOf(Style()); facts && facts->Style().Display() == dsInline)
    facts->Style().SetDisplay(dsInlineBlock);
  return result;
}

// Loads the picture on demand, then reports its unscaled size. False means that no size is known
// yet, and CalcBoxes then starts from zero and relies on the CSS sizes.
bool TImageElement::GetIntrinsicSize(float& W, float& H, bool& KeepAspect) {
  if (DisplayOf(this) == dsNone || !Document) return false;
  if (!HI) {
    if (!Document->LazyImageLoading) LoadUrl();
    else if (Document->Paged && relativeSize(this, false) && relativeSize(this, true)) LoadUrl();
  }
  if (imageSettled()) {
    W = HI->Width;
    H = HI->Height;
    KeepAspect = true;
    return true;
  }
  float px = 0;
  // With a CSS width the placeholder is not needed.
  if (SetWidthOf(this, px)) return false;
  if (HI && HI->LoadState != 3) return false;  // still to come
  // A 16 by 16 placeholder for a picture that is absent or in state 3. KeepAspect is left alone,
  // so the caller's false stands and no side is scaled from the other.
  W = H = 16;
  ContentWidth = ContentHeight = 16;
  return true;
}

void TImageElement::CalcContentSize() {
  float wc = 0, hc = 0;
  const bool wSet = SetWidthOf(this, wc), hSet = SetHeightOf(this, hc);
  const bool loaded = imageSettled();
  // The maximum limits below apply only to a size that means something: the picture's own or one
  // set on both sides.
  const bool sized = loaded || (wSet && hSet);
  float ratio = 1;
  if (loaded) {
    const float k = ZoomOf(this) * shrinkOf(this);
    ContentWidth = float(HI->Width) * k;
    ContentHeight = float(HI->Height) * k;
    if (HI->Height > 0.01f) ratio = float(HI->Width) / float(HI->Height);
  }
  if (wSet) {
    ContentWidth = wc;
    // The free side follows the ratio: a 200 by 100 picture with width 50 becomes 25 high.
    if (!hSet && loaded) ContentHeight = ContentWidth / ratio;
  }
  if (hSet) {
    ContentHeight = std::round(hc);
    if (!wSet && loaded) ContentWidth = ContentHeight * ratio;
  }
  float limit = 0;
  if (sized && SetMaxHeightOf(this, limit)) {
    ContentHeight = std::min(ContentHeight, std::round(limit));
    // A width that CSS did not set shrinks with the height. Here that implies a loaded picture, so
    // the ratio is its real one.
    if (!wSet) ContentWidth = ContentHeight * ratio;
  }
  // Runs after the height limit, so it works on a width that may already be reduced.
  if (sized && SetMaxWidthOf(this, limit)) {
    ContentWidth = std::min(ContentWidth, std::round(limit));
    if (ratio != 0 && !hSet) ContentHeight = ContentWidth / ratio;
  }
  if (ContentWidth == 0 && (!HI || HI->LoadState == 3)) ContentWidth = ContentHeight = 16;
}

void TImageElement::CalcBoxes(TFlow* Flow) {
  if (HasFlag(efDestroying)) return;
  // Must come before the tests of SizeFlags further down, which decide whether a CSS size may be
  // used.
  CalcSizeFlags(true);
  ContentWidth = ContentHeight = 0;
  if (DisplayOf(this) == dsNone) return;
  const float minW = MinWidth(), maxW = MaxWidth(), minH = MinHeight(), maxH = MaxHeight();
  // The minimum is applied last and wins over a smaller maximum: limits of 60 and 40 give 60.
  auto clampW = [&](float w) { return std::max(std::min(w, maxW), minW); };
  auto clampH = [&](float h) { return std::max(std::min(h, maxH), minH); };

  float iw = 0, ih = 0;
  bool keep = false;
  float ratio = 1;
  if (GetIntrinsicSize(iw, ih, keep)) {
    const float k = ZoomOf(this) * shrinkOf(this);
    if (ih > 0.01f) ratio = float(iw) / float(ih);
    // A limit on one side scales the other with it, as the sizing pass does.
    InnerWidth = float(iw) * k;
    InnerHeight = float(ih) * k;
    // A 400 by 200 picture under a maximum width of 100 becomes 100 by 50; a maximum height of 30
    // then makes it 60 by 30.
    if (InnerWidth > maxW) {
      InnerWidth = maxW;
      if (keep && ratio != 0) InnerHeight = InnerWidth / ratio;
    }
    if (InnerHeight > maxH) {
      InnerHeight = maxH;
      if (keep) InnerWidth = InnerHeight * ratio;
    }
    // Minimums stretch their own side only and may change the proportions.
    InnerWidth = std::max(InnerWidth, minW);
    InnerHeight = std::max(InnerHeight, minH);
  } else {
    InnerWidth = InnerHeight = 0;
  }
  float wc = 0, hc = 0;
  const bool wSet = SetWidthOf(this, wc), hSet = SetHeightOf(this, hc);
  const bool borderBox = BoxSizingOf(this) == bsBorderbox;
  // Under border-box a set width or height, and the limits with it, hold
  // the paddings and the borders: the picture takes what is left of them.
  const bool bordered = borderBox && Style() && Style()->HasGroupInline(IElementStyleFacts::TEdgeGroup::Border);
  const float edgesX = borderBox ? InnerDeltaX() + (bordered ? BorderLeft + BorderRight : 0.0f) : 0.0f;
  const float edgesY = borderBox ? InnerDeltaY() + (bordered ? BorderTop + BorderBottom : 0.0f) : 0.0f;
  if (wSet && hSet) {
    // A set size that is not definite, such as a percentage without a known base, leaves the size
    // found above. Under border-box a width of 100 with 10 of edges leaves 90 for the picture.
    if (SizeFlags & sfWidthDefinite) InnerWidth = clampW(wc) - edgesX;
    if (SizeFlags & sfHeightDefinite) InnerHeight = clampH(hc) - edgesY;
  } else if (wSet) {
    if (SizeFlags & sfWidthDefinite) {
      InnerWidth = clampW(std::round(wc)) - edgesX;
      if (keep && ratio != 0) InnerHeight = clampH(InnerWidth / ratio);
    }
  } else if (hSet) {
    if (SizeFlags & sfHeightDefinite) {
      InnerHeight = clampH(std::round(hc)) - edgesY;
      if (keep) InnerWidth = InnerHeight * ratio;
    }
  }
  // Edges wider than the set size would give a negative result, and a ratio may give a non-finite
  // one; both become 0 before they reach the rectangles.
  InnerWidth = std::max(0.0f, std::isfinite(InnerWidth) ? InnerWidth : 0.0f);
  InnerHeight = std::max(0.0f, std::isfinite(InnerHeight) ? InnerHeight : 0.0f);
  ContentWidth = InnerWidth;
  ContentHeight = InnerHeight;
  // Only the far edges move; the flow decides where the box stands. The run's size is read further
  // down, after this.
  OuterRect.Right = OuterRect.Left + InnerWidth + InnerDeltaX() + OuterDeltaX();
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();

  // The first run is reused on later passes, so repeated layout does not pile up runs.
  THtLineBlock* run = LineBlocks.Count() > 0 ? LineBlocks.Get(0) : LineBlocks.CreateBlock(this);
  run->E = this;
  // A block-level image takes a line of its own; an inline one is an
  // atomic box that lines may break before and after.
  run->UpdateFlags();
  run->SetOwnBidi(bdNeutral);
  const TDisplayStyle d = DisplayOf(this);
  if (IsInlineLevelDisplay(d) || d == dsInline) {
    const TWhiteSpace ws = WhiteSpaceOf(this);
    // Other white-space values, such as nowrap, must not let the line break at the picture.
    if (ws == wsNormal || ws == wsPreLine || ws == wsPreWrap) {
      run->Flags.Include(trfBreakBefore);
      run->Flags.Include(trfBreakAfter);
    }
  }
  run->Line = 0;
  run->Start = 1;
  run->Count = 1;
  run->LogicalWidth = CalcWidth();
  run->LogicalHeight = CalcHeight();
  // The whole height lies above the baseline, so the box stands on it with its bottom edge.
  run->Ascent = run->LogicalHeight;
  run->VAlign = VAlignOf(this);
  if (Flow) Flow->AddBlock(run);
  // Generated content after the picture joins the flow behind its run.
  if (auto* a = AsElement(After)) a->CalcBoxes(Flow);
}

void TImageElement::ApplyUserSize() {
  THtDocument* doc = Document;
  if (!doc) return;
  if (!doc->FCropImage) {
    float px = 0;
    int w = doc->FUserWidth, h = doc->FUserHeight;
    // A side the gesture left open is pinned to its present size unless CSS sets it: with a user
    // width of 120 and a content height of 79.6, the height is written as 80.
    if (w <= 0) w = !SetWidthOf(this, px) && ContentWidth != 0 ? int(std::lround(ContentWidth)) : 0;
    if (h <= 0) h = !SetHeightOf(this, px) && ContentHeight != 0 ? int(std::lround(ContentHeight)) : 0;
    if (w > 0) {
      // The size goes into both the style and the attribute, which keeps the two in agreement.
      AddCSS(Format(u"width:%dpx;", w), true, 0);
      SetAttr(u"width", Format(u"%d", w));
    }
    if (h > 0) {
      AddCSS(Format(u"height:%dpx;", h), true, 0);
      SetAttr(u"height", Format(u"%d", h));
    }
    doc->FUserWidth = doc->FUserHeight = 0;
    NotifyParent(this, 1, 0);
    return;
  }
  cropToUserSize();
  doc->FUserWidth = doc->FUserHeight = 0;
}

void TImageElement::cropToUserSize() {
  THtDocument* doc = Document;
  // The rectangle the gesture showed: the box's corner dragged to the
  // user's size.
  const TRectF O = OuterRect;
  const float ow = O.Right - O.Left, oh = O.Bottom - O.Top;
  // Limited to the present box: dragging outward cannot enlarge the crop.
  const TRectF R{O.Left, O.Top, std::min(O.Right, O.Left + float(doc->FUserWidth)),
                 std::min(O.Bottom, O.Top + float(doc->FUserHeight))};
  if (!imageSettled() || ow <= 0 || oh <= 0 || R.Right <= R.Left || R.Bottom <= R.Top) return;
  // A change of at most one pixel on both sides counts as no crop, which spares a needless
  // re-encoding.
  if (std::fabs((R.Right - R.Left) - ow) <= 1 && std::fabs((R.Bottom - R.Top) - oh) <= 1) return;
  // Decoding and encoding need a registered converter; without one (the
  // program brings none) nothing is cropped.
  const std::shared_ptr<IHtImageConverter> converter = THtDocumentConverter::ImageConverter();
  if (!converter) return;
  const THtBytes bytes = HI->AsBytes();
  std::unique_ptr<THtBitmapData> data;
  if (HI->Kind == hikJPEG) data = converter->JPEGtoBitmapData(bytes);
  else if (HI->Kind == hikPNG) data = converter->PNGtoBitmapData(bytes);
  else if (HI->Kind == hikGIF) data = converter->GIFtoBitmapData(bytes);
  if (!data) return;
  const float w = float(HI->Width), h = float(HI->Height);
  // Rounds to whole pixels and keeps the edge inside the decoded bitmap.
  auto at = [](float v, int limit) { return std::clamp(int(std::lround(v)), 0, limit); };
  // Converts box units to picture pixels: in a box 200 wide showing a picture 400 wide, an edge at
  // 150 falls on pixel 300.
  const TRect crop(at((R.Left - O.Left) * w / ow, data->Width()), at((R.Top - O.Top) * h / oh, data->Height()),
                   at((R.Right - O.Left) * w / ow, data->Width()), at((R.Bottom - O.Top) * h / oh, data->Height()));
  if (crop.Right <= crop.Left || crop.Bottom <= crop.Top || data->PixelBits() < 8) return;
  data->Crop(crop);
  const THtBytes png = converter->BitmapDatatoPNG(*data);
  if (png.empty()) return;
  // The result is PNG whatever the source format was, so the prefix is replaced along with the
  // picture.
  InlinePrefix = u"data:image/png;base64,";
  HI = doc->GetImage(InlinePrefix + FastEncodeBase64(png), this, false);
  doc->NeedRecalc = true;
}

void THtDocument::EmbedAllImages() {
  for (THtNode* n = NextNode(); n; n = n->NextNode()) {
    auto* img = dynamic_cast<TImageElement*>(n);
    // Frames are ruled out before Loaded is asked: theirs speaks of a nested document and does not
    // promise an HI, which the next lines read.
    if (!img || dynamic_cast<TIFrameElement*>(n) || !img->InlinePrefix.empty() || !img->Loaded()) continue;
    const uint8_t kind = img->HI->Kind;
    const char16_t* name = kind == hikJPEG ? u"jpeg" : kind == hikPNG ? u"png" : kind == hikGIF ? u"gif"
                           : kind == hikSVG ? u"svg" : u"bitmap";
    img->InlinePrefix = u"data:image/" + String(name) + u";base64,";
    // This src stays in place. BeginWriteTag skips an element whose src is filled, so it is not
    // encoded a second time.
    img->SetAttr(u"src", img->InlinePrefix + EncodeBase64Bytes(img->HI->AsBytes()));
  }
}

void TImageElement::BeginWriteTag() {
  if (InlinePrefix.empty() || !HI || !HI->GetSourceStream() || !GetAttribute(u"src").empty()) return;
  SetAttr(u"src", InlinePrefix + EncodeBase64Bytes(HI->AsBytes()));
  // Set only when src was filled here, so EndWriteTag never removes an attribute that was there
  // before.
  FWritingSrc = true;
}

void TImageElement::EndWriteTag() {
  if (!FWritingSrc) return;
  FWritingSrc = false;
  if (Attributes()) Attributes()->ClearAttr(u"src");
}

// --- TIFrameElement --------------------------------------------------------------------------

TIFrameElement::~TIFrameElement() = default;

void TIFrameElement::LoadUrl() {
  if (FUrl.empty() || !Document || Document->EditorMode) return;
  // Layout asks again on every pass: the frame keeps the document it shows,
  // and a source that gave nothing is not fetched again until the frame's
  // source is written.
  if (FDocument && FLoadedUrl == FUrl) return;
  if (!FMissingUrl.empty() && FMissingUrl == FUrl) return;
  // A frame that (directly or not) shows its own document would nest
  // without end.
  // An address of its own scheme stands as it is: joined to a local parent's
  // folder it would make a page fetched from the network a local one (which
  // may read this machine's files).
  const String url = IsLocalBase(FUrl) ? CombineURL(Document->CurrentFile, FUrl) : FUrl;
  // The new document would be one level deeper, hence the + 1. Ancestors are checked against the
  // joined address and the one written in the frame.
  if (Document->NestingLevel() + 1 >= THtDocument::MaxDocumentNesting || Document->LoadedFromAncestor(url) ||
      Document->LoadedFromAncestor(FUrl))
    return;
  const String text = Document->GetURL(FUrl, nullptr);
  if (text.empty()) {
    // Returning here leaves any document shown before in place; it is dropped only once new text
    // has arrived.
    FMissingUrl = FUrl;
    return;
  }
  FDocument.reset();
  const THtCanvasClass* cls = Document->CanvasClass;
  // A meta canvas is replaced by the canvas class it refers to, and the nested document is built
  // on that.
  if (auto* meta = dynamic_cast<const THtMetaCanvasClass*>(cls)) cls = meta->RefCanvas();
  auto doc = std::make_unique<THtDocument>(cls, false);
  // Handlers, address, parent and scale are set before Parse, so whatever parsing asks for already
  // finds them. The address is also the base for frames nested further down.
  doc->OnGetImage = Document->OnGetImage;
  doc->OnGetUrl = Document->OnGetUrl;
  doc->OnRepaint = Document->OnRepaint;
  doc->CurrentFile = url;
  doc->ParentDocument = Document;
  if (Document->Surface && doc->Surface) doc->Surface->SetScaleFactor(Document->Surface->ScaleFactor());
  doc->Parse(text);
  // Taken over only after parsing, so Loaded stays false until the document is complete.
  FDocument = std::move(doc);
  FLoadedUrl = FUrl;
}

void TIFrameElement::ParseAttribute(StringView Param, StringView Value) {
  // Cleared even if the value is the same as before, which is how writing the source again permits
  // another fetch.
  if (Param == u"src" || Param == u"xlink:href") FMissingUrl.clear();
  TImageElement::ParseAttribute(Param, Value);
}

void TIFrameElement::CalcContentSize() {
  float px = 0;
  ContentWidth = SetWidthOf(this, px) ? px : 0;
  ContentHeight = SetHeightOf(this, px) ? px : 0;
}

}  // namespace ht

namespace ht {

void TImageElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  // The element passes itself along, so the painting service works on the sizes and picture that
  // layout left here.
  HtPaintServices().ImageDrawInline(*this, Flow, DI);
}
void TImageElement::DrawBlock(TFlow* Flow, const THtDrawInfo& DI) {
  HtPaintServices().ImageDrawBlock(*this, Flow, DI);
}
void TImageElement::DrawBorder(const THtDrawInfo& DI) { HtPaintServices().ImageDrawBorder(*this, DI); }
void TImageElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  HtPaintServices().ImageDrawInnerElements(*this, Flow, DI);
}

}  // namespace ht
