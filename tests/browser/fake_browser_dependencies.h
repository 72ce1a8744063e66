// Fakes of the subsystems a browser tab depends on, in one object: each operation runs the test's
// handler in `on` when one is set, and else does what the workspace's defaults do.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/browser_dependencies.h"
#include "browser/default_browser_dependencies.h"
#include "support/test_support/memory_workday_credentials.h"

namespace tavix::testing {

// One object implements the seven interfaces it derives from, so a test holds a single pointer
// through which it can steer what a browser asks of its surroundings. make() creates it,
// dependencies() hands it out under each interface, and a call then arrives at an override that
// looks for a handler in the shared `on` member. Without one, most overrides forward to a private
// default bundle, while the tour and teaching overrides simply do nothing. Handlers are looked up
// at call time, so a test may set or replace them after the browser exists.
class FakeBrowserDependencies final : public ApplicationDocuments,
                                      public AnswerMemory,
                                      public AnswerOverrides,
                                      public TourEvents,
                                      public TeachingCorrections,
                                      public SiteSessions,
                                      public DiagnosticsRecorder,
                                      public std::enable_shared_from_this<FakeBrowserDependencies> {
 public:
  // An empty std::function tests false, which is how an override knows that no handler is set.
  // Handlers are independent: setting only attachResume leaves runOpenPanel and flushHandler with
  // the defaults.
  struct Handlers {
    // Documents. A test that hands in the job's documents hands in all of them: no reusable
    // tailored résumé is asked for then.
    std::function<Task<DocumentsResponse>(BrowserModel&, const Job&, bool baseResume)> loadApplicationDocuments;
    // Receives only the model; the override drops the file bytes it was given, so a test that
    // wants to check the attachment has to read it from the model.
    std::function<Task<void>(BrowserModel&)> attachResume;
    std::function<Task<std::vector<std::string>>(BrowserModel&, bool multiple)> runOpenPanel;
    // Answer memory and overrides.
    std::function<Task<bool>()> flushHandler;
    std::function<bool()> automaticCheckboxesEnabled;
    std::function<std::vector<std::string>(BrowserModel&)> reviewedChoiceQuestions;
    // `enabled` is the caller's argument, not the result of the automaticCheckboxesEnabled
    // handler, so replacing one of the two does not change the other.
    std::function<FieldPlan(const FieldPlan&, bool enabled)> applyCheckboxPolicy;
    std::function<void(BrowserModel&, const PlannedField&, const std::string& text)> recordHistoryAnswer;
    // The questions and the check are taken by value, so a coroutine handler owns them and can
    // still use them after it has been suspended.
    std::function<Task<std::vector<PlannedField>>(BrowserModel&, std::vector<PlannedField>, std::function<void()>)>
        readQuestionChoices;
    std::function<void(BrowserModel&)> applyPopupAnswerOverrides;
    std::function<FieldPlan(BrowserModel&, const FieldPlan&)> applySavedResidence;
    // Tour, teaching, site sessions, diagnostics.
    std::function<void(const std::optional<std::string>& jobURL)> recordScannedTourStep;
    std::function<void(const std::optional<std::string>& jobURL)> recordFilledTourStep;
    std::function<void(const std::string& jobURL)> recordAppliedTourStep;
    std::function<std::optional<std::string>(const std::string& label, int x, int y)> captureTeachingCorrection;
    // noConfirmationCheck has this signature and can be assigned here to keep the default check
    // from running.
    std::function<Task<void>(BrowserModel&)> detectConfirmedSubmission;
    std::function<Task<void>(BrowserModel&)> refreshLinkedInSession;
    std::function<void(BrowserModel&)> cancelApplicationVerification;
    std::function<void(const std::string& stage, const std::string& outcome, std::exception_ptr error)>
        recordNativeDiagnostic;
  };
  // A coroutine lambda stored here keeps its captures in the stored closure, not in its own frame.
  // Leave it in place until its task has finished, since replacing it earlier destroys captures
  // the task may still read. A handler that captures a shared_ptr to this object makes an
  // ownership cycle, and neither would be freed.
  Handlers on;
  // The answer files the browsers made from this bundle keep popup answers in; none unless set.
  std::shared_ptr<ApplicationAnswerStore> answerStore;
  // The saved Workday sign-ins of the browsers made from this bundle, in memory.
  std::shared_ptr<MemoryWorkdayCredentials> workdayCredentials =
      std::make_shared<MemoryWorkdayCredentials>();

  // Uses new because std::make_shared cannot reach the private constructor. Going through here
  // guarantees a shared_ptr owner, which shared_from_this() needs.
  [[nodiscard]] static std::shared_ptr<FakeBrowserDependencies> make() {
    return std::shared_ptr<FakeBrowserDependencies>(new FakeBrowserDependencies());
  }

  // The bundle to make a browser with; every member is this object.
  [[nodiscard]] BrowserDependencies dependencies() {
    // Throws std::bad_weak_ptr if no shared_ptr owns the object. Every interface pointer in the
    // bundle shares this ownership, so the fake lives at least as long as a bundle made from it.
    const auto self = shared_from_this();
    // The two stores are copied as pointers at this moment. Assign answerStore before calling
    // dependencies(); a later assignment does not reach a bundle already made, unlike a change to
    // `on`.
    return {.documents = self, .answerMemory = self, .answerOverrides = self, .tour = self,
            .teaching = self, .siteSessions = self, .diagnostics = self, .answerStore = answerStore,
            .workdayCredentials = workdayCredentials};
  }

  // The finished-page check that does nothing, for tests where the user records the submission.
  static Task<void> noConfirmationCheck(BrowserModel&) { co_return; }

  // Not a coroutine itself: it passes on the task it gets from the handler or the default. Model
  // and job travel by reference, so the caller must keep both alive until that task ends.
  Task<DocumentsResponse> loadApplicationDocuments(BrowserModel& model, const Job& job, bool baseResume) override {
    if (on.loadApplicationDocuments) return on.loadApplicationDocuments(model, job, baseResume);
    return defaults_.documents->loadApplicationDocuments(model, job, baseResume);
  }
  Task<std::optional<DocumentsResponse>> reusableTailoredDocuments(BrowserModel& model, const Job& job) override {
    // Tests the loadApplicationDocuments handler, as there is none for this operation, so both
    // document calls are answered from the same source.
    if (on.loadApplicationDocuments) return none<DocumentsResponse>();
    return defaults_.documents->reusableTailoredDocuments(model, job);
  }
  Task<void> attachResume(BrowserModel& model, std::optional<std::string> bytes) override {
    if (on.attachResume) return on.attachResume(model);
    return defaults_.documents->attachResume(model, std::move(bytes));
  }
  Task<std::vector<std::string>> runOpenPanel(BrowserModel& model, bool multiple) override {
    if (on.runOpenPanel) return on.runOpenPanel(model, multiple);
    return defaults_.documents->runOpenPanel(model, multiple);
  }

  Task<bool> flushHandler() override {
    if (on.flushHandler) return on.flushHandler();
    return defaults_.answerMemory->flushHandler();
  }
  bool automaticCheckboxesEnabled() override {
    if (on.automaticCheckboxesEnabled) return on.automaticCheckboxesEnabled();
    return defaults_.answerMemory->automaticCheckboxesEnabled();
  }
  std::vector<std::string> reviewedChoiceQuestions(BrowserModel& model) override {
    if (on.reviewedChoiceQuestions) return on.reviewedChoiceQuestions(model);
    return defaults_.answerMemory->reviewedChoiceQuestions(model);
  }
  FieldPlan applyCheckboxPolicy(const FieldPlan& plan, bool enabled) override {
    if (on.applyCheckboxPolicy) return on.applyCheckboxPolicy(plan, enabled);
    return defaults_.answerMemory->applyCheckboxPolicy(plan, enabled);
  }

  void recordHistoryAnswer(BrowserModel& model, const PlannedField& field, const std::string& text) override {
    // Returning the void call ends the method here, so a set handler replaces the default and does
    // not run in addition to it.
    if (on.recordHistoryAnswer) return on.recordHistoryAnswer(model, field, text);
    defaults_.answerOverrides->recordHistoryAnswer(model, field, text);
  }
  Task<std::vector<PlannedField>> readQuestionChoices(BrowserModel& model, std::vector<PlannedField> questions,
                                                      std::function<void()> check) override {
    // Each branch moves the arguments once; the return keeps the default call below from seeing
    // moved-from values.
    if (on.readQuestionChoices) return on.readQuestionChoices(model, std::move(questions), std::move(check));
    return defaults_.answerOverrides->readQuestionChoices(model, std::move(questions), std::move(check));
  }
  void applyPopupAnswerOverrides(BrowserModel& model) override {
    if (on.applyPopupAnswerOverrides) return on.applyPopupAnswerOverrides(model);
    defaults_.answerOverrides->applyPopupAnswerOverrides(model);
  }
  FieldPlan applySavedResidence(BrowserModel& model, const FieldPlan& plan) override {
    if (on.applySavedResidence) return on.applySavedResidence(model, plan);
    return defaults_.answerOverrides->applySavedResidence(model, plan);
  }

  // The three tour steps never consult defaults_: without a handler the step is dropped.
  void recordScannedTourStep(const std::optional<std::string>& jobURL) override {
    if (on.recordScannedTourStep) on.recordScannedTourStep(jobURL);
  }
  void recordFilledTourStep(const std::optional<std::string>& jobURL) override {
    if (on.recordFilledTourStep) on.recordFilledTourStep(jobURL);
  }
  void recordAppliedTourStep(const std::string& jobURL) override {
    if (on.recordAppliedTourStep) on.recordAppliedTourStep(jobURL);
  }
  // Without a handler the answer is nullopt, again without asking defaults_.
  std::optional<std::string> captureTeachingCorrection(const std::string& label, int x, int y) override {
    if (on.captureTeachingCorrection) return on.captureTeachingCorrection(label, x, y);
    return std::nullopt;
  }

  Task<void> detectConfirmedSubmission(BrowserModel& model) override {
    if (on.detectConfirmedSubmission) return on.detectConfirmedSubmission(model);
    return defaults_.siteSessions->detectConfirmedSubmission(model);
  }
  Task<void> refreshLinkedInSession(BrowserModel& model) override {
    if (on.refreshLinkedInSession) return on.refreshLinkedInSession(model);
    return defaults_.siteSessions->refreshLinkedInSession(model);
  }
  void cancelApplicationVerification(BrowserModel& prompter) override {
    if (on.cancelApplicationVerification) return on.cancelApplicationVerification(prompter);
    defaults_.siteSessions->cancelApplicationVerification(prompter);
  }
  // Being noexcept, an exception that escapes the handler ends the whole test process through
  // std::terminate, so a handler has to catch its own. The model is not passed to it.
  void recordNativeDiagnostic(BrowserModel& model, const std::string& stage, const std::string& outcome,
                              std::exception_ptr error) noexcept override {
    if (on.recordNativeDiagnostic) return on.recordNativeDiagnostic(stage, outcome, std::move(error));
    defaults_.diagnostics->recordNativeDiagnostic(model, stage, outcome, std::move(error));
  }

 private:
  FakeBrowserDependencies() = default;
  // Wraps an empty optional in a finished coroutine, because reusableTailoredDocuments is a plain
  // function and must return a Task.
  template <typename T>
  static Task<std::optional<T>> none() {
    co_return std::nullopt;
  }

  // Built separately for each fake and holding none of its interfaces, so forwarding to a default
  // does not lead straight back into the same override.
  BrowserDependencies defaults_ = defaultBrowserDependencies();
};

}  // namespace tavix::testing
