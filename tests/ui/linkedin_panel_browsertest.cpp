// Tests of the LinkedIn inspector in-process, over a scripted LinkedIn delegate (the session, the
// discovery, the queue and the workspace's operations it stands for) and a real learning store in a
// fresh folder: the session card in each session state, the sign-in form's rules and attempts, the
// cards that follow a signed-in session, the Easy Apply queue card in each run state, and the
// learning-mode card's panel, verdicts, switch and trace; with screenshots of each card's states.
#include "ui/linkedin/linkedin_panel.h"

#include <gdk/gdkkeysyms.h>

#include <cstdio>
#include <stdexcept>

#include "app/widget_test_support.h"
#include "browser/browser_action_stack_operations.h"
#include "browser/browser_model.h"
#include "browser/fake_browser_dependencies.h"
#include "learning/browser_learning_store.h"
#include "platform/async/spawn.h"
#include "service/service_test_support.h"
#include "support/test_support/temporary_folder.h"
#include "ui/copilot/action_stack.h"
#include "ui/copilot/job_heading.h"
#include "ui/copilot/plan_card.h"
#include "ui/linkedin/easy_apply_queue_card.h"
#include "ui/linkedin/linkedin_learning_card.h"
#include "ui/linkedin/linkedin_view_pieces.h"
#include "ui/resume/resume_document_card.h"
#include "ui/theme/app_theme.h"

namespace tavix::testing {
namespace {

using Kind = LinkedInSessionView::Kind;
using QueueState = AutoApplyQueue::State;
using widget_test::find;
using widget_test::settle;

// Plays the LinkedIn page's browser, queue and workspace. Every call is logged; a sign-in waits
// until the test ends it (`finishSignIn`).
class ScriptedLinkedIn final : public LinkedInInspectorDelegate {
 public:
  [[nodiscard]] LinkedInSessionView linkedInSession() const override { return session; }
  [[nodiscard]] bool isSigningIntoLinkedIn() const override { return signingIn; }
  Task<bool> refreshLinkedInSession() override {
    calls.push_back("refresh");
    co_return session.kind == Kind::signedIn;
  }
  Task<bool> openLinkedInWorkspace() override {
    calls.push_back("openWorkspace");
    co_return session.kind == Kind::signedIn;
  }
  Task<bool> signInToLinkedIn(std::string email, std::string password) override {
    calls.push_back("signIn:" + email + "|" + password);
    signingIn = true;
    publish();
    co_await signInDone_;
    signInDone_ = Continuation<void>();
    signingIn = false;
    publish();
    if (signInError) throw std::runtime_error(*signInError);
    co_return session.kind == Kind::signedIn;
  }
  [[nodiscard]] bool isDiscoveringLinkedInJobs() const override { return discovering; }
  [[nodiscard]] std::string linkedInDiscoveryMessage() const override { return discoveryMessage; }
  [[nodiscard]] std::shared_ptr<BrowserLearningStore> learningStore() const override { return store; }
  Task<void> teachNextBrowserClick(std::string note) override {
    calls.push_back("teach:" + note);
    co_return;
  }
  [[nodiscard]] QueueState queueState() const override { return state; }
  [[nodiscard]] bool queueCanRetry() const override { return canRetry; }
  [[nodiscard]] std::string queueMessage() const override { return message; }
  [[nodiscard]] std::size_t queuedJobCount() const override { return queued; }
  void retryQueue() override { calls.push_back("retry"); }
  void skipQueuedJob() override { calls.push_back("skip"); }
  void stopQueue() override { calls.push_back("stop"); }
  Task<void> reviewApplication() override {
    calls.push_back("review");
    co_return;
  }
  void startLinkedInAutoApply() override { calls.push_back("start"); }
  void searchLinkedInEasyApply(const std::string& role, const std::string& location) override {
    calls.push_back("search:" + role + "|" + location);
  }
  void showToast(const std::string& text) override { calls.push_back("toast:" + text); }
  [[nodiscard]] sigc::signal<void()>& changed() override { return changed_; }

  void publish() { changed_.emit(); }
  void finishSignIn(std::optional<std::string> error) {
    signInError = std::move(error);
    signInDone_.resume();
  }

  LinkedInSessionView session;
  bool signingIn = false;
  bool discovering = false;
  std::string discoveryMessage;
  std::shared_ptr<BrowserLearningStore> store;
  QueueState state = QueueState::idle;
  bool canRetry = false;
  std::string message;
  std::size_t queued = 0;
  std::optional<std::string> signInError;
  std::vector<std::string> calls;

 private:
  sigc::signal<void()> changed_;
  Continuation<void> signInDone_;
};

Job linkedInJob(std::string id, std::string title) {
  Job job;
  job.id = std::move(id);
  job.url = "https://www.linkedin.com/jobs/view/" + job.id + "/";
  job.targetURL = job.url;
  job.company = "Northwind";
  job.title = std::move(title);
  job.policy = PolicyMode{"guided", std::nullopt, "Prepared in Tavix."};
  return job;
}

bool shown(Gtk::Widget& widget) {
  for (Gtk::Widget* at = &widget; at; at = at->get_parent()) {
    if (!at->get_visible()) return false;
  }
  return true;
}

bool hasClass(Gtk::Widget& widget, const char* name) { return widget.get_style_context()->has_class(name); }

class LinkedInInspectorTest : public TemporaryFolderTest {
 protected:
  static void SetUpTestSuite() { widget_test::initGtkmm(); }
  LinkedInInspectorTest() : TemporaryFolderTest("linkedin-inspector") {}

  void SetUp() override {
    TemporaryFolderTest::SetUp();
    AppTheme::install();
    DesktopService::Options options;
    options.cloud = std::make_shared<FakeCloudAccount>();
    service_ = DesktopService::create(options);
    linkedIn_->store = BrowserLearningStore::forFolder(root_ / "Learning", defaults_);
    window_.set_default_size(330, 1000);
    window_.get_style_context()->add_class("paper");
  }
  void TearDown() override {
    window_.remove();
    inspector_.reset();
    settle();
    service_->stop();
    TemporaryFolderTest::TearDown();
  }

  void show(Kind kind, std::string message = {}) {
    linkedIn_->session = {kind, std::move(message)};
    inspector_ = std::make_unique<LinkedInInspector>(service_, linkedIn_,
                                                     embeddedActionStackOperations());
    inspector_->update(nullptr, jobs_, std::nullopt, false);
    window_.add(*inspector_);
    window_.show_all();
    ASSERT_TRUE(widget_test::runUntil([&] { return inspector_->get_mapped(); }));
    settle();
  }
  // The delegate published a change: the inspector reads it on the next turn.
  void publish() {
    linkedIn_->publish();
    settle();
  }
  void type(Gtk::Entry& entry, const std::string& text) {
    entry.set_text(text);
    settle();
  }
  EasyApplyQueueCard& queue() { return inspector_->queueCard(); }
  LinkedInLearningCard& learning() { return *inspector_->learningCard(); }
  void snap(const std::string& name) { widget_test::screenshot(window_, "linkedin_" + name); }

  // Records a visual-model proposal in the store; the proposal waits for a verdict when `waiting`.
  std::string propose(const std::string& state, std::optional<std::int64_t> x, std::optional<std::int64_t> y,
                      std::optional<std::string> thought = std::nullopt, bool waiting = true,
                      std::optional<std::string> output = std::nullopt) {
    const std::string id =
        linkedIn_->store->record(linkedInJob("job-1", "Backend Engineer"), ++step_, "visual-proposal", state,
                                 "Click Next", "The step's required fields are complete.", "context", "model", "low",
                                 std::move(output), std::move(thought), std::nullopt, x, y);
    if (waiting) linkedIn_->store->awaitingFeedbackID = id;
    settle();
    return id;
  }

  std::shared_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
  std::shared_ptr<DesktopService> service_;
  std::shared_ptr<ScriptedLinkedIn> linkedIn_ = std::make_shared<ScriptedLinkedIn>();
  std::vector<Job> jobs_;
  std::int64_t step_ = 0;
  Gtk::Window window_;
  std::unique_ptr<LinkedInInspector> inspector_;
};

// ---- The session card ----

struct SessionCase {
  const char* name;
  Kind kind;
  const char* message;
  bool signingIn;
  const char* title;
  const char* dot;
  const char* text;  // the state's text under the title; none for the sign-in form
  bool spinner;
  const char* control;  // the control the state offers: "verify", "check", "form" or none
};

class SessionCardTest : public LinkedInInspectorTest, public ::testing::WithParamInterface<SessionCase> {};

// Tests the title, dot, text, progress indicator and control of each session state, and that the
// cards after the session card are there only while it is signed in.
TEST_P(SessionCardTest, ShowsTheState) {
  const SessionCase& c = GetParam();
  linkedIn_->signingIn = c.signingIn;
  show(c.kind, c.message);
  SCOPED_TRACE(c.name);
  EXPECT_EQ(inspector_->sessionTitleLabel().get_text(), c.title);
  EXPECT_TRUE(hasClass(inspector_->sessionDot(), c.dot));
  EXPECT_EQ(shown(inspector_->sessionText()), c.text != nullptr);
  if (c.text) {
    EXPECT_EQ(inspector_->sessionText().get_text(), c.text);
  }
  EXPECT_EQ(hasClass(inspector_->sessionText(), "coral-text"), c.kind == Kind::failed);
  EXPECT_EQ(shown(inspector_->sessionSpinner()), c.spinner);
  const std::string control = c.control ? c.control : "";
  EXPECT_EQ(shown(inspector_->verificationButton()), control == "verify");
  EXPECT_EQ(shown(inspector_->checkSessionButton()), control == "check");
  EXPECT_EQ(shown(inspector_->signInForm()), control == "form");
  const bool signedIn = c.kind == Kind::signedIn;
  EXPECT_EQ(shown(queue()), signedIn);
  EXPECT_EQ(shown(learning()), signedIn);
  EXPECT_EQ(shown(inspector_->jobSlot()), signedIn);
  snap(std::string("session_") + c.name);
}

INSTANTIATE_TEST_SUITE_P(
    States, SessionCardTest,
    ::testing::Values(
        SessionCase{"signedIn", Kind::signedIn, "", false, "LinkedIn signed in", "green",
                    "Your LinkedIn account is connected to this workspace.", false, nullptr},
        SessionCase{"signedOut", Kind::signedOut, "", false, "LinkedIn sign-in required", "coral", nullptr, false,
                    "form"},
        SessionCase{"signingIn", Kind::signedOut, "", true, "LinkedIn sign-in required", "coral", nullptr, true,
                    "form"},
        SessionCase{"verification", Kind::verificationRequired, "Enter the code LinkedIn sent to your phone.", false,
                    "Verification required", "coral", "Enter the code LinkedIn sent to your phone.", false, "verify"},
        SessionCase{"failed", Kind::failed, "LinkedIn did not finish loading.", false, "Session check needs attention",
                    "coral", "LinkedIn did not finish loading.", false, "check"},
        SessionCase{"checking", Kind::checking, "", false, "Checking LinkedIn", "amber",
                    "Checking the persistent LinkedIn session\u2026", true, nullptr},
        SessionCase{"unknown", Kind::unknown, "", false, "Checking LinkedIn", "amber",
                    "Checking the persistent LinkedIn session\u2026", false, nullptr}),
    [](const ::testing::TestParamInfo<SessionCase>& info) { return std::string(info.param.name); });

// Tests that "I completed verification" probes the session again and "Check LinkedIn session"
// opens LinkedIn's workspace, once per press, and that the card follows the state published after.
TEST_F(LinkedInInspectorTest, SessionButtonsProbeTheBrowser) {
  show(Kind::verificationRequired, "Complete LinkedIn verification in the browser.");
  inspector_->verificationButton().clicked();
  settle();
  EXPECT_EQ(linkedIn_->calls, std::vector<std::string>{"refresh"});
  linkedIn_->session = {Kind::failed, "Could not check LinkedIn sign-in: the page went away"};
  publish();
  EXPECT_EQ(inspector_->sessionText().get_text(), "Could not check LinkedIn sign-in: the page went away");
  inspector_->checkSessionButton().clicked();
  inspector_->checkSessionButton().clicked();
  settle();
  EXPECT_EQ(linkedIn_->calls, (std::vector<std::string>{"refresh", "openWorkspace", "openWorkspace"}));
  linkedIn_->session = {Kind::signedIn, ""};
  publish();
  EXPECT_EQ(inspector_->sessionTitleLabel().get_text(), "LinkedIn signed in");
  EXPECT_TRUE(shown(queue()));
}

// Tests the sign-in button's rule: disabled without an e-mail (spaces count as none) or without a
// password; a password of spaces is a password.
TEST_F(LinkedInInspectorTest, SignInButtonNeedsAnEmailAndAPassword) {
  show(Kind::signedOut);
  struct Case {
    const char* email;
    const char* password;
    bool enabled;
  };
  for (const Case& c : {Case{"", "", false}, Case{"ada@example.com", "", false}, Case{" \n\t ", "secret", false},
                        Case{"", "secret", false}, Case{"ada@example.com", "   ", true},
                        Case{" ada@example.com ", "secret", true}}) {
    SCOPED_TRACE(std::string("e-mail '") + c.email + "', password '" + c.password + "'");
    type(inspector_->emailField(), c.email);
    type(inspector_->passwordField(), c.password);
    EXPECT_EQ(inspector_->signInButton().get_sensitive(), c.enabled);
  }
  EXPECT_EQ(inspector_->emailField().get_name(), "linkedInEmail");
  EXPECT_EQ(inspector_->passwordField().get_name(), "linkedInPassword");
  EXPECT_EQ(inspector_->signInButton().get_name(), "linkedInSignInAndStart");
  EXPECT_FALSE(inspector_->passwordField().get_visibility()) << "the password is masked";
  snap("signin_form");
}

// Tests one attempt: the e-mail goes exactly as typed, the password field empties before the attempt
// runs, the button is off and Return starts nothing while it runs; its failure shows in coral, stays
// when the session later signs in, and the next attempt clears it.
TEST_F(LinkedInInspectorTest, SignInAttemptEmptiesThePasswordAndShowsItsFailure) {
  show(Kind::signedOut);
  type(inspector_->emailField(), " ada@example.com ");
  type(inspector_->passwordField(), "correct horse");
  inspector_->signInButton().clicked();
  EXPECT_EQ(inspector_->passwordField().get_text(), "") << "emptied before the attempt ran";
  settle();
  EXPECT_EQ(linkedIn_->calls, std::vector<std::string>{"signIn: ada@example.com |correct horse"});
  EXPECT_TRUE(shown(inspector_->sessionSpinner()));
  type(inspector_->passwordField(), "again");
  EXPECT_FALSE(inspector_->signInButton().get_sensitive()) << "off while the attempt runs";
  widget_test::pressKey(inspector_->passwordField(), GDK_KEY_Return);
  EXPECT_EQ(linkedIn_->calls.size(), 1u) << "Return starts nothing while a sign-in runs";
  EXPECT_EQ(inspector_->passwordField().get_text(), "again");

  linkedIn_->finishSignIn(
      "LinkedIn did not accept the sign-in. Check the credentials or complete the page manually.");
  settle();
  EXPECT_TRUE(shown(inspector_->loginErrorLabel()));
  EXPECT_EQ(inspector_->loginErrorLabel().get_text(),
            "LinkedIn did not accept the sign-in. Check the credentials or complete the page manually.");
  EXPECT_TRUE(hasClass(inspector_->loginErrorLabel(), "coral-text"));
  EXPECT_EQ(inspector_->emailField().get_text(), " ada@example.com ") << "the e-mail stays";
  snap("signin_error");

  // The user completes the sign-in in the page: the error stays under the signed-in text.
  linkedIn_->session = {Kind::signedIn, ""};
  publish();
  EXPECT_TRUE(shown(inspector_->loginErrorLabel()));

  // A new attempt clears it at its start.
  linkedIn_->session = {Kind::signedOut, ""};
  publish();
  widget_test::pressKey(inspector_->passwordField(), GDK_KEY_Return);
  EXPECT_FALSE(shown(inspector_->loginErrorLabel()));
  EXPECT_EQ(linkedIn_->calls.back(), "signIn: ada@example.com |again");
  linkedIn_->finishSignIn(std::nullopt);
  settle();
  EXPECT_FALSE(shown(inspector_->loginErrorLabel())) << "an attempt without failure sets no error";
}

// Tests that Return in the password field signs in even while the button is off (an e-mail of
// spaces): the browser model's refusal shows, and the password field is empty.
TEST_F(LinkedInInspectorTest, ReturnWithABlankEmailShowsTheRefusal) {
  show(Kind::signedOut);
  type(inspector_->emailField(), "   ");
  type(inspector_->passwordField(), "secret");
  EXPECT_FALSE(inspector_->signInButton().get_sensitive());
  widget_test::pressKey(inspector_->passwordField(), GDK_KEY_Return);
  EXPECT_EQ(linkedIn_->calls, std::vector<std::string>{"signIn:   |secret"});
  linkedIn_->finishSignIn("Enter your LinkedIn email and password.");
  settle();
  EXPECT_EQ(inspector_->loginErrorLabel().get_text(), "Enter your LinkedIn email and password.");
  EXPECT_EQ(inspector_->passwordField().get_text(), "");
}

// Tests that a signed-in session without a selected job shows the explanation after the learning
// card, and that the cards go while a session check runs and come back when it signs in again.
TEST_F(LinkedInInspectorTest, SignedInWithoutAJobExplainsTheQueue) {
  show(Kind::signedIn);
  auto* explanation = find<Gtk::Label>(inspector_->jobSlot(), "linkedin.noJob");
  ASSERT_NE(explanation, nullptr);
  EXPECT_EQ(explanation->get_text(), LinkedInInspector::kNoJobExplanation);
  EXPECT_TRUE(shown(*explanation));
  EXPECT_TRUE(explanation->get_line_wrap());
  snap("signed_in");
  linkedIn_->session = {Kind::checking, ""};
  publish();
  EXPECT_FALSE(shown(queue()));
  EXPECT_FALSE(shown(inspector_->jobSlot()));
  linkedIn_->session = {Kind::signedIn, ""};
  publish();
  EXPECT_TRUE(shown(queue()));
  EXPECT_TRUE(shown(inspector_->jobSlot()));
}

// ---- The job cards ----

// Tests that a selected job brings the five job cards in order over a browser model, that another
// job gets a fresh résumé card, and that leaving the signed-in state takes the cards away.
TEST_F(LinkedInInspectorTest, ASelectedJobShowsTheJobCards) {
  auto fakes = FakeBrowserDependencies::make();
  auto browser = BrowserModel::create(service_, fakes->dependencies(), WebsiteDataStore::nonPersistent());
  show(Kind::signedIn);
  inspector_->update(browser, jobs_, linkedInJob("job-1", "Backend Engineer"), true);
  settle();
  auto children = inspector_->jobSlot().get_children();
  ASSERT_EQ(children.size(), 5u);
  EXPECT_NE(dynamic_cast<JobHeading*>(children[0]), nullptr);
  EXPECT_NE(dynamic_cast<PolicyCard*>(children[1]), nullptr);
  ASSERT_NE(inspector_->resumeCard(), nullptr);
  EXPECT_EQ(inspector_->resumeCard()->get_parent(), dynamic_cast<Gtk::Container*>(children[2]));
  EXPECT_EQ(children[3], inspector_->actionStack());
  EXPECT_EQ(children[4], inspector_->planCard());
  EXPECT_EQ(find<Gtk::Label>(inspector_->jobSlot(), "linkedin.noJob"), nullptr);
  snap("job_cards");

  ResumeDocumentCard* first = inspector_->resumeCard();
  widget_test::DestructionProbe probe;
  probe.watch(*first);
  inspector_->update(browser, jobs_, linkedInJob("job-1", "Backend Engineer"), false);
  settle();
  EXPECT_EQ(probe.aliveCount(), 1u) << "the same job keeps its résumé card";
  inspector_->update(browser, jobs_, linkedInJob("job-2", "Platform Engineer"), false);
  settle();
  EXPECT_EQ(probe.aliveCount(), 0u) << "another job gets a fresh résumé card";

  linkedIn_->session = {Kind::checking, ""};
  publish();
  EXPECT_EQ(inspector_->actionStack(), nullptr);
  EXPECT_TRUE(inspector_->jobSlot().get_children().empty());
}

// ---- The Easy Apply queue card ----

struct QueueCase {
  const char* name;
  QueueState state;
  bool canRetry;
  bool listsJobs;
  std::size_t queued;
  bool spinner;
  bool searchHalf;
  const char* pauseButtons;  // the paused run's buttons before Stop: "Retry Skip", "Review Skip" or ""
  bool startShown;
  bool startEnabled;
};

class QueueCardTest : public LinkedInInspectorTest, public ::testing::WithParamInterface<QueueCase> {};

// Tests which half the card shows in each run state, the progress indicator, the buttons of a
// paused run, and the start button's presence and rule.
TEST_P(QueueCardTest, ShowsTheRunState) {
  const QueueCase& c = GetParam();
  if (c.listsJobs) jobs_ = {linkedInJob("job-1", "Backend Engineer")};
  linkedIn_->state = c.state;
  linkedIn_->canRetry = c.canRetry;
  linkedIn_->queued = c.queued;
  linkedIn_->message = c.searchHalf ? "Auto Apply stopped. Prepared applications remain in Review."
                                    : "Preparing the application in Tavix\u2019s browser\u2026";
  show(Kind::signedIn);
  SCOPED_TRACE(c.name);
  EXPECT_EQ(queue().subtitle().get_text(), std::to_string(c.queued) + " selected for Auto Apply");
  EXPECT_EQ(shown(queue().runProgress()), c.spinner);
  EXPECT_EQ(shown(queue().searchHalf()), c.searchHalf);
  EXPECT_EQ(shown(queue().runHalf()), !c.searchHalf);
  EXPECT_TRUE(shown(queue().roleField()));
  EXPECT_TRUE(shown(queue().locationField()));
  if (c.searchHalf) {
    EXPECT_TRUE(shown(queue().lastRunMessage()));
    EXPECT_EQ(queue().lastRunMessage().get_text(), linkedIn_->message);
    EXPECT_EQ(shown(queue().startButton()), c.startShown);
    if (c.startShown) {
      EXPECT_EQ(buttonText(queue().startButton()), "Start " + std::to_string(c.queued) + " queued jobs");
      EXPECT_EQ(queue().startButton().get_sensitive(), c.startEnabled);
    }
  } else {
    EXPECT_EQ(queue().runMessage().get_text(), linkedIn_->message);
    std::string buttons;
    for (auto* button : {&queue().retryButton(), &queue().reviewButton(), &queue().skipButton()}) {
      if (shown(*button)) buttons += (buttons.empty() ? "" : " ") + buttonText(*button);
    }
    EXPECT_EQ(buttons, c.pauseButtons);
    EXPECT_TRUE(shown(queue().stopButton()));
  }
  snap(std::string("queue_") + c.name);
}

INSTANTIATE_TEST_SUITE_P(
    States, QueueCardTest,
    ::testing::Values(QueueCase{"idle", QueueState::idle, false, true, 2, false, true, "", true, true},
                      QueueCase{"idleNothingQueued", QueueState::idle, false, true, 0, false, true, "", true, false},
                      QueueCase{"idleNoJobsListed", QueueState::idle, false, false, 3, false, true, "", false, false},
                      QueueCase{"running", QueueState::running, false, true, 2, true, false, "", false, false},
                      QueueCase{"pausedCanRetry", QueueState::needsUser, true, true, 2, false, false, "Retry Skip",
                                false, false},
                      QueueCase{"pausedReview", QueueState::needsUser, false, true, 2, false, false, "Review Skip",
                                false, false},
                      QueueCase{"stopped", QueueState::stopped, false, true, 1, false, true, "", true, true},
                      QueueCase{"completed", QueueState::completed, false, true, 1, false, true, "", true, true}),
    [](const ::testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

// Tests the search: the first role and location enable it, blank ones (spaces) or a running search
// disable it, it hands the texts over untrimmed, and the progress and result lines of the search.
TEST_F(LinkedInInspectorTest, SearchTakesTheTypedRoleAndLocation) {
  jobs_ = {linkedInJob("job-1", "Backend Engineer")};
  show(Kind::signedIn);
  EXPECT_EQ(queue().roleField().get_text(), "Backend Engineer");
  EXPECT_EQ(queue().locationField().get_text(), "Remote");
  EXPECT_EQ(queue().searchButton().get_name(), "linkedInAutoApplyStart");
  EXPECT_TRUE(queue().searchButton().get_sensitive());
  EXPECT_FALSE(shown(queue().discoveryMessage())) << "no search message yet";
  type(queue().roleField(), "  ");
  EXPECT_FALSE(queue().searchButton().get_sensitive());
  type(queue().roleField(), " Data Engineer ");
  type(queue().locationField(), "\n");
  EXPECT_FALSE(queue().searchButton().get_sensitive());
  type(queue().locationField(), "Berlin ");
  queue().searchButton().clicked();
  EXPECT_EQ(linkedIn_->calls, std::vector<std::string>{"search: Data Engineer |Berlin "});

  linkedIn_->discovering = true;
  linkedIn_->discoveryMessage = "Searching LinkedIn for recent Data Engineer Easy Apply jobs\u2026";
  publish();
  EXPECT_FALSE(queue().searchButton().get_sensitive());
  EXPECT_TRUE(shown(queue().searchProgress()));
  EXPECT_EQ(queue().discoveryMessage().get_text(), linkedIn_->discoveryMessage);
  snap("queue_searching");
  linkedIn_->discovering = false;
  linkedIn_->discoveryMessage = "Found 3 LinkedIn Easy Apply jobs.";
  publish();
  EXPECT_TRUE(queue().searchButton().get_sensitive());
  EXPECT_FALSE(shown(queue().searchProgress()));
  EXPECT_TRUE(shown(queue().discoveryMessage()));
  EXPECT_EQ(queue().discoveryMessage().get_text(), "Found 3 LinkedIn Easy Apply jobs.");
  EXPECT_EQ(queue().subtitle().get_text(), "0 selected for Auto Apply") << "a search queues nothing";
}

// Tests that each of the card's buttons makes its one call, and that the fields keep their text
// across a run.
TEST_F(LinkedInInspectorTest, QueueButtonsCallTheQueue) {
  jobs_ = {linkedInJob("job-1", "Backend Engineer")};
  linkedIn_->queued = 2;
  show(Kind::signedIn);
  type(queue().roleField(), "SRE");
  queue().startButton().clicked();
  linkedIn_->state = QueueState::needsUser;
  publish();
  queue().reviewButton().clicked();
  settle();
  queue().skipButton().clicked();
  linkedIn_->canRetry = true;
  publish();
  queue().retryButton().clicked();
  queue().stopButton().clicked();
  settle();
  EXPECT_EQ(linkedIn_->calls, (std::vector<std::string>{"start", "review", "skip", "retry", "stop"}));
  linkedIn_->state = QueueState::stopped;
  publish();
  EXPECT_EQ(queue().roleField().get_text(), "SRE");
}

// ---- The learning-mode card ----

// Tests an empty store: the header lines, the empty trace text and the exports button; no panel, no
// rows.
TEST_F(LinkedInInspectorTest, AnEmptyStoreShowsTheFirstRunText) {
  show(Kind::signedIn);
  EXPECT_TRUE(learning().modeSwitch().get_active());
  EXPECT_EQ(learning().modeLine().get_text(), "LEARNING MODE \u00b7 each visual action waits for your feedback");
  EXPECT_TRUE(hasClass(learning().modeLine(), "coral-text"));
  EXPECT_EQ(learning().readinessLine().get_text(), "AUTOPILOT LOCKED \u00b7 0/20 reviewed \u00b7 awaiting first reward");
  EXPECT_FALSE(shown(learning().proposalPanel()));
  EXPECT_TRUE(shown(learning().emptyTrace()));
  EXPECT_EQ(learning().emptyTrace().get_text(),
            "The first run will appear here. Screenshots and feedback stay on this computer.");
  EXPECT_TRUE(learning().trace().get_children().empty());
  EXPECT_EQ(buttonText(learning().exportsButton()), "Open RL training exports");
  EXPECT_EQ(learning().modeSwitch().get_tooltip_text(),
            "Learning mode remains on until the agent passes the readiness threshold");
  snap("learning_empty");
}

// Tests the trace: at most six rows, newest first, a hairline between each two and none after the
// last; one event shows one row without a hairline; a −1 reward's label is coral; blank thoughts
// and outputs show no line.
TEST_F(LinkedInInspectorTest, TheTraceShowsTheLatestSixEvents) {
  show(Kind::signedIn);
  propose("guard-rejected", std::nullopt, std::nullopt, std::string(" \n "), false, std::string("  "));
  auto rows = [&] {
    std::vector<Gtk::Widget*> found;
    for (auto* child : learning().trace().get_children()) {
      if (child->get_name() == "linkedin.traceRow") found.push_back(child);
    }
    return found;
  };
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(learning().trace().get_children().size(), 1u) << "no hairline after a single row";
  EXPECT_EQ(widget_test::labelText(*rows()[0], "linkedin.traceRow.feedback"), "BLOCKED");
  for (auto* label : {"MODEL THOUGHT", "MODEL \u00b7"}) {
    bool found = false;
    for (auto* child : dynamic_cast<Gtk::Container*>(rows()[0])->get_children()) {
      if (auto* text = dynamic_cast<Gtk::Label*>(child)) found |= text->get_text().raw().starts_with(label);
    }
    EXPECT_FALSE(found) << label;
  }
  for (int index = 0; index < 11; ++index) propose("guard-approved", 100 + index, 200, std::nullopt, false);
  const auto rejected = linkedIn_->store->recentEvents().front().id;
  linkedIn_->store->rejectAndStop(rejected, "Wrong button");
  settle();
  ASSERT_EQ(rows().size(), 6u);
  EXPECT_EQ(learning().trace().get_children().size(), 11u) << "five hairlines between six rows";
  EXPECT_EQ(learning().trace().get_children().back()->get_name(), "linkedin.traceRow");
  auto* newest = find<Gtk::Label>(*rows()[0], "linkedin.traceRow.feedback");
  EXPECT_EQ(newest->get_text(), "REJECTED -1");
  EXPECT_TRUE(hasClass(*newest, "coral-text"));
  EXPECT_TRUE(hasClass(*find<Gtk::Label>(*rows()[1], "linkedin.traceRow.feedback"), "muted-ink"));
  EXPECT_FALSE(shown(learning().emptyTrace()));
  snap("learning_trace");
}

struct PanelCase {
  const char* name;
  const char* state;
  std::optional<std::int64_t> x, y;
  std::optional<std::string> thought;
  const char* title;
  const char* target;  // the model-target line, or none
  bool approve;
  const char* firstStep;
  const char* footnote;
};

class ProposalPanelTest : public LinkedInInspectorTest, public ::testing::WithParamInterface<PanelCase> {};

// Tests the panel of each kind of waiting proposal: title, thought and target lines, the four steps,
// the Approve button and the footnote.
TEST_P(ProposalPanelTest, ShowsTheWaitingProposal) {
  const PanelCase& c = GetParam();
  show(Kind::signedIn);
  propose(c.state, c.x, c.y, c.thought);
  SCOPED_TRACE(c.name);
  ASSERT_TRUE(shown(learning().proposalPanel()));
  EXPECT_EQ(learning().proposalTitle().get_text(), c.title);
  EXPECT_EQ(learning().proposalAction().get_text(), "Click Next");
  EXPECT_EQ(learning().proposalRationale().get_text(), "The step's required fields are complete.");
  const bool thought = c.thought && c.thought->find_first_not_of(" \n\t") != std::string::npos;
  EXPECT_EQ(shown(learning().proposalThought()), thought);
  if (thought) {
    EXPECT_EQ(learning().proposalThought().get_text(), "MODEL THOUGHT \u00b7 " + *c.thought);
  }
  EXPECT_EQ(shown(learning().proposalTarget()), c.target != nullptr);
  if (c.target) {
    EXPECT_EQ(learning().proposalTarget().get_text(), c.target);
  }
  EXPECT_EQ(shown(learning().approveButton()), c.approve);
  EXPECT_TRUE(shown(learning().teachButton()));
  EXPECT_TRUE(shown(learning().rejectButton()));
  EXPECT_EQ(learning().stepLine(0).get_text(), c.firstStep);
  const auto steps = LinkedInLearningCard::teachingSteps(*linkedIn_->store->awaitingFeedbackEvent());
  for (std::size_t index = 0; index < steps.size(); ++index) EXPECT_EQ(learning().stepLine(index).get_text(), steps[index]);
  EXPECT_EQ(steps[3], std::string(c.state) == "guard-approved" ? "If no safe next action exists, click Reject and stop."
                                                                : "If the page should not continue, click Reject and stop.");
  EXPECT_EQ(learning().footnote().get_text(), c.footnote);
  snap(std::string("proposal_") + c.name);
}

constexpr const char* kApprovedFootnote =
    "Approve records a positive example. Teach records this proposal as rejected and your next browser click as the "
    "chosen action.";
constexpr const char* kBlockedFootnote =
    "Teach records the blocked proposal as rejected and your next browser click as the chosen action.";

INSTANTIATE_TEST_SUITE_P(
    Kinds, ProposalPanelTest,
    ::testing::Values(
        PanelCase{"approved", "guard-approved", 512, 87, std::string("The Next button is at the bottom right."),
                  "GEMINI PROPOSES", "MODEL TARGET \u00b7 x 512, y 87 on the 0\u20131000 screenshot grid", true,
                  "Compare the model target with the highlighted control in the LinkedIn browser.", kApprovedFootnote},
        PanelCase{"timeout", "inference-timeout", std::nullopt, std::nullopt, std::nullopt, "GEMINI NEEDS GUIDANCE",
                  nullptr, false,
                  "The application agent took too long, so Tavix stopped waiting and did not click anything.",
                  kBlockedFootnote},
        PanelCase{"blocked", "guard-rejected", std::nullopt, std::nullopt, std::string(" \n\t"),
                  "GEMINI NEEDS GUIDANCE", nullptr, false,
                  "The safety gate blocked the model target, so Tavix has not clicked anything.", kBlockedFootnote},
        PanelCase{"xWithoutY", "no-action", 1000, std::nullopt, std::nullopt, "GEMINI NEEDS GUIDANCE", nullptr, false,
                  "The safety gate blocked the model target, so Tavix has not clicked anything.", kBlockedFootnote}),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

// Tests the three verdicts: Approve drops the note and rewards +1; Teach empties the field at once and
// hands the note to the browser; Reject with an empty field records the store's own reason. Each
// verdict takes the panel away.
TEST_F(LinkedInInspectorTest, VerdictsReachTheStoreAndTheBrowser) {
  show(Kind::signedIn);
  auto stored = [&](const std::string& id) {
    for (const auto& event : linkedIn_->store->events.get()) {
      if (event.id == id) return event;
    }
    ADD_FAILURE() << "no event " << id;
    return BrowserLearningEvent{};
  };

  const auto approved = propose("guard-approved", 512, 87);
  type(learning().noteField(), "looks right");
  learning().approveButton().clicked();
  settle();
  EXPECT_EQ(stored(approved).reward, 1);
  EXPECT_EQ(stored(approved).correction, std::nullopt) << "the note is dropped";
  EXPECT_EQ(learning().noteField().get_text(), "");
  EXPECT_FALSE(shown(learning().proposalPanel()));

  propose("guard-rejected", std::nullopt, std::nullopt);
  type(learning().noteField(), " Next is at the bottom right. ");
  learning().teachButton().clicked();
  EXPECT_EQ(learning().noteField().get_text(), "") << "emptied at once";
  settle();
  EXPECT_EQ(linkedIn_->calls, std::vector<std::string>{"teach: Next is at the bottom right. "});
  learning().teachButton().clicked();
  settle();
  EXPECT_EQ(linkedIn_->calls.back(), "teach:") << "a second tap sends an empty note";

  linkedIn_->store->awaitingFeedbackID = std::nullopt;
  const auto rejected = propose("inference-timeout", std::nullopt, std::nullopt);
  learning().rejectButton().clicked();
  settle();
  EXPECT_EQ(stored(rejected).reward, -1);
  EXPECT_EQ(stored(rejected).correction, "Rejected by user");
  EXPECT_FALSE(shown(learning().proposalPanel()));
}

// Tests the switch: turning learning mode off is refused until autopilot is ready (the switch goes
// back on), and accepted once it is, which takes a waiting panel away.
TEST_F(LinkedInInspectorTest, LearningModeStaysOnUntilAutopilotIsReady) {
  show(Kind::signedIn);
  learning().modeSwitch().set_active(false);
  settle();
  EXPECT_TRUE(learning().modeSwitch().get_active());
  EXPECT_TRUE(linkedIn_->store->learningMode());
  EXPECT_EQ(learning().modeLine().get_text(), "LEARNING MODE \u00b7 each visual action waits for your feedback");

  for (int index = 0; index < 20; ++index) {
    linkedIn_->store->markCorrect(propose("guard-approved", 500, 500, std::nullopt, false));
  }
  propose("guard-approved", 500, 500);
  ASSERT_TRUE(linkedIn_->store->autopilotReady());
  EXPECT_TRUE(hasClass(learning().readinessLine(), "signal-text"));
  EXPECT_EQ(learning().modeSwitch().get_tooltip_text(), "Switch between supervised learning and autopilot");
  learning().modeSwitch().set_active(false);
  settle();
  EXPECT_FALSE(learning().modeSwitch().get_active());
  EXPECT_EQ(learning().modeLine().get_text(), "AUTOPILOT MODE \u00b7 verified visual actions continue automatically");
  EXPECT_TRUE(hasClass(learning().modeLine(), "signal-text"));
  EXPECT_FALSE(shown(learning().proposalPanel()));
  snap("learning_autopilot");
}

}  // namespace
}  // namespace tavix::testing
