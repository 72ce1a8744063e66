#pragma once
// DesktopService: the application's client of the Corvane local service and the owner of the state
// the workspace shows from it. The workspace makes one (create()), calls start() once it is on
// screen and stop() before it lets the object go. Everything runs on the main context.
//
// The object launches the service as a child process on 127.0.0.1 with a bearer token made for
// that launch, sends every local request through request(), hands the cloud session to the
// service, and publishes the job queue. Work that suspends captures lifecycleID_ first and drops
// its result when stop() has renewed it meanwhile.

#include <chrono>
#include <filesystem>
#include <set>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/form_field.h"
#include "model/job.h"
#include "model/plan.h"
#include "model/wire_agent.h"
#include "model/wire_assist.h"
#include "model/wire_declared.h"
#include "model/wire_queue.h"
#include "model/wire_review.h"
#include "platform/async/task.h"
#include "platform/json/json.h"
#include "platform/observation/published.h"
#include "service/cloud_account.h"
#include "cloud/hosted_document_cache.h"
#include "model/wire_resume_editor.h"
#include "service/document_request_cache.h"
#include "service/local_request_rules.h"
#include "service/resume_filename_store.h"
#include "service/runtime_discovery.h"
#include "service/service_records.h"

namespace tavix {

class ChildProcess;
class UserDefaults;

// The guided tour's events that the service reports: a catalog page applied, a tailored résumé
// ready for a job that has one. The workspace hands one in; main thread only.
class ServiceTourEvents {
 public:
  virtual ~ServiceTourEvents() = default;
  virtual void recordSearched() = 0;
  virtual void recordTailored(const std::string& jobURL) = 0;
};

// What a test may replace; the application uses the defaults.
struct DesktopServiceOptions {
  std::shared_ptr<CloudAccount> cloud;  // null: the shared cloud account
  std::function<RuntimeSearchContext()> runtimeSearch = RuntimeSearchContext::current;
  // The application's environment as the child inherits it; null reads the process's.
  std::function<std::map<std::string, std::string>()> environment;
  // Draws the local service's port; null draws a free one from the service's range.
  std::function<int()> drawPort;
  bool unitTestHost = false;  // start() then only loads the search preferences
  // The pause between two hand-overs of the cloud session; null waits the 600 s of SessionPolicy
  // on the monotonic clock. Tests pass a pause that they end themselves.
  std::function<Task<void>()> cloudSessionSyncPause;
  // The pause between two polls of the pipeline and discovery monitors; null waits 2 s on the
  // monotonic clock. Tests pass a pause that they control.
  std::function<Task<void>()> pollPause;
  // What the guided tour hears of searches and tailoring; may be null.
  std::shared_ptr<ServiceTourEvents> tourEvents;
  // The user defaults of the pending applied jobs; null: the standard defaults.
  std::shared_ptr<UserDefaults> defaults;
  // Rewrites reviewed answers into the fields the context stores (a city choice becomes city,
  // residence and county answers) before they are saved; null: sent as they are.
  std::function<std::vector<PlannedField>(std::vector<PlannedField>)> reviewedFields;
};


class DesktopService : public ObservableObject, public std::enable_shared_from_this<DesktopService> {
 public:
  // The connection state of the local service; two failed states are equal when their messages are.
  struct State {
    enum class Case { starting, connected, failed };
    Case kind = Case::starting;
    std::string message;  // only for failed

    static State starting() { return {}; }
    static State connected() { return {Case::connected, {}}; }
    static State failed(std::string message) { return {Case::failed, std::move(message)}; }
    bool operator==(const State& other) const {
      return kind == other.kind && (kind != Case::failed || message == other.message);
    }
  };

  using Options = DesktopServiceOptions;

  // A client in the state `starting` with nothing launched; installs the connection observer.
  [[nodiscard]] static std::shared_ptr<DesktopService> create(Options options = {});
  // A client attached to a service already running at `loopbackURL`, which must be
  // "http://127.0.0.1:<port>" (std::invalid_argument otherwise).
  [[nodiscard]] static std::shared_ptr<DesktopService> create(const std::string& loopbackURL,
                                                              const std::string& bearerToken, Options options = {});
  ~DesktopService();
  DesktopService(const DesktopService&) = delete;
  DesktopService& operator=(const DesktopService&) = delete;

  // ---- Published state ----
  Published<State> state{*this, State::starting()};
  SharedPublished<std::vector<Job>> jobs{*this};
  Published<std::int64_t> jobsRevision{*this, 0};
  Published<std::optional<PipelineStats>> stats{*this};
  Published<std::optional<ProfileSummary>> profile{*this};
  Published<std::optional<PipelineRun>> pipeline{*this};
  Published<std::optional<std::string>> pipelineMessage{*this};
  Published<std::int64_t> resumeDocumentsRevision{*this, 0};
  Published<std::vector<BrowserReviewRun>> applicationReviews{*this};
  std::optional<std::string> resumeDocumentsUpdatedJobURL;
  DocumentRequestCache<DocumentsResponse> documentRequests{64};
  Published<std::map<std::string, std::string>> cloudTailoringJobs{*this};  // job URL -> UUID text
  Published<std::optional<ApplicantContext>> context{*this};
  std::optional<std::string> contextScope;
  Published<std::map<std::string, std::string>> contextProfileDrafts{*this};
  Published<std::map<std::int64_t, std::string>> contextAnswerDrafts{*this};
  Published<bool> isContextLoading{*this, false};
  Published<bool> isSavingContext{*this, false};
  Published<std::optional<std::string>> contextMessage{*this};
  Published<std::optional<GmailInbox>> gmailInbox{*this};
  Published<bool> isGmailLoading{*this, false};
  Published<std::optional<std::string>> gmailMessage{*this};
  Published<std::vector<CompanyDirectoryItem>> companies{*this};
  Published<std::optional<CompanyDirectorySummary>> companyDirectorySummary{*this};
  Published<bool> isCompanyDirectoryLoading{*this, false};
  Published<std::optional<std::string>> companyDirectoryMessage{*this};
  Published<std::optional<DailyDiscoveryStatus>> dailyDiscoveryStatus{*this};
  Published<std::optional<LatestJobSearch>> latestJobSearch{*this};
  Published<std::optional<std::string>> latestJobSearchError{*this};
  Published<bool> isStartingLatestSearch{*this, false};
  std::map<std::string, double> latestMatchWeights;
  Published<std::string> searchRolesDraft{*this};
  Published<std::string> searchSkillsDraft{*this};
  Published<std::string> searchCompaniesDraft{*this};
  Published<std::optional<CatalogSearchPolicy>> catalogSearchPolicy{*this};
  Published<std::string> searchLocationDraft{*this};
  Published<std::string> searchWorkModeDraft{*this};
  Published<std::optional<std::int64_t>> searchDaysDraft{*this};
  std::optional<TaskHandle<CatalogSearchPage>> catalogRequest;
  std::optional<std::string> catalogOwner;  // the session revision the catalog results belong to
  std::optional<std::string> catalogCriteria;
  std::optional<std::int64_t> catalogNextOffset;
  std::vector<std::string> catalogCompanyScope;
  std::optional<std::int64_t> pipelineStartingJobCount;
  // The local tailoring run each job's preparation waits for or last waited for, by job URL: batch
  // workers tailor different jobs at once, and one job's outcome must not drop another's run.
  std::map<std::string, PipelineRun> pendingTailoringRuns;
  std::optional<TaskHandle<void>> pipelineMonitorTask;
  std::optional<std::string> finalizedPipelineIdentity;
  bool syncingAppliedHistory = false;
  // Replaces the cloud-session hand-over before plan and preparation-run requests when set.
  std::function<Task<void>()> automationSessionSynchronizer;

  // The cloud account the service works for.
  [[nodiscard]] const std::shared_ptr<CloudAccount>& cloudAccount() const { return cloud_; }

  // ---- Lifecycle ----
  // Brings the state to connected or failed; never throws.
  Task<void> start();
  // Ends the current lifecycle: cancels its work, terminates the child, forgets address and token.
  void stop();
  // Reloads the job queue, one load at a time; every caller gets the one load's outcome.
  Task<void> refresh();

  // ---- Preparation runs and reviews ----
  Task<BrowserReviewRun> startEmbeddedPreparation(Job job, std::string tabID,
                                                  std::optional<std::string> parallelBatchID);
  Task<BrowserReviewRun> resumeEmbeddedPreparation(std::string id, bool revalidate);
  Task<EmbeddedBrowserDecision> embeddedDecision(std::string id, EmbeddedBrowserSnapshot snapshot,
                                                 std::string screenshot);
  // Never fails.
  Task<void> recordEmbeddedEvent(std::string id, std::string event, json::Json result,
                                 std::optional<EmbeddedBrowserAction> action);
  // Never fails.
  Task<void> stopBrowserPreparation(std::string id);
  Task<BrowserReviewRun> finishEmbeddedPreparation(std::string id, std::string tab, std::string url,
                                                   bool ready, std::string message, std::vector<std::string> missing);
  Task<void> parkApplicationReview(Job job, std::string message, std::optional<std::string> tabID,
                                   std::optional<std::string> url);
  Task<void> refreshApplicationReviews();
  // Retired automation entries: each fails with the message that preparation stays in Tavix.
  Task<BrowserReviewRun> startPlaywrightPreparation(Job job, std::string resume,
                                                    std::optional<std::string> coverLetter);
  Task<BrowserReviewRun> resumePlaywrightPreparation(std::string id);
  Task<void> openPlaywrightReview(std::string id);

  // ---- Assist ----
  Task<PlanResponse> plan(std::string url, std::vector<FormField> fields, bool contextOnly = false,
                          bool reuseContext = false, std::optional<std::string> applicationID = std::nullopt);
  Task<std::optional<std::string>> chooseResumeUpload(std::vector<std::map<std::string, std::string>> fields);
  Task<VisualProposalResponse> visualProposal(std::string prompt, std::string jpeg);
  // Stores reviewed answers in the applicant Context: through the cloud's context endpoints when a
  // cloud is configured (reviewed catalog choices to their own path), else POST /api/answers/save
  // of the local service. Transport and service errors are thrown.
  Task<SavedAnswersResponse> saveReviewedAnswers(std::string url, std::vector<PlannedField> answers);

  // ---- Applicant context (desktop_service_context.cpp) ----
  // Loads the context, one load at a time (joiners wait for it); does nothing while a context write
  // runs. Applies it keeping the user's edits; a failure is shown in contextMessage. Never fails.
  Task<void> refreshContext();
  // Publishes `context`, re-seeds the drafts (merging the edits of the same scope when
  // `preserveDrafts`) and records the scope.
  void applyContext(const ApplicantContext& newContext, bool preserveDrafts = false);
  void discardContextChanges();
  [[nodiscard]] bool contextHasChanges() const;
  [[nodiscard]] std::string profileDraft(const ContextProfileField& field) const;
  void updateProfileDraft(std::string text, const ContextProfileField& field);
  void resetProfileDraft(const ContextProfileField& field);
  [[nodiscard]] bool contextProfileWasEdited(const ContextProfileField& field) const;
  [[nodiscard]] std::string contextDraft(const ContextAnswer& answer) const;
  void updateContextDraft(std::string text, const ContextAnswer& answer);
  void resetContextDraft(const ContextAnswer& answer);
  [[nodiscard]] bool contextAnswerWasEdited(const ContextAnswer& answer) const;
  // Saves every edited draft in one request; reports in contextMessage ("Saved …" on success only).
  Task<void> saveContextChanges();
  // Adds one question and answer; true when the service stored it.
  Task<bool> addContextAnswer(std::string question, std::string answer);
  // Copies this computer's older reviewed answers into the signed-in cloud account, in batches of
  // at most 100 answers and 150,000 bytes; reports in contextMessage. Never fails.
  Task<void> importLegacyReviewedAnswers();

  // ---- Gmail (desktop_service_gmail.cpp) ----
  // GET /api/gmail/inbox into gmailInbox; a failure in gmailMessage. One load at a time; never fails.
  Task<void> refreshGmailInbox();
  // Switches e-mail verification through Gmail; republishes the inbox with the service's answer.
  Task<void> setGmailVerification(bool enabled, std::string recipient);
  // Asks the local service for the verification e-mail of `expectedURL` (or its candidates).
  Task<json::Json> resolveGmailVerification(std::string expectedURL, std::string recipient,
                                            std::optional<std::string> messageID,
                                            std::optional<double> requestedAfterSeconds, bool listChoices = false);

  // ---- Documents (desktop_service_documents.cpp) ----
  // The job's documents (with `baseResume`, those of the base résumé): from the cloud when one is
  // configured (a conditional download whose files are verified into Tavix/Documents of the
  // caches), else from the local service. Loads are shared per key within one account session and
  // their outcomes remembered; loaded once more when a remembered file is gone. A failure's message
  // is fit to show.
  Task<DocumentsResponse> documents(Job job, bool baseResume = false, bool forceRefresh = false);
  // The job's documents when they carry a tailored résumé file that exists; nothing otherwise,
  // also when the request fails. Never throws.
  Task<std::optional<DocumentsResponse>> reusableTailoredDocuments(Job job);
  // The documents request itself (the loader behind the request cache).
  Task<DocumentsResponse> fetchDocuments(Job job, bool baseResume);
  // Writes the envelope's files into the documents folder and returns its documents naming them.
  // Touches nothing of the service's, so a pool thread may run it.
  static DocumentsResponse cacheHostedDocuments(const DocumentTransferEnvelope& envelope);
  // "job|<url>", or "master|<url>" for the base résumé.
  [[nodiscard]] static std::string documentCacheKey(const std::string& url, bool baseResume = false);
  [[nodiscard]] std::string resumeFilenameScope() const;
  // The folder the documents are written to: Tavix/Documents in the user's caches.
  [[nodiscard]] static std::filesystem::path documentsFolder();
  HostedDocumentCache hostedDocumentCache;
  // The upload names of the résumés, applied to every job's documents this client returns.
  ResumeFilenameStore resumeFilenameStore;
  // The default upload name for the job: the profile's applicant name and the job's title.
  [[nodiscard]] std::string defaultResumeUploadName(const Job& job) const;
  // The documents with the résumé under their upload name, for this scope and job.
  [[nodiscard]] DocumentsResponse namedDocuments(DocumentsResponse documents, const std::string& scope,
                                                 const Job& job) const;
  // The same, read, hashed, written and flushed to disk on a pool thread (each file's write waits
  // for the disk).
  Task<DocumentsResponse> namedDocumentsOffMain(DocumentsResponse documents, std::string scope, Job job) const;

  // ---- Tailoring (desktop_service_tailoring.cpp) ----
  // Tailors the résumé for the job in the cloud (one run per job), then announces the documents and
  // reloads the queue. Without a cloud account starts the local pipeline's "tailor-job" run for the
  // job and returns once it started; the pipeline's completion reports its outcome.
  Task<void> tailorResume(Job job, std::string conditions = "", std::vector<std::string> skills = {},
                          bool respectEligibility = false);
  Task<DocumentsResponse> tailorResumeInCloud(Job job, std::string conditions, std::vector<std::string> skills,
                                              bool respectEligibility, std::optional<std::string> applicationID);
  [[nodiscard]] bool isCloudTailoringResume(const Job& job) const;
  [[nodiscard]] std::set<std::string> cloudTailoringKeys(const Job& job) const;
  // Runs `operation` while the job's keys are held in cloudTailoringJobs; a second run of the same
  // job fails at once.
  template <typename T>
  Task<T> withCloudTailoring(Job job, std::function<Task<T>()> operation);
  // The job when its title and a description of at least 100 characters are there, else the job
  // `load` returns, when that one is complete; else kDescriptionUnavailable.
  static Task<Job> completeTailoringSnapshot(Job job, std::function<Task<Job>(Job)> load);
  // Whether the job has its title and a description of at least 100 characters to tailor for.
  [[nodiscard]] static bool completeForTailoring(const Job& job);
  static constexpr const char* kDescriptionUnavailable =
      "The full job description is unavailable. Refresh this job before tailoring your résumé.";
  // A tailored résumé for the job, which the preparation attaches: the cloud's for a job that has
  // none to reuse, or without a cloud account the outcome of a local "tailor-job" run that is
  // started, adopted, or reconnected to after a failed wait (pendingTailoringRuns). Progress goes to
  // `status`; a failure says that no fields were filled.
  Task<DocumentsResponse> tailorResumeAndWait(Job job, std::optional<std::string> applicationID,
                                              std::function<void(std::string)> status);
  // A résumé tailored for a pasted job description: the job the cloud made for it and its documents.
  Task<std::pair<Job, DocumentsResponse>> customResume(std::string title, std::string company, std::string description,
                                                       std::string conditions, std::string requestID);
  Task<ResumeEditorState> loadResumeEditor(Job job);
  // Records `name` as the upload name of the job's résumé (on this computer only) and announces
  // the documents, which come back under that name.
  Task<DocumentsResponse> renameResume(Job job, std::string name);
  Task<std::pair<ResumeEditorState, DocumentsResponse>> updateResumeEditor(
      Job job, ResumeEditorState state, std::vector<ResumeEditorPoint> points, std::string action,
      std::string conditions, std::optional<std::int64_t> growthPercent, std::optional<bool> originalSpacing);

  // ---- Job queue ----
  // The job's record as its service holds it now. A record that names the job's title, employer or
  // place otherwise than the listed job (its posting read again: read when it said less, or by an
  // earlier reader) gives them to every listed job of its address, so that its card shows them
  // (jobsRevision raised); nothing changes for a record that names them as listed.
  Task<Job> detail(Job job);

  // Job operations of the workspace.
  // Removes the job from the published list on this computer only (no request) and raises jobsRevision.
  void hideExpiredJob(const Job& job);
  // Asks the local service which of these jobs' postings have expired and removes those from the
  // published list: applied and catalog jobs are left out, the first 300 others are checked, each
  // target URL once, ten to a request. Never fails: a failed or unreadable batch is skipped. Looks
  // at its task's cancellation before each batch and after a failed one.
  Task<void> validateAvailability(std::vector<Job> jobs);
  // POST /api/jobs/add; the added job. Refreshes the list afterwards only when `refreshAfter`.
  Task<Job> addJob(std::string url, bool refreshAfter = true);
  // Waits for a refresh in flight, then refreshes the list once more.
  Task<void> refreshAfterJobImport();
  // POST /api/jobs/delete, then a refresh; "The job was not deleted." when the service says so.
  Task<void> deleteJob(Job job);
  // POST /api/jobs/delete-all, then a refresh; the number of jobs deleted.
  Task<std::int64_t> deleteAllJobs();
  // POST /api/jobs/mark-applied; the job the service returned, which replaces every listed job of
  // the same address or target address (appended, jobsRevision raised). Then, without waiting, the
  // applied history is pushed to the cloud and the saved reviews are reloaded. Errors are thrown.
  Task<Job> markApplied(Job job);
  // Sets the search drafts from the preferences stored for the connected account under
  // "jobSearch.v2.<scope>"; every draft empty while no account is connected.
  void loadSearchPreferences();
  // Stores the drafts for the connected account (nothing while none is connected).
  void saveSearchPreferences();
  // Fetches the cloud's catalog policy into catalogSearchPolicy; drops a failure and a policy of an
  // earlier session.
  Task<void> loadCatalogSearchPolicy();

  // ---- Pipeline runs ----
  // POST /api/pipeline/start with the given options, then follows the run every 2 s until it ends;
  // the request's error is thrown and leaves the earlier run's state as it was.
  Task<void> startPipeline(std::string action, std::optional<std::vector<std::string>> companySlugs = std::nullopt,
                           std::optional<std::string> scopeLabel = std::nullopt,
                           std::optional<std::string> jobURL = std::nullopt,
                           std::optional<std::string> tailorConditions = std::nullopt,
                           std::optional<std::vector<std::string>> tailorSkills = std::nullopt,
                           bool respectEligibility = false);
  // POST /api/jobs/score-batch, then a refresh; the reply.
  Task<ScoreBatchResponse> scoreNextBatch(std::int64_t batchSize, bool isFirst);
  // One catalog page for a free-text role (30 at most), merged into the queue; the page's jobs.
  Task<std::vector<Job>> searchAndFetchJobs(std::string query);
  // "<startedAt>|<pid>|<action>", absent parts empty: tells one finished run from the next.
  [[nodiscard]] static std::string pipelineIdentity(const PipelineRun& run);

  // ---- Catalog search ----
  // One page of the catalog search with the drafts; every outcome is published, nothing thrown.
  Task<void> searchLatestJobs(bool continuePage = false,
                              std::optional<std::vector<std::string>> companySlugs = std::nullopt);
  // Cancels the page request in flight, if any.
  void stopLatestJobSearch();
  [[nodiscard]] bool latestSearchRunning() const { return isStartingLatestSearch.get(); }
  [[nodiscard]] bool canContinueLatestSearch() const { return catalogNextOffset.has_value(); }
  // The terms of a criteria text: split at new lines, commas and semicolons, trimmed, empty ones and
  // case-insensitive repeats dropped (the first spelling stays).
  [[nodiscard]] static std::vector<std::string> searchTerms(std::string_view text);
  // The found jobs not pointing at an applied job, then the queued jobs they do not replace.
  [[nodiscard]] static std::vector<Job> mergeSearchMatches(const std::vector<Job>& found,
                                                           const std::vector<Job>& queue);
  // POST /api/jobs/gpt-search with the first 8 roles, 20 skills and 12 companies; the found jobs
  // are merged into the queue. Every failure is thrown.
  Task<GPTJobSearchResult> searchJobsWithGPT();

  // ---- Company directory and daily discovery ----
  // GET /api/companies into companies and companyDirectorySummary; one load at a time; a failure
  // goes to companyDirectoryMessage.
  Task<void> refreshCompanyDirectory();
  // GET /api/discovery/daily into dailyDiscoveryStatus (absent on failure or null).
  Task<void> refreshDailyDiscoveryStatus();
  // A first-page catalog search with the current criteria.
  Task<void> startDailyDiscovery();
  // POST /api/discovery/roles, then the status again; errors are thrown.
  Task<void> saveDiscoveryRoles(std::vector<std::string> roles);
  // Follows scheduled role scans until its task is cancelled: polls the status every 30th pause
  // while connected and reloads the queue when a scan finished after the first status it saw.
  Task<void> monitorBackgroundDiscovery();
  [[nodiscard]] static bool shouldRefreshForDiscoveryCompletion(const std::optional<std::string>& observed,
                                                                const std::optional<std::string>& latest);

  // The scope of data kept per account, and the same with the cloud session revision.
  [[nodiscard]] std::string documentAccountScope() const;
  [[nodiscard]] std::string documentCacheScope() const;

  [[nodiscard]] const std::optional<std::string>& baseURL() const noexcept { return baseURL_; }
  [[nodiscard]] const std::string& lifecycleID() const noexcept { return lifecycleID_; }
  [[nodiscard]] CloudAccount& cloud() const noexcept { return *cloud_; }

  // The hand-over interval and the least remaining validity of a token handed to the service.
  struct SessionPolicy {
    static constexpr double syncIntervalSeconds = 600;
    static constexpr double minimumTokenValidity = 660;
  };

  explicit DesktopService(Options options);  // use create()

 private:
  friend class DesktopServiceTestPeer;

  // Local service host (launch and readiness).
  Task<void> ensureLocalService();
  Task<void> launchLocalService();
  // One child on one drawn port; false when another program took the port before the child listened.
  Task<bool> launchOnDrawnPort();
  Task<bool> healthCheck();
  [[nodiscard]] bool childRunning() const;

  // Transport: sends one local request and returns the body of its 2xx reply.
  Task<std::string> sendLocal(std::string path, std::string method, std::optional<json::Json> body);
  // Sends one request (to the cloud for the three context paths when the cloud is configured) and
  // decodes the reply into T off the main context.
  template <typename T>
  Task<T> request(std::string path, std::string method = "GET", std::optional<json::Json> body = std::nullopt);

  // Cloud session.
  Task<void> syncCloudSession();
  Task<void> syncAutomationSession();
  // Hands the signed-in session to the local service unless this copy of it has it already: the
  // workspace is usable as soon as the account connects, before the hand-over that follows the
  // connection, and the service refuses the account's reviews until it has the session.
  Task<void> handOverCloudSessionIfNeeded();
  void startCloudSessionRefresh();

  Task<void> refreshReviewsAfterChange();

  // A key's documents from the request cache, asked again when a newer load of the key superseded
  // the one awaited.
  Task<DocumentsResponse> currentDocuments(std::string key, bool forceRefresh,
                                           std::function<Task<DocumentsResponse>()> load);

  // Queue.
  Task<void> refreshQueue();
  Task<void> publishValidatedQueue(std::vector<Job> jobs);
  Task<void> syncAppliedHistory();
  [[nodiscard]] UserDefaults& appliedHistoryDefaults() const;
  // Registers a cloud run under the job's keys (throws when one holds them) and returns its id.
  std::string holdCloudTailoring(const Job& job);
  void releaseCloudTailoring(const std::string& run);
  Task<DocumentsResponse> requestTailoredResumeInCloud(Job job, std::string conditions,
                                                       std::vector<std::string> skills, bool respectEligibility,
                                                       std::optional<std::string> applicationID);
  void announceDocuments(const std::string& jobURL);
  void recordPendingApplied(const std::string& subject, const Job& job, const Job& returned);

  // Pipeline and search internals.
  Task<void> pollPause() const;
  Task<void> monitorPipeline();
  Task<void> finalizePipeline(PipelineRun run);
  Task<DocumentsResponse> tailorResumeLocallyAndWait(Job job, std::function<void(std::string)> status);
  // The poll of the waits for a pipeline run (GET /api/pipeline, published as `pipeline`), and the
  // pause between two polls (the monitor's).
  std::function<Task<PipelineRun>()> pipelinePoll();
  std::function<Task<void>()> pipelinePause();
  // Publishes the search and rebuilds latestMatchWeights when its results changed.
  void setLatestJobSearch(std::optional<LatestJobSearch> search);

  void installConnectionObserver();
  void connectionChanged(bool connected);

  Options options_;
  std::shared_ptr<CloudAccount> cloud_;
  std::shared_ptr<void> accountSubscription_;

  std::shared_ptr<ChildProcess> process_;
  std::optional<TaskHandle<void>> localServiceStartupTask_;
  std::optional<std::string> localServiceStartupID_;
  std::string lifecycleID_;
  std::optional<std::pair<std::string, TaskHandle<void>>> queueRefresh_;
  std::optional<std::pair<std::string, TaskHandle<void>>> contextRefresh_;
  std::string token_;
  std::optional<std::string> baseURL_;
  std::optional<TaskHandle<void>> cloudSessionRefreshTask_;
  // The session revision and the local service address of the last hand-over of a signed-in
  // session; none after a hand-over of no session.
  std::optional<std::pair<std::string, std::string>> sessionHandedOver_;
};

namespace detail {
// The decoding work for the thread pool, built outside the coroutine: GCC 12 mishandles lambda
// init-captures inside coroutine bodies.
template <typename T>
std::function<T()> replyDecoder(std::string text) {
  return [text = std::move(text)]() -> T { return json::decodeText<T>(text); };
}
}  // namespace detail

template <typename T>
Task<T> DesktopService::request(std::string path, std::string method, std::optional<json::Json> body) {
  if (auto routed = cloudRoutedPath(path); routed && cloud_->configured()) {
    const json::Json value = co_await cloud_->request(*routed, std::move(method), std::move(body), {});
    co_return json::decode<T>(value);
  }
  std::string text = co_await sendLocal(std::move(path), std::move(method), std::move(body));
  co_await checkCancellation();
  T decoded = co_await runOnThreadPool(detail::replyDecoder<T>(std::move(text)));
  co_await checkCancellation();
  co_return decoded;
}

template <typename T>
Task<T> DesktopService::withCloudTailoring(Job job, std::function<Task<T>()> operation) {
  const std::string run = holdCloudTailoring(job);
  std::exception_ptr failure;
  std::optional<T> value;
  try {
    co_await checkCancellation();
    value.emplace(co_await operation());
  } catch (...) {
    failure = std::current_exception();
  }
  releaseCloudTailoring(run);
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*value);
}

}  // namespace tavix
