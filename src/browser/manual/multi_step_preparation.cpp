// The multi-step preparation of a Workday or LinkedIn application: step by step, each step scanned
// and filled from Context until it stops revealing questions, given the résumé when it has an
// enabled file input, judged by the step page script and continued through its single continuation
// control (or the visual model's verified click) up to the final step, whose review pass runs
// without submitting. A step that still needs the applicant's answers stops the run with them.
#include <functional>
#include <map>
#include <utility>

#include "answers/application_preparation.h"
#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/manual/application_step_result.h"
#include "browser/manual/manual_preparation.h"
#include "browser/manual/run_checks.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "cloud/desktop_service_error.h"
#include "scripts/application_flow.h"
#include "scripts/linked_in.h"
#include "scripts/resume_upload.h"
#include "platform/text/text.h"

namespace tavix {

// Named, so that the two runs' helpers stay apart when the sources are compiled together.
namespace multi_step {

using manual_run::checkPage;
using State = ApplicationForm::AssistState;

constexpr const char* kCancelled = "Preparation cancelled. Keep the current LinkedIn step open and retry.";
constexpr const char* kAddResume = "Add a résumé to Applicant Context";
// This text and the next are compared with the `reason` the step script returns, so they must
// match its wording exactly. Otherwise walkSteps would not reach the visual model and would fail
// with the reason instead.
constexpr const char* kNoSafeControl = "No safe continuation control was found.";
constexpr const char* kSeveralControls = "Multiple continuation controls were found.";
constexpr const char* kReviewStep = "Review this LinkedIn step.";
constexpr const char* kInspecting = "Vellom · inspecting the current screenshot with medium thinking…";
constexpr const char* kVisualClicked = "Vellom selected a verified continuation control…";

// One run: what it captured at its start.
struct StepRun {
  // A strong reference: the tab lives as long as the run or one of its scan, fill and settle
  // closures, so a plain reference taken from it stays valid across awaits.
  std::shared_ptr<BrowserModel> model;
  Job job;
  // The tab's page revision at the start. Once the tab's own value differs, the run must neither
  // touch nor publish anything more.
  std::string revision;
  std::string label;  // "Workday" or "LinkedIn"
  int limit = 0;
  // Affects only the progress and learning texts; the résumé to attach is held by the attachment
  // component.
  bool tailored = false;
};

void say(BrowserModel& model, std::string message) { model.preparation().preparationMessage = std::move(message); }

std::string stepText(const StepRun& run, int step, const std::string& rest) {
  return run.label + " step " + std::to_string(step) + rest;
}

// Does nothing when the tab has no step assistance, so the run works the same without learning.
void learn(const StepRun& run, int step, const char* state, const std::string& action, const std::string& rationale) {
  if (const auto& assistance = run.model->dependencies().stepAssistance) {
    assistance->recordLearningState(*run.model, run.job, step, state, action, rationale);
  }
}

// One scan of the step: the progress line, the scan, then the plan's signature once drafted.
Task<ApplicationPreparation::Signature> scanStep(std::shared_ptr<StepRun> run, int step, std::shared_ptr<int> scans) {
  BrowserModel& model = *run->model;
  *scans += 1;
  // The counter is shared by all scans of one step: the first is announced as filling, each later
  // one as a check for questions the previous fill opened.
  say(model, stepText(*run, step, *scans == 1 ? " · filling from Context…" : " · checking newly opened questions…"));
  co_await model.form().scanAndPlan(false, std::nullopt);
  // The clock starts after scanAndPlan has returned, so it limits only the wait for the plan. At
  // the default 45 s and a look every 100 ms, that is at most about 450 looks.
  const std::int64_t deadline = manual_run::deadlineAfter(model.manual().rescanTimeout);
  while (true) {
    // Looked at before the deadline, so a plan that is ready just as time runs out is still used.
    if (model.form().assistState.get().kind == State::Case::planned) co_return model.form().semanticScannedFieldSignature();
    // Comes before the failure check, so a failed state left by a page that has since been reset
    // ends the run as a page change and is not reported as this step's failure.
    co_await checkPage(run->model, run->revision);
    const State state = model.form().assistState.get();
    if (state.kind == State::Case::failed) throw DesktopServiceError::server(state.message);
    if (manual_run::passed(deadline)) {
      throw DesktopServiceError::server(run->label + " form scanning timed out. Keep the application form open and retry.");
    }
    co_await sleepFor(model.manual().planPoll);
  }
}

Task<void> fillStep(std::shared_ptr<StepRun> run) {
  co_await run->model->fill().fillSafeFields(true);
  co_await checkPage(run->model, run->revision);
  // A failed fill shows up in the form's state and not only as an exception, so it is turned into
  // one here to stop the fill loop.
  const State state = run->model->form().assistState.get();
  if (state.kind == State::Case::failed) throw DesktopServiceError::server(state.message);
}

// Gives the page time to show questions that depend on the answers just filled, then makes sure it
// is still the same page before the next scan.
Task<void> settleStep(std::shared_ptr<StepRun> run) {
  co_await sleepFor(run->model->manual().settlePause);
  co_await checkPage(run->model, run->revision);
}

// What the step script must find filled: every planned field, and the manual fields that are
// required (by the plan or by the page) or already have an answer; one entry per identifier.
json::Json requiredFieldMap(const BrowserModel& model) {
  // Maps identifier to label. Without a plan it stays an empty object, so the script gets no
  // fields to look for.
  json::Json map = json::Json::object();
  const std::optional<FieldPlan>& plan = model.form().plan.get();
  if (!plan) return map;
  const auto add = [&map](const PlannedField& field) {
    // The first entry wins. Planned fields are added before manual ones, so a field in both lists
    // keeps its planned label.
    if (!map.contains(field.id)) map[field.id] = field.label;
  };
  for (const auto& field : plan->planned) add(field);
  for (const auto& field : ApplicationForm::editableManualFields(*plan)) {
    bool required = field.required.value_or(false);
    // The scan can only add the requirement: a field the plan calls optional becomes required if
    // any scanned field with its identifier is, but never the other way round.
    for (const auto& scanned : model.form().scannedFields) required |= scanned.id == field.id && scanned.required;
    // An optional field whose draft is only spaces is left out, while one answered "5 years" is
    // included.
    if (required || !text::trimmedView(model.form().answerDraft(field)).empty()) add(field);
  }
  return map;
}

// walkSteps calls this with `visualOnly` true to look at the step, and with false only after the
// answer "ready", to continue it. Both references must stay valid until the task ends.
Task<ApplicationStepResult> judgeStep(BrowserModel& model, bool visualOnly, const json::Json& required) {
  json::Json arguments = json::Json::object();
  arguments["visualOnly"] = visualOnly;
  arguments["requiredFields"] = required;
  Task<json::Json> judging = model.callInApplicationFrame(scripts::applicationStepAdvanceScript(), std::move(arguments));
  json::Json answer = co_await std::move(judging);
  // A null answer becomes an empty object, which fromJson rejects for its missing `kind`; the run
  // then fails instead of continuing on a guess.
  if (answer.is_null()) answer = json::Json::object();
  co_return ApplicationStepResult::fromJson(answer);
}

// The step loop; returns when the run ends ready for review or stopped for answers.
Task<void> walkSteps(std::shared_ptr<StepRun> run) {
  BrowserModel& model = *run->model;
  // Every call below whose arguments build temporaries is named before its co_await: GCC 12
  // destroys such a temporary twice.
  Task<DocumentsResponse> loading = model.attachment().preferredApplicationDocuments(run->job, true);
  const DocumentsResponse documents = co_await std::move(loading);
  run->tailored = documents.resumeIsTailored.value_or(false);
  // Checked before the résumé is stored, so a run whose page was reset during the loading leaves
  // the attachment state alone.
  co_await checkPage(run->model, run->revision);
  // Assigned even when there is no résumé, which clears one left by an earlier run so that it
  // cannot be attached to this application.
  model.attachment().preparedResume = documents.resume;
  if (documents.resume) {
    std::string digest = co_await manual_run::fileDigest(*documents.resume);
    model.attachment().preparedResumeHash = std::move(digest);
  }

  // Every way onward uses up one round, whether the script or the visual model made the click.
  // With a limit of 8, the eighth round may still finish the application; if it only advances, the
  // loop ends in the error below.
  for (int step = 1; step <= run->limit; ++step) {
    if (model.isWorkdayApplication()) co_await model.manual().waitForAutoApplyPage(run->job.id);
    co_await checkPage(run->model, run->revision);
    say(model, stepText(*run, step, " · scanning approved fields…"));
    learn(*run, step, "scanning", "Inspect current application page",
          "Read visible controls and match fields against approved Applicant Context before any mutation.");

    // A LinkedIn step without questions (the modal's review) has nothing to scan or fill.
    bool questions = true;
    if (!model.isWorkdayApplication()) {
      Task<json::Json> looking = model.callInApplicationFrame(scripts::linkedInStepControlsProbeScript());
      const json::Json shown = co_await std::move(looking);
      // Only an explicit false skips the scan. Null or any other answer counts as having
      // questions, so an unclear probe costs a scan rather than leaving fields unfilled.
      questions = !shown.is_boolean() || shown.get<bool>();
    }
    if (questions) {
      // A new counter for each step, held by shared pointer because the scan closure is copied and
      // called several times.
      auto scans = std::make_shared<int>(0);
      std::function<Task<ApplicationPreparation::Signature>()> scan = [run, step, scans] { return scanStep(run, step, scans); };
      std::function<Task<void>()> fill = [run] { return fillStep(run); };
      std::function<Task<void>()> settle = [run] { return settleStep(run); };
      Task<bool> loop = ApplicationPreparation::fillRevealedFields(model.manual().revealTimeout, std::nullopt, std::move(scan),
                                                                   std::move(fill), std::move(settle));
      const bool rested = co_await std::move(loop);
      if (!rested) {
        throw DesktopServiceError::server(run->label + " kept changing the questions on this step. Keep the form open and retry.");
      }
      learn(*run, step, "fields-processed", "Fill approved answers",
            "Only stored profile answers and previously approved application answers were eligible for automatic filling.");
    }

    Task<json::Json> probing = model.callInApplicationFrame(scripts::enabledFileInputScript());
    const json::Json probe = co_await std::move(probing);
    const bool fileInput = probe.is_boolean() && probe.get<bool>();
    // Written in both directions, so a true from an earlier step does not linger on a step without
    // a file input.
    model.review().linkedInResumeUploadRequired = fileInput;
    if (fileInput) {
      if (!model.attachment().preparedResume) {
        // Returning here is a stop for answers, not a failure: multiStepRun sees no exception and
        // leaves the form's state as this call set it.
        model.form().showLinkedInMissingAnswers({kAddResume});
        co_return;
      }
      say(model, stepText(*run, step, std::string(" · attaching ") + (run->tailored ? "tailored" : "standard") + " résumé…"));
      co_await model.attachment().attachPreparedResume();
      co_await checkPage(run->model, run->revision);
      learn(*run, step, "resume-attached", run->tailored ? "Attach tailored résumé" : "Attach standard résumé",
            run->tailored ? "The verified résumé tailored for this job was supplied."
                          : "The standard résumé from Applicant Context was supplied without running job-specific tailoring.");
    }

    // Built after the filling so that it reflects the current plan and drafts, and used for both
    // the look and the continuation, so the two are judged by the same list.
    const json::Json required = requiredFieldMap(model);
    Task<ApplicationStepResult> looking = judgeStep(model, true, required);
    ApplicationStepResult result = co_await std::move(looking);
    if (result.kind == "final") {
      if (!result.missing.empty()) {
        model.form().showLinkedInMissingAnswers(result.missing);
        co_return;
      }
      const char* uri = webkit_web_view_get_uri(model.webView());
      // WebKit returns null when no address is loaded; that and an empty string are both stored as
      // no address.
      model.applicationFrameURL = uri == nullptr || *uri == '\0' ? std::nullopt : std::optional<std::string>(uri);
      co_await model.review().reviewApplication(false);
      // The review's outcome is read from the tab's state. Without this check a review that
      // produced nothing would be announced as ready.
      if (!model.review().applicationReview.get()) {
        throw DesktopServiceError::server(run->label + " reached review, but the final form could not be verified.");
      }
      say(model, run->label + " application ready for your final review");
      learn(*run, step, "final-review", "Stop before submission",
            "The application reached its final action; submission remains user-controlled.");
      co_return;
    }
    if (result.kind == "ready") {
      say(model, stepText(*run, step, " · continuing…"));
      Task<ApplicationStepResult> continuing = judgeStep(model, false, required);
      // Replaces the first answer, so the checks below judge what the continuation really did:
      // "ready" may turn into "advanced" or into a refusal with missing fields.
      result = co_await std::move(continuing);
    }
    if (result.kind == "advanced") {
      say(model, stepText(*run, step, " complete · loading the next step…"));
      co_await sleepFor(model.manual().nextStepPause);
      continue;
    }
    // Comes before the visual model, so a step that lacks answers goes to the applicant and is not
    // clicked onward.
    if (!result.missing.empty()) {
      model.form().showLinkedInMissingAnswers(result.missing);
      co_return;
    }
    // An absent reason equals neither text, so such a step skips the visual model and fails with
    // kReviewStep.
    if (result.reason == kNoSafeControl || result.reason == kSeveralControls) {
      say(model, kInspecting);
      bool clicked = false;
      if (const auto& assistance = model.dependencies().stepAssistance) {
        clicked = co_await assistance->advanceStepWithVisualModel(model, run->job, step);
      }
      if (clicked) {
        say(model, kVisualClicked);
        co_await sleepFor(model.manual().nextStepPause);
        continue;
      }
    }
    throw DesktopServiceError::server(result.reason.value_or(kReviewStep));
  }
  throw DesktopServiceError::server(run->label + " application exceeded " + std::to_string(run->limit) +
                                    " steps. Finish this application manually.");
}

// Catches whatever walkSteps throws and publishes it in the tab's state instead of rethrowing, so
// the stored task itself ends normally.
Task<void> multiStepRun(std::shared_ptr<StepRun> run) {
  std::exception_ptr failure;
  bool cancelled = false;
  try {
    co_await walkSteps(run);
  } catch (const CancellationError&) {
    cancelled = true;
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  BrowserModel& model = *run->model;
  if (model.pageRevision != run->revision) co_return;  // the page's new state is not this run's
  if (failure) {
    // The exception itself is kept beside the message, so that whoever waits for the preparation
    // can rethrow it with its type.
    model.preparation().preparationFailure = failure;
    if (cancelled) {
      // A cancellation drops the prepared résumé and leaves the form's state as it was, while a
      // failure keeps the résumé and marks the form as failed.
      model.attachment().preparedResume.reset();
      say(model, kCancelled);
    } else {
      const std::string message = manual_run::describe(failure);
      say(model, message);
      model.form().assistState = State::failed(message);
    }
  }
  // Cleared last, so that an observer who sees the run end finds its message and failure already
  // in place.
  model.preparation().isPreparingApplication = false;
}

}  // namespace multi_step

void ManualPreparation::prepareMultiStepApplication(Job job, std::string revision) {
  auto run = std::make_shared<multi_step::StepRun>();
  // The site, its label and its limit are fixed here for the whole run; the loop does ask the tab
  // again whether it is on Workday.
  run->model = browser().shared_from_this();
  run->job = std::move(job);
  run->revision = std::move(revision);
  const bool workday = browser().isWorkdayApplication();
  run->label = workday ? "Workday" : "LinkedIn";
  run->limit = workday ? kWorkdayStepLimit : kLinkedInStepLimit;
  preparation().preparationMessage = "Preparing " + run->label + " application from Context…";
  // `run` is moved away here, so its label has to be read for the message before this line.
  preparation().preparationTask = browser().runInTab(multi_step::multiStepRun(std::move(run)));
}

}  // namespace tavix
