// The fill run of BrowserModel in WebKit on fixture pages: a whole application filled from a
// stand-in plan, which fields are written and with which values, the fields nobody confirmed, the
// outcome with learned answers, and safe-field filling with its résumé and its reveal loop.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser_test_support.h"
#include "platform/async/spawn.h"
#include "platform/crypto/sha256.h"
#include "scripts/scan_fields.h"
#include "sites/application_answers.h"

namespace tavix {
// Readable failures for the counts the tests compare.
void PrintTo(const FormFiller::FillCounts& counts, std::ostream* out) {
  *out << "(" << counts.attempted << ", " << counts.filled << ", " << counts.failed << ")";
}
}  // namespace tavix

namespace tavix::testing {
namespace {

using Case = ApplicationForm::AssistState::Case;
using Counts = FormFiller::FillCounts;

constexpr const char* kApplication = "jobs.example-careers.test/apply/fill-application.html";
constexpr const char* kRun = "jobs.example-careers.test/apply/fill-run.html";
constexpr const char* kAlternating = "jobs.example-careers.test/apply/fill-reveal-alternating.html";
constexpr const char* kSelfIdentify =
    "acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/fill-self-identify.html";

class FillRunTest : public BrowserFixture {
 protected:
  // Loads the page and scans it as the form scan does; the scan's receipts stay in the page.
  json open(const char* page) {
    load(browser_, site(page));
    fields_ = run(browser_, "return await " + scripts::scanFieldsScript(), {{"eagerOptionDiscovery", true}});
    return fields_;
  }

  // The scanned field whose name, else label, is `key`.
  json field(const std::string& key) const {
    for (const auto& field : fields_) {
      if (field.value("name", "") == key) return field;
    }
    for (const auto& field : fields_) {
      if (field.at("label") == key) return field;
    }
    throw std::runtime_error("no scanned field " + key);
  }

  // A planned answer to a scanned field; `extra` adds planned members (source, reason, …).
  PlannedField answer(const std::string& key, std::optional<std::string> value, json extra = json::object()) const {
    const json scanned = field(key);
    json item = {{"id", scanned.at("id")}, {"label", scanned.at("label")}, {"type", scanned.at("type")}};
    if (scanned.contains("options") && !scanned.at("options").empty()) item["options"] = scanned.at("options");
    if (value) item["value"] = *value;
    item.update(extra);
    return PlannedField::fromJson(item);
  }

  void usePlan(std::vector<PlannedField> planned, std::vector<PlannedField> manual = {}) {
    browser_->form().scannedFields = ::tavix::json::decode<std::vector<FormField>>(fields_);
    FieldPlan plan;
    plan.planned = std::move(planned);
    plan.manual = std::move(manual);
    browser_->form().plan = plan;
    browser_->form().assistState = ApplicationForm::AssistState::planned();
  }

  void fill(bool automatically = false, std::optional<std::set<std::string>> only = std::nullopt) {
    blockOn(browser_->fill().fillCurrentPlan(automatically, std::move(only)));
  }

  std::string value(const std::string& selector) {
    return run(browser_, "return document.querySelector(selector).value;", {{"selector", selector}}).get<std::string>();
  }

  std::vector<ScriptedServer::Received> answerSaves() {
    std::vector<ScriptedServer::Received> saves;
    for (auto& request : localService_.received()) {
      if (request.head.find("POST /api/answers/save ") != std::string::npos) saves.push_back(request);
    }
    return saves;
  }

  json fields_;
};

// Tests that one fill run writes a whole component-style application from a stand-in plan and
// that the page then shows every answer, with the summary and the counts to match.
TEST_F(FillRunTest, FillsAWholeApplicationFromAPlan) {
  open(kApplication);
  usePlan({
      answer("first_name", "Ada"),
      answer("email", "ada@example.org"),
      answer("phone", "+1 512 555 0142"),
      answer("residence", "USA"),
      answer("city", "Austin"),
      answer("work_setting", "Hybrid"),
      answer("degree", "Master of Science in Computer Science"),
      answer("Which university did you attend most recently?", "Example State University, Campus 087"),
      answer("source", "LinkedIn"),
      answer("work_authorization", "Yes"),
      answer("Are you open to relocating to Austin?", "No"),
      answer("languages[]", "Go, SQL"),
      answer("cover_letter", "I build data platforms."),
      answer("data_consent", "Yes"),
  });
  fill();

  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::complete("Filled 14 approved fields."));
  EXPECT_EQ(browser_->fill().fieldFillCounts, (Counts{14, 14, 0}));
  const json shown = run(browser_, R"JS(
    const value = (selector) => document.querySelector(selector).value;
    const chosen = (selector) => document.querySelector(selector).closest("[data-chosen]")?.dataset.chosen ?? null;
    return {
      first: value("#first_name"), email: value("#email"), phone: value("#phone"),
      residence: chosen("#residence-input"), city: value("#city-input"), setting: value("#work_setting"),
      degree: chosen("#degree-input"), university: chosen("#university-picker"), source: chosen("#source-input"),
      authorization: document.querySelector("[name=work_authorization]:checked")?.value ?? null,
      relocate: document.querySelector("[data-button-choices]").dataset.chosen ?? null,
      languages: [...document.querySelectorAll("[name='languages[]']:checked")].map((box) => box.value),
      cover: value("#cover_letter"), consent: document.querySelector("[name=data_consent]").checked,
      submits: window.formSubmits,
    };
  )JS");
  EXPECT_EQ(shown, json({{"first", "Ada"},
                         {"email", "ada@example.org"},
                         {"phone", "+1 (512) 555-0142"},
                         {"residence", "United States of America"},
                         {"city", "Austin, TX, USA"},
                         {"setting", "hybrid"},
                         {"degree", "Master's Degree"},
                         {"university", "Example State University, Campus 087"},
                         {"source", "LinkedIn"},
                         {"authorization", "yes"},
                         {"relocate", "No"},
                         {"languages", {"go", "sql"}},
                         {"cover", "I build data platforms."},
                         {"consent", true},
                         {"submits", 0}}));
}

// Tests which fields a run writes and with which values: a blank draft keeps a planned answer
// out, a draft's trailing blank reaches the page, a current-date field gets today's day whatever
// the draft says, an editable manual field follows the planned ones, and other manual fields stay.
TEST_F(FillRunTest, WritesTheSelectedFieldsWithTheirDraftsAndTodaysDate) {
  open(kRun);
  usePlan({answer("first_name", "Ada"), answer("last_name", "Lovelace"), answer("signed_day", "01")},
          {answer("pronouns", std::nullopt, {{"reason", "No approved answer is stored."}}),
           answer("motivation", std::nullopt, {{"reason", "Needs a human."}})});
  // The scan saw "Day signed" as the day part of the application date.
  for (auto& scanned : browser_->form().scannedFields) {
    if (scanned.name == "signed_day") scanned.type = "workday-current-date-day";
  }
  browser_->form().answerDrafts = std::map<std::string, std::string>{
      {field("first_name").at("id").get<std::string>(), "  "},
      {field("last_name").at("id").get<std::string>(), "Byron "},
      {field("signed_day").at("id").get<std::string>(), "99"},
      {field("pronouns").at("id").get<std::string>(), "she/her"},
      {field("motivation").at("id").get<std::string>(), "Reliability"}};
  fill();

  char today[3];
  std::snprintf(today, sizeof today, "%02d", ApplicationSystemDate::today().day);
  EXPECT_EQ(value("#first_name"), "");
  EXPECT_EQ(value("#last_name"), "Byron ");
  EXPECT_EQ(value("#signed_day"), today);
  EXPECT_EQ(value("#pronouns"), "she/her");
  EXPECT_EQ(value("#motivation"), "");
  EXPECT_EQ(browser_->fill().fieldFillCounts, (Counts{3, 3, 0}));
  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::complete("Filled 3 approved fields."));
}

// Tests the runs that write nothing: an empty id set and ids that name no field run no script
// and change neither counts nor state; without a plan only the retry-limit count is reset.
TEST_F(FillRunTest, RunsNothingWithoutFieldsToWrite) {
  open(kRun);
  usePlan({answer("first_name", "Ada")});
  const Counts before{7, 7, 0};
  for (const std::set<std::string>& only : {std::set<std::string>{}, std::set<std::string>{"no-such-field"}}) {
    browser_->fill().fieldFillCounts = before;
    browser_->fill().fieldRetryLimitCount = 4;
    fill(false, only);
    EXPECT_EQ(browser_->fill().fieldFillCounts, before);
    EXPECT_EQ(browser_->fill().fieldRetryLimitCount, 0);
    EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::planned());
    EXPECT_EQ(value("#first_name"), "");
  }
  fill(false, std::set<std::string>{field("first_name").at("id").get<std::string>()});
  EXPECT_EQ(value("#first_name"), "Ada");

  browser_->form().plan = std::nullopt;
  browser_->fill().fieldRetryLimitCount = 4;
  fill();
  EXPECT_EQ(browser_->fill().fieldRetryLimitCount, 0);
  EXPECT_EQ(browser_->fill().fieldFillCounts, (Counts{1, 1, 0}));
}

// Tests that a field nobody wrote never reads as filled: a radio choice the script passed over
// without a record counts as failed and is named in the summary. A Workday current-date part goes
// to the date keyboard, which types today's day in place of the draft and counts it once verified.
TEST_F(FillRunTest, FieldsNobodyConfirmedCountAsFailed) {
  open(kSelfIdentify);
  usePlan({answer("name", "Ada Lovelace"), answer("Application date – day", "14")});
  char today[3];
  std::snprintf(today, sizeof today, "%02d", ApplicationSystemDate::today().day);
  fill(true);
  EXPECT_EQ(value("#sid-name"), "Ada Lovelace");
  EXPECT_EQ(value("#sid-day"), today);
  EXPECT_EQ(browser_->fill().fieldFillCounts, (Counts{2, 2, 0}));
  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::complete("Filled 2 approved fields."));

  open(kRun);
  // A lone choice whose caption does not answer the question: the script leaves it without a word.
  run(browser_, R"JS(
    const radio = document.getElementById("relocate-no");
    radio.setAttribute("data-vorn-apply-field", "relocate");
    window.__tavixScannedFieldIdentities.set("relocate", {element: radio, descriptor: "", valid: () => true});
  )JS");
  PlannedField relocate;
  relocate.id = "relocate";
  relocate.label = "Relocate";
  relocate.type = "radio";
  relocate.value = "Yes";
  usePlan({relocate});
  fill();
  EXPECT_FALSE(run(browser_, "return document.getElementById('relocate-no').checked;").get<bool>());
  EXPECT_EQ(browser_->fill().fieldFillCounts, (Counts{1, 0, 1}));
  EXPECT_EQ(browser_->form().assistState.get(),
            ApplicationForm::AssistState::complete("Filled 0 approved fields. Could not verify: Relocate."));
}

// Tests a failed script call: the run reports the page's error while the page is unchanged and
// keeps every field counted as failed.
TEST_F(FillRunTest, AScriptErrorFailsTheRun) {
  open(kRun);
  usePlan({answer("first_name", "Ada")});
  // The page refuses the fill's run token, so the script throws before it writes anything.
  run(browser_, "Object.defineProperty(window, '__vornApplyFieldFill', {get() { return undefined; }, "
                "set() { throw new Error('Frozen form'); }});");
  fill();
  EXPECT_EQ(browser_->form().assistState.get().kind, Case::failed);
  EXPECT_NE(browser_->form().assistState.get().message.find("Frozen form"), std::string::npos)
      << browser_->form().assistState.get().message;
  EXPECT_EQ(browser_->fill().fieldFillCounts, (Counts{1, 0, 1}));
}

// Tests the outcome of a user's fill with agent drafts: the drafts the user filled are saved to
// Context through the local service and the summary says how many were learned; a save that
// stores nothing leaves the learning-failure text, which still names the unverified fields.
TEST_F(FillRunTest, SavesFilledDraftsToContextAndReportsTheOutcome) {
  open(kRun);
  const json draft = {{"source", "Vellom draft"}};
  usePlan({answer("first_name", "Ada", draft), answer("last_name", "Lovelace")});
  localService_.replyJson(200, R"({"saved": 1, "skipped": 0})");
  fill();
  EXPECT_EQ(browser_->form().assistState.get(),
            ApplicationForm::AssistState::complete("Filled 2 approved fields. Added 1 reviewed Vellom answer to Context."));
  auto saves = answerSaves();
  ASSERT_EQ(saves.size(), 1u);
  const json body = json::parse(saves[0].body);
  EXPECT_EQ(body.at("url").get<std::string>(), browser_->address.get());
  ASSERT_EQ(body.at("answers").size(), 1u);
  EXPECT_EQ(body.at("answers")[0].at("value"), "Ada");

  // An automatic run never teaches Context.
  fill(true);
  EXPECT_EQ(answerSaves().size(), 1u);

  open(kRun);
  PlannedField gone;
  gone.id = "gone";
  gone.label = "Middle name";
  gone.type = "text";
  gone.value = "Augusta";
  usePlan({answer("first_name", "Ada", draft), gone});
  localService_.replyJson(200, R"({"saved": 0, "skipped": 1})");
  fill();
  EXPECT_EQ(browser_->form().assistState.get(),
            ApplicationForm::AssistState::complete("Filled 1 approved field, but Context could not learn the Vellom "
                                                   "answer: Retry the pending Context save. Could not verify: Middle name."));
  EXPECT_EQ(browser_->fill().fieldFillCounts, (Counts{2, 1, 1}));
  EXPECT_EQ(browser_->form().answerAutosaver.pendingCount(), 1u);
}

// Tests that a page change while the learned answers are saved keeps the summary off the new page.
TEST_F(FillRunTest, APageChangeDuringTheAnswerSaveKeepsTheSummaryOff) {
  open(kRun);
  usePlan({answer("first_name", "Ada", {{"source", "draft"}})});
  localService_.replyJson(200, R"({"saved": 1, "skipped": 0})");
  BrowserModel* browser = browser_.get();
  fakes_->on.flushHandler = [browser]() -> Task<bool> {
    browser->resetApplicationState();
    co_return true;
  };
  fill();
  EXPECT_EQ(value("#first_name"), "Ada");
  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::idle());
}

// ---- Safe-field filling ----

class SafeFillTest : public FillRunTest {
 protected:
  SafeFillTest() {
    browser_->fill().revealTimeout = 60s;
    browser_->fill().settlePause = 20ms;
    fakes_->on.loadApplicationDocuments = [this](BrowserModel&, const Job&, bool) -> Task<DocumentsResponse> {
      ++documentLoads_;
      DocumentsResponse documents;
      documents.resume = resumePath_;
      co_return documents;
    };
    fakes_->on.attachResume = [this](BrowserModel& model) -> Task<void> {
      attached_.push_back(model.attachment().preparedResume.value_or(""));
      co_return;
    };
    std::string pattern = (std::filesystem::temp_directory_path() / "tavix-resume-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data()) ? pattern : std::filesystem::temp_directory_path().string();
    resumePath_ = folder_ + "/resume.pdf";
    std::ofstream(resumePath_) << "%PDF-1.4 Ada Lovelace, analytical engines";
  }
  ~SafeFillTest() override {
    std::error_code ignored;
    std::filesystem::remove(resumePath_, ignored);
    std::filesystem::remove(folder_, ignored);
  }

  // The plan the local service answers to one scan: nothing to fill.
  void queueEmptyPlans(int count) {
    for (int i = 0; i < count; ++i) {
      localService_.replyJson(200, R"({"policy": {"mode": "guided", "reason": ""},
        "plan": {"planned": [], "manual": [], "ignored": [], "summary": {"safe": 0, "manual": 0, "ignored": 0}}})");
    }
  }

  void fillSafeFields(bool automatically = false) { blockOn(browser_->fill().fillSafeFields(automatically)); }

  std::string folder_;
  std::string resumePath_;
  int documentLoads_ = 0;
  std::vector<std::string> attached_;
};

// Tests the manual fill that comes to rest: the résumé is read, hashed and attached, the form is
// scanned, filled and scanned again, and the final message stands; a second start while it runs
// does nothing.
TEST_F(SafeFillTest, ManualFillAttachesTheResumeAndEndsComplete) {
  load(browser_, site(kRun));
  browser_->selectedJob = jobAt("job-1", site(kRun));
  queueEmptyPlans(2);
  auto first = spawn(browser_->fill().fillSafeFields(false));
  ASSERT_TRUE(waitUntil([&] { return browser_->fill().isFillingSafeFields.get(); }));
  fillSafeFields();  // a second start while the first runs does nothing
  EXPECT_TRUE(browser_->fill().isFillingSafeFields.get());
  blockOn(first.value());
  EXPECT_FALSE(browser_->fill().isFillingSafeFields.get());
  EXPECT_EQ(browser_->form().assistState.get(),
            ApplicationForm::AssistState::complete(
                "Filled approved fields and attached the résumé. Review the application before applying."));
  EXPECT_EQ(documentLoads_, 1);
  EXPECT_EQ(attached_, std::vector<std::string>{resumePath_});
  EXPECT_EQ(browser_->attachment().preparedResume, resumePath_);
  ASSERT_TRUE(browser_->attachment().preparedResumeHash);
  EXPECT_TRUE(std::regex_match(*browser_->attachment().preparedResumeHash, std::regex("[0-9a-f]{64}")));
  EXPECT_EQ(*browser_->attachment().preparedResumeHash, crypto::sha256Hex(std::string("%PDF-1.4 Ada Lovelace, analytical engines")));
}

// Tests that the check of a file handed to the page while the fill runs (the résumé upload opened the
// page's chooser) neither stops the fill nor replaces its outcome.
TEST_F(SafeFillTest, AFileCheckDuringTheFillLeavesTheFillItsOutcome) {
  load(browser_, site(kRun));
  browser_->selectedJob = jobAt("job-1", site(kRun));
  queueEmptyPlans(2);
  markUploadTarget();
  fakes_->on.attachResume = [](BrowserModel& model) -> Task<void> {
    model.attachment().verifyWebsiteDetectedFile("Elsewhere.pdf");
    co_return;
  };
  fillSafeFields();
  ASSERT_TRUE(waitUntil([&] { return fileCheckRan_; }));
  run(browser_, "return true;");  // the check's own answer was handled before this one
  EXPECT_EQ(browser_->form().assistState.get(),
            ApplicationForm::AssistState::complete(
                "Filled approved fields and attached the résumé. Review the application before applying."));
}

// Tests the stops of safe-field filling before and during the reveal loop, each with its message.
TEST_F(SafeFillTest, StopsWithTheMessageOfEachFailure) {
  // Edited answers that cannot be saved block both modes.
  load(browser_, site(kRun));
  browser_->selectedJob = jobAt("job-1", site(kRun));
  PlannedField edited;
  edited.id = "e";
  edited.label = "Preferred name";
  edited.type = "text";
  edited.value = "Ada";
  browser_->form().answerAutosaver.enqueue(edited, site(kRun), [](std::string, std::vector<PlannedField>) -> Task<SavedAnswersResponse> {
    throw std::runtime_error("offline");
    co_return SavedAnswersResponse{};
  });
  for (bool automatically : {false, true}) {
    browser_->fill().fieldFillCounts = Counts{3, 3, 0};
    fillSafeFields(automatically);
    EXPECT_EQ(browser_->form().assistState.get(),
              ApplicationForm::AssistState::failed(
                  "Your edited answers could not be saved to Context. Retry saving before filling."));
    EXPECT_EQ(browser_->fill().fieldFillCounts, (Counts{0, 0, 0}));
  }
  edited.value = "";  // withdraws the pending answer
  browser_->form().answerAutosaver.enqueue(edited, site(kRun), nullptr);
  ASSERT_EQ(browser_->form().answerAutosaver.pendingCount(), 0u);

  // A job that is not guided loads no documents.
  load(browser_, site(kRun));
  Job manual = jobAt("job-2", site(kRun));
  manual.policy.mode = "manual";
  browser_->selectedJob = manual;
  fillSafeFields();
  EXPECT_EQ(browser_->form().assistState.get(),
            ApplicationForm::AssistState::failed("The résumé could not be loaded. Reconnect and retry."));
  EXPECT_EQ(documentLoads_, 0);

  // A form whose follow-up question alternates never comes to rest.
  load(browser_, site(kAlternating));
  browser_->selectedJob = jobAt("job-3", site(kAlternating));
  queueEmptyPlans(3);
  fillSafeFields();
  EXPECT_EQ(browser_->form().assistState.get(),
            ApplicationForm::AssistState::failed("The form kept changing its questions. Scan again to continue filling."));
  EXPECT_EQ(attached_.size(), 1u);
  EXPECT_FALSE(browser_->attachment().preparedResume);
  EXPECT_FALSE(browser_->attachment().preparedResumeHash);
  EXPECT_GE(run(browser_, "return window.questionChanges;").get<int>(), 3);
}

// Tests that a fill step that leaves a field unverified ends manual mode with the run's summary,
// and that automatic mode runs one fill without documents or attachment.
TEST_F(SafeFillTest, UnverifiedFieldsStopManualModeAndAutomaticModeFillsOnce) {
  load(browser_, site(kRun));
  browser_->selectedJob = jobAt("job-1", site(kRun));
  localService_.replyJson(200, R"({"policy": {"mode": "guided", "reason": ""},
    "plan": {"planned": [{"id": "missing", "label": "Badge number", "type": "text", "value": "42"}],
             "manual": [], "ignored": [], "summary": {"safe": 1, "manual": 0, "ignored": 0}}})");
  fillSafeFields();
  EXPECT_EQ(browser_->form().assistState.get(),
            ApplicationForm::AssistState::failed("Filled 0 approved fields. Could not verify: Badge number."));
  EXPECT_FALSE(browser_->attachment().preparedResumeHash);

  open(kRun);
  usePlan({answer("first_name", "Ada")});
  fillSafeFields(true);
  EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::complete("Filled 1 approved field."));
  EXPECT_EQ(attached_.size(), 1u);
  EXPECT_EQ(value("#first_name"), "Ada");
}

}  // namespace
}  // namespace tavix::testing
