// Tests of the onboarding's consent-checkbox setting: it shows the stored preference of the
// current account scope and writes every change at once under that scope.
#include "ui/account/application_checkbox_settings.h"

#include "app/widget_test_support.h"
#include "platform/settings/user_defaults.h"

namespace tavix {
namespace {

class CheckboxSettingsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { widget_test::initGtkmm(); }
  CheckboxSettingsTest() { AppTheme::install(); }
  ~CheckboxSettingsTest() override { window_.remove(); }

  Gtk::Window window_;
  std::shared_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
};

// Tests that the checkbox starts from the stored value, and that ticking and unticking it store
// the preference of the current scope at once.
TEST_F(CheckboxSettingsTest, ShowsAndStoresThePreferenceOfTheCurrentScope) {
  const std::string scope = ApplicationCheckboxPreferences::currentScope();
  ApplicationCheckboxPreferences preferences(defaults_);
  preferences.setEnabled(true, scope);
  ApplicationCheckboxSettings stored(defaults_);
  EXPECT_TRUE(stored.enabled()) << "the stored value is shown";

  preferences.setEnabled(false, scope);
  ApplicationCheckboxSettings settings(defaults_);
  window_.add(settings);
  window_.show_all();
  auto* toggle = widget_test::find<Gtk::CheckButton>(settings, "onboarding.autoAcceptCheckboxes");
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->get_active());
  toggle->clicked();
  EXPECT_TRUE(preferences.enabled(scope));
  toggle->clicked();
  EXPECT_FALSE(preferences.enabled(scope));
  auto* caption = dynamic_cast<Gtk::Label*>(toggle->get_child());
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->get_text(), "Automatically accept application terms and consent checkboxes");
  widget_test::screenshot(window_, "onboarding-consent-setting");
}

}  // namespace
}  // namespace tavix
