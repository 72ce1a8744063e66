#include "platform/process/memory_policy.h"

#include <malloc.h>

namespace tavix {

void keepFreedMemoryForReuse() {
  constexpr int kKeptFreeTop = 1 << 30;
  // Only tunes the allocator; a refusal leaves its defaults, which are correct too.
  (void)mallopt(M_TRIM_THRESHOLD, kKeptFreeTop);
}

}  // namespace tavix
