// Tests of what the views leave behind: an area a view rebuilds deletes the children it takes out
// (the action stack's rows, the browser's tab strip), and work a view starts on its browser model
// holds the model from the click, so the view and the last owner may go in the same turn.
#include <functional>
#include <ostream>

#include "app/widget_test_support.h"
#include "browser/browser_action_stack_operations.h"
#include "browser/browser_test_support.h"
#include "ui/browser_column/browser_column.h"
#include "ui/copilot/action_button.h"
#include "ui/copilot/action_stack.h"
#include "ui/copilot/plan_card.h"
#include "ui/popups/auto_apply_questions_popup.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/rebuilt_box.h"

namespace tavix::testing {
namespace {

constexpr const char* kBlank = "jobs.example-careers.test/blank.html";

class ViewLifetimesTest : public BrowserFixture {
 protected:
  static void SetUpTestSuite() { widget_test::initGtkmm(); }
  ViewLifetimesTest() { AppTheme::install(); }

  // Waits until every widget the probe watches has been destroyed.
  static bool allDestroyed(const widget_test::DestructionProbe& probe) {
    return widget_test::runUntil([&] { return probe.aliveCount() == 0; }, std::chrono::seconds(20));
  }
};

// Tests that clearing a rebuilt box takes its children off at once and destroys them on the next
// turn, also when a child's own click handler clears the box it sits in.
TEST_F(ViewLifetimesTest, ARebuiltBoxDestroysWhatItClears) {
  RebuiltBox box;
  widget_test::DestructionProbe probe;
  int clicks = 0;
  auto* button = Gtk::make_managed<Gtk::Button>("Clear");
  button->signal_clicked().connect([&] {
    ++clicks;
    box.clear();
  });
  box.append(button);
  box.append(Gtk::make_managed<Gtk::Label>("Row"));
  for (auto* child : box.get_children()) probe.watch(*child);
  ASSERT_EQ(probe.watchedCount(), 2u);

  button->clicked();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(box.get_children().empty()) << "the children leave at once";
  EXPECT_TRUE(allDestroyed(probe));
}

// Tests that every button a re-render of the action stack takes out is destroyed: a left-over
// button would keep its click handler, which points at the stack.
TEST_F(ViewLifetimesTest, ActionStackDestroysTheButtonsOfEarlierRenders) {
  ActionStack stack(browser_, jobAt("job-1", site(kBlank)), [](const std::string&) {},
                    embeddedActionStackOperations());
  widget_test::DestructionProbe probe;
  for (int render = 0; render < 20; ++render) {
    ASSERT_FALSE(stack.buttons().empty());
    const auto before = stack.buttons();
    for (auto* button : before) probe.watch(*button);
    browser_->isLoading = render % 2 == 0;  // enables or disables the rows: a new set of buttons
    stack.render();
    ASSERT_NE(stack.buttons(), before) << "the rows were built again";
  }
  const auto shown = stack.buttons();
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(allDestroyed(probe)) << probe.aliveCount() << " of " << probe.watchedCount()
                                   << " replaced buttons are alive";
  EXPECT_EQ(stack.buttons(), shown) << "the buttons shown stay";
  EXPECT_EQ(stack.get_children().size(), shown.size());
}

// Tests that the tab strip's items of an earlier set of tabs are destroyed when the strip is
// rebuilt: each item's buttons hold handlers into the column.
TEST_F(ViewLifetimesTest, TabStripDestroysTheItemsOfEarlierTabs) {
  // Shown in a window: the strip scrolls its active tab into view once it is laid out.
  Gtk::Window window;
  BrowserColumn column(browser_);
  window.set_default_size(1100, 850);
  window.add(column);
  window.show_all();
  ASSERT_TRUE(widget_test::runUntil([&] { return window.get_mapped(); }, std::chrono::seconds(20)));
  widget_test::DestructionProbe probe;
  const auto stripItems = [&] {
    auto* viewport = dynamic_cast<Gtk::Bin*>(column.tabStrip().get_child());
    return dynamic_cast<Gtk::Box*>(viewport->get_child())->get_children();
  };
  for (int opened = 1; opened <= 6; ++opened) {
    ASSERT_NE(browser_->openTab(site(kBlank), std::nullopt, nullptr), nullptr);
    column.render();
    const auto items = stripItems();
    ASSERT_EQ(items.size(), static_cast<std::size_t>(opened + 1)) << "the root and the child tabs";
    for (auto* item : items) probe.watch(*item);
  }
  // The items of the last render stay; every earlier one is gone.
  widget_test::DestructionProbe shownNow;
  for (auto* item : stripItems()) shownNow.watch(*item);
  ASSERT_TRUE(widget_test::runUntil(
      [&] { return probe.aliveCount() == shownNow.watchedCount(); }, std::chrono::seconds(20)))
      << probe.aliveCount() << " of " << probe.watchedCount() << " items are alive";
  EXPECT_EQ(shownNow.aliveCount(), shownNow.watchedCount());
  window.remove();
}

struct RetryCase {
  const char* name;
  // Builds the view over `model` and returns it with its "Retry" button.
  std::function<std::pair<std::unique_ptr<Gtk::Widget>, Gtk::Button*>(std::shared_ptr<BrowserModel>)> build;
};

// Test names and failure messages show the case by its name, not by its bytes.
void PrintTo(const RetryCase& retryCase, std::ostream* out) { *out << retryCase.name; }

class RetryHoldsTheModelTest : public ViewLifetimesTest, public ::testing::WithParamInterface<RetryCase> {};

// Tests that a retry of the answer saving started from a view holds the model from the click: the
// view and the last owner go in the same turn, and the retry still runs on a live model, which is
// released once it ended.
TEST_P(RetryHoldsTheModelTest, TheRetryHoldsItsModel) {
  auto model = BrowserModel::create(service_, fakes_->dependencies(), store_);
  auto flushes = std::make_shared<int>(0);
  fakes_->on.flushHandler = [flushes]() -> Task<bool> {
    ++*flushes;
    co_return true;
  };
  std::weak_ptr<BrowserModel> weak = model;
  auto [view, retry] = GetParam().build(model);
  ASSERT_NE(retry, nullptr);
  model.reset();
  retry->clicked();
  view.reset();  // the last owner goes in the turn of the click
  EXPECT_FALSE(weak.expired()) << "the started retry holds the model";
  ASSERT_TRUE(widget_test::runUntil([&] { return weak.expired(); }, std::chrono::seconds(20)))
      << "the model is released once the retry ended";
  EXPECT_EQ(*flushes, 1) << "the retry ran on the live model";
}

INSTANTIATE_TEST_SUITE_P(
    Views, RetryHoldsTheModelTest,
    ::testing::Values(
        RetryCase{"plan_card",
                  [](std::shared_ptr<BrowserModel> model) {
                    auto card = std::make_unique<PlanCard>(model);
                    Gtk::Button* retry = &card->saveStatus().retryButton();
                    return std::pair<std::unique_ptr<Gtk::Widget>, Gtk::Button*>(std::move(card), retry);
                  }},
        RetryCase{"questions_popup",
                  [](std::shared_ptr<BrowserModel> model) {
                    AutoApplyQuestionRequest request;
                    request.id = "request-1";
                    request.questions = {askedBy("years", "Years of experience", "text", {}, {"https://a.example/1"})};
                    auto popup = std::make_unique<AutoApplyQuestionsPopup>(model, request);
                    auto* retry = widget_test::find<Gtk::Button>(*popup, "autoApply.retrySave");
                    return std::pair<std::unique_ptr<Gtk::Widget>, Gtk::Button*>(std::move(popup), retry);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavix::testing
