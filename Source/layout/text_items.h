#pragma once
// Text lying directly inside a flex container: each run of it between the
// container's element children becomes an anonymous flex item, a block of
// its own standing in the row beside the other items, as browsers lay it
// out. A run of white space alone makes no item. The block is no node of
// the tree: the container keeps it (TElement::TextItems), as it keeps its
// ::before and ::after. The texts stay the container's children and take
// their run's block as their container, so their runs, painting, hit tests
// and selection all measure from the block's content box.
#include "document/element.h"

namespace ht {

class TFlow;

// Whether E lays its children out as flex items, and so its loose text in
// anonymous items: a flex container outside paged output (printed, a flex
// container is laid out as lines, its text among them).
bool GroupsLooseText(const TElement& E);
// Box building of such a container's children into Flow: element children
// as any block builds them, each run of text through its anonymous item,
// made or taken again in order; items left over are freed.
void BuildFlexChildBoxes(TElement& Owner, TFlow* Flow);
// Box building of an anonymous item's content: the texts of its run, into
// the item's own flow.
void BuildTextItemContent(TElement& Item, TFlow* Flow);
// The anonymous item whose run holds C, a child of a flex container; null
// when C lies in none.
TElement* TextItemOf(const TElement* C);

}  // namespace ht
