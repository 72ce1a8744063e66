// The LinkedIn inspector over the workspace's LinkedIn side, on the LinkedIn fixture site: the
// session card signs the tab in through LinkedIn's own login form (the site's record names the
// member), and the learning card's Teach arms the tab so that the user's next click in the page
// becomes the waiting proposal's correction in the learning store.
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "app/linkedin_workspace.h"
#include "app/widget_test_support.h"
#include "browser/browser_action_stack_operations.h"
#include "browser/browser_test_support.h"
#include "browser/linkedin/linkedin_session.h"
#include "browser/linkedin/visual_click_turn.h"
#include "browser/preparation_state.h"
#include "learning/browser_learning_store.h"
#include "platform/async/spawn.h"
#include "platform/files/files.h"
#include "platform/settings/user_defaults.h"
#include "queue/queue_test_support.h"
#include "ui/copilot/action_stack.h"
#include "ui/linkedin/easy_apply_queue_card.h"
#include "ui/linkedin/linkedin_panel.h"
#include "ui/linkedin/linkedin_learning_card.h"
#include "ui/theme/app_theme.h"

namespace tavix::testing {
namespace {

constexpr const char* kHost = "www.linkedin.com";
constexpr const char* kMember = "member@example.com";
constexpr const char* kPassword = "correct horse battery";

// The visual model as the local service would answer: the replies the test scripts, in order.
class ScriptedProposer final : public VisualProposer {
 public:
  Task<VisualProposalResponse> visualProposal(std::string, std::string) override {
    std::string output = replies.empty() ? "Action: call_user()" : replies.front();
    if (!replies.empty()) replies.pop_front();
    co_return VisualProposalResponse{output, "vellom-test", "medium"};
  }
  std::deque<std::string> replies;
};

// The lines of a JSON Lines file.
std::vector<json> jsonLines(const std::filesystem::path& file) {
  std::vector<json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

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
  inspector_ = std::make_unique<LinkedInInspector>(service_, workspace_,
                                                   embeddedActionStackOperations());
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

// Tests learning mode over a run's turns on an Easy Apply step, with the learning card showing each
// waiting proposal: a proposal the gate accepts is clicked and approved, a refused one is corrected
// by the user's teaching click, another is rejected, and a pending one restored after a relaunch is
// approved on the card and clicked after the gate checked it again. Every verdict is stored in the
// events file, and the two training exports hold what they teach: read from the files themselves.
TEST_F(LinkedInWorkspaceTest, LearningVerdictsAreStoredAndExported) {
  load(browser_, site(std::string(kHost) + "/jobs/view/linkedin-easy-apply.html"));
  store_->setLearningMode(true);
  auto proposer = std::make_shared<ScriptedProposer>();
  VisualClickTurn turn(browser_, store_, proposer);
  Job job;
  job.id = "li-9";
  job.url = "https://www.linkedin.com/jobs/view/9/";
  job.company = "Northwind";
  job.title = "Backend Engineer";
  card_ = std::make_unique<LinkedInLearningCard>(workspace_, store_);
  showInPanel(*card_);
  const auto pointOf = [&](const char* selector) {
    const json at = run(browser_,
                        "const r = document.querySelector(s).getBoundingClientRect();"
                        "return [Math.round((r.left + r.width / 2) * 1000 / innerWidth),"
                        "        Math.round((r.top + r.height / 2) * 1000 / innerHeight)];",
                        {{"s", selector}});
    return std::pair{at[0].get<int>(), at[1].get<int>()};
  };
  const auto replyOn = [&](const char* selector) {
    const auto [x, y] = pointOf(selector);
    return "Thought: continue.\nAction: click(start_box='<|box_start|>(" + std::to_string(x) + "," + std::to_string(y) +
           ")<|box_end|>')";
  };
  // Starts a turn on the proposal `reply` and returns it once the card shows it waiting.
  const auto waitingTurn = [&](std::string reply, int step) {
    proposer->replies = {std::move(reply)};
    TaskHandle<bool> running = spawn(turn.advanceLinkedInStep(job, step));
    EXPECT_TRUE(until([&] { return store_->awaitingFeedbackID->has_value() && shown(card_->proposalPanel()); }));
    return running;
  };
  const auto proposalOf = [&](int step) {
    for (const auto& event : store_->events.get()) {
      if (event.step == step && event.phase == BrowserLearningEvent::kProposalPhase) return event;
    }
    return BrowserLearningEvent{};
  };

  // 1. The gate accepts Next: clicked at once, approved.
  const std::string nextReply = replyOn("#next");
  proposer->replies = {nextReply};
  EXPECT_TRUE(blockOn(turn.advanceLinkedInStep(job, 1)));

  // 2. Back is refused and waits on the card; the user teaches the click on Next.
  const std::string backReply = replyOn("#back");
  TaskHandle<bool> corrected = waitingTurn(backReply, 2);
  card_->noteField().set_text("Next continues");
  card_->teachButton().clicked();
  ASSERT_TRUE(until([&] { return store_->correctionCaptureID->has_value(); }));
  sendClick(browser_->webView(), centerOf(browser_, "#next"));
  ASSERT_TRUE(until([&] { return corrected.isDone(); }));
  EXPECT_TRUE(blockOn(corrected.value()));

  // 3. Back again, rejected on the card: the turn stops.
  TaskHandle<bool> rejected = waitingTurn(backReply, 3);
  card_->noteField().set_text("never Back");
  card_->rejectButton().clicked();
  ASSERT_TRUE(until([&] { return rejected.isDone(); }));
  EXPECT_EQ(failureOf(rejected.value()), VisualClickTurn::kBlocked);

  // 4. A proposal on Next still waiting from the last launch: approved on the card, checked again, clicked.
  const auto [nextX, nextY] = pointOf("#next");
  const std::string restored =
      store_->record(job, 4, std::string(BrowserLearningEvent::kProposalPhase), "guard-approved", "Propose Continue",
                     "restored", "context", std::string("vellom-test"), std::string("medium"), nextReply,
                     std::string("continue."), proposalOf(1).screenshotPath, nextX, nextY);
  store_->awaitingFeedbackID = restored;
  TaskHandle<bool> approved = spawn(turn.advanceLinkedInStep(job, 4));
  ASSERT_TRUE(until([&] { return shown(card_->approveButton()); }));
  card_->approveButton().clicked();
  ASSERT_TRUE(until([&] { return approved.isDone(); }));
  EXPECT_TRUE(blockOn(approved.value()));
  EXPECT_EQ(run(browser_, "return [window.clicks.next, window.clicks.back, window.clicks.submit];"),
            json::array({3, 0, 0})) << "the gate's click, the user's click and the restored approval";

  // The events file holds every proposal with its verdict.
  const json stored = json::parse(files::readFile(store_->eventsFile()));
  std::map<std::int64_t, std::pair<std::string, std::int64_t>> verdicts;  // step -> (state, reward)
  for (const json& event : stored) {
    if (event.value("phase", "") == BrowserLearningEvent::kProposalPhase) {
      verdicts[event.at("step").get<std::int64_t>()] = {event.at("state").get<std::string>(),
                                                         event.value("reward", std::int64_t{0})};
    }
  }
  EXPECT_EQ(verdicts, (std::map<std::int64_t, std::pair<std::string, std::int64_t>>{
                          {1, {"guard-approved", 1}},
                          {2, {"guard-rejected", -1}},
                          {3, {"guard-rejected", -1}},
                          {4, {"guard-approved", 1}}}));

  // The exports: the two approved proposals to imitate, the corrected one as a preference pair;
  // the rejection without a taught click teaches neither.
  const std::vector<json> supervised = jsonLines(store_->supervisedFile());
  ASSERT_EQ(supervised.size(), 2u);
  for (const auto& [line, step] : {std::pair{supervised[0], 1}, std::pair{supervised[1], 4}}) {
    EXPECT_EQ(line["messages"][1]["content"], nextReply);
    EXPECT_EQ(line["metadata"], (json{{"job_id", "li-9"}, {"model", "vellom-test"}, {"step", step},
                                      {"thinking_level", "medium"}}));
    EXPECT_EQ(line["reward"], 1);
  }
  const std::vector<json> preference = jsonLines(store_->preferenceFile());
  ASSERT_EQ(preference.size(), 1u);
  const BrowserLearningEvent taught = proposalOf(2);
  ASSERT_TRUE(taught.correctedX && taught.correctedY);
  EXPECT_LE(std::abs(*taught.correctedX - nextX), 1);
  EXPECT_LE(std::abs(*taught.correctedY - nextY), 1);
  EXPECT_EQ(preference[0]["chosen"], "Action: click(start_box='<|box_start|>(" + std::to_string(*taught.correctedX) +
                                         "," + std::to_string(*taught.correctedY) + ")<|box_end|>')");
  EXPECT_EQ(preference[0]["rejected"], backReply);
  EXPECT_EQ(preference[0]["correction"], "Next continues \u00b7 User chose Continue to next step");
  EXPECT_EQ(preference[0]["metadata"]["step"], 2);
  EXPECT_EQ(preference[0]["images"], json::array({*taught.screenshotPath}));
}

}  // namespace
}  // namespace tavix::testing
