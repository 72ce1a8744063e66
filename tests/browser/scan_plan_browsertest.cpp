// Tests of scan and plan in WebKit on fixture pages against the Corvane stand-in: the refusals
// before the page is touched, the plan request and the plan it publishes, the frame path, the
// redirect to a linked application page, both "nothing found" endings and late results; and the
// plan and assist state: manual-field rules, approved answers, the reset, the page guard and the
// form signature.
#include <csignal>

#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/review/submission_review.h"
#include "browser_test_support.h"
#include "browser/agent/page_agent.h"
#include "browser/preparation_state.h"
#include "cloud/desktop_service_error.h"
#include "cloud/hosted_account_model.h"
#include "corvane_standin.h"
#include "platform/bundle/bundle.h"
#include "platform/crypto/sha256.h"
#include "platform/settings/user_defaults.h"
#include "support/test_support/case_name.h"

namespace tavix::testing {
namespace {

using namespace std::string_literals;
using Case = ApplicationForm::AssistState::Case;
using State = ApplicationForm::AssistState;

constexpr const char* kOnePage = "jobs.example-careers.test/apply/one-page-application.html";
constexpr const char* kMultiFrame = "www.northwind-careers.test/careers/backend-engineer/index.html";
constexpr const char* kPosting = "www.northwind-careers.test/careers/backend-engineer/posting.html";
constexpr const char* kSlowPosting = "www.northwind-careers.test/careers/backend-engineer/slow-posting.html";
constexpr const char* kLeverApplication = "jobs.lever.co/northwind/8b2f4c1a-3e5d-4f7a-9c0b-1d2e3f4a5b6c/apply/";
constexpr const char* kBlank = "jobs.example-careers.test/blank.html";
constexpr const char* kCustomPickers = "jobs.example-careers.test/apply/senior-backend-engineer.html";
constexpr const char* kWorkdayStep =
    "acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/experience-collapsed.html";

struct Diagnostic {
  std::string stage, outcome, error;
  bool operator==(const Diagnostic&) const = default;
};

void PrintTo(const Diagnostic& d, std::ostream* out) { *out << "(" << d.stage << ", " << d.outcome << ")"; }

class ScanPlanTest : public BrowserFixture {
 protected:
  ScanPlanTest() {
    browser_->setService(corvane_.service());
    fakes_->on.recordNativeDiagnostic = [this](const std::string& stage, const std::string& outcome,
                                              std::exception_ptr error) {
      diagnostics_.push_back({stage, outcome, error ? describeError(error, "") : ""});
    };
  }

  // Opens the page as the selected job's own page.
  void openJobPage(const std::string& page) {
    load(browser_, site(page));
    browser_->selectedJob = jobAt("job-1", site(page));
  }

  // Runs the scan; the main-frame scan has published its outcome when the call returns.
  void scan(bool contextOnly = false) { blockOn(browser_->form().scanAndPlan(contextOnly, std::nullopt)); }

  // The scanned field names of a list of plan fields, in order.
  std::vector<std::string> namesOf(const std::vector<PlannedField>& fields) const {
    std::vector<std::string> names;
    for (const auto& field : fields) {
      for (const auto& scanned : browser_->form().scannedFields) {
        if (scanned.id == field.id) names.push_back(scanned.name);
      }
    }
    return names;
  }

  bool settled() const {
    const Case kind = browser_->form().assistState->kind;
    return kind == Case::planned || kind == Case::failed;
  }

  CorvaneStandIn corvane_;
  std::vector<Diagnostic> diagnostics_;
};

// ---- Refusals before the page is touched ----

TEST_F(ScanPlanTest, RefusesWithoutAJobAndForAJobTheSiteKeepsManual) {
  struct Refusal {
    std::string name;
    std::optional<Job> job;
    std::string message;
  };
  Job manual = jobAt("job-2", site(kOnePage));
  manual.policy.mode = "manual";
  manual.policy.reason = "This site remains user-driven. Tavix will not automate its application flow.";
  const std::vector<Refusal> cases = {
      {"no selected job", std::nullopt, "Choose a job before scanning the form."},
      {"manual policy", manual, "This site remains user-driven. Tavix will not automate its application flow."},
  };
  load(browser_, site(kOnePage));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    diagnostics_.clear();
    browser_->selectedJob = c.job;
    FieldPlan kept;
    kept.planned.push_back({.id = "earlier", .label = "Earlier", .type = "text", .value = "kept"});
    browser_->form().plan = kept;
    int flushes = 0;
    fakes_->on.flushHandler = [&]() -> Task<bool> {
      ++flushes;
      co_return true;
    };
    scan();
    EXPECT_EQ(browser_->form().assistState.get(), State::failed(c.message));
    ASSERT_TRUE(browser_->form().plan.get());
    EXPECT_EQ(browser_->form().plan.get()->planned.front().id, "earlier") << "the plan is left as it was";
    EXPECT_EQ(flushes, 0) << "the answer saver is not asked";
    EXPECT_FALSE(browser_->form().scanRequestID);
    EXPECT_EQ(diagnostics_, (std::vector<Diagnostic>{{"scan", "started", ""}, {"scan", "blocked", ""}}));
  }
  EXPECT_TRUE(corvane_.planRequests().empty());
}

TEST_F(ScanPlanTest, UnsavedEditsStopTheScan) {
  openJobPage(kOnePage);
  fakes_->on.flushHandler = []() -> Task<bool> { co_return false; };
  scan();
  EXPECT_EQ(browser_->form().assistState.get(),
            State::failed("Your edited answers could not be saved to Context. Retry saving before scanning."));
  EXPECT_EQ(diagnostics_.back(), (Diagnostic{"planning", "blocked", ""}));
  EXPECT_TRUE(corvane_.planRequests().empty());
}

// ---- The plan of a one-page application ----

TEST_F(ScanPlanTest, PlansAOnePageApplicationWithOneRequestAndPublishesItsDrafts) {
  openJobPage(kOnePage);
  scan();
  ASSERT_EQ(browser_->form().assistState.get(), State::planned()) << browser_->form().assistState->message;

  // One request, with exactly the keys of an ordinary scan.
  const std::vector<json> requests = corvane_.planRequests();
  ASSERT_EQ(requests.size(), 1u);
  const json& body = requests.front();
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"context_only", "fields", "url"})) << body.dump();
  EXPECT_EQ(body["context_only"], false);
  EXPECT_EQ(body["url"], site(kOnePage));
  ASSERT_EQ(body["fields"].size(), browser_->form().scannedFields.size());
  EXPECT_EQ(browser_->form().nativeScanFieldCount, static_cast<int>(browser_->form().scannedFields.size()));

  // The required field came through the scan and the plan answers it.
  const auto firstName = std::find_if(browser_->form().scannedFields.begin(), browser_->form().scannedFields.end(),
                                      [](const FormField& f) { return f.name == "first_name"; });
  ASSERT_NE(firstName, browser_->form().scannedFields.end());
  EXPECT_TRUE(firstName->required);
  const FieldPlan& plan = *browser_->form().plan.get();
  EXPECT_EQ(namesOf(plan.planned), (std::vector<std::string>{"first_name", "last_name", "email"}));
  EXPECT_EQ(browser_->form().nativeScanPlannedCount, 3);

  // The three reasons the user may answer, and a sensitive question that stays closed.
  EXPECT_EQ(namesOf(browser_->form().editableManualFields()),
            (std::vector<std::string>{"favourite_team", "sponsorship", "story"}));
  EXPECT_EQ(namesOf(browser_->form().restrictedManualFields()), (std::vector<std::string>{"gender"}));
  EXPECT_EQ(namesOf(plan.ignored), (std::vector<std::string>{"resume"}));

  // Drafts for planned and editable fields only; editable ones count once the user answered them.
  std::set<std::string> drafted;
  for (const auto& [id, text] : browser_->form().answerDrafts.get()) drafted.insert(id);
  std::set<std::string> expected;
  for (const auto& field : plan.planned) expected.insert(field.id);
  for (const auto& field : browser_->form().editableManualFields()) expected.insert(field.id);
  EXPECT_EQ(drafted, expected);
  EXPECT_EQ(browser_->form().answerDrafts.get().at(plan.planned.front().id), "Avery");
  EXPECT_TRUE(browser_->form().hasFillableAnswers());
  EXPECT_EQ(namesOf(browser_->form().effectiveApprovedFields()), (std::vector<std::string>{"first_name", "last_name", "email"}));
  EXPECT_EQ(diagnostics_.front(), (Diagnostic{"scan", "started", ""}));
  EXPECT_EQ(diagnostics_.back(), (Diagnostic{"scan", "succeeded", ""}));
}

TEST_F(ScanPlanTest, TheEmbeddedScanAsksForContextOnlyAndNamesThePreparationRun) {
  openJobPage(kOnePage);
  browser_->preparation().isPreparingInBrowser = true;
  browser_->preparation().embeddedRunID = "run-42";
  ASSERT_TRUE(blockOn(browser_->agent().scanEmbeddedForm(120'000ms, false, [] {}))) << browser_->form().assistState->message;
  browser_->preparation().isPreparingInBrowser = false;
  scan();
  const std::vector<json> requests = corvane_.planRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["context_only"], true);
  EXPECT_EQ(requests[0]["application_id"], "run-42");
  EXPECT_FALSE(requests[0].contains("reuse_context"));
  EXPECT_EQ(requests[1]["context_only"], false);
  EXPECT_FALSE(requests[1].contains("application_id")) << "outside a preparation run";
  EXPECT_FALSE(requests[1].contains("reuse_context"));
}

// ---- Where the form is ----

TEST_F(ScanPlanTest, AFormInARecognisedApplicationFrameIsPlannedFromTheFramesAnswer) {
  openJobPage(kMultiFrame);
  frameOf(browser_, "jobs.lever.co");
  scan();
  // The scan handed the work to the frame and returned; the frame's answer is drafted later.
  const std::optional<std::string> requestID = browser_->form().scanRequestID;
  ASSERT_TRUE(requestID);
  ASSERT_TRUE(waitUntil([&] { return settled(); })) << "no answer from the application frame";
  ASSERT_EQ(browser_->form().assistState.get(), State::planned()) << browser_->form().assistState->message;
  ASSERT_TRUE(browser_->applicationFrame);
  EXPECT_NE(browser_->applicationFrame->url.find("jobs.lever.co"), std::string::npos);
  EXPECT_TRUE(browser_->form().planUsesEmbeddedFrame);
  EXPECT_FALSE(browser_->form().scannedFields.empty());
  const std::vector<json> requests = corvane_.planRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.front()["url"], site(kMultiFrame)) << "the page's address, not the frame's";
}

// Tests the mended fault: a page whose scripts give every array or object a `then` left the scan
// the user started scanning for good, without fields or a message: the application frame's scan
// was refused (rightly) or never answered, and the scan waited for nothing else; a job page's own
// `then` that keeps what it is given held the scan's call for as long as the call may take. Now the
// scan fails with a message in time: at once for the job page, at its deadline for the frame,
// saying the frame's form could not be read once the frame reported its scan failed.
TEST_F(ScanPlanTest, AScanOfAPageThatSteersWhatItsPromisesSettleWithEndsWithAMessage) {
  constexpr const char* kSteeringCareers = "www.northwind-careers.test/careers/platform-engineer/?then=";
  constexpr const char* kSteeringApplication =
      "jobs.lever.co/northwind/6c3e9a2f-8d14-4b7e-a5c9-0f2b7d4e1a63/apply/?then=";
  const std::string unreadable = "The form in the page's application frame could not be read.";
  // How the scan ends: at once, at its deadline once the frame reported its failure, or at its
  // deadline with nothing heard.
  enum class End { byItself, afterTheFramesReport, atItsDeadline };
  struct Ending {
    std::string name;
    std::string page;
    End end;
    std::string message;
  };
  const std::vector<Ending> cases = {
      {"a frame giving every array a then", kSteeringCareers + "every-array"s, End::afterTheFramesReport, unreadable},
      {"a frame giving every object a then", kSteeringCareers + "every-object"s, End::afterTheFramesReport, unreadable},
      {"a frame giving every array a then once its form is read", kSteeringCareers + "when-read"s, End::atItsDeadline,
       "Form scanning timed out."},
      {"a job page giving every array a then", kSteeringApplication + "every-array"s, End::byItself,
       "result is not JSON-serializable: TypeError: the page gave every object a then method, so no result of it "
       "can be trusted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openJobPage(c.page);
    diagnostics_.clear();
    bool frameFailed = false;
    sigc::connection listener = browser_->webFrames().signalPageMessage().connect([&](const FrameInfo&, const json& body) {
      frameFailed |= body.value("type", "") == "frame-scan-error";
    });
    // Longer than any answer takes; cut short once the frame said its scan failed.
    browser_->form().userScanTimeout = c.end == End::atItsDeadline ? 3s : 10min;
    auto ended = std::make_shared<bool>(false);
    browser_->runInPage([](std::shared_ptr<BrowserModel> tab, std::shared_ptr<bool> ended) -> Task<void> {
      co_await tab->form().scanForUser();
      *ended = true;
    }(browser_, ended));
    if (c.end == End::afterTheFramesReport) {
      ASSERT_TRUE(waitUntil([&] { return frameFailed; })) << "the frame did not report its failed scan";
      browser_->form().userScanTimeout = 0ms;
    }
    EXPECT_TRUE(waitUntil([&] { return *ended; })) << "the scan did not end";
    listener.disconnect();
    EXPECT_EQ(browser_->form().assistState.get(), State::failed(c.message)) << browser_->form().assistState->message;
    EXPECT_FALSE(browser_->form().plan.get());
  }
  EXPECT_TRUE(corvane_.planRequests().empty());
}

// Tests that every scan has a deadline of its own, not only the user's: a job page that gives
// every array a `then` (holding what it is given) once the scan reads it holds the scan's page
// call for good, and a scan asked for by a preparation or the agent still ends, as timed out.
TEST_F(ScanPlanTest, AScanOutsideTheUsersHasItsOwnDeadlineOnAPageThatKeepsItsResults) {
  for (const bool contextOnly : {true, false}) {
    SCOPED_TRACE(contextOnly ? "the agent's scan" : "a preparation's scan");
    // A fresh page each time: once read, the page's trap is in place from its start.
    openJobPage("jobs.lever.co/northwind/6c3e9a2f-8d14-4b7e-a5c9-0f2b7d4e1a63/apply/?then=holds-when-read&by="s +
                (contextOnly ? "agent" : "preparation"));
    browser_->form().userScanTimeout = 10min;  // not the user's scan: its deadline plays no part
    browser_->form().scanReadTimeout = 3s;
    auto ended = std::make_shared<bool>(false);
    browser_->runInPage([](std::shared_ptr<BrowserModel> tab, bool contextOnly, std::shared_ptr<bool> ended) -> Task<void> {
      co_await tab->form().scanAndPlan(contextOnly, std::nullopt);
      *ended = true;
    }(browser_, contextOnly, ended));
    EXPECT_TRUE(waitUntil([&] { return *ended; }, 60s)) << "the scan did not end";
    EXPECT_EQ(browser_->form().assistState.get(), State::failed("Form scanning timed out."))
        << browser_->form().assistState->message;
    EXPECT_FALSE(browser_->form().plan.get());
  }
  EXPECT_TRUE(corvane_.planRequests().empty());
}

TEST_F(ScanPlanTest, APostingThatLinksToItsApplicationSendsTheTabThereAndScansAgain) {
  openJobPage(kPosting);
  scan();
  EXPECT_TRUE(browser_->pendingRescanAfterNavigation);
  EXPECT_EQ(browser_->address.get(), "http://"s + kLeverApplication);
  ASSERT_TRUE(waitUntil([&] {
    const char* uri = webkit_web_view_get_uri(browser_->webView());
    return uri && std::string(uri).find(kLeverApplication) != std::string::npos && settled();
  })) << browser_->form().assistState->message;
  EXPECT_EQ(browser_->form().assistState.get(), State::planned()) << browser_->form().assistState->message;
  EXPECT_FALSE(browser_->pendingRescanAfterNavigation);
  const std::vector<json> requests = corvane_.planRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.front()["context_only"], false) << "the rescan after the load is an ordinary scan";
  EXPECT_NE(requests.front()["url"].get<std::string>().find(kLeverApplication), std::string::npos);
}

TEST_F(ScanPlanTest, APageWithoutAFormEndsWithTheMessageOfItsSituation) {
  struct Ending {
    std::string name;
    std::string page;
    bool preparing;
    std::string message;
    Diagnostic diagnostic;
  };
  const std::string nothing = "No application fields were found on this page.";
  const std::string openForm = "Open the application form before preparing it. No fields were found on this page.";
  const std::vector<Ending> cases = {
      {"looked at by the user", kBlank, false, nothing, {"fields", "blocked", ""}},
      {"during a preparation", kBlank, true, openForm, {"frame", "failed", openForm}},
      {"linking only to itself", "jobs.lever.co/northwind/closed/", false, nothing, {"fields", "blocked", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openJobPage(c.page);
    diagnostics_.clear();
    browser_->preparation().isPreparingApplication = c.preparing;
    scan();
    EXPECT_EQ(browser_->form().assistState.get(), State::failed(c.message));
    EXPECT_FALSE(browser_->form().plan.get());
    EXPECT_FALSE(browser_->pendingRescanAfterNavigation);
    EXPECT_EQ(diagnostics_.back(), c.diagnostic);
  }
  EXPECT_TRUE(corvane_.planRequests().empty());
}

// Tests the list of missing answers: trimmed, blanks dropped, one entry for each name however its
// accents are written, sorted by code point, and the review shown and unsubmittable whatever it was.
TEST_F(ScanPlanTest, MissingAnswersAreOneEntryForEachNameInCodePointOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> names;
    std::vector<std::string> missing;
  };
  const std::string composed = "Caf\u00e9 shift", decomposed = "Cafe\u0301 shift";
  const std::vector<Case> cases = {
      {"repeats and blanks", {"  Email ", "Email", "", " \n"}, {"Email"}},
      {"in order", {"Phone", "City"}, {"City", "Phone"}},
      {"capitals first", {"city", "Zip", "City"}, {"City", "Zip", "city"}},
      {"nothing left", {}, {"Review the required fields on this application step"}},
      {"one name in two forms", {decomposed, composed}, {composed}},
      {"the composed form is shown", {decomposed + " ", "Alpha"}, {"Alpha", composed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    browser_->review().applicationReview = ApplicationReview{{}, true, true};
    browser_->review().showsApplicationReview = false;
    browser_->form().showLinkedInMissingAnswers(c.names);
    ASSERT_TRUE(browser_->review().applicationReview.get());
    EXPECT_EQ(browser_->review().applicationReview.get()->missing, c.missing);
    EXPECT_FALSE(browser_->review().applicationReview.get()->canSubmit);
    EXPECT_FALSE(browser_->review().applicationReview.get()->submitted);
    EXPECT_TRUE(browser_->review().showsApplicationReview.get());
    std::string message = "Needs your answer: ";
    for (std::size_t index = 0; index < c.missing.size(); ++index) message += (index ? ", " : "") + c.missing[index];
    EXPECT_EQ(browser_->preparation().preparationMessage.get(), message);
    EXPECT_EQ(browser_->form().assistState.get(), State::failed(message));
  }
}

TEST_F(ScanPlanTest, AWorkdayExperienceStepWithEntriesToReviewStopsBeforeTheFields) {
  openJobPage(kWorkdayStep);
  run(browser_, "document.querySelector('[data-kind=workExperience] .rows').insertAdjacentHTML('beforeend',"
                " '<div>Senior Analyst, Initech</div>'); return true;");
  scan();
  const std::string message = "Needs your answer: Review existing work experience before adding another entry";
  EXPECT_EQ(browser_->form().assistState.get(), State::failed(message));
  ASSERT_TRUE(browser_->review().applicationReview.get());
  EXPECT_EQ(browser_->review().applicationReview.get()->missing,
            std::vector<std::string>{"Review existing work experience before adding another entry"});
  EXPECT_FALSE(browser_->review().applicationReview.get()->canSubmit);
  EXPECT_TRUE(browser_->review().showsApplicationReview.get());
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), message);
  EXPECT_EQ(diagnostics_.back(), (Diagnostic{"historyStructure", "blocked", ""}));
  EXPECT_TRUE(corvane_.planRequests().empty());
}

TEST_F(ScanPlanTest, AWorkdayStepWithoutQuestionsIsPlannedEmpty) {
  openJobPage(kWorkdayStep);
  run(browser_, "document.querySelector('h2').textContent = 'Review';"
                "document.querySelector('[data-automation-id=bottom-navigation-next-button]').textContent = 'Submit';"
                "return true;");
  browser_->form().answerDrafts = std::map<std::string, std::string>{{"old", "draft"}};
  scan();
  EXPECT_EQ(browser_->form().assistState.get(), State::planned()) << browser_->form().assistState->message;
  ASSERT_TRUE(browser_->form().plan.get());
  EXPECT_TRUE(browser_->form().plan.get()->planned.empty() && browser_->form().plan.get()->manual.empty() &&
              browser_->form().plan.get()->ignored.empty());
  EXPECT_TRUE(browser_->form().scannedFields.empty());
  EXPECT_TRUE(browser_->form().answerDrafts->empty());
  EXPECT_EQ(diagnostics_.back(), (Diagnostic{"scan", "succeeded", ""}));
  EXPECT_TRUE(corvane_.planRequests().empty());
}

// ---- What drafting lays over the service's plan ----

TEST_F(ScanPlanTest, DraftingLaysPopupResidenceAndConsentAnswersOverThePlanInThatOrder) {
  openJobPage(kOnePage);
  std::vector<std::string> order;
  std::string teamID;
  fakes_->on.applyPopupAnswerOverrides = [&](BrowserModel& model) {
    order.push_back("popup");
    FieldPlan plan = *model.form().plan.get();
    auto team = std::find_if(plan.manual.begin(), plan.manual.end(),
                             [](const PlannedField& f) { return f.label.find("team") != std::string::npos; });
    ASSERT_NE(team, plan.manual.end());
    teamID = team->id;
    PlannedField answered = team->replacingValue("Data platform");
    answered.source = "human popup";
    answered.reason.reset();
    plan.manual.erase(team);
    plan.planned.push_back(answered);
    model.form().plan = plan;
  };
  fakes_->on.applySavedResidence = [&](BrowserModel&, const FieldPlan& plan) {
    order.push_back("residence");
    EXPECT_EQ(plan.planned.back().source, "human popup") << "the popup's answer is already in";
    return plan;
  };
  std::optional<bool> consent;
  fakes_->on.automaticCheckboxesEnabled = [] { return true; };
  fakes_->on.applyCheckboxPolicy = [&](const FieldPlan& plan, bool enabled) {
    order.push_back("consent");
    consent = enabled;
    return plan;
  };
  std::vector<std::optional<std::string>> tour;
  fakes_->on.recordScannedTourStep = [&](const std::optional<std::string>& jobURL) { tour.push_back(jobURL); };
  scan();
  ASSERT_EQ(browser_->form().assistState.get(), State::planned()) << browser_->form().assistState->message;
  EXPECT_EQ(order, (std::vector<std::string>{"popup", "residence", "consent"}));
  EXPECT_EQ(consent, true);
  EXPECT_EQ(tour, (std::vector<std::optional<std::string>>{site(kOnePage)}));
  // The drafts come from the finished plan: the popup's answer has one, the closed question none.
  EXPECT_EQ(browser_->form().answerDrafts->at(teamID), "Data platform");
  for (const auto& field : browser_->form().restrictedManualFields()) EXPECT_FALSE(browser_->form().answerDrafts->contains(field.id));
  EXPECT_EQ(browser_->form().nativeScanPlannedCount, 4);
}

// Tests the saved residence laid over a drafted plan: with a saved city, county and state in
// Context, the open city and county questions are answered from it; a city picker that does not
// list the city is answered with the city only on an Oracle site, whose picker searches for it.
// Without a saved choice the plan stays as it was.
TEST_F(ScanPlanTest, TheSavedResidenceAnswersOpenCityAndCountyQuestions) {
  ApplicantContext context;
  context.answers.push_back(
      ContextAnswer{.id = 1, .question = "City and county of residence", .answer = "Austin, Travis County, TX"});
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"personal.city", "Austin"}, {"personal.province_state", "Texas"}, {"personal.country", "United States"}}) {
    context.profileFields.push_back(ContextProfileField{.key = key, .value = value});
  }
  const auto open = [](std::string id, std::string label, std::vector<FormOption> options) {
    PlannedField field{.id = std::move(id), .label = std::move(label), .type = "combobox",
                       .reason = "No approved answer is stored.", .required = true};
    if (!options.empty()) field.options = std::move(options);
    return field;
  };
  FieldPlan plan;
  plan.manual = {open("county", "County", {}), open("city", "City", {{"Dallas", "dallas"}})};
  const auto valuesOf = [](const FieldPlan& rewritten) {
    std::map<std::string, std::string> values;
    for (const auto& field : rewritten.planned) values[field.id] = field.value.value_or("");
    return values;
  };
  AnswerOverrides& overrides = *browser_->dependencies().answerOverrides;

  openJobPage(kOnePage);
  EXPECT_EQ(valuesOf(overrides.applySavedResidence(*browser_, plan)), (std::map<std::string, std::string>{}))
      << "no saved choice";
  browser_->service()->context = context;
  const FieldPlan answered = overrides.applySavedResidence(*browser_, plan);
  EXPECT_EQ(valuesOf(answered), (std::map<std::string, std::string>{{"county", "Travis County"}}));
  ASSERT_EQ(answered.manual.size(), 1u);
  EXPECT_EQ(answered.manual.front().id, "city");

  load(browser_, site("tavix-test.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX/job/1/apply/section/2/"));
  EXPECT_EQ(valuesOf(overrides.applySavedResidence(*browser_, plan)),
            (std::map<std::string, std::string>{{"county", "Travis County"}, {"city", "Austin"}}));
}

TEST_F(ScanPlanTest, PickersOfReviewedChoicesHaveTheirChoicesReadBeforeThePlanRequest) {
  openJobPage(kCustomPickers);
  scan(/*contextOnly=*/true);  // no picker is opened: the comboboxes come without options
  ASSERT_EQ(browser_->form().assistState.get(), State::planned()) << browser_->form().assistState->message;
  const auto picker = std::find_if(browser_->form().scannedFields.begin(), browser_->form().scannedFields.end(), [](const FormField& f) {
    return f.type == "combobox" && f.options.empty() && !f.historySection;
  });
  ASSERT_NE(picker, browser_->form().scannedFields.end()) << "the page has a custom picker";
  const std::string label = picker->label;
  const std::string name = picker->name;

  // The saved question differs in case, stars and spaces only.
  fakes_->on.reviewedChoiceQuestions = [&](BrowserModel&) {
    std::string shouted;
    for (char c : label) shouted += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::vector<std::string>{"  " + shouted + " *", "Some other question"};
  };
  std::vector<PlannedField> asked;
  fakes_->on.readQuestionChoices = [&](BrowserModel&, std::vector<PlannedField> questions,
                                      std::function<void()> check) -> Task<std::vector<PlannedField>> {
    check();
    asked = questions;
    for (auto& question : questions) question.options = std::vector<FormOption>{{"Austin", "austin"}};
    co_return questions;
  };
  scan(/*contextOnly=*/true);
  ASSERT_EQ(browser_->form().assistState.get(), State::planned()) << browser_->form().assistState->message;
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front().label, label);
  EXPECT_EQ(asked.front().options, std::vector<FormOption>{});
  EXPECT_FALSE(asked.front().value);
  const json sent = corvane_.planRequests().back()["fields"];
  const auto read = std::find_if(sent.begin(), sent.end(), [&](const json& f) { return f["name"] == name; });
  ASSERT_NE(read, sent.end());
  EXPECT_EQ((*read)["options"], json::array({{{"label", "Austin"}, {"value", "austin"}}}));

  // A page change while the choices are read ends the drafting before any request.
  const std::size_t requests = corvane_.planRequests().size();
  fakes_->on.readQuestionChoices = [&](BrowserModel& model, std::vector<PlannedField> questions,
                                      std::function<void()> check) -> Task<std::vector<PlannedField>> {
    model.resetApplicationState();
    check();
    co_return questions;
  };
  scan(/*contextOnly=*/true);
  EXPECT_EQ(corvane_.planRequests().size(), requests);
  EXPECT_EQ(browser_->form().assistState.get(), State::idle());
  EXPECT_FALSE(browser_->form().plan.get());
}

// ---- Late results ----

TEST_F(ScanPlanTest, APlanThatArrivesAfterANavigationIsDropped) {
  openJobPage(kOnePage);
  // The service holds the request until the page has moved on.
  corvane_.pause();
  bool ended = false;
  spawn([](std::shared_ptr<BrowserModel> browser, bool& done) -> Task<void> {
    co_await browser->form().scanAndPlan(false, std::nullopt);
    done = true;
  }(browser_, ended));
  const bool drafting = waitUntil([&] { return browser_->form().assistState->kind == Case::drafting; });
  browser_->resetApplicationState();  // what the start of a navigation does
  corvane_.resume();
  ASSERT_TRUE(drafting);
  ASSERT_TRUE(waitUntil([&] { return ended; }));
  EXPECT_EQ(corvane_.planRequests().size(), 1u) << "the request was answered";
  EXPECT_EQ(browser_->form().assistState.get(), State::idle()) << "the new page's state is untouched";
  EXPECT_FALSE(browser_->form().plan.get());
  EXPECT_TRUE(browser_->form().scannedFields.empty());
  EXPECT_TRUE(browser_->form().answerDrafts->empty());
  EXPECT_NE(diagnostics_.back().outcome, "succeeded");
}

// The deadline of the user's scan bounds its reading of the page, not the plan request, which has
// a longer time-out of its own: a plan that the local service is still drafting at the deadline is
// published when it comes.
TEST_F(ScanPlanTest, AUserScanWhosePlanComesAfterItsDeadlineIsPlanned) {
  openJobPage(kOnePage);
  corvane_.pause();  // the plan request waits until the deadline has passed
  browser_->form().userScanTimeout = 5s;
  const auto started = std::chrono::steady_clock::now();
  auto ended = std::make_shared<bool>(false);
  browser_->runInPage([](std::shared_ptr<BrowserModel> tab, std::shared_ptr<bool> ended) -> Task<void> {
    co_await tab->form().scanForUser();
    *ended = true;
  }(browser_, ended));
  const bool drafting = waitUntil([&] { return browser_->form().assistState->kind == Case::drafting; });
  // The event is the deadline itself (it started after `started`, so a second more sees it past).
  const bool heldPastTheDeadline = waitUntil(
      [&] {
        return browser_->form().assistState->kind != Case::drafting ||
               std::chrono::steady_clock::now() > started + browser_->form().userScanTimeout + 1s;
      },
      60s);
  const State atTheDeadline = browser_->form().assistState.get();
  corvane_.resume();
  ASSERT_TRUE(drafting && heldPastTheDeadline);
  EXPECT_EQ(atTheDeadline, State::drafting()) << atTheDeadline.message;
  ASSERT_TRUE(waitUntil([&] { return *ended; }));
  EXPECT_EQ(browser_->form().assistState.get(), State::planned()) << browser_->form().assistState->message;
  EXPECT_TRUE(browser_->form().plan.get());
  EXPECT_EQ(corvane_.planRequests().size(), 1u);
}

TEST_F(ScanPlanTest, AnApplicationLinkFoundAfterANavigationNeitherMovesTheTabNorFailsTheNewPage) {
  openJobPage(kSlowPosting);
  bool ended = false;
  spawn([](std::shared_ptr<BrowserModel> browser, bool& done) -> Task<void> {
    co_await browser->form().scanAndPlan(false, std::nullopt);
    done = true;
  }(browser_, ended));
  // The page spends seconds reading its link; the tab moves on meanwhile.
  ASSERT_TRUE(waitUntil([&] { return browser_->form().nativeScanStage == "frame"; }));
  pump(500ms);
  browser_->resetApplicationState();  // what the start of a navigation does
  ASSERT_TRUE(waitUntil([&] { return ended; }));
  pump(500ms);
  EXPECT_FALSE(browser_->pendingRescanAfterNavigation);
  EXPECT_EQ(std::string(webkit_web_view_get_uri(browser_->webView())), site(kSlowPosting));
  EXPECT_EQ(browser_->form().assistState.get(), State::idle());
}

TEST_F(ScanPlanTest, ANewerScanRetiresTheOlderOne) {
  openJobPage(kOnePage);
  corvane_.pause();
  int ended = 0;
  auto scanning = [](std::shared_ptr<BrowserModel> browser, int& done) -> Task<void> {
    co_await browser->form().scanAndPlan(false, std::nullopt);
    ++done;
  };
  spawn(scanning(browser_, ended));
  const bool firstDrafting = waitUntil([&] { return browser_->form().assistState->kind == Case::drafting; });
  const std::optional<std::string> first = browser_->form().scanRequestID;
  spawn(scanning(browser_, ended));
  const bool secondDrafting = waitUntil([&] {
    return browser_->form().scanRequestID != first && browser_->form().assistState->kind == Case::drafting;
  });
  corvane_.resume();
  ASSERT_TRUE(firstDrafting && secondDrafting);
  ASSERT_TRUE(waitUntil([&] { return ended == 2; }));

  ASSERT_EQ(corvane_.planRequests().size(), 2u);
  EXPECT_EQ(browser_->form().assistState.get(), State::planned());
  // The published fields are those of the second scan, which tagged the controls last.
  const json tag = run(browser_, "return document.querySelector('#first_name').getAttribute('data-vorn-apply-field');");
  const auto firstName = std::find_if(browser_->form().scannedFields.begin(), browser_->form().scannedFields.end(),
                                      [](const FormField& f) { return f.name == "first_name"; });
  ASSERT_NE(firstName, browser_->form().scannedFields.end());
  EXPECT_EQ(firstName->id, tag.get<std::string>());
  const auto succeeded = std::count(diagnostics_.begin(), diagnostics_.end(), Diagnostic{"scan", "succeeded", ""});
  EXPECT_EQ(succeeded, 1) << "the older scan ends without a trace";
}

// ---- Plan and assist state ----

TEST_F(ScanPlanTest, ManualFieldsAreEditableOnlyForTheThreeReasons) {
  struct Manual {
    std::string name;
    std::string type;
    std::optional<std::string> reason;
    bool editable;
  };
  const std::vector<Manual> cases = {
      {"no stored answer", "text", "No approved answer is stored.", true},
      {"no matching option", "select", "Stored answer does not exactly match an available option.", true},
      {"work example", "textarea", "Review this question and add a matching example from your work history.", true},
      {"sensitive question", "select", "This question asks for sensitive personal information. Answer it on the site.",
       false},
      {"no reason", "text", std::nullopt, false},
      {"reason without its full stop", "text", "No approved answer is stored", false},
      {"reason with more text", "text", "No approved answer is stored. Ask the user.", false},
      {"password", "password", "No approved answer is stored.", false},
      {"upper-case password", "PASSWORD", "No approved answer is stored.", false},
      {"file", "File", "No approved answer is stored.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FieldPlan plan;
    plan.manual.push_back({.id = "m", .label = "Question", .type = c.type, .reason = c.reason});
    browser_->form().plan = plan;
    EXPECT_EQ(browser_->form().editableManualFields().size(), c.editable ? 1u : 0u);
    EXPECT_EQ(browser_->form().restrictedManualFields().size(), c.editable ? 0u : 1u);
  }
  // A restricted field that shares its identifier with an editable one is not listed as restricted.
  FieldPlan shared;
  shared.manual.push_back({.id = "same", .label = "A", .type = "text", .reason = "No approved answer is stored."});
  shared.manual.push_back({.id = "same", .label = "B", .type = "password", .reason = "No approved answer is stored."});
  browser_->form().plan = shared;
  EXPECT_TRUE(browser_->form().restrictedManualFields().empty());
  browser_->form().plan = std::nullopt;
  EXPECT_TRUE(browser_->form().editableManualFields().empty());
  EXPECT_TRUE(browser_->form().restrictedManualFields().empty());
  EXPECT_FALSE(browser_->form().hasFillableAnswers());
}

TEST_F(ScanPlanTest, ApprovedAnswersFollowTheUsersEditsAndModelDraftsWaitForThem) {
  FieldPlan plan;
  plan.planned.push_back({.id = "p", .label = "Email", .type = "email", .value = "a@b.example", .source = "context"});
  plan.planned.push_back({.id = "d", .label = "Why us", .type = "textarea", .value = "Because", .source = "Vellom DRAFT"});
  plan.manual.push_back({.id = "m", .label = "Team", .type = "text", .reason = "No approved answer is stored."});
  browser_->form().plan = plan;
  browser_->form().answerDrafts = std::map<std::string, std::string>{{"p", "a@b.example"}, {"d", "Because"}, {"m", "Data"}};
  auto ids = [&] {
    std::vector<std::string> out;
    for (const auto& field : browser_->form().effectiveApprovedFields()) out.push_back(field.id);
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<std::string>{"p"})) << "a model draft and an unedited manual answer wait";
  EXPECT_TRUE(browser_->form().hasFillableAnswers());

  browser_->form().reviewedAnswerIDs = {"d", "m"};
  EXPECT_EQ(ids(), (std::vector<std::string>{"p", "d", "m"}));
  EXPECT_EQ(browser_->form().effectiveApprovedFields().back().source, "human edit");

  // Another plan keeps the user's edits; no plan forgets them.
  browser_->form().plan = plan;
  EXPECT_EQ(browser_->form().reviewedAnswerIDs, (std::set<std::string>{"d", "m"}));
  browser_->form().plan = std::nullopt;
  EXPECT_TRUE(browser_->form().reviewedAnswerIDs.empty());

  FieldPlan blank;
  blank.planned.push_back({.id = "p", .label = "Email", .type = "email", .value = "  "});
  browser_->form().plan = blank;
  browser_->form().answerDrafts = std::map<std::string, std::string>{};
  EXPECT_FALSE(browser_->form().hasFillableAnswers());
}

TEST_F(ScanPlanTest, TheResetClearsThePageStateAndCancelsTheOwnersVerificationPrompt) {
  openJobPage(kOnePage);
  scan();
  ASSERT_EQ(browser_->form().assistState.get(), State::planned());
  int ownPrompts = 0;
  fakes_->on.cancelApplicationVerification = [&](BrowserModel& prompter) {
    EXPECT_EQ(&prompter, browser_.get());
    ++ownPrompts;
  };
  browser_->attachment().pendingUploads = {"/tmp/resume.pdf"};
  browser_->form().reviewedAnswerIDs = {browser_->form().plan.get()->planned.front().id};
  const std::string revision = browser_->pageRevision;
  browser_->resetApplicationState();
  EXPECT_EQ(ownPrompts, 1);
  EXPECT_EQ(browser_->form().assistState.get(), State::idle());
  EXPECT_FALSE(browser_->form().plan.get());
  EXPECT_TRUE(browser_->form().answerDrafts->empty());
  EXPECT_TRUE(browser_->form().reviewedAnswerIDs.empty());
  EXPECT_TRUE(browser_->form().scannedFields.empty());
  EXPECT_TRUE(browser_->attachment().pendingUploads.empty());
  EXPECT_FALSE(browser_->form().scanRequestID);
  EXPECT_NE(browser_->pageRevision, revision);

  // A child tab's reset answers the prompt its owner shows.
  auto child = browser_->openTab(site(kBlank), std::nullopt, browser_);
  ASSERT_TRUE(child);
  const int before = ownPrompts;
  child->resetApplicationState();
  EXPECT_EQ(ownPrompts, before + 1);
}

TEST_F(ScanPlanTest, ThePageGuardLetsOnlyTheCurrentPageOfAGuidedJobPass) {
  openJobPage(kOnePage);
  const std::string revision = browser_->pageRevision;
  EXPECT_NO_THROW(browser_->preparation().checkPreparationPage(revision)) << "no prepared page: any page passes";
  browser_->preparation().preparationPageURL = site(kOnePage);
  EXPECT_NO_THROW(browser_->preparation().checkPreparationPage(revision));
  browser_->preparation().preparationPageURL = site(kPosting);
  try {
    browser_->preparation().checkPreparationPage(revision);
    ADD_FAILURE() << "another page passed";
  } catch (const DesktopServiceError& error) {
    EXPECT_STREQ(error.what(), "The application page changed. Prepare the current page again.");
  }
  browser_->preparation().preparationPageURL.reset();
  EXPECT_THROW(browser_->preparation().checkPreparationPage("another revision"), CancellationError);
  Job manual = *browser_->selectedJob.get();
  manual.policy.mode = "manual";
  browser_->selectedJob = manual;
  EXPECT_THROW(browser_->preparation().checkPreparationPage(revision), CancellationError);
  browser_->selectedJob = std::nullopt;
  EXPECT_THROW(browser_->preparation().checkPreparationPage(revision), CancellationError);
}

TEST_F(ScanPlanTest, TheFormSignatureIgnoresIdentifiersOptionsAndCaseButNotTheQuestions) {
  const FormField base{.id = "vorn-1-0", .label = "First name", .name = "first", .tag = "input", .type = "text",
                       .required = false, .options = {}};
  auto signatureOf = [&](std::vector<FormField> fields) {
    browser_->form().scannedFields = std::move(fields);
    return browser_->form().semanticScannedFieldSignature();
  };
  const auto original = signatureOf({base});
  ASSERT_EQ(original.size(), 1u);
  EXPECT_EQ(original.front(), "first name\0first\0input\0text\0optional"s);

  struct Variant {
    std::string name;
    std::function<void(FormField&)> change;
    bool same;
  };
  const std::vector<Variant> cases = {
      {"new identifier", [](FormField& f) { f.id = "vorn-2-0"; }, true},
      {"other options", [](FormField& f) { f.options = {{"A", "a"}}; }, true},
      {"letter case and end spaces", [](FormField& f) { f.label = "  FIRST Name "; }, true},
      {"history key", [](FormField& f) { f.historyKey = "first"; }, true},
      {"another label", [](FormField& f) { f.label = "Given name"; }, false},
      {"now required", [](FormField& f) { f.required = true; }, false},
      {"another type", [](FormField& f) { f.type = "email"; }, false},
      {"another tag", [](FormField& f) { f.tag = "textarea"; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FormField changed = base;
    c.change(changed);
    EXPECT_EQ(signatureOf({changed}) == original, c.same);
  }
  // Sorted, duplicates kept.
  FormField second = base;
  second.label = "Email";
  EXPECT_EQ(signatureOf({base, second, base}).size(), 3u);
  const auto signature = browser_->form().semanticScannedFieldSignature();
  EXPECT_TRUE(std::is_sorted(signature.begin(), signature.end()));
  EXPECT_EQ(signature[1], signature[2]) << "the repeated field";
}

TEST_F(ScanPlanTest, ConsentCheckboxesNeedTheStoredPreferenceUnlessTheBundleAsksForApproval) {
  const auto previousBundle = Bundle::mainShared();
  const auto previousDefaults = UserDefaults::standardShared();
  std::string folder = (std::filesystem::temp_directory_path() / "scanplan-bundle-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  struct Restore {
    std::shared_ptr<const Bundle> bundle;
    std::shared_ptr<UserDefaults> defaults;
    std::string folder;
    ~Restore() {
      Bundle::setMain(bundle);
      UserDefaults::setStandard(defaults);
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  } restore{previousBundle, previousDefaults, folder};

  struct Setting {
    std::string name;
    std::string info;
    std::optional<bool> stored;
    bool enabled;
  };
  const std::vector<Setting> cases = {
      {"nothing stored", "{}", std::nullopt, false},
      {"stored on", "{}", true, true},
      {"stored off", "{}", false, false},
      {"approval required", R"({"TavixRequireInteractiveTermsApproval": true})", true, false},
      {"approval key not a Boolean", R"({"TavixRequireInteractiveTermsApproval": "yes"})", true, true},
      {"approval off", R"({"TavixRequireInteractiveTermsApproval": false})", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(std::filesystem::path(folder) / "Info.json") << c.info;
    Bundle::setMain(std::make_shared<const Bundle>(folder, false));
    // The preference is kept per account and cloud: no account here, so the subject is "local".
    const auto& account = HostedAccountModel::shared();
    ASSERT_FALSE(account.accountSubject());
    const std::string scope = crypto::sha256Hex(account.cloudAIURL().value_or("local") + "|local");
    auto defaults = UserDefaults::inMemory();
    if (c.stored) defaults->set("application.autoAcceptCheckboxes." + scope, *c.stored);
    UserDefaults::setStandard(defaults);
    EXPECT_EQ(browser_->dependencies().answerMemory->automaticCheckboxesEnabled(), c.enabled);
  }
}

}  // namespace
}  // namespace tavix::testing
