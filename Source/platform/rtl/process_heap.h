#pragma once
// Heap set-up for a short-lived process that builds one large document and
// exits (the render tool): the heap is grown once, by Bytes, and the kernel
// asked to back that room with huge pages, so first touches of fresh memory
// fault once per 2 MB instead of once per 4 KB page. On this kind of run the
// faults were about a third of the process's time.
//
// Freed memory is kept for reuse rather than given back, and large blocks
// come from the heap too (they would otherwise be mapped one by one, each
// faulting page by page): right for a run that ends, wrong for a process
// that lives on after freeing a large document, so libraries never call it.
//
// Only a hint: under a checker that replaces the allocator, or when the
// kernel refuses, the heap stays as it was. False then.
#include <cstddef>

namespace ht {

bool ReserveHugePageHeap(size_t Bytes);

}  // namespace ht
