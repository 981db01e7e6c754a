#include "elements/table_cell_text.h"

#include "document/element.h"
#include "layout/text_element.h"
#include "markup/node_list.h"
#include "markup/text_extract.h"

namespace ht {

void AppendCellText(TElement* Cell, String& Out) {
  if (HoldsNoRawText(*Cell)) return;
  THtNodeList* nodes = Cell->ChildNodeList();
  if (!nodes) return;
  const size_t start = Out.size();
  for (THtNode* child : *nodes) {
    // Only a text element of exactly the text class: a derived class may
    // answer its raw text otherwise.
    if (child->ClassRefOf() == &TTextElement::ClassType) {
      auto* text = static_cast<TTextElement*>(child);
      if (text->HasFlag(efLineBreak)) Out += u"\r\n";
      else text->AppendVisibleText(Out);
    } else if (auto* h = dynamic_cast<THtmlNode*>(child)) {
      Out += h->GetRawInnerText();
    } else {
      Out.resize(start);
      Out += Cell->GetRawInnerText();
      return;
    }
  }
}

namespace {

// A line break always reads as one. Otherwise runs of blanks are what a
// layout hides or shortens, and only whole runs of one kind: a text
// without tabs or line feeds shows all of its content but some spaces, or
// nothing before its first layout.
bool settledText(TTextElement* Text, String& Out, bool SpacesMatter) {
  if (Text->HasFlag(efLineBreak)) {
    Out += u"\r\n";
    return true;
  }
  const size_t at = Out.size();
  Text->AppendVisibleText(Out);
  const String& content = Text->Content();
  if (content.empty()) return true;
  if (!Text->HasTextFlag(tfTextPrepared)) return false;
  for (char16_t c : content)
    if (c == u'\t' || c == u'\n' || c == u'\r' || (SpacesMatter && c == u' ')) return false;
  size_t i = at, j = 0;
  const size_t n = Out.size(), m = content.size();
  for (;;) {
    if (!SpacesMatter) {
      while (i < n && Out[i] == u' ') ++i;
      while (j < m && content[j] == u' ') ++j;
    }
    if (i == n || j == m) return i == n && j == m;
    if (Out[i] != content[j]) return false;
    ++i;
    ++j;
  }
}

enum class TRead { Settled, Unsettled, Foreign };

// The children of E as rawInnerText reads them.
TRead settledChildren(TElement* E, String& Out, bool SpacesMatter) {
  THtNodeList* nodes = E->ChildNodeList();
  if (!nodes) return TRead::Settled;
  TRead r = TRead::Settled;
  for (THtNode* child : *nodes) {
    const THtNodeClass* kind = child->ClassRefOf();
    if (kind == &TTextElement::ClassType) {
      if (!settledText(static_cast<TTextElement*>(child), Out, SpacesMatter)) r = TRead::Unsettled;
    } else if (kind == &TElement::ClassType) {
      auto* e = static_cast<TElement*>(child);
      if (HoldsNoRawText(*e)) continue;
      const TRead inner = settledChildren(e, Out, SpacesMatter);
      if (inner == TRead::Foreign) return inner;
      if (inner == TRead::Unsettled) r = inner;
    } else if (auto* h = dynamic_cast<THtmlNode*>(child)) {
      Out += h->GetRawInnerText();
      r = TRead::Unsettled;
    } else {
      return TRead::Foreign;
    }
  }
  return r;
}

}  // namespace

bool AppendSettledCellText(TElement* Cell, String& Out, bool SpacesMatter) {
  if (HoldsNoRawText(*Cell)) return true;
  const size_t start = Out.size();
  const TRead r = settledChildren(Cell, Out, SpacesMatter);
  if (r == TRead::Settled) return true;
  if (r == TRead::Foreign) {
    // Read as the general routine does, nested nodes of other kinds and all.
    Out.resize(start);
    AppendCellText(Cell, Out);
  }
  return false;
}

}  // namespace ht
