// The LinkedIn inspector over the workspace's LinkedIn side, on the LinkedIn fixture site: the
// session card signs the tab in through LinkedIn's own login form (the site's record names the
// member), and the learning card's Teach arms the tab so that the user's next click in the page
// becomes the waiting proposal's correction in the learning store.
#include <unistd.h>

#include <filesystem>

#include "app/linkedin_workspace.h"
#include "app/widget_test_support.h"
#include "browser/browser_test_support.h"
#include "browser/linkedin/linkedin_session.h"
#include "browser/linkedin/visual_click_turn.h"
#include "browser/preparation/preparation_state.h"
#include "learning/browser_learning_store.h"
#include "platform/settings/user_defaults.h"
#include "queue/queue_test_support.h"
#include "ui/linkedin/easy_apply_queue_card.h"
#include "ui/linkedin/linkedin_panel.h"
#include "ui/linkedin/linkedin_learning_card.h"
#include "ui/theme/app_theme.h"

namespace tavix::testing {
namespace {

constexpr const char* kHost = "www.linkedin.com";
constexpr const char* kMember = "member@example.com";
constexpr const char* kPassword = "correct horse battery";

bool shown(Gtk::Widget& widget) {
  for (Gtk::Widget* at = &widget; at; at = at->get_parent()) {
    if (!at->get_visible()) return false;
  }
  return true;
}

class LinkedInWorkspaceTest : public BrowserFixture {
 protected:
  LinkedInWorkspaceTest() {
    AppTheme::install();
    server_.sites().addAccount(kHost, kMember, kPassword);
    (void)secureSite(std::string(kHost) + "/");
    std::string folder = (std::filesystem::temp_directory_path() / "linkedin-workspace-XXXXXX").string();
    if (::mkdtemp(folder.data())) folder_ = folder;
    store_ = BrowserLearningStore::forFolder(folder_, UserDefaults::inMemory());
    // The tab hands the teaching clicks it hears to the workspace's capture, as the LinkedIn browser does.
    fakes_->on.captureTeachingCorrection = [teaching = std::make_shared<LearningStoreTeaching>(store_)](
                                               const std::string& label, int x, int y) {
      return teaching->captureTeachingCorrection(label, x, y);
    };
    queue_ = AutoApplyQueue::create(std::make_shared<test::ScriptedDriver>("linkedIn"), nullptr, 3, std::nullopt);
    workspace_ = std::make_shared<LinkedInWorkspace>(browser_, queue_, store_, std::weak_ptr<WorkspaceActions>(),
                                                     std::weak_ptr<WorkspaceToast>());
    panel_.set_default_size(330, 900);
  }
  ~LinkedInWorkspaceTest() override {
    panel_.remove();
    card_.reset();
    inspector_.reset();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  void showInPanel(Gtk::Widget& view) {
    panel_.add(view);
    panel_.show_all();
    widget_test::settle();
  }
  // Runs the main loop (the tab's work and the views' renderings) until `done` holds.
  bool until(const std::function<bool()>& done) { return waitUntil(done, 60s); }

  std::filesystem::path folder_;
  std::shared_ptr<BrowserLearningStore> store_;
  std::shared_ptr<AutoApplyQueue> queue_;
  std::shared_ptr<LinkedInWorkspace> workspace_;
  Gtk::Window panel_;
  std::unique_ptr<LinkedInInspector> inspector_;
  std::unique_ptr<LinkedInLearningCard> card_;
};

// Tests the session card on the site: signed out on LinkedIn's login page, the sign-in form submits
// the typed e-mail and password to LinkedIn's own form, the password field empties, and the card
// turns to the signed-in state with the queue card below it; the site signed in that member once.
TEST_F(LinkedInWorkspaceTest, TheSessionCardSignsInOnTheSite) {
  load(browser_, "https://" + std::string(kHost) + "/login");
  (void)blockOn(browser_->linkedIn().refreshSession());
  inspector_ = std::make_unique<LinkedInInspector>(service_, workspace_);
  inspector_->update(browser_, {}, std::nullopt, false);
  showInPanel(*inspector_);
  ASSERT_TRUE(until([&] { return shown(inspector_->signInForm()); }));
  EXPECT_EQ(inspector_->sessionTitleLabel().get_text(), "LinkedIn sign-in required");

  inspector_->emailField().set_text(kMember);
  inspector_->passwordField().set_text(kPassword);
  widget_test::settle();
  inspector_->signInButton().clicked();
  EXPECT_EQ(inspector_->passwordField().get_text(), "");
  ASSERT_TRUE(until([&] { return inspector_->sessionTitleLabel().get_text() == "LinkedIn signed in"; }));
  EXPECT_TRUE(until([&] { return shown(inspector_->queueCard()); }));
  EXPECT_FALSE(shown(inspector_->loginErrorLabel()));
  const json signIns = server_.record(kHost).at("sign_ins");
  ASSERT_EQ(signIns.size(), 1u);
  EXPECT_EQ(signIns.at(0).at("email"), kMember);
  widget_test::screenshot(panel_, "linkedin_fixture_signed_in");
}

// Tests Teach end to end: the note goes to the waiting proposal, the tab tells the user to click,
// and the user's own click on the step's control is stored as the correction with its label.
TEST_F(LinkedInWorkspaceTest, TeachMakesTheUsersNextClickTheCorrection) {
  load(browser_, site(std::string(kHost) + "/jobs/view/linkedin-easy-apply.html"));
  Job job;
  job.id = "li-7";
  job.url = "https://www.linkedin.com/jobs/view/7/";
  job.targetURL = job.url;
  job.company = "Northwind";
  job.title = "Backend Engineer";
  const std::string id = store_->record(job, 3, "visual-proposal", "guard-rejected", "Click Submit",
                                        "The target is the final submit.", "context", std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, 880, 930);
  store_->awaitingFeedbackID = id;
  card_ = std::make_unique<LinkedInLearningCard>(workspace_, store_);
  showInPanel(*card_);
  ASSERT_TRUE(shown(card_->proposalPanel()));

  card_->noteField().set_text("Next is at the bottom right.");
  card_->teachButton().clicked();
  ASSERT_TRUE(until([&] {
    return browser_->preparation().preparationMessage.get() == VisualClickTurn::kTeachingMessage;
  }));
  EXPECT_EQ(store_->correctionCaptureID.get(), std::optional<std::string>(id));

  sendClick(browser_->webView(), centerOf(browser_, "#next"));
  ASSERT_TRUE(until([&] { return !store_->correctionCaptureID.get().has_value(); }));
  const auto stored = [&] {
    for (const auto& event : store_->events.get()) {
      if (event.id == id) return event;
    }
    return BrowserLearningEvent{};
  }();
  EXPECT_EQ(stored.reward, -1);
  EXPECT_EQ(stored.correction, "Next is at the bottom right. \u00b7 User chose Continue to next step");
  EXPECT_TRUE(stored.correctedX.has_value());
  EXPECT_TRUE(until([&] { return !shown(card_->proposalPanel()); })) << "the verdict ends the wait";
}

}  // namespace
}  // namespace tavix::testing
