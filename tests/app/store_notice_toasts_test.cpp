// Tests of the stores' notices in the workspace's toast: they wait for the workspace, show one
// after another without one replacing the other at once, and each stays its whole lifetime.
#include "app/store_notice_toasts.h"

#include <glib.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tavix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each text the toast took and when, until it is cleared after `texts` were shown.
std::vector<std::pair<std::string, Clock::time_point>> shownUntilCleared(WorkspaceToast& toast, std::size_t texts) {
  std::vector<std::pair<std::string, Clock::time_point>> shown;
  bool cleared = false;
  sigc::connection connection = toast.toast.willChange().connect([&](const std::optional<std::string>& value) {
    if (value) shown.emplace_back(*value, Clock::now());
    cleared = !value && shown.size() >= texts;
  });
  if (toast.toast.get()) shown.emplace_back(*toast.toast.get(), Clock::now());
  const auto deadline = Clock::now() + 30s;
  while (!cleared && Clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  connection.disconnect();
  return shown;
}

// Tests that notices posted before the workspace was there, and one posted while another shows,
// are each shown in turn for their whole lifetime.
TEST(StoreNoticeToasts, ShowEachNoticeInTurnForItsLifetime) {
  store_notices::setDelegate({});
  store_notices::post("Your settings could not be read (toast case one).");
  store_notices::post("A saved sign-in could not be read (toast case two).");
  auto toast = WorkspaceToast::create();
  constexpr auto kLifetime = 300ms;
  const auto attached = Clock::now();
  auto notices = StoreNoticeToasts::attach(toast, kLifetime);
  EXPECT_EQ(toast->toast.get(), "Your settings could not be read (toast case one).");
  store_notices::post("Answers could not be read (toast case three).");
  EXPECT_EQ(toast->toast.get(), "Your settings could not be read (toast case one).");

  const auto shown = shownUntilCleared(*toast, 3);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].first, "Your settings could not be read (toast case one).");
  EXPECT_EQ(shown[1].first, "A saved sign-in could not be read (toast case two).");
  EXPECT_EQ(shown[2].first, "Answers could not be read (toast case three).");
  EXPECT_GE(shown[1].second - attached, kLifetime);
  EXPECT_GE(shown[2].second - shown[1].second, kLifetime);
  store_notices::setDelegate({});
}

}  // namespace
}  // namespace tavix
