#include "markup/node_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace ht {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Classes 8 bytes apart: a block is aligned as its size allows (each class
// has chunks of its own, so a size that is a multiple of 16 stays aligned
// to 16), and an object of 72 bytes, a placed run, takes 72 and not 80.
constexpr size_t kGrain = 8;
// A text node is just over 1 KB: it is pooled with the other nodes.
constexpr size_t kLargest = 1088;
constexpr size_t kClasses = kLargest / kGrain + 1;
// A class's chunks start small and double up to kChunk: every class in use
// keeps one chunk partly carved, and on huge pages that rest is resident
// too, so a class that serves a few hundred blocks must not hold 256 KB.
// A page uses some fifty classes, arrays of runs and pointers most of them:
// chunks of 256 KB left 3.4 MB carved for nothing after a 1 MB page's first
// screen, 64 KB leaves under 1 MB; taking a chunk four times as often
// costs nothing that shows.
constexpr size_t kFirstChunk = 16 * 1024;
constexpr size_t kChunk = 64 * 1024;
// Chunks are cut from slabs of one huge page, which the kernel is asked to
// back as such: building a large tree then takes one page fault per 2 MB
// instead of one per 4 KB page, and faults were most of its cost.
constexpr size_t kSlab = 2 * 1024 * 1024;

struct FreeBlock {
  FreeBlock* Next;
};

// A slab of kSlab bytes aligned to kSlab; null when the system has none.
// Slabs are mapped, not taken from the heap: kept for the life of the
// process, they are no leak to a checker when their thread ends.
char* newSlab() {
  void* p = mmap(nullptr, 2 * kSlab, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  // The aligned slab is kept, the rest of the mapping around it returned.
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + kSlab - 1) & ~uintptr_t(kSlab - 1);
  if (aligned > start) munmap(p, aligned - start);
  if (const uintptr_t end = start + 2 * kSlab; end > aligned + kSlab)
    munmap(reinterpret_cast<void*>(aligned + kSlab), end - aligned - kSlab);
  char* slab = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(slab, kSlab, MADV_HUGEPAGE);  // a hint only: refused, small pages serve
#endif
  return slab;
}

// Each size class carves its own chunks, so blocks of one class lie side
// by side: a tree freed and built again walks its free lists through
// memory in long runs the processor can fetch ahead, instead of hopping
// between blocks of other sizes.
struct ThreadPool {
  FreeBlock* Free[kClasses] = {};
  char* Next[kClasses] = {};  // unused rest of each class's current chunk
  char* End[kClasses] = {};
  size_t ChunkSize[kClasses] = {};  // the size of each class's last chunk
  char* SlabNext = nullptr;  // unused rest of the thread's current slab
  char* SlabEnd = nullptr;

  // A chunk of Size bytes, or the smaller rest of the slab (every size is
  // a multiple of kFirstChunk, so the rest never falls below it).
  char* chunk(size_t& Size) {
    if (SlabNext == SlabEnd) {
      SlabNext = newSlab();
      if (!SlabNext) throw std::bad_alloc();
      SlabEnd = SlabNext + kSlab;
    }
    if (size_t(SlabEnd - SlabNext) < Size) Size = size_t(SlabEnd - SlabNext);
    char* c = SlabNext;
    SlabNext += Size;
    return c;
  }

  void* carve(size_t c) {
    const size_t bytes = c * kGrain;
    if (size_t(End[c] - Next[c]) < bytes) {
      // The rest of the old chunk is dropped: less than one block.
      size_t size = ChunkSize[c] == 0 ? kFirstChunk : std::min(ChunkSize[c] * 2, kChunk);
      Next[c] = chunk(size);
      End[c] = Next[c] + size;
      ChunkSize[c] = size;
    }
    void* p = Next[c];
    Next[c] += bytes;
    return p;
  }
};

thread_local ThreadPool pool;

inline size_t classOf(size_t size) { return (size + kGrain - 1) / kGrain; }

}  // namespace

void* NodePoolAllocate(size_t Size) {
  if (!kPooled || Size > kLargest || Size == 0) return ::operator new(Size);
  const size_t c = classOf(Size);
  if (FreeBlock* b = pool.Free[c]) {
    // A tree built again over a freed one takes its blocks in turn, each
    // cold by then: the next one is fetched while the caller fills this one.
    FreeBlock* next = b->Next;
    if (next) __builtin_prefetch(next, 1);
    pool.Free[c] = next;
    return b;
  }
  return pool.carve(c);
}

void NodePoolFree(void* P, size_t Size) noexcept {
  if (!P) return;
  if (!kPooled || Size > kLargest || Size == 0) {
    ::operator delete(P);
    return;
  }
  const size_t c = classOf(Size);
  auto* b = static_cast<FreeBlock*>(P);
  b->Next = pool.Free[c];
  pool.Free[c] = b;
}

}  // namespace ht
