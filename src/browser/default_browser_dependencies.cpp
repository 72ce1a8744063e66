// The dependencies the workspace hands a browser (default_browser_dependencies.h).
#include "browser/default_browser_dependencies.h"

#include "browser/browser_model.h"

#include "answers/application_checkbox_policy.h"
#include "browser/attachment/document_attachment.h"
#include "browser/diagnostics/preparation_diagnostics.h"
#include "browser/form/application_form.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/review/submission_review.h"
#include "browser/linkedin/linkedin_session.h"
#include "browser/widgets/oracle_country_picker.h"
#include "cloud/desktop_service_error.h"
#include "service/desktop_service.h"
#include "sites/location_choice.h"
#include "sites/site_urls.h"

namespace tavix {

namespace {

// The user's file dialog for a page's chooser: files only, several when the page allows it.
Task<std::vector<std::string>> showOpenPanel(WebKitWebView* view, bool multiple) {
  // For a view outside any window GTK returns the topmost widget, which need not be a window, and
  // an offscreen window cannot carry a dialog. In both cases the dialog opens without a parent.
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = GTK_IS_WINDOW(top) && !GTK_IS_OFFSCREEN_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  GtkFileChooserNative* panel = gtk_file_chooser_native_new(
      "Choose the document to provide to this application page.", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "Upload",
      nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(panel), multiple);
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(panel), FALSE);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(panel), TRUE);
  Continuation<std::vector<std::string>> chosen;
  // The signal handler takes a plain pointer, so it gets a heap copy of the continuation while
  // this coroutine awaits the local one. This relies on copies sharing one state: resuming the
  // copy has to wake the wait on the original.
  auto* waiting = new Continuation<std::vector<std::string>>(chosen);
  g_signal_connect(panel, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
    // The handler takes ownership and frees the heap copy when it returns, so it may run only once
    // for each dialog.
    std::unique_ptr<Continuation<std::vector<std::string>>> answer(
        static_cast<Continuation<std::vector<std::string>>*>(data));
    std::vector<std::string> paths;
    // Any other response, such as cancelling or closing the dialog, leaves the list empty; the
    // caller sees no error.
    if (response == GTK_RESPONSE_ACCEPT) {
      GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
      for (GSList* item = files; item; item = item->next) paths.emplace_back(static_cast<char*>(item->data));
      // GTK hands over both the list and its strings. The paths were copied into std::string
      // above, so everything can be freed here.
      g_slist_free_full(files, g_free);
    }
    answer->resume(std::move(paths));
  }), waiting);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(panel));
  std::vector<std::string> files = co_await chosen;
  // The native dialog belongs to this function and no window owns it, so the reference is kept
  // until the answer has arrived and dropped only then.
  g_object_unref(panel);
  co_return files;
}

// Throws when the service is gone, so the document calls below can use the result without a null
// test.
std::shared_ptr<DesktopService> connectedService(const BrowserModel& model) {
  auto client = model.service();
  if (!client) throw DesktopServiceError::backendUnavailable("Local service disconnected.");
  return client;
}

// The local service's documents, the model's own upload and the native file dialog.
class ServiceDocuments final : public ApplicationDocuments {
 public:
  // The shared_ptr returned by connectedService() is a temporary that lives until the whole
  // co_await expression ends, so the service stays alive while the request is pending. The same
  // holds for reusableTailoredDocuments.
  Task<DocumentsResponse> loadApplicationDocuments(BrowserModel& model, const Job& job, bool baseResume) override {
    co_return co_await connectedService(model)->documents(job, baseResume, false);
  }
  Task<std::optional<DocumentsResponse>> reusableTailoredDocuments(BrowserModel& model, const Job& job) override {
    co_return co_await connectedService(model)->reusableTailoredDocuments(job);
  }
  Task<void> attachResume(BrowserModel& model, std::optional<std::string> bytes) override {
    co_await model.attachment().uploadPreparedResume(std::move(bytes));
  }
  // The dialog is placed over the window that holds this model's web view; an empty result means
  // that nothing was chosen.
  Task<std::vector<std::string>> runOpenPanel(BrowserModel& model, bool multiple) override {
    co_return co_await showOpenPanel(model.webView(), multiple);
  }
};

// The applicant's answer memory: the stored consent-checkbox preference and its policy, and the
// questions Context answers with a reviewed catalog choice. Every save the autosaver made is settled.
class ApplicantAnswerMemory final : public AnswerMemory {
 public:
  Task<bool> flushHandler() override { co_return true; }
  bool automaticCheckboxesEnabled() override { return ApplicationForm::defaultAutomaticCheckboxesEnabled(); }
  // Read from Context at each call, so a changed answer counts at the next scan. A missing service
  // or Context gives an empty list, and draftPlan then reads no picker choices from the page. The
  // questions are returned as stored; draftPlan normalizes them before comparing them with field
  // labels.
  std::vector<std::string> reviewedChoiceQuestions(BrowserModel& model) override {
    std::vector<std::string> questions;
    const auto service = model.service();
    if (!service || !service->context.get()) return questions;
    for (const auto& answer : service->context.get()->answers) {
      if (answer.isReviewedChoice()) questions.push_back(answer.question);
    }
    return questions;
  }
  FieldPlan applyCheckboxPolicy(const FieldPlan& plan, bool enabled) override {
    return ApplicationCheckboxPolicy::applying(plan, enabled);
  }
};

// The popup and stored answers of the selected job (on the tab's owner), history-row answers, the
// choices read in the page, and the applicant's saved residence from Context.
class PopupAnswerOverrides final : public AnswerOverrides {
 public:
  void recordHistoryAnswer(BrowserModel& model, const PlannedField& field, const std::string& text) override {
    model.prompts().recordHistoryAnswer(field, text);
  }
  // The check is passed on so that reading choices can stop midway: the one from draftPlan throws
  // CancellationError once the work is cancelled, or the page revision or scan request has
  // changed.
  Task<std::vector<PlannedField>> readQuestionChoices(BrowserModel& model, std::vector<PlannedField> questions,
                                                      std::function<void()> check) override {
    co_return co_await model.prompts().popupQuestionsWithChoices(std::move(questions), std::move(check));
  }
  void applyPopupAnswerOverrides(BrowserModel& model) override { model.prompts().applyPopupAnswerOverrides(); }
  FieldPlan applySavedResidence(BrowserModel& model, const FieldPlan& plan) override {
    const auto service = model.service();
    const auto choice = ApplicationLocationChoice::saved(service ? service->context.get() : std::nullopt);
    // Without a saved residence the plan goes back unchanged, so draftPlan can assign the result
    // in either case.
    if (!choice) return plan;
    // On an Oracle site a city the picker does not list yet is searched for.
    const char* uri = webkit_web_view_get_uri(model.webView());
    return choice->applying(plan, OracleCountryPicker::supports(site_urls::host(uri ? uri : "")));
  }
};

// Stands in where no tour runs: callers such as draftPlan report their steps through the pointer
// without testing it, so an object that does nothing is needed here, not null.
class NoTour final : public TourEvents {
 public:
  void recordScannedTourStep(const std::optional<std::string>&) override {}
  void recordFilledTourStep(const std::optional<std::string>&) override {}
  void recordAppliedTourStep(const std::string&) override {}
};

// Reports that no correction was captured, whatever the arguments.
class NoTeaching final : public TeachingCorrections {
 public:
  std::optional<std::string> captureTeachingCorrection(const std::string&, int, int) override { return std::nullopt; }
};

// The model's own confirmation check and verification prompt, and the tab's LinkedIn session check.
class ModelSiteSessions final : public SiteSessions {
 public:
  Task<void> detectConfirmedSubmission(BrowserModel& model) override {
    return model.review().detectSubmissionConfirmation();
  }
  // The result of the refresh is dropped: a caller learns that the check has ended, or gets its
  // exception, but not what it found.
  Task<void> refreshLinkedInSession(BrowserModel& model) override { (void)co_await model.linkedIn().refreshSession(); }
  // Ends the wait with a cancelled() answer, a different response from the skip() sent when the
  // user skips. The caller has to pass the model that holds the prompt, since no owner is looked
  // up here.
  void cancelApplicationVerification(BrowserModel& prompter) override {
    prompter.prompts().resolveApplicationVerification(ApplicationVerificationResponse::cancelled());
  }
};

// The model's own diagnostics file.
class ModelDiagnosticsRecorder final : public DiagnosticsRecorder {
 public:
  // Declared noexcept, so an exception leaving the call below would end the program and not reach
  // the caller; whatever is added here has to handle its own errors.
  void recordNativeDiagnostic(BrowserModel& model, const std::string& stage, const std::string& outcome,
                              std::exception_ptr error) noexcept override {
    model.diagnostics().recordNamedPreparationDiagnostic(stage, outcome, std::move(error));
  }
};

}  // namespace

// Builds a new set of helpers at each call. They have no fields and receive the model as an
// argument, so one set can serve several browsers; only answerStore comes from the caller and may
// be shared more widely. The designated initializers have to follow the order in which
// BrowserDependencies declares its members, or the code does not compile.
BrowserDependencies defaultBrowserDependencies(std::shared_ptr<ApplicationAnswerStore> answerStore) {
  return {
      .documents = std::make_shared<ServiceDocuments>(),
      .answerMemory = std::make_shared<ApplicantAnswerMemory>(),
      .answerOverrides = std::make_shared<PopupAnswerOverrides>(),
      .tour = std::make_shared<NoTour>(),
      .teaching = std::make_shared<NoTeaching>(),
      .siteSessions = std::make_shared<ModelSiteSessions>(),
      .diagnostics = std::make_shared<ModelDiagnosticsRecorder>(),
      .answerStore = std::move(answerStore),
  };
}

}  // namespace tavix
