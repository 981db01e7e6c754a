/*
 * Fills a background record from a list of CSS tokens. Parse walks the list once: keywords, URLs
 * and functions take effect as they are met, while position tokens are set aside and decoded at
 * the end. Functions go through readFunction, which sends both kinds of gradient to parsers that
 * end in the common parseStops. These methods share the cursor of the sequence, so each one
 * depends on where the one before it left the current token.
 */
#include "css/element_background.h"

#include <cmath>

#include "css/property_registry.h"
#include "css/value_parsing.h"
#include "markup/url_utils.h"

namespace ht {

namespace {

bool isIdent(const TCSSToken* t, StringView name) { return t && t->CType == ctIdent && SameTextAscii(t->Name, name); }

// Degrees run clockwise from straight up, so right is 90 and left is -90. Corners get fixed
// diagonals that do not depend on the shape of the box.
float directionAngle(TGradientDirection d) {
  switch (d) {
    case gsTop: return 0;
    case gsLeft: return -90;
    case gsRight: return 90;
    case gsBottom: return 180;
    case gsTopLeft: return -45;
    case gsTopRight: return 45;
    case gsBottomLeft: return -135;
    case gsBottomRight: return 135;
  }
  return 180;
}

// The corner named by two sides, or First when they make none.
TGradientDirection corner(TGradientDirection first, TGradientDirection second) {
  // Order does not matter: "top left" and "left top" both make gsTopLeft.
  auto is = [&](TGradientDirection a, TGradientDirection b) {
    return (first == a && second == b) || (first == b && second == a);
  };
  if (is(gsTop, gsLeft)) return gsTopLeft;
  if (is(gsTop, gsRight)) return gsTopRight;
  if (is(gsBottom, gsLeft)) return gsBottomLeft;
  if (is(gsBottom, gsRight)) return gsBottomRight;
  return first;
}

// The token's text is looked up as the part of an enumerator's name after "gs", so "left" finds
// gsLeft. On failure d is left unset and must not be read.
bool readDirection(const TCSSToken* t, TGradientDirection& d) {
  int v;
  if (!t || t->CType != ctIdent || !TryGetEnumValue(u"gs", t->Name, EnumTypeInfo<TGradientDirection>(), v))
    return false;
  d = TGradientDirection(v);
  return true;
}

// Shape and extent words and lengths open a radial gradient's prelude;
// anything else is already the first colour stop.
bool startsRadialPrelude(const TCSSToken* t) {
  if (!t) return false;
  if (t->CType == ctNumber || t->CType == ctDimension || t->CType == ctPercentage) return true;
  if (t->CType != ctIdent) return false;
  static constexpr StringView words[] = {u"at",           u"circle",          u"ellipse",        u"closest-side",
                                         u"closest-corner", u"farthest-side", u"farthest-corner"};
  for (StringView w : words)
    if (SameTextAscii(t->Name, w)) return true;
  // Other words are taken for colour names, so in "radial-gradient(red, blue)" the stops begin at
  // once.
  return false;
}

// The position keywords and lengths of a background shorthand, decoded
// once the whole value is seen ("center" takes whichever axis is free).
struct TPositionTokens {
  TCSSToken horizontal, vertical;
  bool hasHorizontal = false, hasVertical = false;

  // A later token for the same axis replaces the earlier one.
  void Add(const TCSSToken& t, bool asHorizontal) {
    (asHorizontal ? horizontal : vertical) = t;
    (asHorizontal ? hasHorizontal : hasVertical) = true;
  }
  // The first token without an axis of its own goes to the horizontal one and the next to the
  // vertical: "10px 20px" fills both in that order, and in "top center" the second word becomes
  // horizontal.
  void AddNext(const TCSSToken& t) { Add(t, !hasHorizontal); }
};

// A keyword of the shorthand other than "none": a size, repeat, origin,
// attachment, position or colour keyword.
void readKeyword(TElementBackground& bg, TCSSTokenSequence& Sequence, TPositionTokens& positions) {
  const TCSSToken& t = *Sequence.T;
  int v;
  uint32_t color;
  if (TryGetEnumValue(u"bs", t.Name, EnumTypeInfo<TBackgroundSize>(), v)) {
    bg.Size = TBackgroundSize(v);
  } else if (TryGetEnumValue(u"br", t.Name, EnumTypeInfo<TBackgroundRepeat>(), v)) {
    // repeat has its own property, read by painting
  } else if (TryGetEnumValue(u"bo", t.Name, EnumTypeInfo<TBackgroundOrigin>(), v)) {
    bg.Origin = TBackgroundOrigin(v);
  } else if (TryGetEnumValue(u"ba", t.Name, EnumTypeInfo<TBackgroundAttachment>(), v)) {
    bg.Attachment = TBackgroundAttachment(v);
  } else if (t.Name == u"left" || t.Name == u"right") {
    positions.Add(t, true);
  } else if (t.Name == u"top" || t.Name == u"bottom" || t.Name == u"middle") {
    positions.Add(t, false);
  } else if (t.Name == u"center") {
    positions.AddNext(t);
  } else {
    // Both the colour and the success of reading it are dropped, so a word that matches nothing
    // changes nothing in the record.
    Sequence.ReadColor(color);  // the colour has its own accessor
  }
}

}  // namespace

// The context is also kept in FStyle, because gradient stops are created later and parseStops has
// to give it to each of them. It is not owned and must be valid whenever a gradient is parsed.
TElementBackground::TElementBackground(const TMeasureContext* AStyle) : FStyle(AStyle) {
  SizeX.Init(AStyle);
  SizeY.Init(AStyle);
  PositionX.Init(AStyle);
  PositionY.Init(AStyle);
  Gradient.CenterX.Init(AStyle);
  Gradient.CenterY.Init(AStyle);
}

void TElementBackground::Parse(TCSSTokenSequence& Sequence) {
  if (!Sequence.T) return;
  // A vendor-prefixed value (-webkit-...) is left to the browsers it is
  // written for; a negative position is read.
  const TCSSToken& first = *Sequence.T;
  if ((first.CType == ctIdent || first.CType == ctFunction) && first.Name.starts_with(u"-")) return;
  // Needed because parseStops appends: without it a second Parse would add its stops to the old
  // ones. It comes after the prefix test, so a skipped value leaves the earlier gradient alone.
  Gradient.Stops.clear();
  TPositionTokens positions;
  for (; Sequence.T; Sequence.Next()) {
    const TCSSToken& t = *Sequence.T;
    uint32_t color;
    switch (t.CType) {
      case ctIdent:
        if (t.Name == u"none") {
          Image.clear();
          // The stops are already gone, so "none" removes image and gradient alike; positions
          // gathered before it are not decoded.
          return;
        }
        readKeyword(*this, Sequence, positions);
        break;
      case ctHash:
        Sequence.ReadColor(color);
        break;
      case ctNumber:
      case ctDimension:
        positions.AddNext(t);
        break;
      case ctURI:
        Image = t.Name.starts_with(u"data:") ? t.Name : URLDecode(t.Name);
        break;
      case ctFunction:
        // False comes only from a linear gradient that could not be read; the return then also
        // skips the decoding of positions, which keep their earlier values.
        if (!readFunction(Sequence)) return;
        break;
      default:
        break;
    }
    // The readers above move the cursor themselves and may have run off the end, so the loop must
    // stop before its own Next.
    if (!Sequence.T) break;
  }
  if (positions.hasHorizontal) DecodePositionToken(PositionX, positions.horizontal);
  if (positions.hasVertical) {
    // Changes the copy held in positions, not the token in the sequence.
    if (positions.vertical.Name == u"middle") positions.vertical.Name = u"center";
    DecodePositionToken(PositionY, positions.vertical);
  }
}

bool TElementBackground::readFunction(TCSSTokenSequence& Sequence) {
  const TCSSToken& t = *Sequence.T;
  uint32_t color;
  // Only the linear gradient reports failure; after a radial one Parse goes on with the remaining
  // tokens whatever became of its stops.
  if (SameTextAscii(t.Name, u"linear-gradient")) return parseLinearGradient(Sequence);
  if (SameTextAscii(t.Name, u"radial-gradient")) {
    ParseRadialGradient(Sequence);
  } else if (SameTextAscii(t.Name, u"blur")) {
    // its arguments are read like any other tokens
  } else if (t.Name.starts_with(u"rgb")) {
    Sequence.ReadColor(color);
    SkipFunctionArguments(Sequence);  // so its numbers are not taken for positions
  } else {
    while (Sequence.Next() && Sequence.T->CType != ctCloseBr) {
    }
  }
  return true;
}

bool TElementBackground::parseLinearGradient(TCSSTokenSequence& Sequence) {
  // Everything is reset first, so a gradient written without a direction runs from top to bottom
  // whatever an earlier value had set.
  Gradient.Kind = 0;
  Gradient.Angle = 180;
  Gradient.Direction = gsBottom;
  if (!Sequence.Next(2)) return false;
  const bool to = isIdent(Sequence.T, u"to");
  if (to && !Sequence.Next()) return false;
  TGradientDirection d;
  if (readDirection(Sequence.T, d)) {
    Gradient.Direction = d;
    if (!Sequence.Next()) return false;
    // Has to precede both the second side and the angle: a bare "top" names the starting side and
    // ends with an angle of 180, whereas "to top" keeps gsTop and gets 0.
    if (!to && d == gsTop) Gradient.Direction = gsBottom;
    TGradientDirection second;
    // The stop list starts after the current token, so a second side is
    // passed over with it.
    if (readDirection(Sequence.T, second)) Gradient.Direction = corner(Gradient.Direction, second);
    Gradient.Angle = directionAngle(Gradient.Direction);
  } else if (Sequence.T->CType == ctDimension && Sequence.T->MUnit == muDeg) {
    // Direction stays gsBottom here, so for an explicit angle only Angle tells how the gradient
    // runs.
    Gradient.Angle = Sequence.T->AsFloat;
    if (!Sequence.Next()) return false;
  } else {
    // parseStops begins with a Next, so the cursor goes back one token. In "linear-gradient(red,
    // blue)" it stands on "red", steps back, and the first Next returns to "red".
    Sequence.Next(-1);
  }
  return parseStops(Sequence);
}

void TElementBackground::ParseRadialGradient(TCSSTokenSequence& Sequence) {
  Gradient.Kind = 1;
  if (!Sequence.Next(2)) return;
  // Set before the prelude is read, so a gradient without "at" is centred even if the record held
  // another centre before.
  SetPercentValue(Gradient.CenterX, 50);
  SetPercentValue(Gradient.CenterY, 50);
  if (startsRadialPrelude(Sequence.T)) {
    for (; Sequence.T && Sequence.T->CType != ctComma && Sequence.T->CType != ctClosePar; Sequence.Next()) {
      // Shape and extent words and lengths are passed over without being stored; only the position
      // after "at" is kept.
      if (!isIdent(Sequence.T, u"at")) continue;
      if (!Sequence.Next()) return;
      Gradient.CenterX.Decode(Sequence);
      if (!Sequence.Next()) return;
      // With a single coordinate, as in "at 30%, red", the comma follows at once and CenterY keeps
      // its 50%.
      if (Sequence.T->CType == ctComma) break;
      Gradient.CenterY.Decode(Sequence);
    }
    if (!Sequence.T) return;
  } else {
    Sequence.Next(-1);
  }
  parseStops(Sequence);
}

// On entry the cursor must stand on the token before the first stop, normally the comma after the
// prelude. Commas match no branch and are passed over.
bool TElementBackground::parseStops(TCSSTokenSequence& Sequence) {
  auto& stops = Gradient.Stops;
  bool ok = true;
  while (Sequence.Next()) {
    const TCSSTokenType type = Sequence.T->CType;
    if (type == ctIdent || type == ctHash || type == ctFunction) {
      uint32_t color = 0;
      if (!Sequence.ReadColor(color)) {
        // Stops read so far are kept and still get their positions below; only the result tells
        // the caller that the list was cut short.
        ok = false;
        break;
      }
      TGradientStop stop;
      stop.Position.Init(FStyle);
      stop.Color = color;
      stops.push_back(stop);
      if (type == ctFunction) SkipFunctionArguments(Sequence);
    } else if (type == ctPercentage || type == ctDimension) {
      // A position belongs to the colour before it, so one that comes before any colour is
      // ignored.
      if (!stops.empty()) stops.back().Position.Decode(Sequence);
    } else if (type == ctClosePar) {
      break;
    }
    if (!Sequence.T) break;
  }
  // Stops without a position share the line evenly; a lone stop sits at 0.
  const size_t n = stops.size();
  // The share follows from the stop's index among all stops: three without positions get 0, 50 and
  // 100, and "red, blue 20%, green" gives 0, 20 and 100. The test for n > 1 avoids a division by
  // zero.
  for (size_t i = 0; i < n; ++i)
    if (stops[i].Position.GetAuto())
      SetPercentValue(stops[i].Position, n > 1 ? float(100.0 / double(n - 1) * double(i)) : 0.0f);
  return ok;
}

// FStyle is not copied: the record keeps the context it was built with. LoadedURL stays too, so
// painting notices when the new Image differs from the one it has loaded.
void TElementBackground::Assign(const TElementBackground& Source) {
  Image = Source.Image;
  Gradient.Kind = Source.Gradient.Kind;
  Gradient.CenterX.Assign(Source.Gradient.CenterX);
  Gradient.CenterY.Assign(Source.Gradient.CenterY);
  Gradient.Direction = Source.Gradient.Direction;
  Gradient.Angle = Source.Gradient.Angle;
  Gradient.Stops = Source.Gradient.Stops;
  Origin = Source.Origin;
  Attachment = Source.Attachment;
  SizeX.Assign(Source.SizeX);
  SizeY.Assign(Source.SizeY);
  PositionX.Assign(Source.PositionX);
  PositionY.Assign(Source.PositionY);
  Repeat = Source.Repeat;
  Size = Source.Size;
  BaseURL = Source.BaseURL;
}

// An empty stop list is what marks the absence of a gradient, so its kind, angle and centre can
// stay. Position, origin and attachment are kept as well.
void TElementBackground::Clear() {
  Image.clear();
  LoadedURL.clear();
  Gradient.Stops.clear();
  // A size no declaration sets any more is auto again.
  Size = bsAuto;
  SizeX.SetAuto(true);
  SizeY.SetAuto(true);
}

}  // namespace ht
