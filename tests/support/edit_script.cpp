#include "support/edit_script.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <sstream>

#include "document/document.h"
#include "layout/box_dump.h"
#include "markup/str_utils.h"
#include "platform/rtl/number_text.h"

namespace ht::testing {

namespace {

const char16_t* const kSheet =
    u"body{margin:0;font:10px/1 Ahem} p{margin:4px 0} .k{display:inline-block} .b{display:block;padding:2px}"
    u" .f{float:left;width:40px} .a{position:absolute;left:5px} .x{display:flex} p:only-child{height:30px}"
    u" div>:first-child{padding-left:3px} :last-child{margin-right:2px} li:nth-child(2n){color:red}"
    u" div:empty{height:6px;border:1px solid} i+b{margin-left:7px} .w span~b{display:inline-block}"
    u" ol{counter-reset:n} li{counter-increment:n} li::before{content:counter(n) '. '}"
    u" [data-t]::after{content:'<' attr(data-t) '>'}";

const char16_t* const kTags[] = {u"div", u"p", u"span", u"b", u"i", u"ul", u"ol", u"li"};
const char16_t* const kClasses[] = {u"", u"k", u"b", u"f", u"a", u"x", u"w", u"k w"};
const char16_t* const kStyles[] = {u"",           u"width:120px",   u"display:inline", u"display:block",
                                   u"float:left", u"height:20px",   u"margin:6px",     u"display:none",
                                   u"padding:3px", u"display:inline-block"};
const char16_t* const kMarkup[] = {u"", u"aa <b>bb</b>", u"<p>cc</p><p>dd</p>", u"<li>ee</li><li>ff</li>",
                                   u"<span class=k>gg</span> hh", u"<i>ii</i><b>jj</b>"};
const char16_t* const kOuter[] = {u"<p>kk</p>", u"<span>ll</span>", u"<div class=f>mm</div>", u"<b data-t=z>nn</b>",
                                  u"<li>oo</li>"};
const char16_t* const kTexts[] = {u"", u"qq", u"rr ss tt", u"uu vv ww xx yy zz"};
// Attributes the styled node maps to declarations, with values for them.
const char16_t* const kPresentational[] = {u"bgcolor", u"width", u"height", u"align", u"color",
                                           u"valign", u"nowrap", u"dir",    u"background"};
const char16_t* const kPresentationalValues[] = {u"",    u"red", u"40",   u"60%", u"center", u"right",
                                                 u"top", u"rtl", u"blue", u"7"};
// Attributes of the same element whose value a step may copy.
const char16_t* const kReadFrom[] = {u"id", u"class", u"data-t", u"style", u"width", u"align"};
const char16_t* const kOwnCSS[] = {u"color: olive", u"width: 50px", u"display: inline-block; padding: 2px",
                                   u"float: right", u"margin-left: 9px", u"height: 12px; border: 1px solid"};
const char16_t* const kRich[] = {
    u"<table border=1 width=120><tr><td width=30>a1</td><td>b1 b1</td></tr><tr><td>a2</td><td bgcolor=red>b2</td>"
    u"</tr></table>",
    u"<table><col width=20><tr><th>h</th><td align=right>c c c</td><td>d</td></tr></table>",
    u"<svg width=40 height=30><rect width=10 height=10 fill=red /><circle cx=20 cy=15 r=5 /></svg>",
    u"<svg width=30 height=30 viewBox='0 0 60 60'><g fill=blue><rect x=5 y=5 width=20 height=20 /></g></svg>"};
const char16_t* const kSVGAttributes[] = {u"fill", u"width", u"x", u"stroke", u"r", u"transform", u"opacity"};
const char16_t* const kSVGValues[] = {u"", u"green", u"15", u"3", u"translate(2,3)", u"0.5", u"none"};

std::string narrow(StringView s) { return StringToUtf8(String(s)); }

template <size_t N>
const char16_t* pick(const char16_t* const (&Table)[N], uint32_t I) {
  return Table[I % N];
}

bool structural(StringView Tag) {
  return Tag == u"html" || Tag == u"head" || Tag == u"body" || Tag == u"style" || Tag.empty();
}

// The elements of the body (text excluded) in document order.
std::vector<TElement*> elementsOf(THtDocument& Doc) {
  std::vector<TElement*> out;
  for (THtNode* n = &Doc; n; n = n->NextNode())
    if (auto* e = AsElement(n); e && !e->IsText() && !structural(e->Tag()) && e->Document == &Doc) out.push_back(e);
  return out;
}

// The elements of the body with Tag, in document order.
std::vector<TElement*> tagged(THtDocument& Doc, std::initializer_list<StringView> Tags) {
  std::vector<TElement*> out;
  for (TElement* e : elementsOf(Doc))
    for (StringView t : Tags)
      if (e->Tag() == t) out.push_back(e);
  return out;
}

std::vector<TElement*> textsOf(THtDocument& Doc) {
  std::vector<TElement*> out;
  for (THtNode* n = &Doc; n; n = n->NextNode())
    if (auto* e = AsElement(n); e && e->IsText() && e->Parent() && e->Parent()->Tag() != u"style") out.push_back(e);
  return out;
}

// A parent for new or moved content: an element of the body, or the body.
TElement* parentPick(THtDocument& Doc, uint32_t I) {
  std::vector<TElement*> all = elementsOf(Doc);
  if (I % (all.size() + 1) == all.size() || all.empty()) return Doc.BodyElement;
  return all[I % all.size()];
}

// A text line of a layout dump: '<indent>"text" x,y w×h'.
struct TTextPiece {
  std::string Indent, Text;
  double X = 0, Y = 0, W = 0, H = 0;
};

bool textPiece(const std::string& Line, TTextPiece& P) {
  const size_t open = Line.find_first_not_of(' ');
  const size_t close = Line.rfind('"');
  if (open == std::string::npos || Line[open] != '"' || close <= open) return false;
  P.Indent = Line.substr(0, open);
  P.Text = Line.substr(open + 1, close - open - 1);
  const std::string box = Line.substr(close + 1);
  const size_t times = box.find("\u00D7");
  return times != std::string::npos && std::sscanf(box.c_str(), " %lf,%lf %lf", &P.X, &P.Y, &P.W) == 3 &&
         std::sscanf(box.c_str() + times + 2, "%lf", &P.H) == 1;
}

// Text nodes side by side on a line, as one. Edits leave neighbouring
// text nodes ("a " and "b") that markup writes as one text ("a b"), which
// a fresh parse reads as one node: the dump would list them apart where
// nothing on the page differs.
std::string joinNeighbourTexts(const std::string& Dump) {
  std::istringstream in(Dump);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    TTextPiece a, b;
    if (!lines.empty() && textPiece(lines.back(), a) && textPiece(l, b) && a.Indent == b.Indent && a.Y == b.Y &&
        a.H == b.H && std::abs(a.X + a.W - b.X) < 0.01) {
      auto num = [](double v) { return StringToUtf8(FastFloatToStr(v, 2)); };
      // A space a line wraps at, alone in its text, hangs past the line's
      // end with a negative width; at the end of a longer text it adds
      // nothing to the text's width.
      if (b.W < 0 && b.Text.find_first_not_of(' ') == std::string::npos) b.W = 0;
      lines.back() = a.Indent + "\"" + a.Text + b.Text + "\" " + num(a.X) + "," + num(a.Y) + " " + num(a.W + b.W) +
                     "\u00D7" + num(a.H);
      continue;
    }
    lines.push_back(l);
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace

String RandomEditPage(std::mt19937& Rng, bool BodyTags, bool Sections) {
  // Blocks whose first child's margin joins theirs, of margins of their own.
  const char16_t* const sectioning[] = {u"div", u"section", u"figure", u"blockquote"};
  String body;
  int id = 0;
  // Nested blocks of inlines and text, three levels at most.
  std::function<void(int)> content = [&](int Depth) {
    const int n = 1 + int(Rng() % 3);
    for (int i = 0; i < n; ++i) {
      const uint32_t r = Rng() % 10;
      if (r < 3 || Depth >= 3) {
        body += pick(kTexts, Rng() % 3 + 1);
        body += u" ";
        continue;
      }
      const uint32_t t = Rng();
      const char16_t* tag = pick(kTags, t);
      if (Sections && tag == kTags[0]) tag = sectioning[(t / std::size(kTags)) % std::size(sectioning)];
      body += u"<" + String(tag) + u" id=e" + AsciiToString(std::to_string(id++));
      if (const char16_t* c = pick(kClasses, Rng()); *c) body += u" class='" + String(c) + u"'";
      if (Rng() % 5 == 0) body += u" data-t=q";
      body += u">";
      content(Depth + 1);
      body += u"</" + String(tag) + u">";
    }
  };
  content(0);
  if (!BodyTags) return u"<!DOCTYPE html><style>" + String(kSheet) + u"</style>" + body;
  return u"<!DOCTYPE html><html><head><style>" + String(kSheet) + u"</style></head><body>" + body +
         u"</body></html>";
}

TEditSteps RandomEdits(std::mt19937& Rng, int Count) {
  TEditSteps steps;
  for (int i = 0; i < Count; ++i)
    steps.push_back({TEditKind(Rng() % uint32_t(TEditKind::ekCount)), uint32_t(Rng()), uint32_t(Rng()),
                     uint32_t(Rng())});
  return steps;
}

TEditSteps RichThenRandomEdits(std::mt19937& Rng, int Count) {
  // Braced lists draw their numbers left to right, so a seed gives the
  // same steps on every compiler.
  TEditSteps steps = {{TEditKind::ekRich, uint32_t(Rng()), uint32_t(Rng()), uint32_t(Rng())},
                      {TEditKind::ekRich, uint32_t(Rng()), uint32_t(Rng()), uint32_t(Rng())}};
  for (const TEditStep& s : RandomEdits(Rng, Count)) steps.push_back(s);
  return steps;
}

uint32_t FirstSweepSeed() {
  const char* from = std::getenv("TARNWICK_SEED");
  return from ? uint32_t(std::strtoul(from, nullptr, 10)) : 1u;
}

uint32_t SweepSeedCount(uint32_t Default) {
  const char* count = std::getenv("TARNWICK_SEEDS");
  const unsigned long n = count ? std::strtoul(count, nullptr, 10) : 0;
  return n > 0 ? uint32_t(n) : Default;
}

TEditSteps EditsFromBytes(const uint8_t* Data, size_t Size) {
  TEditSteps steps;
  for (size_t i = 0; i + 3 < Size; i += 4)
    steps.push_back({TEditKind(Data[i] % uint8_t(TEditKind::ekCount)), Data[i + 1], Data[i + 2], Data[i + 3]});
  return steps;
}

std::string ApplyEdit(THtDocument& Doc, THtDocument& Other, const TEditStep& S) {
  std::vector<TElement*> all = elementsOf(Doc);
  TElement* target = all.empty() ? nullptr : all[S.A % all.size()];
  std::ostringstream d;
  const std::string id = target ? narrow(target->GetAttribute(u"id")) : std::string();
  switch (S.Kind) {
    case TEditKind::ekInsert: {
      TElement* p = parentPick(Doc, S.A);
      auto e = Doc.CreateElement(pick(kTags, S.B));
      TElement* made = e.release();
      p->Add(made);
      made->SetInnerText(pick(kTexts, S.C));
      d << "insert under " << narrow(p->GetAttribute(u"id"));
      break;
    }
    case TEditKind::ekMove: {
      if (!target) break;
      TElement* p = parentPick(Doc, S.B);
      if (p == target || p->HasAsParent(target)) break;
      if (S.C % 2 && p->Count() > 0) {
        auto* before = AsElement(p->GetNode(int(S.C % uint32_t(p->Count()))));
        if (before && before != target) p->InsertBefore(before, target);
        else p->Add(target);
      } else {
        p->Add(target);
      }
      d << "move " << id;
      break;
    }
    case TEditKind::ekMoveAcross:
      if (!target) break;
      parentPick(Other, S.B)->Add(target);
      d << "move " << id << " across";
      break;
    case TEditKind::ekDelete:
      if (!target || !target->Parent()) break;
      target->Parent()->DeleteChild(target);
      d << "delete " << id;
      break;
    case TEditKind::ekAttribute:
      if (!target) break;
      target->SetAttribute(u"data-t", S.B % 2 ? u"r" : u"");
      d << "attribute " << id;
      break;
    case TEditKind::ekClass:
      if (!target) break;
      target->SetAttribute(u"class", pick(kClasses, S.B));
      d << "class " << id;
      break;
    case TEditKind::ekStyle:
      if (!target) break;
      target->SetAttribute(u"style", pick(kStyles, S.B));
      d << "style " << id;
      break;
    case TEditKind::ekInnerHTML:
      if (!target) break;
      target->SetInnerHTML(pick(kMarkup, S.B));
      d << "inner html " << id;
      break;
    case TEditKind::ekOuterHTML:
      if (!target) break;
      target->SetOuterHTML(pick(kOuter, S.B));
      d << "outer html " << id;
      break;
    case TEditKind::ekText: {
      std::vector<TElement*> texts = textsOf(Doc);
      if (S.B % 2 && !texts.empty()) {
        texts[S.A % texts.size()]->SetContent(pick(kTexts, S.C));
        d << "text content";
      } else if (target) {
        target->SetInnerText(pick(kTexts, S.C));
        d << "inner text " << id;
      }
      break;
    }
    case TEditKind::ekPresentational: {
      if (!target) break;
      const char16_t* name = pick(kPresentational, S.B);
      // Now and then the value another attribute of the element holds: a
      // view into the very array the setter changes.
      if (S.C % 4 == 0) target->SetAttribute(name, target->GetAttribute(pick(kReadFrom, S.C / 4)));
      else target->SetAttribute(name, pick(kPresentationalValues, S.C));
      d << "presentational " << narrow(name) << " " << id;
      break;
    }
    case TEditKind::ekOwnCSS:
      if (!target) break;
      target->CSS(pick(kOwnCSS, S.B));
      d << "css " << id;
      break;
    case TEditKind::ekRich: {
      TElement* p = parentPick(Doc, S.A);
      auto e = Doc.CreateElement(u"div");
      TElement* made = e.release();
      p->Add(made);
      made->SetInnerHTML(pick(kRich, S.B));
      d << "rich under " << narrow(p->GetAttribute(u"id"));
      break;
    }
    case TEditKind::ekColumnResize: {
      std::vector<TElement*> cells = tagged(Doc, {u"td", u"th"});
      if (cells.empty()) break;
      TElement* cell = cells[S.A % cells.size()];
      // A drag ends on a whole pixel; the cell takes the width, then the
      // table the user's size.
      cell->SetUserWidth(int(S.B % 120) + 5);
      cell->ApplyUserSize();
      d << "column resize";
      break;
    }
    case TEditKind::ekGrid: {
      std::vector<TElement*> tables = tagged(Doc, {u"table"});
      if (tables.empty() || !GridEdit()) break;
      GridEdit()(*tables[S.A % tables.size()], S.B, S.C);
      d << "grid edit";
      break;
    }
    case TEditKind::ekSVGAttribute: {
      std::vector<TElement*> shapes = tagged(Doc, {u"rect", u"circle", u"g", u"svg"});
      if (shapes.empty()) break;
      shapes[S.A % shapes.size()]->SetAttribute(pick(kSVGAttributes, S.B), pick(kSVGValues, S.C));
      d << "svg attribute";
      break;
    }
    case TEditKind::ekAddHTML:
      if (!target) break;
      target->AddHTML(pick(kMarkup, S.B));
      d << "add html " << id;
      break;
    case TEditKind::ekInsertHTML:
      if (!target) break;
      target->InsertHTML(pick(kMarkup, S.B));
      d << "insert html " << id;
      break;
    case TEditKind::ekInsertBuilt: {
      TElement* p = parentPick(Doc, S.A);
      TElement* made = Doc.CreateElement(pick(kTags, S.B)).release();
      made->SetInnerHTML(pick(kMarkup, S.C));
      p->Add(made);
      d << "built under " << narrow(p->GetAttribute(u"id"));
      break;
    }
    case TEditKind::ekCount: break;
  }
  return d.str();
}

std::function<void(TElement&, uint32_t, uint32_t)>& GridEdit() {
  static std::function<void(TElement&, uint32_t, uint32_t)> edit;
  return edit;
}

std::string DescribeEdits(const TEditSteps& Steps) {
  std::ostringstream out;
  out << "{";
  for (const TEditStep& s : Steps)
    out << "{TEditKind(" << int(s.Kind) << ")," << s.A << "u," << s.B << "u," << s.C << "u},";
  out << "}";
  return out.str();
}

std::string CheckEdits(const THtCanvasClass* Canvas, const String& Page, const TEditSteps& Steps) {
  auto doc = std::make_unique<THtDocument>(Canvas, false);
  auto other = std::make_unique<THtDocument>(Canvas, false);
  doc->Parse(Page);
  other->Parse(Page);
  doc->CalcSize(800, 600);
  other->CalcSize(800, 600);
  for (const TEditStep& s : Steps) {
    ApplyEdit(*doc, *other, s);
    // Now and then a layout between steps, so edits meet laid-out trees.
    if (s.C % 3 == 0) doc->CalcSize(800, 600);
  }
  doc->CalcSize(800, 600);
  // A layout works out what the styles ask and changes none: a page it left
  // marked changed is styled whole again by the next call that restyles a
  // changed page.
  if (doc->Changed) return "the layout left the document marked changed";
  const std::string once = LayoutDump(*doc);
  doc->CalcSize(800, 600);
  const std::string twice = LayoutDump(*doc);
  if (once != twice) return DumpDifference("a second layout differs", twice, once);
  // The other document goes first: what moved across must not need it.
  other.reset();
  doc->RecalcStyles();
  // Styled again, every style is the one it had: unless the restyle asks
  // for a layout, no box may move (a window paints what a restyle left).
  if (const std::string restyled = LayoutDump(*doc); !doc->NeedRecalc && restyled != twice)
    return DumpDifference("a restyle that asked for no layout moved a box", restyled, twice);
  doc->CalcSize(800, 600);
  return FreshParseDifference(Canvas, *doc, 800, 600);
}

std::string DumpDifference(const std::string& What, const std::string& Got, const std::string& Expected) {
  size_t i = 0;
  while (i < Got.size() && i < Expected.size() && Got[i] == Expected[i]) ++i;
  const size_t from = Got.rfind('\n', i) == std::string::npos ? 0 : Got.rfind('\n', i) + 1;
  return What + ":\n  got:      " + Got.substr(from, Got.find('\n', i) - from) +
         "\n  expected: " + Expected.substr(from, Expected.find('\n', i) - from);
}

std::string JoinNeighbourTexts(const std::string& Dump) { return joinNeighbourTexts(Dump); }

String PageMarkup(THtDocument& Doc) {
  // A document that is its own body (its markup named no html or body
  // tag) writes a body element as its outer markup, which another tree is
  // read from: its content is such a page, with its document type.
  if (Doc.Body() != &Doc) return Doc.GetOuterHTML();
  return (Doc.IsQuirksMode() ? String() : String(u"<!DOCTYPE html>")) + Doc.GetInnerHTML();
}

std::string FreshParseDifference(const THtCanvasClass* Canvas, THtDocument& Doc, int Width, int Height) {
  const String markup = PageMarkup(Doc);
  THtDocument fresh(Canvas, false);
  fresh.Parse(markup);
  fresh.CalcSize(Width, Height);
  if (fresh.Changed) return "the first layout left the fresh document marked changed";
  // Edits can build trees that markup cannot say: a list inside a
  // paragraph, an item inside an item. The parser closes the open element
  // there, so the fresh tree is another tree and no oracle for this one;
  // nor is a page whose content an edit left a single element, which a
  // parse puts in a body of its own.
  if (PageMarkup(fresh) != markup) return std::string();
  const std::string expected = joinNeighbourTexts(LayoutDump(fresh));
  const std::string after = joinNeighbourTexts(LayoutDump(Doc));
  if (after != expected) return DumpDifference("the edited document differs from a fresh parse", after, expected);
  return std::string();
}

TEditSteps ShrinkEdits(TEditSteps Steps, const std::function<bool(const TEditSteps&)>& Fails) {
  for (bool cut = true; cut;) {
    cut = false;
    for (size_t i = 0; i < Steps.size(); ++i) {
      TEditSteps fewer = Steps;
      fewer.erase(fewer.begin() + long(i));
      if (Fails(fewer)) {
        Steps = std::move(fewer);
        cut = true;
        --i;
      }
    }
  }
  return Steps;
}

std::string FailureWithFewestSteps(const String& Page, const TEditSteps& Steps, const TEditCheck& Check) {
  const std::string failure = Check(Page, Steps);
  if (failure.empty()) return failure;
  const TEditSteps fewest = ShrinkEdits(Steps, [&](const TEditSteps& s) { return !Check(Page, s).empty(); });
  return failure + "\n  fewest steps: " + DescribeEdits(fewest);
}

}  // namespace ht::testing
