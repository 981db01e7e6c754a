/*
 * Finds a pattern in a document's texts with one scan over their joined string, then maps the hit
 * back to its element through the table of starts. Take must run first: IndexOf and Find read what
 * it gathered and compare no stamps themselves. The same starts serve the plain and the folded
 * string, since folding keeps each text's length.
 */
#include "layout/joined_texts.h"

#include <algorithm>

#include "document/document.h"
#include "layout/display_text_stamp.h"
#include "layout/text_element.h"
#include "markup/node_list.h"
#include "platform/rtl/case_mapping.h"

namespace ht {

void TJoinedTexts::Take(THtDocument& Doc) {
  if (FTree == TreeChangeStamp() && FTexts == DisplayTextStamp()) return;
  FJoined.clear();
  FFolded.clear();
  FFoldedReady = false;
  FElements.clear();
  FStarts.clear();
  FIndex.clear();
  for (TElement* e = &Doc; e; e = e->NextElement()) {
    if (!e->IsText()) continue;
    auto* t = static_cast<TTextElement*>(e);
    FIndex.emplace(t, FElements.size());
    FElements.push_back(t);
    FStarts.push_back(FJoined.size());
    FJoined += t->DisplayText;
  }
  // The closing entry gives the last text an end too: texts of 2 and 3 characters leave 0, 2, 5.
  FStarts.push_back(FJoined.size());
  FTree = TreeChangeStamp();
  FTexts = DisplayTextStamp();
}

bool TJoinedTexts::IndexOf(const TElement* T, size_t& Index) const {
  const auto at = FIndex.find(T);
  if (at == FIndex.end()) return false;
  Index = at->second;
  return true;
}

// First must be a valid text index. Pattern is compared as given, so without CaseSensitive it has
// to come lower-cased already.
TTextElement* TJoinedTexts::Find(StringView Pattern, bool CaseSensitive, size_t First, int Offset, bool Down,
                                 int& TextPos) {
  const StringView all = text(CaseSensitive);
  const size_t n = Pattern.size();
  const size_t start = FStarts[First], size = FStarts[First + 1] - start;
  // An offset outside the first text finds nothing in it.
  const bool inside = Offset >= 1 && size_t(Offset) <= size;
  if (Down) {
    const size_t from = inside ? start + size_t(Offset - 1) : start + size;
    for (size_t p = all.find(Pattern, from); p != StringView::npos; p = all.find(Pattern, p + 1)) {
      const size_t t = textAt(p);
      if (p + n > FStarts[t + 1]) continue;  // runs into the next text
      TextPos = int(p - FStarts[t]) + 1;
      return FElements[t];
    }
  } else {
    // The latest start allowed in the first text; before it every text
    // whole.
    long last = long(start) - 1;
    // Going up, Offset counts back from the text's end: with start 10, size 8, Offset 3 and a
    // pattern of 2, the latest start is 14, leaving the last two characters out.
    if (inside && long(start + size) - Offset - long(n) + 1 >= long(start))
      last = long(start + size) - Offset - long(n) + 1;
    while (last >= 0) {
      const size_t p = all.rfind(Pattern, size_t(last));
      if (p == StringView::npos) break;
      const size_t t = textAt(p);
      if (p + n <= FStarts[t + 1]) {
        TextPos = int(p - FStarts[t]) + 1;
        return FElements[t];
      }
      last = long(p) - 1;
    }
  }
  // As the text by text search leaves it: the last text's answer.
  TextPos = 0;
  return nullptr;
}

const String& TJoinedTexts::text(bool CaseSensitive) {
  if (CaseSensitive) return FJoined;
  if (!FFoldedReady) {
    FFolded.reserve(FJoined.size());
    String one;
    for (size_t i = 0; i + 1 < FStarts.size(); ++i) {
      LowerCaseSameLength(StringView(FJoined).substr(FStarts[i], FStarts[i + 1] - FStarts[i]), one);
      FFolded += one;
    }
    FFoldedReady = true;
  }
  return FFolded;
}

size_t TJoinedTexts::textAt(size_t P) const {
  // Empty texts share a start with the next one; upper_bound passes them, so starts 0, 3, 3, 7 put
  // position 3 in text 2.
  return size_t(std::upper_bound(FStarts.begin(), FStarts.end(), P) - FStarts.begin()) - 1;
}

}  // namespace ht
