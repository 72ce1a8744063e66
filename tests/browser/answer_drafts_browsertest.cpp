// Tests of the answer drafts of a browser: where an edit is recorded (the autosaver for Context,
// the employer-scoped answer, the job's history answer), what is published, and the reset.
#include "browser/browser_test_support.h"
#include "browser/form/application_form.h"
#include "answers/auto_apply_question.h"
#include "platform/async/spawn.h"

#include <algorithm>

namespace tavix::testing {
namespace {

using SaveState = AnswerMemoryAutosaver::State;

PlannedField fieldOf(std::string label, std::optional<std::string> value) {
  PlannedField field;
  field.id = "field-1";
  field.label = std::move(label);
  field.type = "text";
  field.value = std::move(value);
  return field;
}

class AnswerDraftsTest : public BrowserFixture {
 protected:
  // Saves what waits and answers the save request; the body of the last save the local service
  // received (the save is followed by a reload of the Context).
  nlohmann::json saveNow() {
    localService_.replyJson(200, R"({"saved": 1, "skipped": 0})");
    spawn(browser_->form().retryAnswerAutosave());
    EXPECT_TRUE(waitUntil([&] { return browser_->form().answerMemoryState.get() == SaveState::saved(); }));
    const auto received = localService_.received();
    const auto save = std::find_if(received.rbegin(), received.rend(), [](const auto& request) {
      return request.head.starts_with("POST /api/answers/save ");
    });
    return save == received.rend() ? nlohmann::json() : nlohmann::json::parse(save->body);
  }
};

// Tests that an edit is stored, marked reviewed, queued with the job's URL and published; that a
// complete assist state turns back to planned; and that Reset restores the planned value as an edit.
TEST_F(AnswerDraftsTest, AnEditIsStoredQueuedAndResetAsAnEdit) {
  const Job job = jobAt("job-1", "https://jobs.example.test/apply/1");
  browser_->selectedJob = job;
  browser_->form().assistState = ApplicationForm::AssistState::complete("Filled 2 approved fields.");
  const PlannedField field = fieldOf("Preferred name", "Ada");
  EXPECT_FALSE(browser_->form().answerWasEdited(field));
  EXPECT_EQ(browser_->form().answerDraft(field), "Ada");

  browser_->form().updateAnswerDraft("Grace ", field);
  EXPECT_EQ(browser_->form().answerDraft(field), "Grace ");
  EXPECT_TRUE(browser_->form().answerWasEdited(field));
  EXPECT_TRUE(browser_->form().reviewedAnswerIDs.contains("field-1"));
  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::planned());
  EXPECT_EQ(browser_->form().answerMemoryState.get(), SaveState::pending());
  const auto body = saveNow();
  ASSERT_TRUE(body.is_object());
  EXPECT_EQ(body["url"], job.url);
  EXPECT_EQ(body["answers"][0]["label"], "Preferred name");
  EXPECT_EQ(body["answers"][0]["value"], "Grace ");

  browser_->form().assistState = ApplicationForm::AssistState::failed("Nope");
  browser_->form().resetAnswerDraft(field);
  EXPECT_EQ(browser_->form().answerDraft(field), "Ada");
  EXPECT_FALSE(browser_->form().answerWasEdited(field));
  EXPECT_TRUE(browser_->form().reviewedAnswerIDs.contains("field-1"));
  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::failed("Nope")) << "only complete reopens";
  EXPECT_EQ(saveNow()["answers"][0]["value"], "Ada");

  browser_->form().updateAnswerDraft("", fieldOf("Middle name", std::nullopt));
  EXPECT_FALSE(browser_->form().answerWasEdited(fieldOf("Middle name", std::nullopt)));
  browser_->form().answerDrafts = std::map<std::string, std::string>{};
  EXPECT_FALSE(browser_->form().reviewedAnswerIDs.contains("field-1")) << "a field without a draft is no longer reviewed";
}

struct RouteCase {
  const char* name;
  std::string label;
  bool historyRow;
  bool jobSelected;
  std::optional<std::string> savedLabel;  // nothing: no save queued
  bool historyHookCalled;
};

void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }

class AnswerRouteTest : public AnswerDraftsTest, public ::testing::WithParamInterface<RouteCase> {};

// Tests where each kind of edit is recorded.
TEST_P(AnswerRouteTest, RecordsEachEditWhereItBelongs) {
  const RouteCase& c = GetParam();
  Job job = jobAt("job-1", "https://jobs.example.test/apply/1");
  job.company = "Acme $1";
  if (c.jobSelected) browser_->selectedJob = job;
  browser_->address = "https://jobs.example.test/page";
  std::vector<std::string> historyAnswers;
  fakes_->on.recordHistoryAnswer = [&](BrowserModel&, const PlannedField& field, const std::string& text) {
    historyAnswers.push_back(field.label + "=" + text);
  };
  PlannedField field = fieldOf(c.label, std::nullopt);
  if (c.historyRow) field.historySection = "work";
  browser_->form().updateAnswerDraft("Yes", field);
  EXPECT_EQ(browser_->form().answerDraft(field), "Yes");
  EXPECT_EQ(historyAnswers, c.historyHookCalled ? std::vector<std::string>{c.label + "=Yes"} : std::vector<std::string>{});
  EXPECT_EQ(browser_->form().answerAutosaver.pendingCount(), c.savedLabel ? 1u : 0u);
  if (!c.savedLabel) return;
  const auto body = saveNow();
  EXPECT_EQ(body["answers"][0]["label"], *c.savedLabel);
  EXPECT_EQ(body["url"], c.jobSelected ? job.url : "https://jobs.example.test/page");
}

INSTANTIATE_TEST_SUITE_P(
    Drafts, AnswerRouteTest,
    ::testing::Values(
        RouteCase{"plain_without_job", "Are you 18 or older?", false, false, "Are you 18 or older?", false},
        RouteCase{"history_row_of_job", "Company", true, true, std::nullopt, true},
        RouteCase{"history_row_without_job", "Company", true, false, "Company", false},
        RouteCase{"employer_relative", "Have you ever worked for this company?", false, true,
                  "Have you ever worked for Acme $1?", false},
        RouteCase{"employer_relative_without_job", "Have you previously been employed by us?", false, false,
                  std::nullopt, false},
        RouteCase{"agreement_is_not_employer_relative", "Are you bound by a non-solicit agreement with this company?",
                  false, true, "Are you bound by a non-solicit agreement with this company?", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests that without the local service every save fails with the reconnect message, published
// until a retry succeeds.
TEST_F(AnswerDraftsTest, ASaveWithoutTheServiceFailsAndRetrySavesIt) {
  browser_->setService(nullptr);
  browser_->form().updateAnswerDraft("Grace", fieldOf("Preferred name", "Ada"));
  spawn(browser_->form().retryAnswerAutosave());
  ASSERT_TRUE(waitUntil([&] { return browser_->form().answerMemoryState.get().kind == SaveState::Case::failed; }));
  EXPECT_EQ(browser_->form().answerMemoryState.get(), SaveState::failed("Context is disconnected. Reconnect and retry saving."));
  browser_->setService(service_);
  EXPECT_EQ(saveNow()["answers"][0]["value"], "Grace");
}

}  // namespace
}  // namespace tavix::testing
