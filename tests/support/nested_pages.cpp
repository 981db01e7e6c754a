#include "support/nested_pages.h"

#include <cctype>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace ht::testing {

namespace {

const char* const kAligns[] = {"top", "middle", "bottom", "baseline"};

// Writes a random page. Every draw is a statement of its own (never two in
// one expression, whose order the compiler picks), so that a seed gives the
// same page everywhere.
class TNestedWriter {
 public:
  explicit TNestedWriter(unsigned Seed) : Rng(Seed) {}

  std::string Page() {
    Content(0, Pick(2, 5));
    return Out;
  }

  std::mt19937 Rng;

 private:
  std::string Out;
  int Next = 1;

  int Pick(int Lo, int Hi) { return Lo + int(Rng() % uint32_t(Hi - Lo + 1)); }
  bool OneIn(int N) { return Rng() % uint32_t(N) == 0; }
  std::string Num(int Lo, int Hi) { return std::to_string(Pick(Lo, Hi)); }

  // Spaces around them, so that no tag joins two words into one.
  void Words(int N) {
    if (N == 0) return;
    for (int i = 0; i < N; ++i) Out += " w" + std::to_string(Next++);
    Out += ' ';
  }
  // A height, a width or a vertical alignment, each now and then.
  void MaybeHeight(int Lo, int Hi) {
    if (OneIn(2)) Out += "height:" + Num(Lo, Hi) + "px;";
  }
  void MaybeWidth(int Lo, int Hi) {
    if (OneIn(2)) Out += "width:" + Num(Lo, Hi) + "px;";
  }
  void MaybeAlign() {
    if (OneIn(5)) return;
    Out += "vertical-align:";
    Out += kAligns[Rng() % 4];
    Out += ';';
  }
  void MaybeRelative() {
    if (OneIn(3)) Out += "position:relative;";
  }

  void Content(int Depth, int Boxes) {
    for (int i = 0; i < Boxes; ++i) {
      if (i) Out += ' ';
      Box(Depth);
    }
  }

  // One box; below the third level of nesting, or past 250 words, one
  // that holds no others.
  void Box(int Depth) {
    switch (Depth >= 3 || Next > 250 ? Pick(0, 5) : Pick(0, 13)) {
      case 0:
        Words(Pick(1, 8));
        break;
      case 1:
        Out += "<p>";
        Words(Pick(1, 20));
        Out += "</p>";
        break;
      case 2:
        Footnote();
        break;
      case 3:
        Overflowing();
        break;
      case 4:
        Absolute();
        break;
      case 5: {  // a block taller than its words, maybe than the page
        Out += "<div style=\"height:" + Num(20, 1200) + "px\">";
        Words(Pick(0, 4));
        Out += "</div>";
        break;
      }
      case 6:
      case 7:
        Table(Depth);
        break;
      case 8:
        InlineBlock(Depth);
        break;
      case 9:
        Float(Depth);
        break;
      case 10:
        Flex(Depth);
        break;
      case 11:
        Out += "<div style=\"position:relative;";
        MaybeHeight(10, 400);
        Out += "\">";
        Content(Depth + 1, Pick(1, 3));
        Out += "</div>";
        break;
      case 12:
        List(Depth);
        break;
      default:  // a float going on over pages, words beside it
        Out += OneIn(2) ? "<div style=\"float:left;width:" : "<div style=\"float:right;width:";
        Out += Num(30, 120) + "px\">";
        Words(Pick(10, 40));
        Out += "</div>";
        Words(Pick(0, 12));
    }
  }

  // A note called from a line of words.
  void Footnote() {
    Words(Pick(0, 3));
    Out += "<span style=\"float:footnote\">";
    Words(Pick(1, 6));
    Out += "</span> ";
    Words(Pick(0, 3));
  }

  // A box of a set height its lines overflow: a block or an inline block.
  void Overflowing() {
    const bool inlineBlock = OneIn(2);
    Out += inlineBlock ? "<span style=\"display:inline-block;" : "<div style=\"";
    Out += "height:" + Num(5, 80) + "px;";
    MaybeWidth(20, 120);
    Out += "\">";
    Words(Pick(3, 20));
    Out += inlineBlock ? "</span>" : "</div>";
  }

  // An absolute box placed by a top or bottom inset (pixels or a share of
  // its containing block), or at its static place; its lines may run on.
  void Absolute() {
    Out += "<div style=\"position:absolute;";
    switch (Rng() % 5) {
      case 0:
        break;
      case 1:
        Out += "top:" + Num(0, 100) + "%;";
        break;
      case 2:
        Out += "bottom:" + Num(0, 100) + "%;";
        break;
      case 3:
        Out += "top:" + Num(0, 400) + "px;";
        break;
      default:
        Out += "bottom:" + Num(0, 400) + "px;";
    }
    Out += "width:" + Num(20, 120) + "px\">";
    Words(Pick(1, 12));
    Out += "</div>";
  }

  // Rows of cells of set heights (some taller than the page) and vertical
  // alignments.
  void Table(int Depth) {
    Out += "<table>";
    for (int rows = Pick(1, 2); rows > 0; --rows) {
      Out += "<tr>";
      for (int cells = Pick(1, 3); cells > 0; --cells) {
        Out += "<td style=\"";
        if (OneIn(3)) Out += "height:" + Num(10, 900) + "px;";
        else MaybeHeight(10, 200);
        MaybeAlign();
        MaybeRelative();
        MaybeWidth(20, 100);
        Out += "\">";
        Content(Depth + 1, Pick(1, 3));
        Out += "</td>";
      }
      Out += "</tr>";
    }
    Out += "</table>";
  }

  void InlineBlock(int Depth) {
    Words(Pick(0, 3));
    Out += " <span style=\"display:inline-block;";
    MaybeHeight(10, 400);
    MaybeWidth(20, 120);
    MaybeAlign();
    MaybeRelative();
    Out += "\">";
    Content(Depth + 1, Pick(1, 3));
    Out += "</span> ";
    Words(Pick(0, 3));
  }

  void Float(int Depth) {
    Out += OneIn(2) ? "<div style=\"float:left;" : "<div style=\"float:right;";
    Out += "width:" + Num(30, 120) + "px;";
    MaybeHeight(10, 300);
    MaybeRelative();
    Out += "\">";
    Content(Depth + 1, Pick(1, 3));
    Out += "</div>";
    Words(Pick(0, 12));
  }

  void Flex(int Depth) {
    Out += "<div style=\"display:flex;";
    if (OneIn(3)) Out += "flex-direction:column;";
    MaybeHeight(10, 300);
    MaybeRelative();
    Out += "\">";
    for (int items = Pick(1, 3); items > 0; --items) {
      if (OneIn(4)) {
        Words(Pick(1, 6));
        continue;
      }
      Out += "<div style=\"";
      MaybeWidth(20, 100);
      MaybeRelative();
      Out += "\">";
      Content(Depth + 1, Pick(1, 2));
      Out += "</div>";
    }
    Out += "</div>";
  }

  void List(int Depth) {
    const bool ordered = OneIn(2);
    Out += ordered ? "<ol" : "<ul";
    if (OneIn(3)) Out += " style=\"list-style-position:inside\"";
    Out += '>';
    for (int items = Pick(1, 3); items > 0; --items) {
      Out += "<li>";
      if (OneIn(3)) Content(Depth + 1, Pick(1, 2));
      else Words(Pick(5, 30));
      Out += "</li>";
    }
    Out += ordered ? "</ol>" : "</ul>";
  }
};

// Markup cut into tags, words and the spaces between them.
struct TToken {
  enum { Tag, Word, Space } Kind;
  std::string Text;
};

std::vector<TToken> tokens(const std::string& Body) {
  std::vector<TToken> out;
  for (size_t i = 0; i < Body.size();) {
    size_t e = i;
    if (Body[i] == '<') {
      e = Body.find('>', i);
      e = e == std::string::npos ? Body.size() : e + 1;
      out.push_back({TToken::Tag, Body.substr(i, e - i)});
    } else if (std::isspace(static_cast<unsigned char>(Body[i]))) {
      while (e < Body.size() && std::isspace(static_cast<unsigned char>(Body[e]))) ++e;
      out.push_back({TToken::Space, Body.substr(i, e - i)});
    } else {
      while (e < Body.size() && Body[e] != '<' && !std::isspace(static_cast<unsigned char>(Body[e]))) ++e;
      out.push_back({TToken::Word, Body.substr(i, e - i)});
    }
    i = e;
  }
  return out;
}

std::string tagName(const std::string& Tag) {
  size_t i = Tag[1] == '/' ? 2 : 1, e = i;
  while (e < Tag.size() && std::isalnum(static_cast<unsigned char>(Tag[e]))) ++e;
  return Tag.substr(i, e - i);
}

bool isStart(const TToken& T) { return T.Kind == TToken::Tag && T.Text.size() > 1 && T.Text[1] != '/'; }

// The end tag of the element Start begins, or Start itself where none is.
size_t endOf(const std::vector<TToken>& T, size_t Start) {
  const std::string name = tagName(T[Start].Text);
  int open = 0;
  for (size_t i = Start; i < T.size(); ++i) {
    if (T[i].Kind != TToken::Tag || tagName(T[i].Text) != name) continue;
    open += isStart(T[i]) ? 1 : -1;
    if (open == 0) return i;
  }
  return Start;
}

std::string join(const std::vector<TToken>& T, size_t SkipA = SIZE_MAX, size_t SkipB = SIZE_MAX, size_t From = 1,
                 size_t To = 0) {
  std::string s;
  for (size_t i = 0; i < T.size(); ++i)
    if (i != SkipA && i != SkipB && (i < From || i > To)) s += T[i].Text;
  return s;
}

// Every markup one step smaller than Body, biggest cuts first.
std::vector<std::string> smallerMarkups(const std::string& Body) {
  const std::vector<TToken> t = tokens(Body);
  std::vector<std::string> out;
  // Every run of spaces one space: no smaller, but easier to read.
  std::string spaced;
  for (const TToken& k : t) spaced += k.Kind == TToken::Space ? " " : k.Text;
  out.push_back(spaced);
  for (size_t i = 0; i < t.size(); ++i)
    if (isStart(t[i])) out.push_back(join(t, SIZE_MAX, SIZE_MAX, i, endOf(t, i)));
  for (size_t i = 0; i < t.size(); ++i)
    if (isStart(t[i])) out.push_back(join(t, i, endOf(t, i)));
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i].Kind == TToken::Word) out.push_back(join(t, i));
  for (size_t i = 0; i < t.size(); ++i) {
    if (!isStart(t[i])) continue;
    const std::string& tag = t[i].Text;
    const size_t open = tag.find("style=\"");
    if (open == std::string::npos) continue;
    const size_t from = open + 7, to = tag.find('"', from);
    if (to == std::string::npos) continue;
    auto with = [&](const std::string& Tag) {
      std::vector<TToken> u = t;
      u[i].Text = Tag;
      return join(u);
    };
    // Each declaration dropped.
    for (size_t d = from; d < to;) {
      size_t e = tag.find(';', d);
      e = e == std::string::npos || e > to ? to : e + 1;
      // The attribute goes with its last declaration.
      out.push_back(with(d == from && e == to ? tag.substr(0, open - 1) + tag.substr(to + 1)
                                              : tag.substr(0, d) + tag.substr(e)));
      d = e;
    }
    // Each number halved.
    for (size_t d = from; d < to;) {
      if (!std::isdigit(static_cast<unsigned char>(tag[d]))) {
        ++d;
        continue;
      }
      size_t e = d;
      while (e < to && std::isdigit(static_cast<unsigned char>(tag[e]))) ++e;
      const long n = std::stol(tag.substr(d, e - d));
      if (n > 0) out.push_back(with(tag.substr(0, d) + std::to_string(n / 2) + tag.substr(e)));
      d = e;
    }
  }
  return out;
}

// The words of Markup's text, its tags dropped.
std::set<std::string> textWords(const std::string& Markup) {
  std::set<std::string> words;
  std::string word;
  for (const TToken& t : tokens(Markup)) {
    if (t.Kind == TToken::Word) word += t.Text;
    else if (t.Kind == TToken::Space && !word.empty()) words.insert(std::exchange(word, std::string()));
  }
  if (!word.empty()) words.insert(word);
  return words;
}

}  // namespace

TNestedPage RandomNestedPage(unsigned Seed) {
  static const std::pair<float, float> papers[] = {{40, 25}, {40, 25}, {60, 40}, {105, 74}, {148, 105}, {148, 210}};
  TNestedWriter writer(Seed);
  TNestedPage page;
  page.Head = "<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style>";
  page.Body = writer.Page();
  const auto paper = papers[writer.Rng() % 6];
  page.W = paper.first;
  page.H = paper.second;
  return page;
}

std::string ShrinkMarkup(std::string Body, const std::function<bool(const std::string&)>& Fails) {
  // Dropping the tags between two words joins them into a word of their
  // own, which fails for being long: no cut may make a word Body lacks.
  const std::set<std::string> held = textWords(Body);
  auto joinsWords = [&](const std::string& Markup) {
    for (const std::string& w : textWords(Markup))
      if (!held.count(w)) return true;
    return false;
  };
  // Each pass tries the cuts in order, going on from the one that last
  // succeeded (the ones before it failed already), until a whole pass
  // finds none.
  for (bool cut = true; cut;) {
    cut = false;
    std::vector<std::string> smaller = smallerMarkups(Body);
    for (size_t i = 0; i < smaller.size();) {
      if (smaller[i] == Body || joinsWords(smaller[i]) || !Fails(smaller[i])) {
        ++i;
        continue;
      }
      Body = smaller[i];
      cut = true;
      smaller = smallerMarkups(Body);
    }
  }
  return Body;
}

}  // namespace ht::testing
