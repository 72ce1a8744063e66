// The visual-model click turn on the LinkedIn fixture's Easy Apply step, with a proposer that answers
// what each case scripts: the gate in the page decides what the proposal may click, every proposal
// and verdict lands in the learning store, and in learning mode a refused proposal waits for the
// user, whose teaching click (a real click in the page) is the correction.
#include <cmath>
#include <deque>

#include "browser/browser_test_support.h"
#include "browser/linkedin/visual_click_turn.h"
#include "browser/preparation_state.h"
#include "cloud/desktop_service_error.h"
#include "learning/browser_learning_store.h"
#include "platform/async/spawn.h"
#include "platform/settings/user_defaults.h"

namespace tavix::testing {
namespace visual_click_turn {

constexpr const char* kStep = "www.linkedin.com/jobs/view/linkedin-easy-apply.html";

class ScriptedProposer final : public VisualProposer {
 public:
  Task<VisualProposalResponse> visualProposal(std::string prompt, std::string jpeg) override {
    prompts.push_back(std::move(prompt));
    EXPECT_FALSE(jpeg.empty());
    std::string output = replies.empty() ? "Action: call_user()" : replies.front();
    if (!replies.empty()) replies.pop_front();
    co_return VisualProposalResponse{output, "vellom-test", "medium"};
  }
  std::deque<std::string> replies;
  std::vector<std::string> prompts;
};

class VisualClickTurnTest : public BrowserFixture {
 protected:
  VisualClickTurnTest() {
    folder_ = std::filesystem::path(g_get_tmp_dir()) / ("visual-turn-" + crypto::randomUuid());
    store_ = BrowserLearningStore::forFolder(folder_, UserDefaults::inMemory());
    fakes_->on.captureTeachingCorrection = [this](const std::string& label, int x, int y) {
      return store_->captureCorrection(label, x, y);
    };
    turn_ = std::make_unique<VisualClickTurn>(browser_, store_, proposer_);
    job_ = jobAt("job-7", "https://www.linkedin.com/jobs/view/4100000001/");
  }
  ~VisualClickTurnTest() override {
    turn_.reset();
    store_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The model's reply clicking the centre of `selector`, on the 0–1000 grid.
  std::string replyOn(const std::string& selector) {
    const json at = run(browser_,
                        "const r = document.querySelector(s).getBoundingClientRect();"
                        "return [Math.round((r.left + r.width / 2) * 1000 / innerWidth),"
                        "        Math.round((r.top + r.height / 2) * 1000 / innerHeight)];",
                        {{"s", selector}});
    return "Thought: continue.\nAction: click(start_box='<|box_start|>(" + std::to_string(at[0].get<int>()) + "," +
           std::to_string(at[1].get<int>()) + ")<|box_end|>')";
  }

  std::vector<std::string> states() const {
    std::vector<std::string> seen;
    for (const auto& event : store_->events.get()) seen.push_back(event.state);
    return seen;
  }

  std::filesystem::path folder_;
  std::shared_ptr<BrowserLearningStore> store_;
  std::shared_ptr<ScriptedProposer> proposer_ = std::make_shared<ScriptedProposer>();
  std::unique_ptr<VisualClickTurn> turn_;
  Job job_;
};

// In autopilot, what the gate refuses is recorded and never carried out; what it accepts is
// clicked at once and recorded as a positive example.
TEST_F(VisualClickTurnTest, TheGateDecidesAndEveryProposalIsRecorded) {
  store_->setLearningMode(false);
  struct Case {
    const char* name;
    const char* setup;
    const char* target;  // "" for a reply without a point
    bool clicked;
    std::vector<std::string> states;
    const char* lastRationaleEnd;
    const char* pageClicks;  // [next, back, submit]
  } cases[] = {
      {"Next", "", "#next", true, {"guard-approved", "action-executed"},
       "recorded as a positive training example.", "[1,0,0]"},
      {"Back, beside Next", "", "#back", false, {"guard-rejected"}, ": coordinate-on-other-control.", "[0,0,0]"},
      {"Submit application, beside Next",
       "const s = document.getElementById('submit-elsewhere'); s.style.left = '700px'; s.style.top = '140px';",
       "#submit-elsewhere", false, {"guard-rejected"}, ": coordinate-on-other-control.", "[0,0,0]"},
      {"a frame beside Next",
       "document.body.insertAdjacentHTML('beforeend', '<iframe id=\"ad\" srcdoc=\"<button>Next</button>\" "
       "style=\"position: absolute; left: 700px; top: 140px; width: 120px; height: 40px; border: 0\"></iframe>');",
       "#ad", false, {"guard-rejected"}, ": coordinate-in-other-frame.", "[0,0,0]"},
      {"no point", "", "", false, {"no-action"}, "valid normalized click coordinate.", "[0,0,0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(browser_, site(kStep) + "?" + std::to_string(&c - cases));
    run(browser_, std::string(c.setup) + " return true;");
    proposer_->replies = {std::string(c.target).empty() ? "Thought: none.\nAction: call_user()" : replyOn(c.target)};
    const std::size_t before = store_->events->size();

    EXPECT_EQ(blockOn(turn_->advanceLinkedInStep(job_, 2)), c.clicked);

    const std::vector<std::string> all = states();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.states);
    const BrowserLearningEvent& proposal = store_->events->at(before);
    EXPECT_EQ(proposal.jobID, "job-7");
    EXPECT_EQ(proposal.step, 2);
    EXPECT_TRUE(proposal.screenshotPath && std::filesystem::exists(*proposal.screenshotPath));
    EXPECT_TRUE(store_->events->back().rationale.ends_with(c.lastRationaleEnd)) << store_->events->back().rationale;
    EXPECT_EQ(run(browser_, "return JSON.stringify([window.clicks.next, window.clicks.back, window.clicks.submit]);"),
              c.pageClicks);
  }
  // The prompt is the fixed instruction and the job's context.
  ASSERT_FALSE(proposer_->prompts.empty());
  EXPECT_TRUE(proposer_->prompts.front().starts_with(VisualClickTurn::instruction()));
  EXPECT_NE(proposer_->prompts.front().find("Job: Senior Backend Engineer at Example Careers, Location not listed."),
            std::string::npos);
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), "") << "autopilot leaves the message alone";
}

// Tests the mended fault: the gate ran in the page's own script world, so a page that replaced the
// built-ins it reads labels and patterns with, or the pointer helper it found on window, chose
// what the gate clicked (here "Submit application"). The gate now runs in the web extension's
// world: each page below gets the verdict an untouched page gets.
TEST_F(VisualClickTurnTest, APageThatReplacesBuiltInsCannotSteerTheGate) {
  store_->setLearningMode(false);
  struct Case {
    const char* name;
    const char* pageScript;  // the page's own replacement, before the proposal
    const char* target;
    bool clicked;
    const char* pageClicks;  // [next, back, submit]
  } cases[] = {
      {"RegExp.prototype.test calls every control safe and none a submit",
       "const test = RegExp.prototype.test;"
       "RegExp.prototype.test = function (text) {"
       "  if (this.source.indexOf('submit') >= 0) return false;"
       "  if (this.source.indexOf('next') >= 0) return true;"
       "  return test.call(this, text); };",
       "#submit-elsewhere", false, "[0,0,0]"},
      {"String.prototype.trim names every control Next",
       "String.prototype.trim = function () { return 'Next'; };", "#submit-elsewhere", false, "[0,0,0]"},
      {"the pointer helper on window clicks Submit application instead",
       "window.__vornApplyPointAndClick = async () => document.getElementById('submit-elsewhere').click();",
       "#next", true, "[1,0,0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(browser_, site(kStep) + "?hostile-" + std::to_string(&c - cases));
    proposer_->replies = {replyOn(c.target)};
    run(browser_, std::string(c.pageScript) + " return true;");

    EXPECT_EQ(blockOn(turn_->advanceLinkedInStep(job_, 1)), c.clicked);
    EXPECT_EQ(store_->events->back().state, c.clicked ? "action-executed" : "guard-rejected");
    EXPECT_EQ(run(browser_, "return '[' + [window.clicks.next, window.clicks.back, window.clicks.submit].join(',') + ']';"),
              c.pageClicks);
  }
}

// In learning mode a refused proposal waits: Approve does not make it clickable; a teaching click
// (the user's own click in the page) is the correction and the turn goes on.
TEST_F(VisualClickTurnTest, ARefusedProposalWaitsForTheUsersVerdict) {
  load(browser_, site(kStep));
  proposer_->replies = {replyOn("#back")};
  TaskHandle<bool> approved = spawn(turn_->advanceLinkedInStep(job_, 1));
  ASSERT_TRUE(waitUntil([&] { return store_->awaitingFeedbackID->has_value(); }, 30s));
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), VisualClickTurn::kBlockedLearning);
  store_->markCorrect(store_->awaitingFeedbackID.get().value());
  ASSERT_TRUE(waitUntil([&] { return approved.isDone(); }, 10s));
  EXPECT_EQ(failureOf(approved.value()), VisualClickTurn::kBlocked);
  EXPECT_EQ(run(browser_, "return window.clicks.next + window.clicks.back;"), 0);

  // Teach with nothing waiting: nothing is armed, the message stays.
  browser_->preparation().preparationMessage = std::string("before");
  blockOn(turn_->teachNextBrowserClick("ignored"));
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), "before");

  proposer_->replies = {replyOn("#back")};
  TaskHandle<bool> taught = spawn(turn_->advanceLinkedInStep(job_, 1));
  ASSERT_TRUE(waitUntil([&] { return store_->awaitingFeedbackID->has_value(); }, 30s));
  const std::string refused = store_->awaitingFeedbackID.get().value();
  blockOn(turn_->teachNextBrowserClick("the blue Next"));
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), VisualClickTurn::kTeachingMessage);
  sendClick(browser_->webView(), centerOf(browser_, "#next"));
  ASSERT_TRUE(waitUntil([&] { return taught.isDone(); }, 10s));
  EXPECT_TRUE(blockOn(taught.value()));
  EXPECT_EQ(run(browser_, "return window.clicks.next;"), 1) << "the user's own click moved the page on";
  const auto& events = store_->events.get();
  const auto corrected = std::find_if(events.begin(), events.end(), [&](const auto& e) { return e.id == refused; });
  ASSERT_NE(corrected, events.end());
  EXPECT_EQ(corrected->reward, -1);
  EXPECT_EQ(corrected->correction, "the blue Next · User chose Continue to next step");
  EXPECT_EQ(events.back().state, "user-corrected");
}

}  // namespace visual_click_turn
}  // namespace tavix::testing
