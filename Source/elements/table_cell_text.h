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

// Adds the same text, and answers whether it can change only through a
// write inside the cell (a children list, a tag, an attribute or a text's
// content). A text's part is what its last layout showed of it, so it is
// settled only when that layout showed the whole of its current content
// and the content holds no blank a later layout could hide or keep (a
// space may when SpacesMatter is false: the reader drops spaces). Inline
// elements of the plain element class are read through; any other kind
// of child is not settled.
bool AppendSettledCellText(TElement* Cell, String& Out, bool SpacesMatter);

}  // namespace ht
