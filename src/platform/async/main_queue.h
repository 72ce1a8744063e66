#pragma once
// The main actor: work posted here runs on the GLib main context, in the order it was posted.

#include <functional>

namespace tavix {

// Queues `work` to run on the default main context after the work already queued (FIFO).
// Thread-safe: work posted from a pool thread runs on the main thread.
void postToMain(std::function<void()> work);

// True on the thread that owns the default main context (the main thread).
[[nodiscard]] bool isMainThread();

}  // namespace tavix
