// Tests of the board the stores post their notices for the user on: notices wait for the
// workspace, each is said once, and those posted off the main thread reach it on the main thread.
#include "platform/files/store_notices.h"

#include <glib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tavix {
namespace {

class Shown final : public StoreNoticeDelegate {
 public:
  void showStoreNotice(const std::string& notice) override {
    notices.push_back(notice);
    threads.push_back(std::this_thread::get_id());
  }
  std::vector<std::string> notices;
  std::vector<std::thread::id> threads;
};

void runPendingWork() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Tests that notices posted before there is a delegate wait for it, in order, and that a notice
// posted again is not said a second time, before or after.
TEST(StoreNotices, WaitForTheDelegateAndAreSaidOnce) {
  store_notices::setDelegate({});
  store_notices::post("first waiting notice");
  store_notices::post("second waiting notice");
  store_notices::post("first waiting notice");
  auto shown = std::make_shared<Shown>();
  store_notices::setDelegate(shown);
  EXPECT_EQ(shown->notices, (std::vector<std::string>{"first waiting notice", "second waiting notice"}));
  store_notices::post("second waiting notice");
  store_notices::post("a later notice");
  EXPECT_EQ(shown->notices,
            (std::vector<std::string>{"first waiting notice", "second waiting notice", "a later notice"}));
  store_notices::setDelegate({});
}

// Tests that a notice posted on another thread is handed to the delegate on the main thread.
TEST(StoreNotices, ReachTheDelegateOnTheMainThread) {
  auto shown = std::make_shared<Shown>();
  store_notices::setDelegate(shown);
  std::thread([] { store_notices::post("posted by a writer thread"); }).join();
  runPendingWork();
  ASSERT_EQ(shown->notices, std::vector<std::string>{"posted by a writer thread"});
  EXPECT_EQ(shown->threads.front(), std::this_thread::get_id());
  store_notices::setDelegate({});
}

// Tests that a delegate that went away is not called: its notices wait for the next one.
TEST(StoreNotices, WaitWhenTheDelegateWentAway) {
  auto gone = std::make_shared<Shown>();
  store_notices::setDelegate(gone);
  gone.reset();
  store_notices::post("posted while nobody shows");
  auto shown = std::make_shared<Shown>();
  store_notices::setDelegate(shown);
  EXPECT_EQ(shown->notices, std::vector<std::string>{"posted while nobody shows"});
  store_notices::setDelegate({});
}

}  // namespace
}  // namespace tavix
