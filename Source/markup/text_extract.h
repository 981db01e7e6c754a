#pragma once
// What the plain-text readings of a node tree share with readers that take
// a shortcut through the same text (a table sort reading its key cells).
namespace ht {

class THtNode;

// Whether N's raw inner text is empty whatever it holds: comments,
// processing instructions, CDATA, script, style and noscript.
bool HoldsNoRawText(const THtNode& N);

}  // namespace ht
