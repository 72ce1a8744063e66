// Tests of the onboarding's shared Workday password: the live checklist of the six rules, when the
// save button is enabled, what a save writes, the status line, the note on where the key is kept,
// and that the typed password is dropped when the step leaves the screen.
#include "ui/account/workday_password_settings_view.h"

#include "app/widget_test_support.h"
#include "cloud/hosted_account_model.h"
#include "support/test_support/memory_workday_credentials.h"
#include "ui/theme/app_theme.h"
#include "support/test_support/secrets.h"

namespace tavix::testing {
namespace {

class WorkdayPasswordViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { widget_test::initGtkmm(); }
  WorkdayPasswordViewTest() { AppTheme::install(); }
  ~WorkdayPasswordViewTest() override { window_.remove(); }

  // The settings shown in a window, as the onboarding step shows them.
  WorkdayPasswordSettings& show(std::optional<std::string> keyNote = std::nullopt) {
    view_ = std::make_unique<WorkdayPasswordSettings>(HostedAccountModel::shared(), [this] { ++saves_; }, store_,
                                                      std::move(keyNote));
    window_.add(*view_);
    window_.show_all();
    EXPECT_TRUE(widget_test::runUntil([&] { return view_->get_mapped(); }));
    return *view_;
  }
  // The settings in a scrolled panel `height` high, as the step's scroller holds them.
  WorkdayPasswordSettings& showInPanel(int height) {
    view_ = std::make_unique<WorkdayPasswordSettings>(HostedAccountModel::shared(), [this] { ++saves_; }, store_);
    panel_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    panel_.set_size_request(420, height);
    panel_.add(*view_);
    window_.add(panel_);
    window_.show_all();
    EXPECT_TRUE(widget_test::runUntil([&] { return view_->get_mapped(); }));
    widget_test::settle();
    return *view_;
  }
  // Where `widget` is in the panel's visible area: its top and bottom, 0 being the area's top.
  std::pair<int, int> inPanel(Gtk::Widget& widget) {
    int x = 0, y = 0;
    EXPECT_TRUE(widget.translate_coordinates(panel_, 0, 0, x, y));
    return {y, y + widget.get_allocated_height()};
  }
  template <class W = Gtk::Widget>
  W* find(const std::string& name) {
    return widget_test::find<W>(*view_, name);
  }
  // Each rule's row as the screen shows it: ticked in the accent colour, or an empty muted circle.
  std::vector<bool> ticks() {
    std::vector<bool> result;
    auto* rules = find<Gtk::Box>("onboarding.workdayPasswordRules");
    for (auto* row : rules->get_children()) {
      auto* image = dynamic_cast<Gtk::Image*>(dynamic_cast<Gtk::Box*>(row)->get_children().front());
      const bool ticked = image->get_style_context()->has_class("signal-text");
      EXPECT_NE(ticked, image->get_style_context()->has_class("muted-ink"));
      EXPECT_EQ(image->get_icon_name(), AppTheme::symbol(ticked ? "checkmark.circle.fill" : "circle"));
      result.push_back(ticked);
    }
    return result;
  }
  void type(const std::string& password) {
    find<Gtk::Entry>("onboarding.workdayPassword")->set_text(password);
    view_->render();
  }
  bool saveEnabled() { return find<Gtk::Button>("onboarding.saveWorkdayPassword")->get_sensitive(); }

  Gtk::Window window_;
  Gtk::ScrolledWindow panel_;
  std::shared_ptr<MemoryWorkdayCredentials> store_ = std::make_shared<MemoryWorkdayCredentials>();
  std::unique_ptr<WorkdayPasswordSettings> view_;
  int saves_ = 0;
};

TEST_F(WorkdayPasswordViewTest, TheChecklistFollowsTheTypingAndASaveWritesTheSharedSignIn) {
  auto& view = show();
  EXPECT_EQ(ticks(), std::vector<bool>(6, false));
  EXPECT_FALSE(saveEnabled());
  view.setEmail("  applicant@example.com ");
  type("Abcdefgh1!x");
  EXPECT_EQ(ticks(), (std::vector<bool>{false, true, true, true, true, true}));
  EXPECT_FALSE(saveEnabled()) << "11 characters";
  type("Abcdefgh1!xy");
  EXPECT_EQ(ticks(), std::vector<bool>(6, true));
  EXPECT_TRUE(saveEnabled());
  view.setEmail("applicant.example.com");
  EXPECT_FALSE(saveEnabled()) << "an e-mail without @";
  view.setEmail("  applicant@example.com ");

  find<Gtk::CheckButton>("onboarding.showWorkdayPassword")->set_active(true);
  view.render();
  EXPECT_TRUE(find<Gtk::Entry>("onboarding.workdayPassword")->get_visibility());
  find<Gtk::Button>("onboarding.saveWorkdayPassword")->clicked();
  view.render();
  EXPECT_EQ(store_->at(view.scope(), "workday-shared"), (WorkdayCredential{"applicant@example.com", "Abcdefgh1!xy"}));
  EXPECT_EQ(saves_, 1);
  EXPECT_FALSE(find<Gtk::Entry>("onboarding.workdayPassword")->get_visibility()) << "shown again masked";
  EXPECT_EQ(widget_test::labelText(view, "onboarding.workdayPasswordStatus"),
            "Workday password saved in Tavix’s encrypted local storage.");
  EXPECT_EQ(find("onboarding.workdayPasswordKeyNote"), nullptr) << "the key is in the secret store";

  // Leaving the step drops the password; coming back fills it from the vault.
  window_.hide();
  EXPECT_TRUE(testing::sameSecret(find<Gtk::Entry>("onboarding.workdayPassword")->get_text().raw(), ""));
  window_.show();
  EXPECT_TRUE(widget_test::runUntil([&] { return view.get_mapped(); }));
  view.render();
  EXPECT_TRUE(testing::sameSecret(find<Gtk::Entry>("onboarding.workdayPassword")->get_text().raw(), "Abcdefgh1!xy"));
  EXPECT_FALSE(find("onboarding.workdayPasswordStatus")->get_visible()) << "the old message is gone";
}

// The save button at the bottom edge of the step: the outcome line below it is brought into view.
TEST_F(WorkdayPasswordViewTest, TheSaveOutcomeIsScrolledIntoView) {
  auto& view = showInPanel(260);
  auto* save = find<Gtk::Button>("onboarding.saveWorkdayPassword");
  auto adjustment = panel_.get_vadjustment();
  const double page = adjustment->get_page_size();
  ASSERT_GT(adjustment->get_upper(), page) << "the settings are taller than the panel";
  adjustment->set_value(adjustment->get_value() + inPanel(*save).second - page);
  widget_test::settle();
  ASSERT_LE(inPanel(*save).second, page);
  ASSERT_GT(inPanel(*save).second, page - 8) << "the button sits at the bottom edge";

  view.setEmail("applicant@example.com");
  type("Abcdefgh1!xy");
  save->clicked();
  view.render();
  auto* status = find<Gtk::Label>("onboarding.workdayPasswordStatus");
  ASSERT_EQ(status->get_text(), "Workday password saved in Tavix’s encrypted local storage.");
  EXPECT_TRUE(widget_test::runUntil(
      [&] {
        const auto [top, bottom] = inPanel(*status);
        return status->get_mapped() && top >= 0 && bottom <= page;
      },
      std::chrono::seconds(10)))
      << "the saved message stays below the visible area";
  widget_test::screenshot(window_, "workday-password-saved-in-view");
}

TEST_F(WorkdayPasswordViewTest, AnUnreadableVaultAndAKeyFileAreSaid) {
  store_->failReads = true;
  auto& view = show("The key is kept in a file.");
  view.render();
  EXPECT_EQ(widget_test::labelText(view, "onboarding.workdayPasswordStatus"),
            "Couldn’t read your Workday password from Tavix’s encrypted local storage.");
  EXPECT_EQ(widget_test::labelText(view, "onboarding.workdayPasswordKeyNote"), "The key is kept in a file.");
  store_->failWrites = true;
  view.setEmail("a@example.com");
  type("Abcdefgh1!xy");
  find<Gtk::Button>("onboarding.saveWorkdayPassword")->clicked();
  view.render();
  EXPECT_EQ(widget_test::labelText(view, "onboarding.workdayPasswordStatus"),
            "Couldn’t save the Workday password. Your previous saved password is unchanged.");
  EXPECT_EQ(saves_, 0);
}

}  // namespace
}  // namespace tavix::testing
