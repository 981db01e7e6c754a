#pragma once
// The prepared texts of one document, in document order, joined into one
// string (and its lower-cased twin, folded text by text), so that a text
// search runs over contiguous memory instead of visiting every text's
// element and string. The document owns one and frees it with itself. It
// answers only while the tree and every prepared text stay as they were
// (the tree change stamp and the prepared-text stamp); Take builds it again
// when either moved.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/rtl/string.h"

namespace ht {

class TElement;
class THtDocument;
class TTextElement;

class TJoinedTexts {
 public:
  // Makes the memo hold Doc as it is now, building it when it does not.
  void Take(THtDocument& Doc);
  // T's place among the texts; false when T is not one of them.
  bool IndexOf(const TElement* T, size_t& Index) const;
  // The search from text First, Offset into it as the text by text search
  // takes it; a match lies inside one text.
  TTextElement* Find(StringView Pattern, bool CaseSensitive, size_t First, int Offset, bool Down, int& TextPos);

 private:
  const String& text(bool CaseSensitive);
  // The text holding position P of the joined string.
  size_t textAt(size_t P) const;

  uint64_t FTree = 0, FTexts = 0;
  String FJoined, FFolded;
  bool FFoldedReady = false;
  std::vector<TTextElement*> FElements;
  std::vector<size_t> FStarts;  // each text's start in FJoined, then its size
  std::unordered_map<const TElement*, size_t> FIndex;
};

}  // namespace ht
