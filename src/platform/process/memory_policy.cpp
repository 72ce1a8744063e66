#include "platform/process/memory_policy.h"

#include <malloc.h>

namespace tavix {

void keepFreedMemoryForReuse() {
  constexpr int kLargestHeapBlock = 256 << 20;
  constexpr int kKeptFreeTop = 1 << 30;
  // Both settings only tune the allocator; a refusal leaves its defaults, which are correct too.
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeTop);
}

}  // namespace tavix
