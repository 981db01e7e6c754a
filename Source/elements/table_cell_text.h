#pragma once
// A cell's text as sorting reads it: what GetRawInnerText gives, read
// straight from the cell's child texts instead of building a string for
// every node on the way.
#include "platform/rtl/string.h"

namespace ht {

class TElement;

// Adds Cell->GetRawInnerText() to the end of Out. Plain child texts are read
// in place; every other child (an inline element, a line break, a comment)
// gives its own GetRawInnerText, and a cell that holds no content of its own
// (a script's or comment's kind) goes through the general routine whole.
void AppendCellText(TElement* Cell, String& Out);

}  // namespace ht
