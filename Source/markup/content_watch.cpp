/*
 * Holds the one watcher and the count of kept work behind the header's write check, in relaxed
 * atomics that order no other memory between threads.
 */
#include "markup/content_watch.h"

namespace ht {

namespace {
std::atomic<TContentWatcher> watcher{nullptr};
}  // namespace

namespace content_watch_detail {
std::atomic<int> watches{0};
void notify(THtNode* Written) {
  // Loading the pointer once keeps a concurrent reset to null from slipping between the test and
  // the call.
  if (TContentWatcher w = watcher.load(std::memory_order_relaxed)) w(Written);
}
}  // namespace content_watch_detail

void SetContentWatcher(TContentWatcher Watcher) { watcher.store(Watcher, std::memory_order_relaxed); }
void AddContentWatch() { content_watch_detail::watches.fetch_add(1, std::memory_order_relaxed); }
void RemoveContentWatch() { content_watch_detail::watches.fetch_sub(1, std::memory_order_relaxed); }

}  // namespace ht
