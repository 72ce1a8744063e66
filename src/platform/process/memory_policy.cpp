#include "platform/process/memory_policy.h"

#include <glib.h>
#include <malloc.h>

namespace tavix {

void keepFreedMemoryForReuse() {
  constexpr int kKeptFreeTop = 1 << 30;
  // Only tunes the allocator; a refusal leaves its defaults, which are correct too.
  (void)mallopt(M_TRIM_THRESHOLD, kKeptFreeTop);
}

void returnFreedMemorySoon() {
  static guint pending = 0;
  if (pending != 0) return;
  // Later, so that what the caller's own work still holds (tasks ending, objects let go after
  // it returns) is free by then.
  pending = g_timeout_add_seconds(2, +[](gpointer) -> gboolean {
    pending = 0;
    (void)malloc_trim(0);
    return G_SOURCE_REMOVE;
  }, nullptr);
}

}  // namespace tavix
