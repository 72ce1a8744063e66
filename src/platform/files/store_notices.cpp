#include "platform/files/store_notices.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <set>

#include "platform/async/main_queue.h"

namespace tavix::store_notices {
namespace {

// More would not be read on screen; the log holds every one.
constexpr std::size_t kMaxWaiting = 20;

struct Board {
  std::mutex mutex;
  std::set<std::string> said;
  std::deque<std::string> waiting;
  std::weak_ptr<StoreNoticeDelegate> delegate;  // main thread only
};

Board& board() {
  static auto* made = new Board();  // never destroyed: a store may post while the process ends
  return *made;
}

// Main thread.
void deliver() {
  Board& notices = board();
  const auto delegate = notices.delegate.lock();
  if (!delegate) return;
  std::deque<std::string> batch;
  {
    std::lock_guard lock(notices.mutex);
    batch.swap(notices.waiting);
  }
  for (const auto& notice : batch) delegate->showStoreNotice(notice);
}

}  // namespace

void post(std::string notice) {
  Board& notices = board();
  {
    std::lock_guard lock(notices.mutex);
    if (!notices.said.insert(notice).second || notices.waiting.size() >= kMaxWaiting) return;
    notices.waiting.push_back(std::move(notice));
  }
  if (isMainThread()) {
    deliver();
  } else {
    postToMain(&deliver);
  }
}

void setDelegate(std::weak_ptr<StoreNoticeDelegate> delegate) {
  board().delegate = std::move(delegate);
  deliver();
}

}  // namespace tavix::store_notices
