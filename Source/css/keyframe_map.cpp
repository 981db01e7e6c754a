/*
 * Files keyframe sections under the name of their rule and, within it, by percentage. The map
 * looks up or creates the list for a name, and the list then adds one item for each usable
 * selector of the section.
 */
#include "css/keyframe_map.h"

#include <cmath>

#include "markup/str_utils.h"

namespace ht {

void TCSSKeyFrameList::AddSection(TCSSSection* Section) {
  for (const TCSSSelector* s : *Section->Selectors) {
    const String text = SelectorText(*s);
    double v;
    if (SameTextAscii(text, u"from")) {
      v = 0;
    } else if (SameTextAscii(text, u"to")) {
      v = 100;
    } else {
      // A percentage needs at least one digit and its sign. The character check keeps other text
      // away from the number reader.
      if (text.size() < 2) continue;
      const StringView number = StringView(text).substr(0, text.size() - 1);
      bool digits = true;
      for (char16_t c : number)
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+')) digits = false;
      if (!digits) continue;
      v = FastStrToFloat(number);
      if (!(v >= 0 && v <= 100)) continue;
    }
    // Halves go to even, so 12.5 files under 12 and 13.5 under 14. A section with several
    // selectors is filed several times.
    AddObject(int32_t(std::nearbyint(v)), Section);
  }
}

TCSSKeyFrameMap::TCSSKeyFrameMap() : THtObjectDictionary(16, false, KeyField<&TCSSKeyFrameList::Name>) {}

// Empties the dictionary while the lists it points to are still alive; the members are destroyed
// before the base class.
TCSSKeyFrameMap::~TCSSKeyFrameMap() { Clear(); }

void TCSSKeyFrameMap::AddSection(StringView Name, TCSSSection* Section, bool Own) {
  TCSSKeyFrameList* list = FindList(Name);
  if (!list) {
    FLists.push_back(std::make_unique<TCSSKeyFrameList>());
    list = FLists.back().get();
    // The name is the dictionary's key field, so it must be set before AddObject.
    list->Name = String(Name);
    AddObject(list);
  }
  list->AddSection(Section);
  // A section may arrive twice; a second unique_ptr to it would free it twice.
  if (Own && FOwned.insert(Section).second) FSections.emplace_back(Section);
}

TCSSKeyFrameList* TCSSKeyFrameMap::FindList(StringView Name) const {
  TCSSKeyFrameList* list = nullptr;
  return TryGetValue(Name, list) ? list : nullptr;
}

}  // namespace ht
