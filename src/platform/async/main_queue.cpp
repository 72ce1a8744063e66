#include "platform/async/main_queue.h"

#include <deque>
#include <mutex>
#include <thread>

#include <glib.h>

namespace tavix {
namespace {

struct MainQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> items;
  bool scheduled = false;
};

MainQueue& queue() {
  static auto* q = new MainQueue();  // never destroyed: work may be posted during static teardown
  return *q;
}

gboolean drain(gpointer) {
  auto& q = queue();
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(q.mutex);
    batch.swap(q.items);
    q.scheduled = false;
  }
  // Work posted while this batch runs goes into the next batch, after it: FIFO holds.
  for (auto& work : batch) work();
  return G_SOURCE_REMOVE;
}

}  // namespace

void postToMain(std::function<void()> work) {
  auto& q = queue();
  std::lock_guard lock(q.mutex);
  q.items.push_back(std::move(work));
  if (!q.scheduled) {
    q.scheduled = true;
    // An idle source at default priority, not g_main_context_invoke: invoke would run the work at once
    // when called on the main thread, ahead of work already queued.
    g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
  }
}

// Static initialisation runs on the main thread, before any pool thread exists.
const std::thread::id kMainThreadId = std::this_thread::get_id();

bool isMainThread() { return std::this_thread::get_id() == kMainThreadId; }

}  // namespace tavix
