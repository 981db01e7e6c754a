#pragma once
// Work kept from what a subtree holds (a table's sort keys) hears of every
// write that could change it: a children list, an attribute set, a tag or a
// node's content written. The nodes layer knows nothing of the keepers: one
// watcher, set by the layer that keeps such work, is called with the node
// written, and only while some work is kept, so writes cost one load
// otherwise.
#include <atomic>

namespace ht {

class THtNode;

using TContentWatcher = void (*)(THtNode* Written);

// The watcher called for writes while any work is kept.
void SetContentWatcher(TContentWatcher Watcher);
// Keepers count the work they keep: writes reach the watcher while the
// count is above 0.
void AddContentWatch();
void RemoveContentWatch();

namespace content_watch_detail {
extern std::atomic<int> watches;
void notify(THtNode* Written);
}  // namespace content_watch_detail

inline void NoteContentWrite(THtNode* Written) {
  if (Written && content_watch_detail::watches.load(std::memory_order_relaxed) > 0)
    content_watch_detail::notify(Written);
}

}  // namespace ht
