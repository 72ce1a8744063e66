// Tests of the Context panel's Workday sign-in card in-process, over the main browser's saved
// sign-ins (kept in memory as the vault keeps them): the e-mail prefilled from the shared sign-in
// or the Context, when "Save for all Workday employers" is enabled, saving, replacing only the
// e-mail, Cancel, forgetting the shared sign-in and one employer's, the failures the browser
// reports at the card's foot, and the typed password dropped when the card leaves the screen.
#include "ui/context/workday_context_card.h"

#include "app/widget_test_support.h"
#include "browser/browser_model.h"
#include "browser/fake_browser_dependencies.h"
#include "browser/prompts/browser_prompts.h"
#include "platform/async/spawn.h"
#include "service/service_test_support.h"
#include "ui/context/context_panel.h"
#include "ui/theme/app_theme.h"
#include "support/test_support/secrets.h"

namespace tavix {
namespace {

using json::Json;
using widget_test::runUntil;

constexpr const char* kShared = "workday-shared";
constexpr const char* kAcme = "https://acme.wd5.myworkdayjobs.com";
constexpr const char* kGlobex = "https://wd3.myworkdaysite.com/recruiting/globex";

Json cardContext(const Json& fields) {
  return {{"profile_fields", fields},
          {"answers", Json::array()},
          {"summary", {{"profile_fields", 1}, {"saved_answers", 0}}},
          {"resume_ready", true}};
}

Json emailField(const std::string& id, const std::string& email) {
  return {{"id", id}, {"key", "personal.email"}, {"label", "E-mail"}, {"value", email}, {"kind", "text"}};
}

class WorkdayCardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { widget_test::initGtkmm(); }
  WorkdayCardTest() {
    AppTheme::install();
    cloud_ = std::make_shared<FakeCloudAccount>();
    cloud_->configured_ = true;
    cloud_->connected_ = true;
    cloud_->url_ = "https://cloud.example/";
    cloud_->reply = [this](const FakeCloudAccount::Call&) -> Json { return cardContext(fields_); };
    DesktopService::Options options;
    options.cloud = cloud_;
    service_ = DesktopService::create(options);
    browser_ = BrowserModel::create(service_, fakes_->dependencies(), WebsiteDataStore::nonPersistent());
    scope_ = browser_->workdayCredentialScope();
  }
  ~WorkdayCardTest() override {
    window_.remove();
    panel_.reset();
    service_->stop();
  }

  // Shows the panel with its context loaded, as the inspector's Context section shows it.
  void show() {
    blockOn(service_->refreshContext());
    panel_ = std::make_unique<ContextPanel>(service_, browser_);
    window_.set_default_size(330, 900);
    window_.add(*panel_);
    window_.show_all();
    ASSERT_TRUE(runUntil([&] { return card().get_mapped(); }));
    redraw();
  }
  WorkdayContextCard& card() { return panel_->workdayCard(); }
  static void redraw() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  void type(Gtk::Entry& entry, const std::string& text) {
    entry.set_text(text);
    redraw();
  }
  bool saveEnabled() { return card().saveButton().get_sensitive(); }
  bool shown(Gtk::Widget& widget) { return widget.get_visible() && widget.get_mapped(); }
  std::string placeholder() { return card().passwordField().get_placeholder_text(); }
  WorkdayCredential stored(const std::string& origin) { return fakes_->workdayCredentials->at(scope_, origin); }
  void keep(const std::string& origin, const WorkdayCredential& credential) {
    fakes_->workdayCredentials->records[{scope_, origin}] = credential;
  }

  Json fields_ = Json::array({emailField("p1", "ada@example.com")});
  std::shared_ptr<FakeCloudAccount> cloud_;
  std::shared_ptr<DesktopService> service_;
  std::shared_ptr<testing::FakeBrowserDependencies> fakes_ = testing::FakeBrowserDependencies::make();
  std::shared_ptr<BrowserModel> browser_;
  std::string scope_;
  Gtk::Window window_;
  std::unique_ptr<ContextPanel> panel_;
};

// Tests the new sign-in: the Context e-mail prefilled (the first of two), the save button's rule
// (a blank e-mail or no password keeps it off; five letters are enough), the save that stores the
// trimmed e-mail with the password as typed and turns the card to its summary.
TEST_F(WorkdayCardTest, SavesANewSharedSignIn) {
  fields_ = Json::array({emailField("p1", " ada@example.com"), emailField("p2", "second@example.com")});
  show();
  EXPECT_TRUE(card().showsForm());
  EXPECT_TRUE(shown(card().emailField()));
  EXPECT_EQ(card().emailField().get_text(), " ada@example.com");
  EXPECT_EQ(placeholder(), "Workday password");
  EXPECT_FALSE(shown(card().cancelButton()));
  EXPECT_FALSE(saveEnabled()) << "no password typed and none saved";

  type(card().passwordField(), "abcde");
  EXPECT_TRUE(saveEnabled()) << "the card asks for no password rules";
  type(card().emailField(), " \t ");
  EXPECT_FALSE(saveEnabled()) << "an e-mail of white space only";
  type(card().emailField(), "  ada@example.com\n");
  card().saveButton().clicked();
  redraw();
  EXPECT_EQ(stored(kShared).username, "ada@example.com");
  EXPECT_TRUE(testing::sameSecret(stored(kShared).password, "abcde"));
  EXPECT_FALSE(card().showsForm());
  EXPECT_TRUE(shown(card().savedEmail()));
  EXPECT_EQ(card().savedEmail().get_text(), "ada@example.com");
  EXPECT_TRUE(testing::sameSecret(card().passwordField().get_text().raw(), ""));
}

// Tests replacing: Edit opens the form on the saved e-mail with the replace placeholder and Cancel;
// Cancel goes back; a save with only the e-mail changed writes the saved password again.
TEST_F(WorkdayCardTest, ReplacesOnlyTheEmailAndCancels) {
  keep(kShared, {"old@example.com", "Secret-Pass-1"});
  show();
  EXPECT_FALSE(card().showsForm());
  EXPECT_EQ(card().savedEmail().get_text(), "old@example.com");
  EXPECT_EQ(card().emailField().get_text(), "old@example.com") << "the shared e-mail wins over the Context's";

  card().editButton().clicked();
  redraw();
  EXPECT_TRUE(card().editing());
  EXPECT_TRUE(shown(card().emailField()));
  EXPECT_EQ(placeholder(), "Saved password • type to replace");
  EXPECT_TRUE(shown(card().cancelButton()));
  EXPECT_TRUE(saveEnabled()) << "a saved password stands in for an empty field";
  card().cancelButton().clicked();
  redraw();
  EXPECT_FALSE(card().showsForm());

  card().editButton().clicked();
  type(card().emailField(), "new@example.com");
  card().saveButton().clicked();
  redraw();
  EXPECT_EQ(stored(kShared).username, "new@example.com");
  EXPECT_TRUE(testing::sameSecret(stored(kShared).password, "Secret-Pass-1"));
  EXPECT_FALSE(card().editing());
  EXPECT_EQ(card().savedEmail().get_text(), "new@example.com");
}

// Tests Forget on the summary (the form comes back holding the forgotten e-mail, with the new
// sign-in's placeholder and no Cancel) and on an employer row (listed without "https://", path
// included; the full key is forgotten and the row goes).
TEST_F(WorkdayCardTest, ForgetsTheSharedAndOneEmployersSignIn) {
  keep(kShared, {"old@example.com", "Secret-Pass-1"});
  keep(kAcme, {"ada@acme.example", "Acme-Pass-1"});
  keep(kGlobex, {"ada@globex.example", "Globex-Pass-1"});
  show();
  EXPECT_EQ(card().shownSites(),
            (std::vector<std::string>{"acme.wd5.myworkdayjobs.com", "wd3.myworkdaysite.com/recruiting/globex"}));

  card().forgetButton().clicked();
  redraw();
  EXPECT_FALSE(fakes_->workdayCredentials->records.contains({scope_, kShared}));
  EXPECT_TRUE(card().showsForm());
  EXPECT_EQ(card().emailField().get_text(), "old@example.com");
  EXPECT_EQ(placeholder(), "Workday password");
  EXPECT_FALSE(shown(card().cancelButton()));

  auto* row = widget_test::find<Gtk::Button>(card(), "context.workday.site.forget");
  ASSERT_NE(row, nullptr);
  row->clicked();
  redraw();
  EXPECT_FALSE(fakes_->workdayCredentials->records.contains({scope_, kAcme}));
  EXPECT_TRUE(fakes_->workdayCredentials->records.contains({scope_, kGlobex}));
  EXPECT_EQ(card().shownSites(), (std::vector<std::string>{"wd3.myworkdaysite.com/recruiting/globex"}));
}

// Tests the failures the browser reports: an unreadable vault when the card comes on screen (the
// message in coral, the Context e-mail prefilled), and a replacement whose saved password cannot be
// read (the vault refuses the empty password; the form stays open with what was typed).
TEST_F(WorkdayCardTest, ShowsTheBrowsersFailures) {
  fakes_->workdayCredentials->failReads = true;
  show();
  EXPECT_TRUE(shown(card().message()));
  EXPECT_EQ(card().message().get_text(), "Could not read saved Workday sign-ins.");
  EXPECT_EQ(card().emailField().get_text(), "ada@example.com");

  fakes_->workdayCredentials->failReads = false;
  keep(kShared, {"old@example.com", "Secret-Pass-1"});
  browser_->prompts().refreshWorkdaySignIns();
  redraw();
  EXPECT_FALSE(shown(card().message()));
  card().editButton().clicked();
  type(card().emailField(), "new@example.com");
  fakes_->workdayCredentials->failReads = true;
  card().saveButton().clicked();
  redraw();
  EXPECT_EQ(card().message().get_text(), "Could not save the shared Workday sign-in in Tavix. Try again.");
  EXPECT_TRUE(card().editing());
  EXPECT_EQ(card().emailField().get_text(), "new@example.com");
  EXPECT_EQ(stored(kShared).username, "old@example.com");
}

// Tests that a typed password does not outlive the card's time on screen while the e-mail and the
// editing state stay, and that coming back reads the sign-ins again.
TEST_F(WorkdayCardTest, LeavingTheScreenDropsThePassword) {
  keep(kShared, {"old@example.com", "Secret-Pass-1"});
  show();
  card().editButton().clicked();
  type(card().emailField(), "typed@example.com");
  type(card().passwordField(), "Typed-Pass-2");
  panel_->hide();
  redraw();
  EXPECT_TRUE(testing::sameSecret(card().passwordField().get_text().raw(), ""));
  EXPECT_TRUE(card().editing());

  keep(kAcme, {"ada@acme.example", "Acme-Pass-1"});
  panel_->show();
  ASSERT_TRUE(runUntil([&] { return card().get_mapped(); }));
  redraw();
  EXPECT_EQ(card().shownSites(), (std::vector<std::string>{"acme.wd5.myworkdayjobs.com"}));
}

}  // namespace
}  // namespace tavix
