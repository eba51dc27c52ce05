#include "platform/ProcessHeap.h"

#include <cstdlib> // first: it says which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace torvik::ProcessHeap {

void configure() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, kArenas);
  // A fixed threshold also turns off the one that grows with every large block freed.
  mallopt(M_MMAP_THRESHOLD, kMappedFrom);
#endif
}

void releaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

} // namespace torvik::ProcessHeap
