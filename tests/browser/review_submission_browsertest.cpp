// The review pass, the submit click, the confirmation of the submission and the record as applied,
// in WebKit on fixture applications; the last test walks one application from the scan to the job
// recorded as applied at the Corvane stand-in.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "answers/application_answer_store.h"
#include "model/wire_context.h"
#include "browser/attachment/document_attachment.h"
#include "browser/diagnostics/preparation_diagnostics.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/review/submission_review.h"
#include "browser_test_support.h"
#include "browser/preparation_state.h"
#include "cloud/desktop_service_error.h"
#include "platform/bundle/bundle.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "platform/json/json.h"
#include "service/local_service_launch.h"

namespace tavix {
// Defined with the fill-run tests of the same program.
void PrintTo(const ApplicationForm::AssistState& state, std::ostream* out);
void PrintTo(const ApplicationReview& review, std::ostream* out) {
  *out << "{missing [";
  for (const auto& item : review.missing) *out << '"' << item << "\" ";
  *out << "], canSubmit " << review.canSubmit << ", submitted " << review.submitted << "}";
}
}  // namespace tavix

namespace tavix::testing {
namespace {

using State = ApplicationForm::AssistState;

constexpr const char* kReviewApplication = "jobs.example-careers.test/submit/application.html";
constexpr const char* kTwoControls = "jobs.example-careers.test/submit/two-controls.html";
constexpr const char* kConfirmation = "jobs.example-careers.test/submit/confirmation.html";
constexpr const char* kLateConfirmation = "jobs.example-careers.test/submit/late-confirmation.html";
constexpr const char* kRecorded = "Application recorded and moved to Applied.";
constexpr const char* kApplyClicked = "Apply clicked. Waiting for the website to confirm submission.";
constexpr const char* kResumeName = "avery-quinn.pdf";

// What the résumé upload leaves in the page: the receipt and the file's name in the upload area.
constexpr const char* kUploadReceiptScript = R"JS(
window.__vornApplyUploadedResume = {name, hash};
const shown = document.getElementById('resume-name');
if (shown) shown.textContent = name;
return true;
)JS";

std::int64_t secondsFromNow(double seconds) { return g_get_monotonic_time() + static_cast<std::int64_t>(seconds * 1e6); }

class ReviewTest : public BrowserFixture {
 protected:
  ReviewTest() {
    browser_->fill().settlePause = 20ms;
    browser_->review().confirmationWatchChecks = 0;  // tests that want the watch turn it on
  }

  // Opens a fixture application as prepared: a plan, a résumé with its receipt in the page, the job.
  void openPrepared(const char* page, const std::string& jobID = "job-1") {
    load(browser_, site(page));
    browser_->selectedJob = jobAt(jobID, site(page));
    browser_->applicationFrameURL = site(page);  // as the scan of the page records it
    browser_->form().plan = FieldPlan{};
    browser_->attachment().preparedResume = "/tmp/resumes/" + std::string(kResumeName);
    browser_->attachment().preparedResumeHash = crypto::sha256Hex(std::string("résumé"));
    run(browser_, kUploadReceiptScript, {{"name", kResumeName}, {"hash", *browser_->attachment().preparedResumeHash}});
  }

  void type(const std::string& selector, const std::string& value) {
    run(browser_, "document.querySelector(selector).value = value; return true;",
        {{"selector", selector}, {"value", value}});
  }

  // Plans without answers, one per scan of the refill cycle.
  void queueEmptyPlans(int count) {
    for (int i = 0; i < count; ++i) {
      localService_.replyJson(200, R"({"policy": {"mode": "guided", "reason": ""},
        "plan": {"planned": [], "manual": [], "ignored": [], "summary": {"safe": 0, "manual": 0, "ignored": 0}}})");
    }
  }

  // The service's answer to one mark, and to the reload of the saved reviews that follows it.
  void queueMarkApplied(const Job& job) {
    json record = job.toJson();
    record["state"] = "applied";
    localService_.replyJson(200, json{{"job", record}}.dump());
    localService_.replyJson(200, R"({"reviews": []})");
  }

  int submitClicks(const std::shared_ptr<BrowserModel>& model) {
    return std::stoi(run(model, "return sessionStorage.submitClicks || '0';").get<std::string>());
  }
  int submitClicks() { return submitClicks(browser_); }

  int requestsFor(const std::string& path) {
    int count = 0;
    for (const auto& request : localService_.received()) {
      if (request.head.find("POST " + path + " ") != std::string::npos) ++count;
    }
    return count;
  }

  void review(bool submit) { blockOn(browser_->review().reviewApplication(submit)); }
};

// Tests that answers the user gave on the page itself, in fields the plan left to them, are kept as
// popup answers are when the form is reviewed: the choice and the question of several choices the
// preparation listed as missing, facts about the applicant, reach Context's save at the local service
// by their labels, the several choices as their list; a text the page
// showed already is not taken for the user's until the user changes it, and then goes, as an answer
// about this employer, into the application's own answer file. A field the plan answered is never kept.
TEST_F(ReviewTest, AnswersGivenOnThePageAreKeptAtReview) {
  std::string pattern = (std::filesystem::temp_directory_path() / "page-answers-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const auto store = std::make_shared<ApplicationAnswerStore>(std::filesystem::path(pattern));
  BrowserDependencies dependencies = fakes_->dependencies();
  dependencies.answerStore = store;
  const auto model = BrowserModel::create(service_, std::move(dependencies), store_);
  show(model);
  const std::string page = site("jobs.example-careers.test/submit/own-answers.html");
  load(model, page);
  const Job job = jobAt("job-own", page);
  model->selectedJob = job;
  model->applicationFrameURL = page;
  model->attachment().preparedResume = "/tmp/resumes/" + std::string(kResumeName);
  model->attachment().preparedResumeHash = crypto::sha256Hex(std::string("résumé"));
  // The scan's marks and fields, and a plan that answered the last name and left the rest; the
  // preparation stopped on the choice. The user answers it on the page; the text was there before.
  run(model, R"JS(
    for (const [id, name] of [['last', 'last_name'], ['heard', 'heard'], ['why', 'why']]) {
      document.getElementById(name).setAttribute('data-vorn-apply-field', id);
    }
    for (const box of document.querySelectorAll('#languages input')) box.setAttribute('data-vorn-apply-group', 'languages');
    document.getElementById('heard').value = 'ref';
    for (const value of ['en', 'es']) document.querySelector(`#languages input[value="${value}"]`).checked = true;
    document.getElementById('why').value = 'Shown by the site.';
    return true;)JS");
  const std::vector<FormOption> choices{{"LinkedIn", "li"}, {"Referral", "ref"}, {"Company website", "site"}};
  const std::vector<FormOption> languages{{"English", "en"}, {"Spanish", "es"}, {"French", "fr"}};
  model->form().scannedFields = {
      FormField{.id = "last", .label = "Last name *", .name = "last_name", .tag = "input", .type = "text", .required = true},
      FormField{.id = "heard", .label = "How did you hear about us? *", .name = "heard", .tag = "select",
                .type = "select-one", .required = true, .options = choices},
      FormField{.id = "languages", .label = "Which languages do you speak? *", .name = "languages", .tag = "fieldset",
                .type = "checkbox-group", .required = true, .options = languages},
      FormField{.id = "why", .label = "Why do you want to join this company? *", .name = "why", .tag = "textarea",
                .type = "textarea", .required = true}};
  FieldPlan plan;
  plan.planned = {PlannedField{.id = "last", .label = "Last name *", .type = "text", .value = "Quinn"}};
  plan.manual = {PlannedField{.id = "heard", .label = "How did you hear about us? *", .type = "select-one",
                              .required = true, .options = choices},
                 PlannedField{.id = "languages", .label = "Which languages do you speak? *", .type = "checkbox-group",
                              .required = true, .options = languages},
                 PlannedField{.id = "why", .label = "Why do you want to join this company? *", .type = "textarea",
                              .required = true}};
  model->form().plan = plan;
  BrowserReviewRun stopped;
  stopped.id = "run-own";
  stopped.job = job;
  stopped.state = "needs_user";
  stopped.missing = {"How did you hear about us? *", "Which languages do you speak? *"};
  model->preparation().browserAutomationResult = stopped;
  for (int answer = 0; answer < 2; ++answer) {  // one save an answer, and Context read again after it
    localService_.replyJson(200, R"({"saved": 1, "skipped": 0})");
    localService_.replyJson(200, ApplicantContext{}.toJson().dump());
  }
  const auto contextSaves = [&] {
    std::vector<json> saves;
    for (const auto& request : localService_.received()) {
      if (request.head.find("POST /api/answers/save ") != std::string::npos) saves.push_back(json::parse(request.body));
    }
    return saves;
  };
  const std::string scope = model->workdayCredentialScope();

  blockOn(model->review().reviewApplication(true));
  ASSERT_TRUE(model->review().applicationReview.get());
  EXPECT_FALSE(model->review().applicationReview.get()->canSubmit) << "the last name is still empty on the page";
  EXPECT_EQ(submitClicks(model), 0);
  EXPECT_TRUE(blockOn(model->form().answerAutosaver.flush()));
  auto saves = contextSaves();
  std::map<std::string, json> saved;
  for (const json& save : saves) {
    for (const json& answer : save["answers"]) saved.emplace(answer["label"].get<std::string>(), answer["value"]);
  }
  EXPECT_EQ(saved, (std::map<std::string, json>{{"How did you hear about us? *", "Referral"},
                                                {"Which languages do you speak? *", "English\nSpanish"}}))
      << json(saves).dump(1);
  EXPECT_TRUE(store->load(scope, job.url).empty()) << "the text the page showed is not the user's answer";

  run(model, "document.getElementById('why').value = '  The storage work.  '; return true;");
  blockOn(model->review().reviewApplication(true));
  const auto kept = store->load(scope, job.url);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.begin()->second.value, "The storage work.");
  EXPECT_TRUE(blockOn(model->form().answerAutosaver.flush()));
  EXPECT_EQ(contextSaves().size(), saves.size()) << "an unchanged answer is not saved again";
  std::filesystem::remove_all(pattern);
}

// Tests that a required question left empty is listed after the refill and that no submit click
// follows, with or without submission asked for.
TEST_F(ReviewTest, MissingRequiredFieldIsListedAndNothingIsClicked) {
  openPrepared(kReviewApplication);
  type("#first_name", "Avery");
  type("#email", "avery.quinn@example.com");
  queueEmptyPlans(2);
  review(false);
  const ApplicationReview missing{{"Last name *"}, false, false};
  EXPECT_EQ(browser_->review().applicationReview.get(), missing);
  EXPECT_TRUE(browser_->review().showsApplicationReview.get());
  EXPECT_FALSE(browser_->review().isReviewingApplication.get());
  EXPECT_EQ(requestsFor("/api/assist/plan"), 2) << "the refill cycle scans until two scans agree";

  review(true);  // no refill: the form is judged as it stands
  EXPECT_EQ(browser_->review().applicationReview.get(), missing);
  EXPECT_EQ(requestsFor("/api/assist/plan"), 2);
  EXPECT_EQ(submitClicks(), 0);
  EXPECT_FALSE(browser_->review().didRequestSubmission.get());
  EXPECT_FALSE(browser_->review().canConfirmApplied.get());
}

// Tests the complete application with a verified résumé: the review can submit, one submit click
// publishes the waiting state, and a second call returns at the gate.
TEST_F(ReviewTest, CompleteApplicationIsSubmittedOnceAndASecondCallStopsAtTheGate) {
  openPrepared(kReviewApplication);
  run(browser_, "document.getElementById('application').addEventListener('submit', (e) => e.preventDefault()); return 1;");
  type("#first_name", "Avery");
  type("#last_name", "Quinn");
  type("#email", "avery.quinn@example.com");
  queueEmptyPlans(2);
  review(false);
  EXPECT_EQ(browser_->review().applicationReview.get(), (ApplicationReview{{}, true, false}));
  EXPECT_TRUE(browser_->review().hasPreparedApplication());

  browser_->review().confirmationWatchChecks = 15;  // the fixture turns the watch off; this test needs it, at its real interval
  const std::int64_t before = g_get_monotonic_time();
  review(true);
  EXPECT_EQ(submitClicks(), 1);
  EXPECT_EQ(browser_->review().applicationReview.get(), (ApplicationReview{{}, true, true}));
  EXPECT_TRUE(browser_->review().didRequestSubmission.get());
  EXPECT_FALSE(browser_->review().isReviewingApplication.get());
  EXPECT_FALSE(browser_->review().showsApplicationReview.get());
  EXPECT_TRUE(browser_->review().canConfirmApplied.get());
  EXPECT_EQ(browser_->form().assistState.get(), State::complete(kApplyClicked));
  ASSERT_TRUE(browser_->review().awaitingSubmissionResultUntil);
  EXPECT_GE(*browser_->review().awaitingSubmissionResultUntil, before + 300'000'000);
  EXPECT_LE(*browser_->review().awaitingSubmissionResultUntil, g_get_monotonic_time() + 300'000'000);

  // The same page state: neither a recheck nor a second submission reaches the page.
  review(true);
  review(false);
  EXPECT_EQ(submitClicks(), 1);
  EXPECT_EQ(browser_->review().applicationReview.get(), (ApplicationReview{{}, true, true}));
  EXPECT_EQ(requestsFor("/api/assist/plan"), 2);

  // The site confirms in place, without a navigation: the watch finds it.
  queueMarkApplied(*browser_->selectedJob.get());
  run(browser_, "document.querySelector('main').textContent = 'Application submitted'; return true;");
  ASSERT_TRUE(waitUntil([&] { return browser_->form().assistState.get() == State::complete(kRecorded); }, 20s))
      << ::testing::PrintToString(browser_->form().assistState.get()) << " mark-applied requests "
      << requestsFor("/api/jobs/mark-applied");
  EXPECT_EQ(requestsFor("/api/jobs/mark-applied"), 1);
}

// Tests that a ready review names the résumé it verified as tailored only when the fill prepared the
// job's tailored résumé; the applicant's own résumé is just the résumé.
TEST_F(ReviewTest, AReadyReviewCallsTheResumeTailoredOnlyWhenItIs) {
  struct Case {
    const char* why;
    bool tailored;
    ReviewedResume reviewed;
  };
  const Case cases[] = {{"the applicant's own résumé", false, ReviewedResume::attached},
                        {"the job's tailored résumé", true, ReviewedResume::tailored}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    openPrepared(kReviewApplication);
    if (c.tailored) browser_->attachment().preparedTailoredResume = browser_->attachment().preparedResume;
    type("#first_name", "Avery");
    type("#last_name", "Quinn");
    type("#email", "avery.quinn@example.com");
    queueEmptyPlans(2);
    review(false);
    ASSERT_EQ(browser_->review().applicationReview.get(), (ApplicationReview{{}, true, false}));
    EXPECT_EQ(browser_->review().reviewedResume, c.reviewed);
  }
}

// Tests that a page with two final submit controls is not submitted.
TEST_F(ReviewTest, TwoSubmitControlsAreLeftToTheUser) {
  openPrepared(kTwoControls);
  review(true);
  EXPECT_EQ(browser_->review().applicationReview.get(),
            (ApplicationReview{{"Multiple submit buttons found — review and submit on the page"}, false, false}));
  EXPECT_EQ(submitClicks(), 0);
  EXPECT_FALSE(browser_->review().didRequestSubmission.get());
}

// Tests the gate: nothing runs and nothing changes without a guided job, a plan and a résumé.
TEST_F(ReviewTest, GateKeepsThePassFromStarting) {
  struct Case {
    const char* name;
    std::function<void(BrowserModel&)> change;
  };
  const std::vector<Case> cases = {
      {"no selected job", [](BrowserModel& model) { model.selectedJob = std::nullopt; }},
      {"manual policy",
       [](BrowserModel& model) {
         Job job = *model.selectedJob.get();
         job.policy.mode = "manual";
         model.selectedJob = job;
       }},
      {"no résumé", [](BrowserModel& model) { model.attachment().preparedResume.reset(); }},
      {"no plan", [](BrowserModel& model) { model.form().plan = std::nullopt; }},
      {"a pass running", [](BrowserModel& model) { model.review().isReviewingApplication = true; }},
      {"safe-field filling running",
       [](BrowserModel& model) {
         model.review().isReviewingApplication = false;
         model.fill().isFillingSafeFields = true;
       }},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    openPrepared(kReviewApplication);
    each.change(*browser_);
    const bool reviewing = browser_->review().isReviewingApplication.get();
    review(true);
    EXPECT_FALSE(browser_->review().applicationReview.get());
    EXPECT_FALSE(browser_->review().showsApplicationReview.get());
    EXPECT_EQ(browser_->review().isReviewingApplication.get(), reviewing);
    EXPECT_EQ(submitClicks(), 0);
  }
  EXPECT_EQ(localService_.received().size(), 0u);
}

// Tests that a refill that fails ends as the one-line failure report (a refused plan, a form that
// keeps changing its questions), and that a saved review of another copy is refused.
TEST_F(ReviewTest, RefillFailureIsPublishedAsTheReport) {
  struct Case {
    const char* page;
    std::function<void()> service;
    const char* report;
  };
  const std::vector<Case> cases = {
      {kReviewApplication, [this] { localService_.replyJson(503, R"({"error": "The planner is busy."})"); },
       "Could not verify the form: The planner is busy."},
      {"jobs.example-careers.test/apply/fill-reveal-alternating.html", [this] { queueEmptyPlans(3); },
       "Could not verify the form: The form kept changing its questions. Recheck to continue filling."},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.page);
    openPrepared(each.page);
    each.service();
    review(false);
    EXPECT_EQ(browser_->review().applicationReview.get(), (ApplicationReview{{each.report}, false, false}));
    EXPECT_TRUE(browser_->review().showsApplicationReview.get());
    EXPECT_FALSE(browser_->review().isReviewingApplication.get());
    EXPECT_FALSE(browser_->review().didRequestSubmission.get());
  }

  BrowserReviewRun run;
  run.readOnly = true;
  EXPECT_EQ(failureOf([](BrowserReviewRun given) -> Task<void> {
              SubmissionReview::requireOwnedApplicationReview(given);
              co_return;
            }(run)),
            "Finish this application in the Tavix copy holding its form.");
  run.readOnly = std::nullopt;
  EXPECT_NO_THROW(SubmissionReview::requireOwnedApplicationReview(run));
}

// ---- Confirmation ----

// Tests each confirmation phrase, in any case, after a finished navigation while the window is
// open, and a page that only says the application is being processed.
TEST_F(ReviewTest, ConfirmationPhrasesRecordTheJobOnce) {
  struct Case {
    const char* say;
    bool confirmed;
  };
  const std::vector<Case> cases = {
      {"THANK YOU FOR APPLYING!", true},
      {"Application submitted", true},
      {"Your profile was successfully submitted.", true},
      {"We received your application.", true},
      {"We have received your application", true},
      {"Your application has been received!", true},
      {"Your application is being processed.", false},
      {"Thank you for your interest", false},
  };
  int expectedCalls = 0;
  int index = 0;
  for (const auto& each : cases) {
    SCOPED_TRACE(each.say);
    const Job job = jobAt("job-" + std::to_string(++index), site(kConfirmation));
    load(browser_, site(kConfirmation));
    browser_->selectedJob = job;
    browser_->review().canConfirmApplied = true;
    browser_->review().awaitingSubmissionResultUntil = secondsFromNow(300);
    if (each.confirmed) {
      queueMarkApplied(job);
      ++expectedCalls;
    }
    browser_->navigate(site(kConfirmation) + "?say=" + each.say);
    waitForPage(browser_, "say=");
    blockOn(browser_->review().detectSubmissionConfirmation());  // a second check finds the job recorded
    if (each.confirmed) {
      ASSERT_TRUE(waitUntil([&] { return browser_->form().assistState.get() == State::complete(kRecorded); }));
      EXPECT_EQ(browser_->selectedJob.get()->state, std::optional<std::string>("applied"));
      EXPECT_FALSE(browser_->review().canConfirmApplied.get());
      EXPECT_FALSE(browser_->review().awaitingSubmissionResultUntil);
    } else {
      EXPECT_TRUE(browser_->review().canConfirmApplied.get());
      EXPECT_NE(browser_->form().assistState.get(), State::complete(kRecorded));
    }
    EXPECT_FALSE(browser_->review().isMarkingApplied.get());
    EXPECT_EQ(requestsFor("/api/jobs/mark-applied"), expectedCalls);
  }
}

// Tests the window: a late confirmation page inside it records the job; after it closes nothing
// happens on its own and "I submitted this application" still records the job.
TEST_F(ReviewTest, ConfirmationCountsOnlyInsideTheWindow) {
  const Job inside = jobAt("job-inside", site(kLateConfirmation));
  load(browser_, site(kConfirmation));
  browser_->selectedJob = inside;
  browser_->review().canConfirmApplied = true;
  browser_->review().awaitingSubmissionResultUntil = secondsFromNow(30);
  queueMarkApplied(inside);
  browser_->navigate(site(kLateConfirmation) + "?after=600");
  ASSERT_TRUE(waitUntil([&] { return browser_->form().assistState.get() == State::complete(kRecorded); }));
  EXPECT_EQ(requestsFor("/api/jobs/mark-applied"), 1);

  const Job after = jobAt("job-after", site(kLateConfirmation));
  browser_->selectedJob = after;
  browser_->review().canConfirmApplied = true;
  browser_->review().awaitingSubmissionResultUntil = secondsFromNow(0.3);
  browser_->navigate(site(kLateConfirmation) + "?after=1500");
  waitForPage(browser_, "say=");
  blockOn(browser_->review().detectSubmissionConfirmation());
  EXPECT_EQ(requestsFor("/api/jobs/mark-applied"), 1);
  EXPECT_TRUE(browser_->review().canConfirmApplied.get());

  queueMarkApplied(after);
  blockOn(browser_->review().confirmApplied());
  EXPECT_EQ(requestsFor("/api/jobs/mark-applied"), 2);
  EXPECT_EQ(browser_->form().assistState.get(), State::complete(kRecorded));
  EXPECT_FALSE(browser_->review().canConfirmApplied.get());
}

// Tests that the check reads the application frame's document while one is recorded.
TEST_F(ReviewTest, ConfirmationIsReadInTheApplicationFrame) {
  load(browser_, site("jobs.example-careers.test/submit/framed-confirmation.html"));
  const Job job = jobAt("job-framed", site(kConfirmation));
  browser_->selectedJob = job;
  browser_->review().canConfirmApplied = true;
  browser_->review().awaitingSubmissionResultUntil = secondsFromNow(300);
  browser_->applicationFrame = frameOf(browser_, "confirmation.html");
  blockOn(browser_->review().detectSubmissionConfirmation());
  EXPECT_EQ(requestsFor("/api/jobs/mark-applied"), 0) << "the careers page's own thanks is not the frame's";

  browser_->applicationFrame.reset();
  queueMarkApplied(job);
  blockOn(browser_->review().detectSubmissionConfirmation());
  EXPECT_EQ(requestsFor("/api/jobs/mark-applied"), 1);
  EXPECT_EQ(browser_->form().assistState.get(), State::complete(kRecorded));
}

// Tests that the watch after the submit click goes on reading the application frame when the site
// moves that frame on to its answer, whose new document resets the page state.
TEST_F(ReviewTest, ConfirmationFollowsTheApplicationFrameToTheSitesAnswer) {
  load(browser_, site("jobs.example-careers.test/submit/framed-confirmation.html"));
  run(browser_, "document.querySelector('h1').remove(); return true;");  // no thanks outside the frame
  const Job job = jobAt("job-framed", site(kConfirmation));
  browser_->selectedJob = job;
  browser_->applicationFrame = frameOf(browser_, "confirmation.html");
  browser_->review().canConfirmApplied = true;
  browser_->review().awaitingSubmissionResultUntil = secondsFromNow(300);
  frameLoadedAfter(browser_->webFrames(), [&] {
    run(browser_, "document.getElementById('application').src = 'confirmation.html?say=Application%20submitted.';"
                  "return true;");
  }, "Application%20submitted");
  EXPECT_FALSE(browser_->applicationFrame) << "the frame's new document is another page";
  queueMarkApplied(job);
  blockOn(browser_->review().detectSubmissionConfirmation());
  EXPECT_EQ(requestsFor("/api/jobs/mark-applied"), 1);
  EXPECT_EQ(browser_->form().assistState.get(), State::complete(kRecorded));
}

// Tests the user's own press of the site's submit control on an application that a run left ready
// in this tab (no submit click of the review pass, so no confirmation window): the site's answer on
// a new page and the answer drawn into the same page both record the job, and the tab's saved run
// no longer reads as waiting for the user; the same answer for a run that is not ready, and another
// job's state on a LinkedIn page, record nothing. What the site received is read from its own record.
TEST_F(ReviewTest, TheUsersOwnSubmissionOfAReadyRunIsRecorded) {
  struct Case {
    const char* name;
    const char* host;
    const char* page;
    const char* submit;    // the user's entries and press of the site's submit control
    const char* answered;  // the site's answer, in the page's text
    bool ready;
    bool siteRecords;  // the site keeps the submission in its record (the other answers with a page)
    bool recorded;
  };
  const char* greenhouse = R"JS(
    for (const [id, value] of [['first_name', 'Dana'], ['last_name', 'Whitfield'], ['email', 'dana.whitfield@example.net']]) {
      document.getElementById(id).value = value;
    }
    setTimeout(() => document.getElementById('submit_app').click(), 0);  // the page goes with the click
    return true;)JS";
  const char* inPage = R"JS(
    const shown = async (id) => {
      for (let tries = 0; !document.getElementById(id); ++tries) {
        if (tries === 500) throw new Error(`#${id} did not show: ${document.body.innerText}`);
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      return document.getElementById(id);
    };
    (await shown('name')).value = 'Dana Whitfield';
    (await shown('email')).value = 'dana.whitfield@example.net';
    document.getElementById('flow-next').click();
    (await shown('start')).value = 'In two weeks';
    document.getElementById('flow-next').click();
    (await shown('flow-submit')).click();
    return true;)JS";
  // LinkedIn lists other jobs with their states beside the one applied for.
  const char* otherJobs = R"JS(
    document.body.insertAdjacentHTML('beforeend', '<section><h3>Data Engineer</h3><p>Application submitted</p></section>');
    document.title = 'Jobs | LinkedIn';
    return true;)JS";
  const std::vector<Case> cases = {
      {"a confirmation page", "boards.greenhouse.io", "boards.greenhouse.io/fabrikam/jobs/4012345/index.html", greenhouse,
       "Thank you for applying.", true, false, true},
      {"an answer in the same page", "www.northwind-careers.test", "www.northwind-careers.test/batch/apply.html", inPage,
       "Application Submitted", true, true, true},
      {"a run not ready", "www.northwind-careers.test", "www.northwind-careers.test/batch/apply-2.html", inPage,
       "Application Submitted", false, true, false},
      {"another job's state on LinkedIn", "www.linkedin.com", "www.linkedin.com/jobs/view/4100000002/index.html", otherJobs,
       "Application submitted", true, false, false},
  };
  int recorded = 0;
  int index = 0;
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const std::size_t submittedBefore = server_.record(each.host)["submissions"].size();
    load(browser_, site(each.page));
    const Job job = jobAt("job-own-" + std::to_string(++index), site(each.page));
    browser_->selectedJob = job;
    BrowserReviewRun saved;
    saved.id = "run-own-" + std::to_string(index);
    saved.job = job;
    saved.state = "review";
    saved.engine = "embedded";
    saved.ready = each.ready;
    saved.message = "Ready for your review and submission in this tab";
    browser_->preparation().browserAutomationResult = saved;
    ASSERT_FALSE(browser_->review().awaitingSubmissionResultUntil);
    if (each.recorded) queueMarkApplied(job);

    run(browser_, each.submit);
    ASSERT_TRUE(waitUntil([&] {
      try {
        return !browser_->isLoading.get() &&
               run(browser_, "return document.body ? document.body.innerText : '';").get<std::string>().find(
                   each.answered) != std::string::npos;
      } catch (const std::exception&) {
        return false;  // the page went on to the next document meanwhile
      }
    }));
    if (each.siteRecords) {
      EXPECT_EQ(server_.record(each.host)["submissions"].size(), submittedBefore + 1) << "the site took the submission";
    }
    if (each.recorded) {
      ++recorded;
      ASSERT_TRUE(waitUntil([&] { return browser_->form().assistState.get() == State::complete(kRecorded); }));
      EXPECT_EQ(browser_->selectedJob.get()->state, std::optional<std::string>("applied"));
      ASSERT_TRUE(browser_->preparation().browserAutomationResult.get());
      EXPECT_EQ(browser_->preparation().browserAutomationResult.get()->message, kRecorded);
      EXPECT_FALSE(browser_->preparation().browserAutomationResult.get()->ready);
    } else {
      blockOn(browser_->review().detectSubmissionConfirmation());
      EXPECT_NE(browser_->selectedJob.get()->state, std::optional<std::string>("applied"));
    }
    EXPECT_EQ(requestsFor("/api/jobs/mark-applied"), recorded);
  }
}

// Tests that the user learns why "I submitted this application" cannot record: no job open, a job
// recorded already, no local service; a job that can be recorded gets no refusal.
TEST_F(ReviewTest, ConfirmAppliedSaysWhyItCannotRecord) {
  openPrepared(kReviewApplication);
  EXPECT_EQ(browser_->review().confirmAppliedRefusal(), std::nullopt);
  Job applied = *browser_->selectedJob.get();
  applied.state = "applied";
  browser_->selectedJob = applied;
  EXPECT_EQ(browser_->review().confirmAppliedRefusal(),
            std::optional<std::string>("This application is already recorded as applied."));
  browser_->selectedJob = std::nullopt;
  EXPECT_EQ(browser_->review().confirmAppliedRefusal(),
            std::optional<std::string>("No job is open in this tab. Open the job to record its application."));
  browser_->selectedJob = jobAt("job-1", site(kReviewApplication));
  browser_->setService(nullptr);
  EXPECT_EQ(browser_->review().confirmAppliedRefusal(),
            std::optional<std::string>("Could not move this role to Applied: the local service is not connected."));
}

// Tests "I submitted this application": a double press calls the local service once; a failure
// keeps the way open for another press; a job already applied calls nothing.
TEST_F(ReviewTest, ConfirmAppliedCallsTheServiceOncePerRecord) {
  load(browser_, site(kConfirmation));
  Job job = jobAt("job-1", site(kConfirmation));
  browser_->selectedJob = job;
  browser_->review().canConfirmApplied = true;

  localService_.replyJson(500, R"({"error": "The queue file is locked."})");
  auto first = spawn(browser_->review().confirmApplied());
  auto second = spawn(browser_->review().confirmApplied());
  blockOn(first.value());
  blockOn(second.value());
  EXPECT_EQ(requestsFor("/api/jobs/mark-applied"), 1);
  EXPECT_EQ(browser_->form().assistState.get(), State::failed("Could not move this role to Applied: The queue file is locked."));
  EXPECT_TRUE(browser_->review().canConfirmApplied.get());
  EXPECT_FALSE(browser_->review().isMarkingApplied.get());

  queueMarkApplied(job);
  first = spawn(browser_->review().confirmApplied());
  second = spawn(browser_->review().confirmApplied());
  blockOn(first.value());
  blockOn(second.value());
  EXPECT_EQ(requestsFor("/api/jobs/mark-applied"), 2);
  EXPECT_EQ(browser_->form().assistState.get(), State::complete(kRecorded));
  const auto& jobs = service_->jobs.get();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs.front().state, std::optional<std::string>("applied"));

  blockOn(browser_->review().confirmApplied());  // the job is applied now
  EXPECT_EQ(requestsFor("/api/jobs/mark-applied"), 2);
}

// ---- Diagnostics through the browser ----

// Tests that the browser writes a diagnostic only when the bundle's switch is the Boolean true
// and a run is known, with the scan progress and the frame flag.
TEST_F(ReviewTest, DiagnosticsFollowTheBundleSwitch) {
  const auto previous = Bundle::mainShared();
  struct RestoreBundle {  // later tests must see the original bundle even when an assertion throws
    std::shared_ptr<const Bundle> bundle;
    ~RestoreBundle() { Bundle::setMain(bundle); }
  } restore{previous};
  std::string pattern = (std::filesystem::temp_directory_path() / "tavix-bundle-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path bundleFolder = pattern;
  const std::string runID = "review-test-" + std::to_string(::getpid());
  const auto file = folders::home() / ".corvane" / "diagnostics" / "native-preparation" / (runID + ".json");
  auto useInfo = [&](const std::string& info) {
    files::writeAtomically(bundleFolder / "Info.json", info);
    Bundle::setMain(std::make_shared<const Bundle>(bundleFolder, false));
  };
  browser_->form().nativeScanFieldCount = 5;
  browser_->form().nativeScanPlannedCount = -2;
  browser_->preparation().embeddedRunID = runID;

  useInfo(R"({"TavixWorkdayStructureDiagnostics": "true"})");
  browser_->diagnostics().recordPreparationDiagnostic(NativePreparationDiagnostic::Stage::fields,
                                        NativePreparationDiagnostic::Outcome::failed);
  EXPECT_FALSE(std::filesystem::exists(file));

  useInfo(R"({"TavixWorkdayStructureDiagnostics": true})");
  browser_->preparation().embeddedRunID.reset();
  browser_->diagnostics().recordPreparationDiagnostic(NativePreparationDiagnostic::Stage::fields,
                                        NativePreparationDiagnostic::Outcome::failed);
  EXPECT_FALSE(std::filesystem::exists(file));

  browser_->preparation().embeddedRunID = runID;
  browser_->diagnostics().recordPreparationDiagnostic(NativePreparationDiagnostic::Stage::planning,
                                        NativePreparationDiagnostic::Outcome::failed,
                                        std::make_exception_ptr(DesktopServiceError::server("The planner is busy.")));
  // The workspace's recorder, which the scan layer reaches, writes the same file and keeps the error's kind.
  browser_->dependencies().diagnostics->recordNativeDiagnostic(*browser_, "scan", "timedOut", nullptr);
  std::exception_ptr decoding;
  try {
    (void)tavix::json::decode<int>(json("seven"));
  } catch (...) {
    decoding = std::current_exception();
  }
  browser_->dependencies().diagnostics->recordNativeDiagnostic(*browser_, "fields", "failed", decoding);
  const json records = json::parse(files::readFileIfExists(file).value_or("[]"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], json::parse(R"({"stage":"planning","outcome":"failed","fieldCount":5,"plannedCount":0,
      "hasFrame":false,"errorKind":"other","errorCode":1})"));
  EXPECT_EQ(records[1], json::parse(R"({"stage":"scan","outcome":"timedOut","fieldCount":5,"plannedCount":0,
      "hasFrame":false})"));
  EXPECT_EQ(records[2].value("errorKind", ""), "decoding");
  EXPECT_EQ(records[2].value("stage", ""), "fields");

  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  std::filesystem::remove_all(bundleFolder, ignored);
}

// ---- The whole journey against the stand-in ----

class SubmissionJourneyTest : public ReviewTest {
 protected:
  static void SetUpTestSuite() {
    const std::string setup = std::string(TAVIX_SOURCE_DIR) + "/standins/corvane-runtime/setup";
    ASSERT_EQ(std::system(setup.c_str()), 0);
  }

  SubmissionJourneyTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavix-journey-XXXXXX").string();
    data_ = ::mkdtemp(pattern.data()) ? pattern : "";
    DesktopService::Options options;
    options.cloud = std::make_shared<FakeCloudAccount>();
    options.environment = [this] {
      auto environment = currentEnvironment();
      environment["CORVANE_DIR"] = data_.string();
      return environment;
    };
    standIn_ = DesktopService::create(options);
    resume_ = data_ / kResumeName;
    std::ofstream(resume_) << "%PDF-1.4 Avery Quinn, platform engineer";
  }

  ~SubmissionJourneyTest() override {
    standIn_->stop();
    pump(300ms);
    std::error_code ignored;
    std::filesystem::remove_all(data_, ignored);
  }

  // The stand-in's own record of the job, read from its queue file.
  json storedJob(const std::string& url) const {
    const json jobs = json::parse(files::readFile(data_ / "standin" / "jobs.json"));
    for (const auto& job : jobs) {
      if (job.value("url", "") == url) return job;
    }
    return nullptr;
  }

  std::filesystem::path data_;
  std::filesystem::path resume_;
  std::shared_ptr<DesktopService> standIn_;
};

// Tests one application from the open page to "Application recorded and moved to Applied.": the
// scan and plan, the fill with the résumé, the review, the click, the confirmation page, and the
// stand-in's job in state applied.
TEST_F(SubmissionJourneyTest, OpenApplicationEndsRecordedAsApplied) {
  blockOn(DesktopServiceTestPeer::ensureLocalService(*standIn_));
  const std::string url = site(kReviewApplication);
  const Job job = blockOn(standIn_->addJob(url, false));
  ASSERT_TRUE(job.policy.isGuided());
  browser_->setService(standIn_);
  browser_->review().confirmationWatchChecks = 15;
  fakes_->on.loadApplicationDocuments = [this](BrowserModel&, const Job&, bool) -> Task<DocumentsResponse> {
    DocumentsResponse documents;
    documents.resume = resume_.string();
    co_return documents;
  };
  fakes_->on.attachResume = [this](BrowserModel& model) -> Task<void> {
    json arguments = {{"name", kResumeName}, {"hash", model.attachment().preparedResumeHash.value_or("")}};
    co_await model.callInApplicationFrame(kUploadReceiptScript, std::move(arguments));
  };
  load(browser_, url);
  browser_->selectedJob = job;

  blockOn(browser_->form().scanAndPlan(false, std::nullopt));
  ASSERT_EQ(browser_->form().assistState.get(), State::planned());
  ASSERT_EQ(browser_->form().plan.get()->planned.size(), 3u);
  blockOn(browser_->fill().fillSafeFields());
  ASSERT_EQ(browser_->form().assistState.get().kind, State::Case::complete) << browser_->form().assistState.get().message;
  EXPECT_EQ(run(browser_, "return [first_name.value, last_name.value, email.value];"),
            json::parse(R"(["Avery", "Quinn", "avery.quinn@example.com"])"));

  blockOn(browser_->review().reviewApplication());
  ASSERT_EQ(browser_->review().applicationReview.get(), (ApplicationReview{{}, true, false}));
  blockOn(browser_->review().reviewApplication(true));
  EXPECT_TRUE(browser_->review().canConfirmApplied.get());

  ASSERT_TRUE(waitUntil([&] { return browser_->form().assistState.get() == State::complete(kRecorded); }))
      << browser_->form().assistState.get().message;
  EXPECT_EQ(std::string(webkit_web_view_get_uri(browser_->webView())).find("received.html") != std::string::npos, true);
  EXPECT_EQ(submitClicks(), 1);
  EXPECT_EQ(browser_->selectedJob.get()->state, std::optional<std::string>("applied"));
  EXPECT_FALSE(browser_->review().canConfirmApplied.get());
  EXPECT_EQ(storedJob(url).value("state", ""), "applied");
  EXPECT_FALSE(storedJob(url).value("applied_at", "").empty());
}

}  // namespace
}  // namespace tavix::testing
