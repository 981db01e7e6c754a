#include "platform/rtl/process_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace ht {

bool ReserveHugePageHeap(size_t Bytes) {
  constexpr uintptr_t kHuge = 2 * 1024 * 1024;
  // The largest threshold the allocator takes: blocks below it (a 4 MB
  // bitmap, a long text buffer) come from the advised heap.
  constexpr int kMmapThreshold = 32 * 1024 * 1024;
  // Freeing the growing block must not hand the room straight back: the
  // pad stays well below the trim threshold set here.
  constexpr size_t kLargest = size_t(1) << 30;
  if (Bytes < kHuge) return false;
  const int pad = int(std::min(Bytes, kLargest));
  if (!mallopt(M_MMAP_THRESHOLD, kMmapThreshold) || !mallopt(M_TRIM_THRESHOLD, INT_MAX) ||
      !mallopt(M_TOP_PAD, pad))
    return false;
  char* const low = static_cast<char*>(sbrk(0));
  // One block larger than any free room at the top makes the heap grow by
  // the pad. Volatile: a block allocated and freed unused may be left out.
  void* volatile grow = std::malloc(1024 * 1024);
  char* const high = static_cast<char*>(sbrk(0));
  std::free(grow);
  // Later growth goes back to small steps.
  mallopt(M_TOP_PAD, 128 * 1024);
  if (low == reinterpret_cast<char*>(-1) || high <= low) return false;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(low) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(high) & ~(kHuge - 1);
  if (to <= from) return false;
#ifdef MADV_HUGEPAGE
  return madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0;
#else
  return false;
#endif
}

}  // namespace ht
