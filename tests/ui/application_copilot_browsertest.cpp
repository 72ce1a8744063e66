// Tests of the application inspector in-process, beside the browser column, against the fixture
// sites and the Corvane stand-in: the shell's sections and empty state, the job heading and policy
// card, the action stack driven by its visible button titles from the scan to the recorded
// application, the toast of a failing operation, and the guided tour's follow-up.
#include "ui/copilot/copilot_panel.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <fstream>

#include "app/widget_test_support.h"
#include "browser/attachment/document_attachment.h"
#include "browser/browser_action_stack_operations.h"
#include "browser/browser_test_support.h"
#include "browser/form/application_form.h"
#include "browser/corvane_standin.h"
#include "browser/fill/form_filler.h"
#include "browser/linkedin/linkedin_session.h"
#include "browser/preparation/preparation_driver.h"
#include "browser/preparation/preparation_run.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "cloud/desktop_service_error.h"
#include "ui/browser_column/browser_column.h"
#include "ui/copilot/action_button.h"
#include "ui/copilot/action_stack.h"
#include "ui/copilot/job_heading.h"
#include "ui/copilot/plan_card.h"
#include "ui/copilot/review_result_panel.h"
#include "ui/theme/app_theme.h"
#include "ui/tour/portal_tour_anchor.h"

namespace tavix::testing {
namespace {

using State = ApplicationForm::AssistState;

constexpr const char* kApplication = "jobs.example-careers.test/submit/application.html";
constexpr const char* kResumeName = "avery-quinn.pdf";

class InspectorTest : public BrowserFixture {
 protected:
  static void SetUpTestSuite() { widget_test::initGtkmm(); }

  InspectorTest() {
    AppTheme::install();
    browser_->setService(corvane_.service());
    column_ = std::make_unique<BrowserColumn>(browser_);
    inspector_ = std::make_unique<Inspector>(
        corvane_.service(), browser_, [this](const std::string& message) { toasts_.push_back(message); },
        [this] { return tour_; }, embeddedActionStackOperations());
    row_.pack_start(*column_, true, true);
    row_.pack_start(*inspector_, false, false);
    frontWindow_.set_default_size(1240, 680);
    frontWindow_.add(row_);
    frontWindow_.show_all();
    frontWindow_.present();
    widget_test::runUntil([&] { return frontWindow_.get_mapped(); });
  }
  ~InspectorTest() override {
    frontWindow_.remove();
    row_.remove(*inspector_);
    row_.remove(*column_);
    inspector_.reset();
    column_.reset();
  }

  void showJob(const std::optional<Job>& job, bool loading = false) {
    inspector_->update(browser_, job, loading);
    widget_test::settle();
  }
  template <class W = Gtk::Widget>
  W* find(const std::string& name) {
    return widget_test::find<W>(*inspector_, name);
  }
  std::string text(const std::string& name) { return widget_test::labelText(*inspector_, name); }
  bool visible(const std::string& name) {
    auto* widget = find(name);
    return widget != nullptr && widget->is_visible() && widget->get_mapped();
  }
  // The stack's button with this title once it is shown and enabled, or null after the wait.
  ActionButton* enabledButton(const std::string& title) {
    ActionButton* found = nullptr;
    waitUntil([&] {
      found = inspector_->actionStack() ? inspector_->actionStack()->button(title) : nullptr;
      return found != nullptr && found->get_sensitive();
    });
    return found;
  }
  std::vector<std::string> titles() {
    std::vector<std::string> shown;
    for (auto* button : inspector_->actionStack()->buttons()) shown.push_back(button->title());
    return shown;
  }

  CorvaneStandIn corvane_;
  Gtk::Window frontWindow_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
  std::unique_ptr<BrowserColumn> column_;
  std::unique_ptr<Inspector> inspector_;
  std::vector<std::string> toasts_;
  TourPosition tour_;
};

// Tests the empty state with and without statistics, the sections (a new job keeps the section
// shown), and the custom-résumé sheet's slot.
TEST_F(InspectorTest, SectionsEmptyStateAndCustomResumeSheet) {
  showJob(std::nullopt);
  EXPECT_EQ(text("inspector.emptyState.title"), "Choose the next\nright role.");
  EXPECT_EQ(find("inspector.emptyState.metrics"), nullptr) << "no metrics before the statistics load";

  // The counts are the job list's, whatever the local service's statistics say.
  std::vector<Job> listed;
  for (int index = 0; index < 12; ++index) {
    Job job = jobAt("job-" + std::to_string(index + 1), site(kApplication));
    job.url += "?" + std::to_string(index);
    if (index < 3) job.state = "ready_to_apply";
    if (index == 3) job.state = "needs_human";
    listed.push_back(std::move(job));
  }
  PipelineStats stats;
  stats.total = 40;
  corvane_.service()->jobs.set(listed);
  corvane_.service()->stats = stats;
  std::vector<std::pair<std::string, std::string>> metrics;
  const std::vector<std::pair<std::string, std::string>> counted{{"12", "ALL JOBS"}, {"3", "READY"}, {"1", "NEEDS YOU"}};
  EXPECT_TRUE(waitUntil([&] {
    metrics.clear();
    auto* box = dynamic_cast<Gtk::Box*>(find("inspector.emptyState.metrics"));
    if (!box) return false;
    for (auto* metric : box->get_children()) {
      metrics.emplace_back(widget_test::labelText(*metric, "planMetric.value"),
                           widget_test::labelText(*metric, "planMetric.label"));
    }
    return metrics == counted;
  })) << ::testing::PrintToString(metrics);

  find<Gtk::Button>("inspector.section.Inbox")->clicked();
  widget_test::settle();
  EXPECT_TRUE(visible("gmailInbox")) << "the Inbox slot shows without a job";
  EXPECT_TRUE(find("inspector.section.Inbox")->get_style_context()->has_class("selected"));
  showJob(jobAt("job-1", site(kApplication)));
  EXPECT_EQ(inspector_->section(), InspectorSection::inbox) << "selecting a job keeps the section";
  find<Gtk::Button>("inspector.section.Context")->clicked();
  widget_test::settle();
  EXPECT_TRUE(visible("contextPanel"));
  find<Gtk::Button>("inspector.section.Application")->clicked();
  widget_test::settle();
  EXPECT_TRUE(visible("jobHeading.title"));
  EXPECT_FALSE(find("inspector.section.Context")->get_style_context()->has_class("selected"));

  auto* custom = find<Gtk::Button>("customResume.open");
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->get_tooltip_text(), "Tailor résumé from job description");
  EXPECT_EQ(custom->get_accessible()->get_name(), "Tailor résumé from job description");
  custom->clicked();
  EXPECT_TRUE(inspector_->showingCustomResume());
  Gtk::Window* sheet = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (auto* window : Gtk::Window::list_toplevels()) {
      if (window->get_name() == "customResume.window" && window->get_mapped()) sheet = window;
    }
    return sheet != nullptr;
  }));
  GdkEvent* close = gdk_event_new(GDK_DELETE);
  close->any.window = GDK_WINDOW(g_object_ref(sheet->get_window()->gobj()));
  gtk_main_do_event(close);
  gdk_event_free(close);
  EXPECT_TRUE(waitUntil([&] { return !inspector_->showingCustomResume(); }, 20s));
}

struct HeadingCase {
  const char* name;
  std::function<void(Job&)> job;
  bool loading;
  const char* pill;
  bool amberPill;
  const char* company;
  std::optional<std::string> fit;  // the experience line, when shown
  const char* fitSymbolColour;
  std::optional<std::string> score;
  std::optional<std::string> grade;
  const char* policyTitle;
};

void PrintTo(const HeadingCase& c, std::ostream* out) { *out << c.name; }

class JobHeadingTest : public InspectorTest, public ::testing::WithParamInterface<HeadingCase> {};

// Tests the heading's pill, spinner, company line, experience line and fit signal, and the policy
// card's look, for a range of jobs.
TEST_P(JobHeadingTest, ShowsTheJob) {
  const HeadingCase& c = GetParam();
  Job job = jobAt("job-1", site(kApplication));
  job.location = "Remote";
  job.policy.reason = "Tavix prepares the form and stops before the final submission.";
  c.job(job);
  showJob(job, c.loading);
  EXPECT_EQ(text("jobHeading.state"), c.pill);
  EXPECT_EQ(find("jobHeading.state")->get_style_context()->has_class("amber-pill"), c.amberPill);
  EXPECT_EQ(find("jobHeading.loading") != nullptr, c.loading);
  EXPECT_EQ(text("jobHeading.company"), c.company);
  ASSERT_EQ(find("experience-fit") != nullptr, c.fit.has_value());
  if (c.fit) {
    EXPECT_EQ(text("experience-fit.text"), *c.fit);
    EXPECT_TRUE(find("experience-fit.symbol")->get_style_context()->has_class(c.fitSymbolColour));
  }
  ASSERT_EQ(find("jobHeading.fitSignal") != nullptr, c.score.has_value());
  if (c.score) {
    EXPECT_EQ(text("jobHeading.fitScore"), *c.score);
    EXPECT_EQ(text("jobHeading.fitGrade"), *c.grade);
  }
  EXPECT_EQ(text("policyCard.title"), c.policyTitle);
  EXPECT_EQ(text("policyCard.reason"), job.policy.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Inspector, JobHeadingTest,
    ::testing::Values(
        HeadingCase{"needs_human_loading_below_minimum",
                    [](Job& job) {
                      job.state = "needs_human";
                      job.candidateExperienceYears = 3;
                      job.requiredExperienceYears = 7;
                      job.experienceFit = "below_minimum";
                      job.fitScore = 7;
                    },
                    true, "NEEDS HUMAN", true, "Example Careers  /  Remote",
                    "3 total years · 7+ listed · outside range", "coral-text", "07", "Worth reviewing",
                    "GUIDED ASSISTANCE"},
        HeadingCase{"no_state_stretch_strong_match",
                    [](Job& job) {
                      job.candidateExperienceYears = 4.5;
                      job.requiredExperienceYears = 6;
                      job.experienceFit = "stretch";
                      job.fitScore = 10;
                    },
                    false, "DISCOVERED", false, "Example Careers  /  Remote",
                    "4.5 total years · 6+ listed · within 2-year stretch", "muted-ink", "10", "Strong match",
                    "GUIDED ASSISTANCE"},
        HeadingCase{"manual_without_fit_or_location",
                    [](Job& job) {
                      job.state = "ready_to_apply";
                      job.location = " ";
                      job.policy.mode = "";
                    },
                    false, "READY TO APPLY", false, "Example Careers  /  Location not listed", std::nullopt, "",
                    std::nullopt, std::nullopt, "MANUAL MODE"},
        HeadingCase{"skill_matches_give_the_score",
                    [](Job& job) {
                      job.matchedSkills = std::vector<std::string>{"Go", "Kubernetes", "PostgreSQL"};
                      job.skillMatchCount = 3;
                      job.candidateExperienceYears = 5;
                      job.policy.mode = "manual";
                    },
                    false, "DISCOVERED", false, "Example Careers  /  Remote",
                    "5 total years · minimum not stated", "muted-ink", "08", "Strong match", "MANUAL MODE"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests the attach row: it hands the job's documents to the page's own upload control, whose
// chooser takes the résumé; with the cover letter still queued the row points at the page's button.
TEST_F(InspectorTest, AttachRowHandsTheDocumentsToThePage) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::string resume = (folder / kResumeName).string();
  const std::string cover = (folder / "avery-quinn-cover-letter.pdf").string();
  std::ofstream(resume) << "%PDF-1.4 Avery Quinn, platform engineer";
  std::ofstream(cover) << "%PDF-1.4 Dear hiring team";
  fakes_->on.loadApplicationDocuments = [resume, cover](BrowserModel&, const Job&, bool) -> Task<DocumentsResponse> {
    DocumentsResponse documents;
    documents.resume = resume;
    documents.coverLetter = cover;
    co_return documents;
  };
  const std::string url = site(kApplication);
  const Job job = blockOn(corvane_.service()->addJob(url, false));
  load(browser_, url);
  browser_->selectedJob = job;
  showJob(job);
  enabledButton("Attach résumé documents")->clicked();
  ASSERT_NE(enabledButton("Résumé ready—click Upload File"), nullptr) << browser_->form().assistState.get().message;
  ASSERT_TRUE(waitUntil([&] { return browser_->attachment().pendingUploads.size() == 1; })) << browser_->form().assistState.get().message;
  EXPECT_EQ(browser_->attachment().pendingUploads.front(), cover);
  ASSERT_TRUE(waitUntil([&] { return browser_->form().assistState.get() == State::complete("Website detected avery-quinn.pdf."); }))
      << browser_->form().assistState.get().message;
  EXPECT_EQ(run(browser_, "return document.getElementById('resume').files[0]?.name ?? null;"), kResumeName);
}

// Tests the copilot from the scan to the recorded application, pressing the buttons by their
// visible titles: scan, fill with the résumé, review (the panel lists what is ready), back to the
// form, review again, apply, and the record as applied at the stand-in.
TEST_F(InspectorTest, ActionStackDrivesTheApplicationFromScanToApplied) {
  const std::filesystem::path resume = std::filesystem::temp_directory_path() / kResumeName;
  std::ofstream(resume) << "%PDF-1.4 Avery Quinn, platform engineer";
  browser_->fill().settlePause = 20ms;
  fakes_->on.detectConfirmedSubmission = &FakeBrowserDependencies::noConfirmationCheck;  // the user records the submission here
  fakes_->on.loadApplicationDocuments = [resume](BrowserModel&, const Job&, bool) -> Task<DocumentsResponse> {
    DocumentsResponse documents;
    documents.resume = resume.string();
    co_return documents;
  };
  fakes_->on.attachResume = [](BrowserModel& model) -> Task<void> {
    json arguments = {{"name", kResumeName}, {"hash", model.attachment().preparedResumeHash.value_or("")}};
    co_await model.callInApplicationFrame(
        "window.__vornApplyUploadedResume = {name, hash}; document.getElementById('resume-name').textContent = name;"
        " return true;",
        std::move(arguments));
  };
  const std::string url = site(kApplication);
  const Job job = blockOn(corvane_.service()->addJob(url, false));
  load(browser_, url);
  browser_->selectedJob = job;
  showJob(job);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Scan + tailor, then fill", "Scan application fields",
                                                 "Fill fields + attach résumé", "Attach résumé documents"}));
  EXPECT_FALSE(inspector_->actionStack()->button("Fill fields + attach résumé")->get_sensitive())
      << "nothing to fill before a plan";

  enabledButton("Scan application fields")->clicked();
  ASSERT_NE(enabledButton("Scan again"), nullptr) << browser_->form().assistState.get().message;
  ASSERT_EQ(browser_->form().assistState.get(), State::planned());
  widget_test::screenshot(frontWindow_, "inspector-planned");
  auto adjustment = inspector_->applicationScroller()->get_vadjustment();
  adjustment->set_value(adjustment->get_upper());
  widget_test::screenshot(frontWindow_, "inspector-planned-answers");
  adjustment->set_value(0);

  enabledButton("Fill fields + attach résumé")->clicked();
  // The answer-review card says when the fill is done.
  ASSERT_TRUE(waitUntil([&] {
    return widget_test::labelText(inspector_->planCard()->statusSlot(), "statusNote.text") ==
           "Filled approved fields and attached the résumé. Review the application before applying.";
  })) << browser_->form().assistState.get().message;
  ASSERT_NE(enabledButton("Review & apply"), nullptr);
  EXPECT_EQ(run(browser_, "return [first_name.value, last_name.value, email.value];"),
            json::parse(R"(["Avery", "Quinn", "avery.quinn@example.com"])"));

  enabledButton("Review & apply")->clicked();
  ASSERT_TRUE(waitUntil([&] {
    auto* panel = inspector_->actionStack()->reviewPanel();
    return panel && panel->applyButton().get_sensitive();
  })) << "the review panel shows a ready application: " << browser_->review().showsApplicationReview.get() << " "
       << (browser_->review().applicationReview.get() ? ::testing::PrintToString(browser_->review().applicationReview.get()->missing) : "none")
       << " " << browser_->form().assistState.get().message;
  auto* panel = inspector_->actionStack()->reviewPanel();
  EXPECT_EQ(widget_test::labelText(*panel, "review.title"), "Application ready");
  // The stand-in knows the job by its address only.
  EXPECT_EQ(widget_test::labelText(*panel, "review.subtitle"), "Untitled role · jobs.example-careers.test");
  widget_test::screenshot(*inspector_->actionStack()->reviewWindow(), "inspector-review-panel");

  panel->backButton().clicked();
  EXPECT_FALSE(browser_->review().showsApplicationReview.get());
  ASSERT_TRUE(waitUntil([&] { return inspector_->actionStack()->reviewPanel() == nullptr; }));

  enabledButton("Review & apply")->clicked();
  ASSERT_TRUE(waitUntil([&] {
    auto* shown = inspector_->actionStack()->reviewPanel();
    return shown && shown->applyButton().get_sensitive();
  }));
  inspector_->actionStack()->reviewPanel()->applyButton().clicked();
  ASSERT_NE(enabledButton("I submitted this application"), nullptr) << browser_->form().assistState.get().message;
  // The review row waits for the website's confirmation until the site's own navigation to its
  // received page begins, which may come before the row is drawn again (the new page has no review
  // row); it never offers the review again for the submitted page.
  EXPECT_EQ(inspector_->actionStack()->button("Review & apply"), nullptr);
  EXPECT_TRUE(inspector_->actionStack()->button("Waiting for website confirmation") != nullptr ||
              !browser_->review().hasPreparedApplication())
      << browser_->address.get();
  EXPECT_TRUE(waitUntil([&] { return browser_->address.get().find("received.html") != std::string::npos; }))
      << browser_->address.get();
  EXPECT_EQ(inspector_->actionStack()->reviewPanel(), nullptr) << "the submit click closes the panel";

  enabledButton("I submitted this application")->clicked();
  ASSERT_TRUE(waitUntil([&] {
    return browser_->form().assistState.get() == State::complete("Application recorded and moved to Applied.");
  })) << browser_->form().assistState.get().message;
  EXPECT_TRUE(waitUntil([&] { return inspector_->actionStack()->button("I submitted this application") == nullptr; }));
  // The workspace shows the tab's job as recorded: applied, the copilot offers no new preparation.
  const std::optional<Job> recorded = browser_->selectedJob.get();
  ASSERT_TRUE(recorded);
  ASSERT_EQ(recorded->state, std::optional<std::string>("applied"));
  showJob(recorded);
  const std::vector<std::string> after = titles();
  EXPECT_EQ(std::count(after.begin(), after.end(), "Scan + tailor, then fill"), 0) << ::testing::PrintToString(after);
  EXPECT_EQ(std::count(after.begin(), after.end(), "Review & apply"), 0) << ::testing::PrintToString(after);
  widget_test::screenshot(frontWindow_, "inspector-applied");
  // The toast says so too, wherever the card holding the note is scrolled.
  EXPECT_EQ(toasts_, std::vector<std::string>{"Application recorded and moved to Applied."});
  std::error_code ignored;
  std::filesystem::remove(resume, ignored);
}

// Tests the stop of a preparation that holds the browser: on a Workday step that the stage before
// tailoring does not take as the open application, the run waits up to its two minutes, and every
// other job's preparation waits with it; "Stop preparation" in the action stack ends the run at
// once, stopped at the local service, and leaves the browser free for the next job.
TEST_F(InspectorTest, APreparationThatWaitsIsStoppedFromTheActionStack) {
  const Job job = blockOn(corvane_.service()->addJob(
      secureSite("acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/"
                 "fill-self-identify.html"),
      false));
  browser_->selectedJob = job;
  const TaskHandle<void> running = spawn(prepareInsideTavix(*browser_, std::nullopt));
  ASSERT_TRUE(waitUntil([&] {
    return browser_->preparation().preparationMessage.get() == "Opening and signing into Workday before tailoring…";
  }));
  const std::string runID = browser_->preparation().browserAutomationResult.get()->id;
  showJob(job);
  ActionButton* stop = enabledButton("Stop preparation");
  ASSERT_NE(stop, nullptr) << ::testing::PrintToString(titles());
  stop->clicked();

  ASSERT_TRUE(waitUntil([&] { return running.isDone(); }, 10s)) << "the run went on waiting";
  EXPECT_EQ(failureOf(running.value()), CancellationError().what());
  EXPECT_FALSE(browser_->preparation().embeddedPreparationID) << "the browser is free for the next job";
  EXPECT_EQ(browser_->preparation().preparationMessage.get(), "Preparation stopped. Click Auto Apply to resume.");
  ASSERT_TRUE(waitUntil([&] {
    blockOn(corvane_.service()->refreshApplicationReviews());
    const auto& reviews = corvane_.service()->applicationReviews.get();
    return std::ranges::any_of(reviews, [&](const BrowserReviewRun& review) {
      return review.id == runID && !review.isRunning();
    });
  })) << "the local service still holds the run as running";
  EXPECT_EQ(inspector_->actionStack()->button("Stop preparation"), nullptr);
}

// Tests that a scan of a page without an application form, and of an address the site does not
// serve, ends with the scan's message in the answer-review card.
TEST_F(InspectorTest, AScanWithoutAnApplicationFormSaysSoInTheCard) {
  for (const std::string& url : {site("jobs.example-careers.test/blank.html"), site("jobs.example-careers.test/gone")}) {
    SCOPED_TRACE(url);
    const Job job = jobAt("job-1", url);
    browser_->selectedJob = job;
    browser_->navigate(url);
    showJob(job);
    // An address the site does not serve ends as a failed load (its error answer has no page).
    ASSERT_TRUE(waitUntil([&] {
      return !browser_->isLoading.get() && (browser_->progress.get() >= 1.0 || browser_->loadFailure.get());
    }));
    ActionButton* scan = enabledButton("Scan application fields");
    ASSERT_NE(scan, nullptr);
    scan->clicked();
    EXPECT_TRUE(waitUntil([&] {
      return widget_test::labelText(inspector_->planCard()->statusSlot(), "statusNote.text") ==
             "No application fields were found on this page.";
    })) << "assist state " << static_cast<int>(browser_->form().assistState.get().kind) << ": "
        << browser_->form().assistState.get().message;
    EXPECT_TRUE(inspector_->planCard()->get_visible());
  }
}

// Tests that while a review pass runs the panel cannot be closed by the window, and "Back to form"
// still closes it.
TEST_F(InspectorTest, ReviewPanelStaysWhileAPassRuns) {
  showJob(jobAt("job-1", site(kApplication)));
  browser_->review().applicationReview = ApplicationReview{{"Last name *"}, false, false};
  browser_->review().isReviewingApplication = true;
  browser_->review().showsApplicationReview = true;
  ASSERT_TRUE(waitUntil([&] { return inspector_->actionStack()->reviewWindow() != nullptr; }));
  auto* window = inspector_->actionStack()->reviewWindow();
  ASSERT_TRUE(widget_test::runUntil([&] { return window->get_mapped(); }));
  auto* panel = inspector_->actionStack()->reviewPanel();
  EXPECT_EQ(panel->applyButton().get_label(), "Checking…");
  EXPECT_FALSE(panel->recheckButton().get_sensitive());
  auto* item = widget_test::find<Gtk::Label>(*panel, "review.item.text");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->get_text(), "Last name *");
  EXPECT_TRUE(widget_test::runUntil([&] { return item->get_mapped(); })) << "the missing field is on screen";

  GdkEvent* escape = gdk_event_new(GDK_KEY_PRESS);
  escape->key.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
  escape->key.keyval = GDK_KEY_Escape;
  gtk_main_do_event(escape);
  gdk_event_free(escape);
  widget_test::settle();
  EXPECT_TRUE(browser_->review().showsApplicationReview.get()) << "Escape does nothing while the pass runs";

  browser_->review().isReviewingApplication = false;
  widget_test::settle();
  panel->backButton().clicked();
  EXPECT_FALSE(browser_->review().showsApplicationReview.get());
}

// Tests that the job's cards, rebuilt when the same job goes from loading to loaded, leave nothing
// of the first build behind: one action stack answers the browser, so one review window opens.
TEST_F(InspectorTest, RebuiltCardsLeaveOneReviewWindow) {
  const Job job = jobAt("job-1", site(kApplication));
  showJob(job, true);
  showJob(job, false);
  browser_->review().applicationReview = ApplicationReview{{"Last name *"}, false, false};
  browser_->review().showsApplicationReview = true;
  const auto reviewWindows = [] {
    int mapped = 0;
    for (auto* window : Gtk::Window::list_toplevels()) {
      if (window->get_name() == "review.window" && window->get_mapped()) ++mapped;
    }
    return mapped;
  };
  ASSERT_TRUE(widget_test::runUntil([&] { return reviewWindows() > 0; }));
  widget_test::settle();
  EXPECT_EQ(reviewWindows(), 1);
  browser_->review().showsApplicationReview = false;
  EXPECT_TRUE(widget_test::runUntil([&] { return reviewWindows() == 0; }));
}

// Tests that a throwing operation shows its message unchanged, once, and that the second step of a
// two-step row runs only after the first succeeded; and which saved runs are continued or opened.
TEST_F(InspectorTest, OperationsRunInTurnAndFailuresReachTheToast) {
  struct Calls {
    std::vector<std::string> made;
  };
  auto calls = std::make_shared<Calls>();
  // The browser's own operations but for the preparation steps and the saved runs, which record
  // their calls (the first step failing when asked).
  struct Recording final : BrowserActionStackOperations {
    std::shared_ptr<Calls> calls;
    bool firstFails;
    Recording(std::shared_ptr<Calls> record, bool fails)
        : BrowserActionStackOperations(std::make_shared<EmbeddedApplicationPreparer>()),
          calls(std::move(record)),
          firstFails(fails) {}
    Task<void> step(const char* name) {
      calls->made.emplace_back(name);
      if (firstFails) throw DesktopServiceError::server(std::string(name) + " failed.");
      co_return;
    }
    Task<void> prepareForAutoApply(std::shared_ptr<BrowserModel>) override { return step("prepare"); }
    Task<void> restartAutoApplyPreparation(std::shared_ptr<BrowserModel>) override { return step("restart"); }
    Task<void> finishAutoApplyBatch(std::shared_ptr<BrowserModel>, std::string url) override {
      calls->made.push_back("finish " + url);
      co_return;
    }
    Task<void> openSavedApplicationReview(std::shared_ptr<BrowserModel>, BrowserReviewRun run) override {
      calls->made.push_back("open " + run.id);
      co_return;
    }
    Task<void> continueSavedApplicationReview(std::shared_ptr<BrowserModel>, BrowserReviewRun run) override {
      calls->made.push_back("continue " + run.id);
      co_return;
    }
  };
  const auto operations = [calls](bool firstFails) { return std::make_shared<Recording>(calls, firstFails); };
  const Job job = jobAt("job-1", site(kApplication));
  struct Case {
    const char* name;
    bool firstFails;
    bool savedRun;
    std::optional<std::string> engine;  // of the saved run
    std::function<void(ActionStack&)> press;
    std::vector<std::string> calls;
    std::vector<std::string> toasts;
  };
  const auto press = [](const char* title) {
    return [title](ActionStack& stack) { stack.button(title)->clicked(); };
  };
  const std::string finish = "finish " + job.url;
  const std::vector<Case> cases = {
      {"prepare then questions", false, false, std::nullopt, press("Scan + tailor, then fill"), {"prepare", finish}, {}},
      {"failed prepare", true, false, std::nullopt, press("Scan + tailor, then fill"), {"prepare"}, {"prepare failed."}},
      {"restart then questions", false, true, "embedded", [](ActionStack& stack) { stack.restartItem()->activate(); },
       {"restart", finish}, {}},
      {"failed restart", true, true, "embedded", [](ActionStack& stack) { stack.restartItem()->activate(); },
       {"restart"}, {"restart failed."}},
      {"embedded run continues", false, true, "embedded", press("Review in this browser"), {"continue run-1"}, {}},
      {"run without engine opens", false, true, std::nullopt, press("Review in this browser"), {"open run-1"}, {}},
      {"continue", false, true, "playwright", press("Continue preparation"), {"continue run-1"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls->made.clear();
    toasts_.clear();
    if (c.savedRun) {
      BrowserReviewRun run;
      run.id = "run-1";
      run.message = "Ready for review";
      run.engine = c.engine;
      browser_->preparation().browserAutomationResult = run;
    } else {
      browser_->preparation().browserAutomationResult = std::nullopt;
    }
    ActionStack stack(browser_, job, [this](const std::string& message) { toasts_.push_back(message); },
                      operations(c.firstFails));
    c.press(stack);
    ASSERT_TRUE(waitUntil([&] { return calls->made.size() >= c.calls.size() && toasts_.size() >= c.toasts.size(); }));
    widget_test::settle();
    EXPECT_EQ(calls->made, c.calls);
    EXPECT_EQ(toasts_, c.toasts);
  }

  // The browser's own operations reach the preparation driver, whose refusal comes back as the toast.
  browser_->preparation().browserAutomationResult = std::nullopt;
  browser_->selectedJob = std::nullopt;
  ActionStack stack(browser_, job, [this](const std::string& message) { toasts_.push_back(message); },
                    embeddedActionStackOperations());
  toasts_.clear();
  stack.button("Scan + tailor, then fill")->clicked();
  ASSERT_TRUE(waitUntil([&] { return !toasts_.empty(); }));
  EXPECT_EQ(toasts_, std::vector<std::string>{PreparationRun::kBusyMessage});
}

// Tests that every click on the Inbox section reloads the inbox from the local service, also when
// an inbox is loaded already and when the section was shown already; Application reloads nothing.
TEST_F(InspectorTest, EveryInboxClickReloadsTheInbox) {
  int loads = 0;
  sigc::connection counting = corvane_.service()->isGmailLoading.willChange().connect([&](const bool& loading) {
    if (loading) ++loads;
  });
  const auto click = [&](const char* section, int expected) {
    find<Gtk::Button>(std::string("inspector.section.") + section)->clicked();
    EXPECT_TRUE(waitUntil([&] { return loads == expected && !corvane_.service()->isGmailLoading.get(); }))
        << section << ": " << loads << " loads";
  };
  click("Inbox", 1);
  ASSERT_TRUE(corvane_.service()->gmailInbox.get().has_value());
  click("Inbox", 2);
  click("Application", 2);
  click("Inbox", 3);
  counting.disconnect();
}

// Tests "Open Apply in new tab" on LinkedIn job pages, pressed as the user does: a job whose Apply
// leaves for the employer opens the employer's page in a new tab (the employer's site served it)
// and keeps LinkedIn in its own; an Easy Apply job says in the toast that it has no external Apply.
TEST_F(InspectorTest, OpenApplyInNewTabOpensTheEmployersPage) {
  constexpr const char* kEmployer = "careers.tavix-test.test";
  (void)secureSite(std::string(kEmployer) + "/");
  (void)secureSite("www.linkedin.com/");
  struct Case {
    const char* name;
    const char* job;
    std::size_t tabs;
    std::vector<std::string> toasts;
  };
  const std::vector<Case> cases = {
      {"external Apply with its address", "4100000002", 1, {}},
      {"Easy Apply only", "4100000001", 0, {LinkedInSession::kNoExternalApply}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    toasts_.clear();
    const std::string url = browser_->linkedIn().siteAddress + "/jobs/view/" + c.job + "/";
    load(browser_, url);
    const Job job = jobAt(std::string("li-") + c.job, url);
    browser_->selectedJob = job;
    showJob(job);
    ActionButton* open = enabledButton("Open Apply in new tab");
    ASSERT_NE(open, nullptr) << "the first row on a LinkedIn page";
    open->clicked();
    ASSERT_TRUE(waitUntil([&] { return browser_->childTabs->size() == c.tabs && toasts_.size() == c.toasts.size(); }))
        << browser_->childTabs->size() << " tabs; " << ::testing::PrintToString(toasts_);
    EXPECT_EQ(toasts_, c.toasts);
    if (c.tabs == 1) {
      waitForPage(browser_->childTabs->front(), std::string(kEmployer) + "/jobs/5001/");
      EXPECT_TRUE(std::ranges::any_of(server_.requests(), [&](const FixtureServer::Request& request) {
        return request.host == kEmployer && request.path == "/jobs/5001/";
      })) << "the employer's site was asked for its page";
      EXPECT_TRUE(browser_->linkedIn().isLinkedInApplication()) << "LinkedIn stays in its own tab";
      widget_test::settle();
      widget_test::screenshot(frontWindow_, "inspector-linkedin-open-apply");
      browser_->closeTab(browser_->childTabs->front()->tabID);
      ASSERT_TRUE(waitUntil([&] { return browser_->childTabs->empty(); }));
    }
  }
}

// Tests the tour's follow-up: nothing while the tour is off; while it runs `context` keeps the
// section, `scan` brings the Application section forward and centres the scan control, and a
// later step scrolls back to the résumé card.
TEST_F(InspectorTest, FollowsTheGuidedTour) {
  Job job = jobAt("job-1", site(kApplication));
  job.fullDescription = std::string(2000, 'x');
  showJob(job);
  inspector_->selectSection(InspectorSection::inbox);
  inspector_->tourStepChanged(PortalTourStep::scan);
  EXPECT_EQ(inspector_->section(), InspectorSection::inbox) << "the tour is off";

  tour_.active = true;
  inspector_->tourStepChanged(PortalTourStep::context);
  EXPECT_EQ(inspector_->section(), InspectorSection::inbox);
  inspector_->tourStepChanged(PortalTourStep::scan);
  EXPECT_EQ(inspector_->section(), InspectorSection::application);
  auto* scroller = inspector_->applicationScroller();
  auto* scan = inspector_->tourScrollWidget(PortalTourStep::scan);
  ASSERT_TRUE(scroller && scan);
  const auto centreOffset = [&] {
    int x = 0;
    int y = 0;
    scan->translate_coordinates(*scroller, 0, 0, x, y);
    return std::abs(y + scan->get_allocated_height() / 2.0 - scroller->get_allocated_height() / 2.0);
  };
  EXPECT_TRUE(waitUntil([&] { return scroller->get_vadjustment()->get_value() > 0 && centreOffset() < 2; }, 20s))
      << "offset from the centre " << centreOffset();

  inspector_->tourStepChanged(PortalTourStep::complete);
  EXPECT_TRUE(waitUntil([&] { return scroller->get_vadjustment()->get_value() == 0; }, 20s))
      << "the résumé card near the top is as centred as it can be";

  // With reduced motion the scroll is one jump to its place.
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_enable_animations() = false;
  std::vector<double> positions;
  auto moved = scroller->get_vadjustment()->signal_value_changed().connect(
      [&] { positions.push_back(scroller->get_vadjustment()->get_value()); });
  inspector_->tourStepChanged(PortalTourStep::fill);
  EXPECT_TRUE(waitUntil([&] { return !positions.empty(); }, 20s));
  widget_test::settle();
  moved.disconnect();
  settings->property_gtk_enable_animations() = true;
  ASSERT_EQ(positions.size(), 1u);
  auto* fill = inspector_->tourScrollWidget(PortalTourStep::fill);
  int x = 0;
  int y = 0;
  fill->translate_coordinates(*scroller, 0, 0, x, y);
  EXPECT_LT(std::abs(y + fill->get_allocated_height() / 2.0 - scroller->get_allocated_height() / 2.0), 2)
      << "the fill control is centred";

  // The `context` step points at the Context section button while another section shows (the
  // quick-add card inside the Context section takes its place once that section shows).
  const auto contextAnchor = [&]() -> std::optional<TourRect> {
    const auto anchors = collectPortalTourAnchors(*inspector_, *inspector_);
    const auto found = anchors.find(PortalTourStep::context);
    if (found == anchors.end()) return std::nullopt;
    return found->second;
  };
  const auto boundsOf = [&](Gtk::Widget& widget) {
    int left = 0, top = 0;
    widget.translate_coordinates(*inspector_, 0, 0, left, top);
    return TourRect{double(left), double(top), double(widget.get_allocated_width()),
                    double(widget.get_allocated_height())};
  };
  auto* contextButton = find("inspector.section.Context");
  ASSERT_NE(contextButton, nullptr);
  for (const auto section : {InspectorSection::inbox, InspectorSection::application}) {
    inspector_->selectSection(section);
    widget_test::settle();
    const auto anchor = contextAnchor();
    ASSERT_TRUE(anchor.has_value()) << "section " << static_cast<int>(section);
    const auto expected = boundsOf(*contextButton);
    EXPECT_EQ(anchor->y, expected.y);
    EXPECT_EQ(anchor->height, expected.height);
  }
}

}  // namespace
}  // namespace tavix::testing
