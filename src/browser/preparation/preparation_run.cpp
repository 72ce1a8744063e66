// The run object of a preparation driver call: its start before the run exists at the local service,
// its guard and its run events. The ways out of a run are preparation_exits.cpp.
#include "browser/preparation/preparation_run.h"

#include <algorithm>

#include "answers/application_preparation.h"
#include "browser/agent/page_agent.h"
#include "browser/browser_model.h"
#include "sites/url_rules.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/review/submission_review.h"
#include "browser/sign_in/workday_sign_in.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/awaiters.h"
#include "platform/crypto/random.h"
#include "platform_ui/web/frame_info.h"
#include "service/cloud_account.h"
#include "service/desktop_service.h"

namespace tavix {

namespace {

bool showsJob(const BrowserModel& browser, const Job& job) {
  const std::optional<Job>& selected = browser.selectedJob.get();
  return selected && selected->url == job.url;
}

// Whether the shown tab may carry on the working tab's application: it is the working tab, or its
// page is on a host the working tab trusts for the job (or of the same site), or on an application
// or sign-in site. A page of any other site that the application opened (an advertisement, a
// partner's offer) inherits the run and the job as every opened tab does, yet is no part of it.
bool continuesApplication(const BrowserModel& working, const BrowserModel& shown) {
  if (&working == &shown) return true;
  const std::optional<std::string> host = url_rules::normalizedHost(currentPageURL(shown).value_or(shown.address.get()));
  if (!host) return false;
  if (url_rules::isRecognizedApplicationHost(*host) || url_rules::isRecognizedAuthenticationHost(*host)) return true;
  const std::string family = url_rules::siteFamily(*host);
  return std::ranges::any_of(working.trustedApplicationHosts,
                             [&](const std::string& known) { return known == *host || url_rules::siteFamily(known) == family; });
}

}  // namespace

std::optional<std::string> currentPageURL(const BrowserModel& tab) {
  const char* uri = webkit_web_view_get_uri(tab.webView());
  if (uri == nullptr || *uri == '\0') return std::nullopt;
  return std::string(uri);
}

bool isPageChange(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const FrameCallError& failure) {
    return failure.pageMovedOn();
  } catch (const DesktopServiceError& failure) {
    return failure.kind() == DesktopServiceError::Kind::server && failure.message() == kApplicationPageChanged;
  } catch (...) {
    return false;
  }
}

PreparationRun::PreparationRun(BrowserModel& model, std::shared_ptr<DesktopService> service, Job job,
                               std::optional<BrowserReviewRun> resuming, PreparationOptions options)
    : model(model),
      modelRef(model.shared_from_this()),
      service(std::move(service)),
      job(std::move(job)),
      resuming(std::move(resuming)),
      preparationID(crypto::randomUuid()),
      options(std::move(options)) {}

PreparationRun::~PreparationRun() = default;

Task<std::unique_ptr<PreparationRun>> PreparationRun::begin(BrowserModel& model,
                                                            std::optional<BrowserReviewRun> resuming,
                                                            PreparationOptions options) {
  std::optional<Job> job = model.selectedJob.get();
  std::shared_ptr<DesktopService> service = model.service();
  if (!job || !service || model.preparation().embeddedPreparationID) {
    throw DesktopServiceError::server(kBusyMessage);
  }
  if (resuming) SubmissionReview::requireOwnedApplicationReview(*resuming);
  const bool autofill = model.preparation().applicationAutofillEnabled();
  co_await model.prompts().promotePopupAnswersToUserContext();
  if (!service->context.get()) co_await service->refreshContext();
  co_await checkCancellation();

  std::unique_ptr<PreparationRun> run(
      new PreparationRun(model, service, *job, std::move(resuming), std::move(options)));
  run->cancellation_ = co_await currentCancellation();
  run->autofill = autofill;
  if (const auto& account = service->cloudAccount()) {
    run->accountSubject_ = account->accountSubject();
    run->connected_ = account->connected();
  }

  PreparationState& marks = model.preparation();
  marks.embeddedPreparationID = run->preparationID;
  marks.isPreparingInBrowser = true;
  marks.isPreparingApplication = true;
  marks.browserAutomationResult = std::nullopt;

  const std::vector<std::shared_ptr<BrowserModel>> open = model.tabs();
  const std::shared_ptr<BrowserModel>& remembered = model.embeddedApplicationTab;
  if (remembered && std::find(open.begin(), open.end(), remembered) != open.end() && showsJob(*remembered, run->job)) {
    run->tab = remembered;
    model.selectTab(remembered->tabID);
  } else {
    const std::optional<std::string> savedPage = run->resuming ? nilIfBlank(std::string_view(run->resuming->url)) : std::nullopt;
    if (const std::optional<std::string> entry = ApplicationPreparation::entryURL(run->job.targetURL, savedPage)) {
      run->tab = model.openTab(*entry, std::nullopt, model.shared_from_this());
    }
    if (!run->tab) {
      marks.embeddedPreparationID = std::nullopt;
      marks.isPreparingInBrowser = false;
      marks.isPreparingApplication = false;
      throw DesktopServiceError::server(kCannotOpenMessage);
    }
    model.embeddedApplicationTab = run->tab;
  }

  run->scheduling = std::make_shared<EmbeddedBrowserScheduling>();
  run->scheduling->use(run->tab->webView());
  model.embeddedScheduling = run->scheduling;
  // A continued run carries what the run it continues learned of the steps in this tab; without
  // that, its walk begins wherever the application stands.
  const std::optional<LearnedApplicationSteps>& learned = run->tab->preparation().learnedSteps;
  if (run->resuming && learned && learned->runID == run->resuming->id) {
    run->progress.fromFirstStep = learned->fromFirstStep;
    run->progress.formStepSeen = learned->formStepSeen;
    run->progress.firstStepSeen = learned->firstStepSeen;
    run->progress.resumeUploadSeen = learned->resumeUploadSeen;
  } else {
    run->progress.fromFirstStep = !run->resuming;
  }
  run->keptExistingResume =
      run->resuming && std::ranges::find(run->resuming->missing, std::string(kKeptResumeItem)) != run->resuming->missing.end();
  co_return run;
}

void PreparationRun::check() const {
  if ((cancellation_ && cancellation_->isCancelled()) || model.tabScopeEnded()) throw CancellationError();
  if (model.preparation().embeddedPreparationID != preparationID) throw CancellationError();
  if (!showsJob(model, job)) throw CancellationError();
  const auto& account = service->cloudAccount();
  const std::optional<std::string> subject = account ? account->accountSubject() : std::nullopt;
  const bool connected = account && account->connected();
  if (subject != accountSubject_ || connected != connected_) throw CancellationError();
  if (!run) return;
  if (model.activeBrowser() != tab) throw CancellationError();
  if (tab->preparation().embeddedRunID != run->id) throw CancellationError();
  if (!showsJob(*tab, job)) throw CancellationError();
}

PreparationRun::PageMark PreparationRun::markPage() const {
  if (!tab) return {};
  return {tab.get(), tab->pageRevision};
}

bool PreparationRun::pageMovedOn(const PageMark& before, const std::exception_ptr& error) {
  if (error == endingFailure_) return false;
  if (isPageChange(error)) return true;
  try {
    std::rethrow_exception(error);
  } catch (const CancellationError&) {
    // Only a cancellation the run itself does not stand behind is a page check's.
  } catch (...) {
    return false;
  }
  try {
    followShownTab();
  } catch (const CancellationError&) {
    return false;
  }
  return tab && (tab.get() != before.tab || tab->pageRevision != before.revision);
}

void PreparationRun::endWith(std::exception_ptr failure) {
  endingFailure_ = failure;
  std::rethrow_exception(failure);
}

Task<std::optional<StageOutcome>> PreparationRun::actOnOracleOutcome() {
  const OracleEntryOutcome oracle = oracleOutcome.value_or(OracleEntryOutcome::unhandled());
  oracleOutcome.reset();
  switch (oracle.kind) {
    case OracleEntryOutcome::Kind::advanced:
      co_await sleepFor(std::chrono::milliseconds(350));
      co_return StageOutcome::nextPass;
    case OracleEntryOutcome::Kind::needsUser:
      co_await finish(false, oracle.message);
      co_return StageOutcome::finished;
    case OracleEntryOutcome::Kind::unhandled:
      break;
  }
  co_return std::nullopt;
}

void PreparationRun::followShownTab() {
  const std::shared_ptr<BrowserModel> working = tab;
  const std::shared_ptr<BrowserModel> shown = model.activeBrowser();
  // A tab of another site is not followed, and the working tab is no longer the one shown.
  if (working && !continuesApplication(*working, *shown)) throw CancellationError();
  tab = shown;
  try {
    check();
  } catch (...) {
    tab = working;
    throw;
  }
  scheduling->use(tab->webView());
  model.embeddedApplicationTab = tab;
}

std::function<void()> PreparationRun::checker() const {
  return [this] { check(); };
}

Task<void> PreparationRun::recordEvent(std::string event, json::Json result) {
  if (!run) co_return;
  co_await service->recordEmbeddedEvent(run->id, std::move(event), std::move(result), std::nullopt);
}

Task<std::optional<std::string>> PreparationRun::signInToWorkdayIfNeeded() {
  co_return co_await model.signIn().signInToWorkdayIfNeeded(tab, attemptedSignIns, checker());
}

Task<OracleEntryOutcome> PreparationRun::enterOracleApplication(std::optional<std::string> approvedEmail) {
  co_return co_await handleOracleApplicationEntry(modelRef, tab, std::move(approvedEmail), oracleProgress, checker());
}

namespace {
constexpr int kFramedStepLooks = 8;
}  // namespace

bool PreparationRun::framedStepDrawing() {
  if (!observation) return false;
  const EmbeddedBrowserSnapshot& shown = *observation;
  if (!shown.hasForm || shown.frame || !shown.controls.empty() || !shown.blocked.empty() || shown.final) {
    framedStepLooks = 0;
    return false;
  }
  if (framedStepLooks >= kFramedStepLooks) return false;
  framedStepLooks += 1;
  setMessage("Waiting for the employer's next step…");
  return true;
}

Task<void> PreparationRun::awaitFramedStep() {
  // The test and the task are named before the await: GCC 12 destroys a lambda's captures made
  // inside the awaited expression twice.
  std::function<bool()> current = [this, shown = tab] {
    if (model.activeBrowser() != shown) return false;
    check();
    return true;
  };
  Task<bool> waiting = tab->agent().waitForFramedStep(std::move(current));
  const bool drawn = co_await std::move(waiting);
  check();
  // Frames that drew nothing by the deadline: the next pass judges the page as it is.
  if (!drawn) framedStepLooks = kFramedStepLooks;
}

Task<OracleEntryOutcome> PreparationRun::enterSentCode(std::optional<std::string> approvedEmail) {
  co_return co_await tavix::enterSentCode(modelRef, tab, std::move(approvedEmail), sentCodeProgress, checker());
}

void PreparationRun::keepLearnedSteps() {
  if (!run || !tab) return;
  tab->preparation().learnedSteps = LearnedApplicationSteps{.runID = run->id,
                                                            .fromFirstStep = progress.fromFirstStep,
                                                            .formStepSeen = progress.formStepSeen,
                                                            .firstStepSeen = progress.firstStepSeen,
                                                            .resumeUploadSeen = progress.resumeUploadSeen};
}

void PreparationRun::setMessage(const std::string& message) {
  model.preparation().preparationMessage = message;
  if (tab) tab->preparation().preparationMessage = message;
}

}  // namespace tavix
