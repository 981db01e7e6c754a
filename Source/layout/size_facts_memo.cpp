// The size facts of an element are asked for when its boxes are built and
// again when it is laid out, in every pass. Between them nothing they read
// usually changes, so the answer is the last one's while its inputs stay:
// working them out reads a dozen declared sizes, which a table's thousands
// of cells pay twice per pass otherwise, and again on every relayout.
#include "document/document.h"
#include "layout/layout_style.h"

namespace ht {

void TElement::CalcSizeFlags(bool Reset) {
  const bool isRoot = !Container || Container == this;
  if (isRoot || !Document || DisplayOf(this) == dsNone) {
    // The root's facts start from its own: they are not a function of
    // the inputs alone. Hidden boxes keep theirs untouched.
    if (FMemos) FMemos->SizeFacts.Key.Known = false;
    return TStyledHTMLNode::CalcSizeFlags(Reset);
  }
  TSizeFactsKey key;
  key.Known = true;
  key.Style = StyleChangeStamp();
  key.Facts = Style();
  key.Container = Container;
  key.ContainerFlags = Container->SizeFlags;
  key.Display = uint8_t(DisplayOf(this));
  key.ContainerDisplay = uint8_t(DisplayOf(Container));
  key.Position = uint8_t(Style()->Position());
  key.UserWidth = GetUserWidth() != 0;
  TSizeFactsMemo& memo = Memos().SizeFacts;
  if (memo.Key == key) {
    // Working the facts out from none gives the bits they add to those
    // held (or the whole set, for boxes that replace them); doing it again
    // over its own result changes nothing.
    bool hit = true;
    if (Reset ? memo.Reset : SizeFlags == memo.Flags) SizeFlags = memo.Flags;
    else if (memo.Reset && SizeFlagsOnlyAdd()) SizeFlags |= memo.Flags;
    else hit = false;
    if (hit) {
      CalcRelativeEdges();
      return;
    }
  }
  TStyledHTMLNode::CalcSizeFlags(Reset);
  memo.Key = key;
  memo.Reset = Reset;
  memo.Flags = SizeFlags;
}

}  // namespace ht
