#pragma once
// An element's children list changed (a child added, moved in or out,
// deleted, or new inner markup): the element (its :empty, its ::after's
// place) and every child (their places among their siblings, for the
// structural pseudo-classes and sibling combinators) restyle on the next
// pass, and the next layout starts from scratch, since the runs of the
// children that came or went sit in flows no restyle marks; but for a
// fresh element appended to a block and what is put inside it.
namespace ht {

class TElement;

// True when the change is laid out with a fresh element appended to a
// block (see THtDocument::FAppended) rather than in full, or needs no
// layout (Parent stands outside the document's tree).
bool NoteChildrenChanged(TElement* Parent);

// E is a plain block element, or the document when it is its own body:
// an append to it may be styled and laid out alone.
bool IsPlainBlockClass(const TElement& E);
// E stands in its document's tree (the document is its root), or may:
// the walk to the root is bounded.
bool InDocumentTree(const TElement& E);

}  // namespace ht
