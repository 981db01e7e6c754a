#pragma once
// Shared strings for the HTML tag names pages use, so that a node with one of
// them points at the shared string instead of holding a copy. The table is
// made once and only read afterwards, so any thread may ask.
#include <cstdint>

#include "platform/rtl/string.h"

namespace ht {

// The shared string equal to Name (case-sensitive), or null when Name is
// not a known tag name. Hash is HtTagHash of Name.
const String* KnownTagName(StringView Name, int32_t Hash);

}  // namespace ht
