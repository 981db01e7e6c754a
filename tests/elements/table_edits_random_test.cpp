// Random tables of mixed content edited between layouts at changing widths
// must lay out, at every layout, as a fresh parse of the markup they write
// laid out at that width: whatever a table keeps from one layout to the
// next (its cells' runs and boxes, its column measure) must follow the
// edits. Seeded; a failing case is cut down to its fewest steps and
// smallest table and printed as a C++ row that can join the cases below.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "elements/table_element.h"
#include "layout/box_dump.h"
#include "markup/attributes.h"
#include "platform/rtl/string.h"
#include "support/ahem_canvas.h"
#include "support/edit_script.h"
#include "support/grid_edit.h"

namespace ht::testing {
namespace {

const char* const kSheet =
    "body{margin:0;font:10px/1 Ahem} p{margin:3px 0} .w{width:30%} .x{width:60px} .p{padding:4px}"
    " .q{padding:5%} .b{border:2px solid} .n{white-space:nowrap} .c{text-align:center} .r{text-align:right}"
    " .f{float:left;width:20px;height:8px} .g{float:right;width:12px} .k{display:inline-block;width:25px}"
    " .m{margin:0 6px} .h{display:none} .z{font-size:20px} .v{vertical-align:bottom} .t{height:30px}"
    " .s{border-collapse:collapse} .e{border-spacing:6px 2px} .i{text-indent:15%}";

template <size_t N>
const char* pick(const char* const (&From)[N], uint32_t I) {
  return From[I % N];
}

const char* const kClasses[] = {"", "", "w", "x", "p", "q", "b", "n", "c", "r", "f",
                                "k", "m", "h", "z", "v", "t", "s", "e", "i", "p n", "b c"};
const char* const kTableStyles[] = {"", "", "width:100%", "width:70%", "width:300px", "table-layout:fixed;width:250px",
                                    "border-collapse:collapse", "border:3px solid;padding:2px", "margin:0 10%",
                                    "min-width:400px", "max-width:200px"};
const char* const kCellStyles[] = {"", "", "", "width:40px", "width:25%", "padding:3%", "text-indent:20%",
                                   "height:40px", "white-space:nowrap", "word-break:break-all", "min-width:60px",
                                   "vertical-align:middle", "text-align:justify", "display:none", "font-size:3vw"};
const char* const kTexts[] = {"", "qq", "rr ss tt", "uuuuuuuuuuuuu vv", "a b c d e f g h", "w"};
// Cell content, with a slot for a word or two.
const char* const kPieces[] = {"%",
                               "%",
                               "<b>%</b>",
                               "<i>% <span class=n>%</span></i>",
                               "<div>%</div>",
                               "<p class=c>%</p>",
                               "<span class=f></span>%",
                               "<div class=g>%</div>",
                               "%<br>",
                               "<span class=k>%</span>",
                               "<span class=n>%</span>",
                               "<table><tr><td>%</td><td>x</td></tr></table>",
                               "<ul><li>%</li></ul>",
                               "<span class=z>%</span>"};
// Presentational attributes with values a fresh parse reads as the edit
// does: a colspan that is no integer, a cellpadding or border that is no
// integer and a border of "0" leave what the element had, by design, which
// a fresh parse never had.
struct TAttributeValues {
  const char* Name;
  std::vector<const char*> Values;
};
const TAttributeValues kCellAttributes[] = {
    {"colspan", {"1", "2", "3"}},     {"rowspan", {"", "2", "3", "0", "1"}}, {"width", {"", "40", "25%"}},
    {"height", {"", "40"}},           {"nowrap", {"", "1"}},                 {"align", {"", "center", "right"}},
    {"valign", {"", "bottom", "top"}}, {"bgcolor", {"", "red"}}};
const TAttributeValues kTableAttributes[] = {{"cellspacing", {"", "0", "5", "1"}}, {"cellpadding", {"0", "5", "1", "12"}},
                                             {"border", {"", "1", "5", "3"}},      {"width", {"", "80%", "200", "50"}},
                                             {"align", {"", "center", "right"}}};

template <size_t N>
void setPicked(TElement& E, const TAttributeValues (&From)[N], uint32_t Name, uint32_t Value) {
  const TAttributeValues& a = From[Name % N];
  E.SetAttribute(Utf8ToString(a.Name), Utf8ToString(a.Values[Value % a.Values.size()]));
}
const int kWidths[] = {800, 640, 400, 260, 180, 90, 40, 1200, 333};

std::string fill(const char* Piece, const std::string& Words) {
  std::string s;
  for (const char* p = Piece; *p; ++p) s += *p == '%' ? Words : std::string(1, *p);
  return s;
}

std::string words(std::mt19937& Rng) {
  std::string s;
  const int n = 1 + int(Rng() % 4);
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    s.append(1 + Rng() % 10, char('a' + Rng() % 26));
  }
  return s;
}

std::string cellContent(std::mt19937& Rng) {
  std::string s;
  const int n = int(Rng() % 4);  // some cells empty
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += fill(pick(kPieces, Rng()), words(Rng));
  }
  return s;
}

std::string randomTable(std::mt19937& Rng) {
  std::ostringstream s;
  s << "<table";
  if (const char* st = pick(kTableStyles, Rng()); *st) s << " style='" << st << "'";
  if (const char* c = pick(kClasses, Rng()); Rng() % 4 == 0 && *c) s << " class='" << c << "'";
  s << ">";
  if (Rng() % 6 == 0) s << "<caption>" << words(Rng) << "</caption>";
  if (Rng() % 5 == 0) {
    static const char* const cols[] = {"", "50", "20%", "120"};
    for (int i = 0, n = 1 + int(Rng() % 3); i < n; ++i)
      s << "<col" << (*pick(cols, Rng()) ? std::string(" width=") + pick(cols, Rng()) : "") << ">";
  }
  const int rows = 1 + int(Rng() % 5), cols = 1 + int(Rng() % 4);
  const int head = Rng() % 5 == 0 ? 1 : 0;
  const bool bodies = Rng() % 3 == 0;
  for (int r = 0; r < rows; ++r) {
    if (r == 0 && head) s << "<thead>";
    if (r == head && bodies) s << "<tbody>";
    s << "<tr" << (Rng() % 6 == 0 ? std::string(" class='") + pick(kClasses, Rng()) + "'" : "") << ">";
    const int n = Rng() % 6 == 0 ? 1 + int(Rng() % cols) : cols;  // some rows short
    for (int c = 0; c < n; ++c) {
      const char* tag = Rng() % 8 == 0 ? "th" : "td";
      s << "<" << tag;
      if (Rng() % 7 == 0) s << " colspan=" << 2 + Rng() % 2;
      if (Rng() % 8 == 0) s << " rowspan=" << 2 + Rng() % 2;
      if (const char* st = pick(kCellStyles, Rng()); *st) s << " style='" << st << "'";
      if (const char* cl = pick(kClasses, Rng()); Rng() % 3 == 0 && *cl) s << " class='" << cl << "'";
      s << ">" << cellContent(Rng) << "</" << tag << ">";
    }
    s << "</tr>";
    if (r == 0 && head) s << "</thead>";
  }
  if (bodies) s << "</tbody>";
  s << "</table>";
  return s.str();
}

// A step: a layout at a width, or an edit. Its numbers are resolved
// against the tree when it runs, so any subset of a sequence is one.
enum TStepKind : uint8_t {
  skLayout,      // at kWidths[A]
  skText,        // a text node in the table gets other text
  skInner,       // an element in a cell gets other content
  skCellAttribute,
  skClass,       // of the table or anything in it
  skStyle,       // the style attribute of the table or anything in it
  skInsertRow,   // a row of cells under a section (or the table), at a place
  skDeleteRow,
  skInsertCell,  // a cell in a row, at a place
  skDeleteCell,
  skMoveCell,    // a cell into another row, at a place
  skTableAttribute,
  skGrid,        // a row or column edit of the data grid
  skCount
};

struct TStep {
  TStepKind Kind = skLayout;
  uint32_t A = 0, B = 0, C = 0;
};
using TSteps = std::vector<TStep>;

TSteps randomSteps(std::mt19937& Rng) {
  TSteps steps = {{skLayout, uint32_t(Rng()), 0, 0}};
  for (int round = 0, rounds = 1 + int(Rng() % 3); round < rounds; ++round) {
    for (int i = 0, n = 1 + int(Rng() % 3); i < n; ++i) {
      // Braced lists draw their numbers left to right: the same steps on
      // every compiler.
      steps.push_back({TStepKind(1 + Rng() % (skCount - 1)), uint32_t(Rng()), uint32_t(Rng()), uint32_t(Rng())});
    }
    steps.push_back({skLayout, uint32_t(Rng()), 0, 0});
  }
  return steps;
}

// A table whose markup begins with this comment stands on a page whose
// markup names no html, head or body tag: the document is its own body.
const std::string kNoBodyTags = "<!-- no body tags -->";

std::string page(const std::string& Table) {
  if (Table.starts_with(kNoBodyTags))
    return std::string("<!DOCTYPE html><style>") + kSheet + "</style>" + Table + "<p>after</p>";
  return std::string("<!DOCTYPE html><html><head><style>") + kSheet + "</style></head><body>" + Table +
         "<p>after</p></body></html>";
}

TTableElement* tableOf(THtDocument& Doc) {
  for (THtNode* n = &Doc; n; n = n->NextNode())
    if (auto* t = dynamic_cast<TTableElement*>(n)) return t;
  return nullptr;
}

// The table and the nodes inside it, in document order, that Keep takes.
std::vector<TElement*> inTable(THtDocument& Doc, const std::function<bool(TElement*)>& Keep) {
  std::vector<TElement*> out;
  TTableElement* t = tableOf(Doc);
  if (!t) return out;
  const THtNode* after = t->Last() ? t->Last()->NextNode() : t->NextNode();
  for (THtNode* n = t; n && n != after; n = n->NextNode())
    if (auto* e = AsElement(n); e && Keep(e)) out.push_back(e);
  return out;
}

bool isCell(const TElement* E) { return !E->IsText() && (E->Tag() == u"td" || E->Tag() == u"th"); }
bool isRow(const TElement* E) { return !E->IsText() && E->Tag() == u"tr"; }

template <class T>
T* at(const std::vector<T*>& V, uint32_t I) {
  return V.empty() ? nullptr : V[I % V.size()];
}

// Places New in Parent before its child I (or last).
void placeIn(TElement* Parent, TElement* New, uint32_t I) {
  const uint32_t n = uint32_t(Parent->Count()), k = I % (n + 1);
  TElement* before = k < n ? AsElement(Parent->GetNode(int(k))) : nullptr;
  if (before && before != New) Parent->InsertBefore(before, New);
  else Parent->Add(New);
}

// The table's own parts, which hold rows or describe columns.
bool isStructure(const TElement* E) {
  const StringView t = E->Tag();
  return t == u"table" || t == u"thead" || t == u"tbody" || t == u"tfoot" || t == u"tr" || t == u"col" ||
         t == u"colgroup";
}

void applyStep(THtDocument& Doc, const TStep& S) {
  const auto any = [](TElement* e) { return !e->IsText(); };
  switch (S.Kind) {
    case skLayout:
    case skCount: break;
    case skText:
      // Text nodes only: a line break is a text element too, whose content
      // markup does not write.
      if (TElement* t = at(inTable(Doc, [](TElement* e) { return e->IsText() && e->Tag().empty(); }), S.A))
        t->SetContent(Utf8ToString(pick(kTexts, S.B)));
      break;
    case skInner:
      if (TElement* e = at(inTable(Doc, [](TElement* e) { return !e->IsText() && !isStructure(e); }), S.A)) {
        std::mt19937 rng(S.B);
        e->SetInnerHTML(Utf8ToString(cellContent(rng)));
      }
      break;
    case skCellAttribute:
      if (TElement* c = at(inTable(Doc, isCell), S.A)) setPicked(*c, kCellAttributes, S.B, S.C);
      break;
    case skClass:
      if (TElement* e = at(inTable(Doc, any), S.A)) e->SetAttribute(u"class", Utf8ToString(pick(kClasses, S.B)));
      break;
    case skStyle:
      if (TElement* e = at(inTable(Doc, any), S.A))
        e->SetAttribute(u"style", Utf8ToString(e->Tag() == u"table" ? pick(kTableStyles, S.B) : pick(kCellStyles, S.B)));
      break;
    case skInsertRow: {
      TElement* p = at(inTable(Doc, [](TElement* e) {
                         return !e->IsText() && (e->Tag() == u"tbody" || e->Tag() == u"thead" || e->Tag() == u"tfoot");
                       }),
                       S.A);
      if (!p) break;
      TElement* row = Doc.CreateElement(u"tr").release();
      placeIn(p, row, S.B);
      std::mt19937 rng(S.C);
      std::string cells;
      for (int i = 0, n = 1 + int(S.C % 3); i < n; ++i) cells += "<td>" + cellContent(rng) + "</td>";
      row->SetInnerHTML(Utf8ToString(cells));
      break;
    }
    case skDeleteRow:
      if (TElement* r = at(inTable(Doc, isRow), S.A); r && r->Parent()) r->Parent()->DeleteChild(r);
      break;
    case skInsertCell: {
      TElement* r = at(inTable(Doc, isRow), S.A);
      if (!r) break;
      TElement* cell = Doc.CreateElement(S.C % 5 == 0 ? u"th" : u"td").release();
      placeIn(r, cell, S.B);
      std::mt19937 rng(S.C);
      cell->SetInnerHTML(Utf8ToString(cellContent(rng)));
      break;
    }
    case skDeleteCell:
      if (TElement* c = at(inTable(Doc, isCell), S.A); c && c->Parent()) c->Parent()->DeleteChild(c);
      break;
    case skMoveCell: {
      TElement* c = at(inTable(Doc, isCell), S.A);
      TElement* r = at(inTable(Doc, isRow), S.B);
      if (c && r && !r->HasAsParent(c)) placeIn(r, c, S.C);
      break;
    }
    case skTableAttribute:
      if (TTableElement* t = tableOf(Doc)) setPicked(*t, kTableAttributes, S.B, S.C);
      break;
    case skGrid:
      if (TTableElement* t = tableOf(Doc)) GridEditStep(*t, S.B, S.C);
      break;
  }
}

// Empty when the table lays out at every layout step as a fresh parse of
// its markup at that width, and a second layout changes nothing; else the
// first difference.
std::string check(const std::string& Table, const TSteps& Steps) {
  struct TLaidOut {
    size_t Step;
    int Width;
    String Markup;
    std::string Dump;
  };
  std::vector<TLaidOut> laid;
  {
    THtDocument doc(&TAhemCanvas::ClassType);
    doc.Parse(Utf8ToString(page(Table)));
    int width = 0;
    for (size_t i = 0; i < Steps.size(); ++i) {
      if (Steps[i].Kind != skLayout) {
        applyStep(doc, Steps[i]);
        continue;
      }
      width = kWidths[Steps[i].A % std::size(kWidths)];
      doc.CalcSize(width, 600);
      laid.push_back({i, width, PageMarkup(doc), LayoutDump(doc)});
    }
    if (laid.empty()) return {};
    // Edits after the last layout are laid out at its width too.
    if (Steps.back().Kind != skLayout) {
      doc.CalcSize(width, 600);
      laid.push_back({Steps.size(), width, PageMarkup(doc), LayoutDump(doc)});
    }
    doc.CalcSize(width, 600);
    if (const std::string again = LayoutDump(doc); again != laid.back().Dump)
      return DumpDifference("a second layout at " + std::to_string(width) + " differs", again, laid.back().Dump);
  }
  // The fresh pages only now: a page parsed between the layouts of the one
  // under test counts as a change of every style, and nothing is kept.
  for (const TLaidOut& l : laid) {
    THtDocument fresh(&TAhemCanvas::ClassType);
    fresh.Parse(l.Markup);
    // Edits can make trees that markup cannot say (a row outside any
    // table part, a cell in a caption): a fresh parse reads another tree.
    if (PageMarkup(fresh) != l.Markup) continue;
    fresh.CalcSize(l.Width, 600);
    const std::string expected = JoinNeighbourTexts(LayoutDump(fresh)), got = JoinNeighbourTexts(l.Dump);
    if (got != expected)
      return DumpDifference("layout of step " + std::to_string(l.Step) + " at " + std::to_string(l.Width) +
                                " differs from a fresh parse",
                            got, expected);
  }
  return {};
}

// The table's markup with one thing less, or empty when there is no such
// thing: What picks the node to remove, an attribute to drop, or a word
// or letter to cut.
std::string smaller(const std::string& Table, int What, size_t I) {
  THtDocument doc(&TAhemCanvas::ClassType);
  doc.Parse(Utf8ToString(page(Table)));
  TTableElement* t = tableOf(doc);
  if (!t) return {};
  std::vector<TElement*> nodes = inTable(doc, [t](TElement* e) { return e != t; });
  std::vector<TElement*> all = inTable(doc, [](TElement* e) { return !e->IsText(); });
  switch (What) {
    case 0:  // a node and what it holds
      if (I >= nodes.size()) return {};
      nodes[I]->Parent()->DeleteChild(nodes[I]);
      break;
    case 1: {  // an attribute
      for (TElement* e : all) {
        THtAttributes* a = e->Attributes();
        const size_t n = a ? size_t(a->Count) : 0;
        if (I < n) {
          a->ClearAttr(String(a->GetName(int(I))));
          return StringToUtf8(t->GetOuterHTML());
        }
        I -= n;
      }
      return {};
    }
    case 2: {  // the last word of a text, or its last letter
      std::vector<TElement*> texts = inTable(doc, [](TElement* e) { return e->IsText() && e->Tag().empty(); });
      if (I >= texts.size()) return {};
      String s = texts[I]->Content();
      const size_t space = s.rfind(u' ');
      if (space != String::npos && space > 0) s.erase(space);
      else if (s.size() > 1) s.pop_back();
      else return {};
      texts[I]->SetContent(s);
      break;
    }
    default: return {};
  }
  return StringToUtf8(t->GetOuterHTML());
}

struct TCase {
  std::string Table;
  TSteps Steps;
};

// Greedy: each cut that keeps the failure is kept, until none does.
TCase shrink(TCase C) {
  const auto fails = [](const TCase& c) { return !check(c.Table, c.Steps).empty(); };
  for (bool cut = true; cut;) {
    cut = false;
    for (size_t i = 0; i < C.Steps.size(); ++i) {
      TCase trial = C;
      trial.Steps.erase(trial.Steps.begin() + long(i));
      if (fails(trial)) {
        C = std::move(trial);
        cut = true;
        --i;
      }
    }
    for (int what = 0; what < 3; ++what)
      for (size_t i = 0; i < 400; ++i) {
        TCase trial = C;
        trial.Table = smaller(C.Table, what, i);
        if (trial.Table.empty()) {
          if (what != 1) break;  // attributes: the count runs over every element
          continue;
        }
        if (trial.Table != C.Table && fails(trial)) {
          C = std::move(trial);
          cut = true;
          --i;
        }
      }
  }
  return C;
}

std::string asRow(const TCase& C) {
  static const char* const names[] = {"skLayout",      "skText",        "skInner",      "skCellAttribute", "skClass",
                                      "skStyle",       "skInsertRow",   "skDeleteRow",  "skInsertCell",    "skDeleteCell",
                                      "skMoveCell",    "skTableAttribute", "skGrid"};
  std::ostringstream s;
  s << "{\"";
  for (char ch : C.Table) s << (ch == '"' || ch == '\\' ? "\\" : "") << ch;
  s << "\", {";
  for (size_t i = 0; i < C.Steps.size(); ++i) {
    const TStep& st = C.Steps[i];
    s << (i ? ", " : "") << "{" << names[st.Kind] << ", " << st.A << "u, " << st.B << "u, " << st.C << "u}";
  }
  s << "}},";
  return s.str();
}

// Cases the seeds once found laying out otherwise than fresh, cut down.
const TCase kFound[] = {
    // A font sized in viewport units: styled at the parse, the fresh page
    // kept a line height worked out with no viewport.
    {"<table><tbody><tr><td style=\"font-size:3vw\"> r</td></tr></tbody></table>",
     {{skTableAttribute, 1737718078u, 2917167425u, 3574738934u}, {skLayout, 4047412043u, 0u, 0u}}},
    // A column of no set width kept the width a cell since deleted had set
    // for it, and a span's need went to it first.
    {"<table><tbody><tr><td></td><td></td><th colspan=\"3\"><i><span>p</span></i></th><td></td></tr><tr><th></th><td>"
     "</td><td style=\"width:25%\"></td><td></td></tr><tr><td></td><td><table><tbody><tr><td></td><td></td></tr></tbody>"
     "</table></td><td></td></tr></tbody></table>",
     {{skLayout, 4132841036u, 0u, 0u}, {skDeleteCell, 3408698039u, 2612800024u, 2303935829u}}},
    // A row restyled between two layouts at one width: its cell, restyled
    // too, kept its padding of a percentage unworked.
    {"<table><tbody><tr><td class=q>x</td></tr></tbody></table>",
     {{skLayout, 1u, 0u, 0u}, {skStyle, 2u, 5u, 0u}, {skLayout, 1u, 0u, 0u}}},
    // Rows laid out again where the last layout placed them, below a row
    // 19.98 px high: their heights, bottom less top, came out a little
    // under 42 and 2, and the spanning cell's need was shared out as 23
    // and 22 px where a fresh layout shares it as 22 and 22. The padding
    // in viewport units restyles, and so lays out, at every layout.
    {"<table><tbody><tr><td style=\"padding:3vw\"></td></tr><tr><td rowspan=\"2\" style=\"height:91px\"></td>"
     "<td style=\"height:40px\"></td></tr><tr><td></td></tr></tbody></table>",
     {{skLayout, 8u, 0u, 0u}}},
};

TEST(EditedRandomTablesAtOtherWidths, FoundCasesLayOutAsAFreshParse) {
  for (const TCase& c : kFound) EXPECT_EQ(check(c.Table, c.Steps), "") << asRow(c);
}

TEST(EditedRandomTablesAtOtherWidths, LayOutAsAFreshParse) {
  // 100 seeds from 1, or TARNWICK_SEEDS from TARNWICK_SEED; every fourth
  // page names no body tag.
  const uint32_t first = FirstSweepSeed(), count = SweepSeedCount(100);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::mt19937 rng(seed);
    TCase c;
    c.Table = randomTable(rng);
    c.Steps = randomSteps(rng);
    if (seed % 4 == 0) c.Table = kNoBodyTags + c.Table;
    if (check(c.Table, c.Steps).empty()) continue;
    const TCase fewest = shrink(c);
    ADD_FAILURE() << "seed " << seed << ": " << check(fewest.Table, fewest.Steps) << "\nfewest: " << asRow(fewest);
  }
}

}  // namespace
}  // namespace ht::testing
