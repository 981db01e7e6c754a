// Compiling a section: every declared value becomes the longhand values
// computed style reads, shorthands expanded once.
#include <algorithm>

#include "css/colors.h"
#include "css/css_section.h"

namespace ht {

namespace {

bool isSlash(const TCSSToken& t) {
  return t.CType == ctSlash || (t.CType == ctDelimiter && t.Name == u"/");
}

bool isIdent(const TCSSToken& t, StringView text) { return t.CType == ctIdent && SameTextAscii(t.Name, text); }

bool startsWithAscii(StringView s, StringView prefix) {
  return s.size() >= prefix.size() && SameTextAscii(s.substr(0, prefix.size()), prefix);
}

// One component of a value: a single token, or a function with the tokens
// of its parentheses.
struct TPart {
  size_t First;
  size_t End;  // one past the last token
};

// The end of the component starting at i.
size_t partEnd(const TCSSTokens& t, size_t i) {
  if (t[i].CType != ctFunction) return i + 1;
  size_t j = i + 1;
  if (j >= t.size() || t[j].CType != ctOpenPar) return j;
  int depth = 0;
  for (; j < t.size(); ++j) {
    if (t[j].CType == ctOpenPar) ++depth;
    else if (t[j].CType == ctClosePar && --depth == 0) return j + 1;
  }
  return t.size();
}

std::vector<TPart> splitParts(const TCSSTokens& t) {
  std::vector<TPart> parts;
  for (size_t i = 0; i < t.size();) {
    const size_t e = partEnd(t, i);
    parts.push_back({i, e});
    i = e;
  }
  return parts;
}

bool isColorFunction(const TCSSToken& t) {
  return t.CType == ctFunction && (startsWithAscii(t.Name, u"rgb") || startsWithAscii(t.Name, u"hsl"));
}

bool isColorWord(const TCSSToken& t) {
  if (t.CType != ctIdent) return false;
  return ColorByName(t.Name) != 0 || SystemColorByName(t.Name) != 0 || SameTextAscii(t.Name, u"transparent") ||
         SameTextAscii(t.Name, u"currentcolor");
}

// "thin", "medium" and "thick" name the width of a border or outline line.
bool isLineWidthKeyword(const TCSSToken& t) {
  return isIdent(t, u"thin") || isIdent(t, u"medium") || isIdent(t, u"thick");
}

bool isKeyword(const TCSSToken& t, StringView prefix, const TEnumTypeInfo* info) {
  int v = 0;
  return t.CType == ctIdent && TryGetEnumValue(prefix, t.Name, info, v);
}

// The keywords that name a font size.
bool isFontSizeKeyword(const TCSSToken& t) {
  static constexpr const char16_t* keywords[] = {u"xx-small", u"x-small", u"small",   u"medium", u"large",
                                                 u"x-large",  u"xx-large", u"smaller", u"larger"};
  for (const char16_t* k : keywords)
    if (isIdent(t, k)) return true;
  return false;
}

TCSSToken identToken(StringView text) {
  TCSSToken t;
  t.CType = ctIdent;
  t.Name = String(text);
  return t;
}

bool isCalc(const TCSSToken& t) { return t.CType == ctFunction && SameTextAscii(t.Name, u"calc"); }

bool holdsVar(const TCSSTokens& t) {
  for (const TCSSToken& x : t)
    if (x.CType == ctFunction && SameTextAscii(x.Name, u"var")) return true;
  return false;
}

// How many longhands a shorthand sets in the end, through shorthands of its
// own: room for a rule's compiled values is made once.
size_t leafCount(const TCSSPropRec& Rec, int Depth = 0) {
  size_t n = 0;
  for (const TCSSPropRec* sub : Rec.SubProps) n += sub->SubProps.empty() || Depth > 4 ? 1 : leafCount(*sub, Depth + 1);
  return n;
}

// The longhands a shorthand sets in the end, through shorthands of its own.
void leafLonghands(const TCSSPropRec& Rec, std::vector<const TCSSPropRec*>& Out, int Depth = 0) {
  for (const TCSSPropRec* sub : Rec.SubProps) {
    if (sub->SubProps.empty() || Depth > 4) Out.push_back(sub);
    else leafLonghands(*sub, Out, Depth + 1);
  }
}

class TCompiler {
 public:
  explicit TCompiler(TCSSSection& s) : s_(s) {}

  void compile(const TCSSValue& decl) {
    d_ = &decl;
    const TCSSPropRec* rec = decl.PropRec;
    const TCSSTokens& t = decl.Tokens;
    // Which part of the value goes where is only known once its variables
    // are substituted: every longhand holds the whole value until then.
    const bool expands = !rec->SubProps.empty() || rec->Id == cspBackground;
    if (expands && !decl.Inherit && !decl.Unset && holdsVar(t)) {
      std::vector<const TCSSPropRec*> leaves;
      leafLonghands(*rec, leaves);
      // "background" names no longhands in the registry; it sets these.
      if (rec->Id == cspBackground)
        for (const char16_t* name : {u"background-color", u"background-image", u"background-repeat",
                                     u"background-attachment", u"background-origin", u"background-position-x",
                                     u"background-position-y", u"background-size"})
          if (const TCSSPropRec* leaf = FindCSSProp(name)) leaves.push_back(leaf);
      // "font" sets the line height too, after a slash.
      if (rec->Id == cspFont)
        if (const TCSSPropRec* lh = FindCSSProp(u"line-height")) leaves.push_back(lh);
      for (const TCSSPropRec* leaf : leaves) pending(*leaf);
      return;
    }
    switch (rec->Kind) {
      case cptLength:
      case cptColor:
      case cptString:
      case cptEnum:
        if (rec->Id == cspBackgroundPosition && !t.empty() && !decl.Inherit && !decl.Unset) {
          const std::vector<TPart> p = splitParts(t);
          backgroundPosition(p.data(), p.size() > 1 ? &p[1] : nullptr);
        } else if (rec->SubProps.size() == 4 && !t.empty())
          fourSides();
        else if (rec->SubProps.size() == 2 && !t.empty())
          twoValues();
        else
          copy();
        return;
      case cptNumber:
        copy();
        return;
      case cptComplex:
        if (t.empty()) {
          copy();
          return;
        }
        if ((decl.Inherit || decl.Unset) && !rec->SubProps.empty() && rec->Id != cspTextDecoration) {
          for (const TCSSPropRec* sub : rec->SubProps) add(sub->Name, t[0]);
          return;
        }
        switch (rec->Id) {
          case cspFont: font(); return;
          case cspBorder: border(); return;
          case cspBackground: background(); return;
          case cspTextDecoration: textDecoration(); return;
          case cspFlex:
            if (flexKeyword()) return;
            flexParts();
            return;
          default:
            if (rec->SubProps.empty())
              copy();
            else
              greedy();
            return;
        }
    }
  }

 private:
  // Appends a longhand named L with the tokens [first, end) of the declared
  // value; dropped again when preparation rejects it.
  void addRange(StringView L, size_t first, size_t end) {
    addTokens(L, TCSSTokens(d_->Tokens.begin() + long(first), d_->Tokens.begin() + long(end)));
  }
  bool add(StringView L, const TCSSToken& t) { return addTokens(L, TCSSTokens{t}); }
  bool addTokens(StringView L, TCSSTokens tokens) {
    TCSSValue v;
    // Where the shorthand stood, named for the longhand: the name is the
    // registry's text, shared rather than copied.
    v.Token.StartPos = d_->Token.StartPos;
    v.Token.EndPos = d_->Token.EndPos;
    v.Tokens = std::move(tokens);
    v.Important = d_->Important;
    v.Section = &s_;
    if (!PrepareCSSValue(v, &s_, L)) return false;
    s_.CompiledValues.AddOwn(std::move(v));
    return true;
  }
  void pending(const TCSSPropRec& Leaf) {
    TCSSValue v = *d_;
    v.Token.Name.Share(Leaf.Name);
    v.Name.Share(Leaf.Name);
    v.PropRec = const_cast<TCSSPropRec*>(&Leaf);
    v.Shorthand = d_->PropRec;
    v.ApplyProc = capNone;
    v.Section = &s_;
    s_.CompiledValues.AddOwn(std::move(v));
  }
  void copy() {
    const TCSSPropRec* rec = d_->PropRec;
    if (rec->Kind == cptEnum && rec->Id != cspFontWeight && !d_->Tokens.empty() && d_->Tokens[0].Compiled &&
        d_->Tokens[0].Color == UnknownKeywordMarker)
      return;
    s_.CompiledValues.AddDeclared(size_t(d_ - s_.Values.data()));
  }
  const String& sub(size_t k) const { return d_->PropRec->SubProps[k]->Name; }

  void fourSides() {
    const TCSSTokens& t = d_->Tokens;
    // A slashed value (elliptic corner radii) and "a / b" stay whole; a
    // slash inside a function (calc(x / 2)) is the function's.
    const std::vector<TPart> p = splitParts(t);
    bool slashed = t.size() == 3 && t[1].CType == ctDelimiter;
    for (const TPart& part : p) slashed = slashed || isSlash(t[part.First]);
    if (slashed) {
      copy();
      return;
    }
    static constexpr int pick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    const int row = int(std::min<size_t>(p.size(), 4)) - 1;
    for (size_t k = 0; k < 4; ++k) {
      const TPart& part = p[size_t(pick[row][k])];
      addRange(sub(k), part.First, part.End);
    }
  }

  void twoValues() {
    const std::vector<TPart> p = splitParts(d_->Tokens);
    addRange(sub(0), p[0].First, p[0].End);
    const TPart& second = p.size() > 1 ? p[1] : p[0];
    addRange(sub(1), second.First, second.End);
  }

  void font() {
    const TCSSTokens& t = d_->Tokens;
    bool style = false, weight = false, size = false;
    size_t family = SIZE_MAX, tentative = SIZE_MAX;
    for (size_t i = 0; i < t.size() && family == SIZE_MAX; ++i) {
      const TCSSToken& x = t[i];
      if (x.CType == ctIdent || x.CType == ctString) {
        if (x.CType == ctIdent && !style && isKeyword(x, u"cfs", EnumTypeInfo<TCSSFontStyle>())) {
          add(u"font-style", x);
          style = true;
        } else if (x.CType == ctIdent && !weight && isKeyword(x, u"fw", EnumTypeInfo<TCSSFontWeight>())) {
          add(u"font-weight", x);
          weight = true;
        } else if (size) {
          family = i;
        } else if (x.CType == ctIdent && isFontSizeKeyword(x)) {
          // "font: small/1.4 Verdana" sizes the text as "font: 13px" does;
          // taken for a family, the size would be lost.
          add(u"font-size", x);
          size = true;
          if (i + 2 < t.size() && isSlash(t[i + 1])) {
            const size_t lineEnd = partEnd(t, i + 2);
            addRange(u"line-height", i + 2, lineEnd);
            i = lineEnd - 1;
          }
        } else if (tentative == SIZE_MAX) {
          tentative = i;  // words before the size (variants) unless no size follows
        }
      } else if (x.CType == ctNumber && !weight && !size) {
        int v = 0;
        if (TryGetEnumValue(u"fw", x.Name, EnumTypeInfo<TCSSFontWeight>(), v)) {
          add(u"font-weight", x);
          weight = true;
        } else {
          add(u"font-size", x);
          size = true;
        }
      } else if ((x.CType == ctNumber || x.CType == ctPercentage || x.CType == ctDimension || isCalc(x)) && !size) {
        // A size or line height may be a calc() with its parentheses.
        const size_t sizeEnd = partEnd(t, i);
        addRange(u"font-size", i, sizeEnd);
        size = true;
        i = sizeEnd - 1;
        if (i + 2 < t.size() && isSlash(t[i + 1])) {
          const size_t lineEnd = partEnd(t, i + 2);
          addRange(u"line-height", i + 2, lineEnd);
          i = lineEnd - 1;
        }
      }
    }
    if (family == SIZE_MAX) family = tentative;
    // The whole family list is one value, so its fallback order survives.
    if (family != SIZE_MAX) addRange(u"font-family", family, t.size());
    if (!style) add(u"font-style", identToken(u"normal"));
    if (!weight) add(u"font-weight", identToken(u"normal"));
  }

  void border() {
    const TCSSTokens& t = d_->Tokens;
    for (size_t i = 0; i < t.size();) {
      const TCSSToken& x = t[i];
      const size_t e = partEnd(t, i);
      switch (x.CType) {
        case ctIdent:
          if (isKeyword(x, u"ls", EnumTypeInfo<TLineStyle>())) {
            for (const char16_t* n :
                 {u"border-top-style", u"border-right-style", u"border-bottom-style", u"border-left-style"})
              add(n, x);
          } else if (isLineWidthKeyword(x)) {
            add(u"border-width", x);
          } else {
            add(u"border-color", x);
          }
          break;
        case ctHash: add(u"border-color", x); break;
        case ctNumber:
        case ctDimension: add(u"border-width", x); break;
        case ctFunction: addRange(u"border-color", i, e); break;
        default: break;
      }
      i = e;
    }
  }

  // The two parts of a background position, in either order: a vertical
  // keyword first or a horizontal one second means the vertical part came
  // first. A missing part is centred, so "left" alone is left centre.
  void backgroundPosition(const TPart* A, const TPart* B) {
    const TCSSTokens& t = d_->Tokens;
    auto word = [&](const TPart* p, std::initializer_list<const char16_t*> names) {
      if (!p || p->End != p->First + 1) return false;
      for (const char16_t* n : names)
        if (isIdent(t[p->First], n)) return true;
      return false;
    };
    const bool swapped = word(A, {u"top", u"bottom", u"middle"}) || word(B, {u"left", u"right"});
    const TPart* x = swapped ? B : A;
    const TPart* y = swapped ? A : B;
    if (x)
      addRange(u"background-position-x", x->First, x->End);
    else
      add(u"background-position-x", identToken(u"center"));
    if (y)
      addRange(u"background-position-y", y->First, y->End);
    else
      add(u"background-position-y", identToken(u"center"));
  }

  // The shorthand sets every part of the background: what it leaves out
  // goes back to its initial value, so an earlier colour does not survive
  // "background: url(x)".
  void background() {
    const TCSSTokens& t = d_->Tokens;
    bool color = false, repeat = false, attachment = false, origin = false;
    // The image goes in after the colour, whose value clears a gradient.
    TPart image{0, 0};
    std::vector<TPart> position;
    TPart size{0, 0};
    // A size is one or two parts after "/" behind the position.
    auto sizePart = [&](size_t i) {
      const TCSSToken& x = t[i];
      return x.CType == ctNumber || x.CType == ctPercentage || x.CType == ctDimension || isCalc(x) ||
             isIdent(x, u"auto") || isIdent(x, u"cover") || isIdent(x, u"contain");
    };
    // A value holding a string is not a background at all.
    for (const TCSSToken& x : t)
      if (x.CType == ctString) return;
    const size_t mark = s_.CompiledValues.size();
    for (size_t i = 0; i < t.size();) {
      const TCSSToken& x = t[i];
      const size_t e = partEnd(t, i);
      switch (x.CType) {
        case ctIdent:
          if (isIdent(x, u"none")) {
            image = {i, e};
          } else if (isIdent(x, u"initial")) {
            // every part its initial value, as below
          } else if (x.Compiled && x.Color != 0) {
            add(u"background-color", x);
            color = true;
          } else if (isKeyword(x, u"br", EnumTypeInfo<TBackgroundRepeat>())) {
            add(u"background-repeat", x);
            repeat = true;
          } else if (isKeyword(x, u"bo", EnumTypeInfo<TBackgroundOrigin>())) {
            add(u"background-origin", x);
            origin = true;
          } else if (isKeyword(x, u"ba", EnumTypeInfo<TBackgroundAttachment>())) {
            add(u"background-attachment", x);
            attachment = true;
          } else if (isIdent(x, u"left") || isIdent(x, u"right") || isIdent(x, u"top") || isIdent(x, u"bottom") ||
                     isIdent(x, u"middle") || isIdent(x, u"center")) {
            position.push_back({i, e});
          } else if (add(u"background-color", x)) {
            color = true;
          } else {
            // A word that is none of the parts ("cover" without "/")
            // makes the whole value invalid, as a browser reads it.
            s_.CompiledValues.truncate(mark);
            return;
          }
          break;
        case ctHash:
          add(u"background-color", x);
          color = true;
          break;
        case ctNumber:
        case ctPercentage:
        case ctDimension: position.push_back({i, e}); break;
        case ctURI: image = {i, e}; break;
        case ctSlash:
        case ctDelimiter:
          if (isSlash(x) && !position.empty() && e < t.size() && sizePart(e)) {
            size.First = e;
            size.End = partEnd(t, e);
            // "cover" and "contain" stand alone; a length may have a height.
            if (t[e].CType != ctIdent || isIdent(t[e], u"auto"))
              if (size.End < t.size() && sizePart(size.End) && !isIdent(t[size.End], u"cover") &&
                  !isIdent(t[size.End], u"contain"))
                size.End = partEnd(t, size.End);
            i = size.End;
            continue;
          }
          break;
        case ctFunction:
          if (SameTextAscii(x.Name, u"linear-gradient") || SameTextAscii(x.Name, u"radial-gradient")) {
            image = {i, e};
          } else if (isColorFunction(x)) {
            addRange(u"background-color", i, e);
            color = true;
          }
          break;
        default: break;
      }
      i = e;
    }
    if (!color) add(u"background-color", identToken(u"transparent"));
    if (image.End > image.First)
      addRange(u"background-image", image.First, image.End);
    else
      add(u"background-image", identToken(u"none"));
    if (!repeat) add(u"background-repeat", identToken(u"repeat"));
    if (!attachment) add(u"background-attachment", identToken(u"scroll"));
    if (!origin) add(u"background-origin", identToken(u"padding-box"));
    if (size.End > size.First)
      addRange(u"background-size", size.First, size.End);
    else
      add(u"background-size", identToken(u"auto"));
    if (position.empty()) {
      add(u"background-position-x", identToken(u"left"));
      add(u"background-position-y", identToken(u"top"));
    } else {
      backgroundPosition(&position[0], position.size() > 1 ? &position[1] : nullptr);
    }
  }

  void textDecoration() {
    const TCSSTokens& t = d_->Tokens;
    TCSSTokens lines;
    for (size_t i = 0; i < t.size();) {
      const TCSSToken& x = t[i];
      const size_t e = partEnd(t, i);
      if (isIdent(x, u"inherit") || isKeyword(x, u"tl", EnumTypeInfo<TCSSTextDecorationLine>()))
        lines.push_back(x);
      else if (isKeyword(x, u"ts", EnumTypeInfo<TCSSTextDecorationStyle>()))
        add(u"text-decoration-style", x);
      else if (x.CType == ctHash || isColorWord(x) || isColorFunction(x))
        addRange(u"text-decoration-color", i, e);
      i = e;
    }
    // All line keywords in one value, so "underline line-through" keeps both.
    if (!lines.empty()) addTokens(u"text-decoration-line", std::move(lines));
  }

  // Whether the component fits the longhand rec.
  static bool fits(const TCSSTokens& t, const TPart& p, const TCSSPropRec& rec) {
    const TCSSToken& x = t[p.First];
    switch (rec.Kind) {
      case cptColor: return x.CType == ctHash || isColorWord(x) || isColorFunction(x);
      case cptEnum: return rec.EnumType && isKeyword(x, rec.EnumPrefix, rec.EnumType);
      case cptNumber: return x.CType == ctNumber;
      case cptLength:
        return x.CType == ctPercentage || x.CType == ctDimension || (x.CType == ctNumber && x.AsFloat == 0) ||
               isIdent(x, u"auto") || isCalc(x) ||
               // so that "outline: thick solid" keeps its width
               (rec.Id == cspOutlineWidth && isLineWidthKeyword(x));
      default: return false;
    }
  }

  // Each component goes to the first longhand not yet given that it fits,
  // so the order of the components does not matter.
  // "flex: none" and "flex: auto" name whole values (0 0 auto, 1 1 auto):
  // matched token by token they set nothing, and an item meant to keep its
  // size shrank.
  bool flexKeyword() {
    const TCSSTokens& t = d_->Tokens;
    const std::vector<TPart> p = splitParts(t);
    if (p.size() != 1 || p[0].End != p[0].First + 1) return false;
    const bool none = isIdent(t[p[0].First], u"none");
    if (!none && !isIdent(t[p[0].First], u"auto")) return false;
    TCSSToken factor;
    factor.CType = ctNumber;
    factor.Name = String(none ? u"0" : u"1");
    factor.AsFloat = none ? 0.0f : 1.0f;
    add(sub(0), factor);
    add(sub(1), factor);
    add(sub(2), identToken(u"auto"));
    return true;
  }

  // "flex: 1" is 1 1 0% and "flex: 10px" 1 1 10px: a part the value
  // leaves out is not its longhand's initial value. A value none of whose
  // parts fits sets nothing.
  void flexParts() {
    const std::vector<bool> given = greedy();
    if (std::none_of(given.begin(), given.end(), [](bool g) { return g; })) return;
    TCSSToken one;
    one.CType = ctNumber;
    one.Name = String(u"1");
    one.AsFloat = 1.0f;
    if (!given[0]) add(sub(0), one);
    if (!given[1]) add(sub(1), one);
    if (!given[2]) {
      TCSSToken zero;
      zero.CType = ctPercentage;
      zero.Name = String(u"0%");
      zero.MUnit = muPercent;
      zero.AsFloat = 0.0f;
      add(sub(2), zero);
    }
  }

  std::vector<bool> greedy() {
    const TCSSTokens& t = d_->Tokens;
    const auto& subs = d_->PropRec->SubProps;
    std::vector<bool> given(subs.size());
    for (const TPart& p : splitParts(t)) {
      for (size_t k = 0; k < subs.size(); ++k) {
        if (given[k] || !fits(t, p, *subs[k])) continue;
        addRange(subs[k]->Name, p.First, p.End);
        given[k] = true;
        break;
      }
    }
    return given;
  }

  TCSSSection& s_;
  const TCSSValue* d_ = nullptr;
};

}  // namespace

void TCSSSection::Compile() {
  SubstitutedValues.clear();
  CompiledValues.clear();
  // Most declarations are longhands that compile to one value each; a
  // shorthand to its longhands ("font" to its line height as well).
  size_t entries = 0, own = 0;
  for (const TCSSValue& v : Values) {
    if (!v.PropRec || v.PropRec->SubProps.empty()) {
      ++entries;
      continue;
    }
    const size_t leaves = leafCount(*v.PropRec) + 1;
    entries += leaves;
    own += leaves;
  }
  CompiledValues.reserve(entries, own);
  TCompiler c(*this);
  for (const TCSSValue& v : Values) {
    // Custom properties cascade like any property, to the elements the
    // rule matches, and are read from there by var().
    if (IsCustomProperty(v)) {
      CompiledValues.AddDeclared(size_t(&v - Values.data()));
      continue;
    }
    if (v.Dashed || !v.PropRec || v.PropRec->Id == cspUnknown) continue;
    c.compile(v);
  }
}

}  // namespace ht
