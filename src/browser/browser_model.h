// BrowserModel: one tab of the embedded browser with its own web view, and the owner of the child
// tabs opened from it.
//
// Owner: the workspace holds the two root browsers, a root holds its child tabs, the auto-apply
// driver holds its workers. The model owns its web view, the view's frame tracker and the view's
// signal handlers; the view never holds the model. Main thread only.
//
// The model is the tab's core: the web view and its configuration, frames and frame calls, tabs
// and child tabs, navigation and its delegates, the routing of page messages, the page revision
// with the per-page reset, and the lifetimes of the tab's work (the page session and the tab
// scope). Its sources:
//   browser_model.cpp         construction, the web view and its configuration, the four commands
//   browser_tabs.cpp          tabs, child browsers, job selection, the page session and tab scope
//   browser_navigation.cpp    typed navigation, the navigation decision, navigation state
//   browser_delegates.cpp     load events, policy, new windows, window close, file chooser
//   browser_messages.cpp      the "vornApply" page messages and the teaching click
//   browser_page_state.cpp    the per-page reset, the scan abort, calls into frames
//   browser_workday.cpp       the Workday page test
// Every other family of the tab's members is a component in a folder of its own, made with the tab
// and reached through its accessor (browser_component.h): form/ (ApplicationForm), fill/
// (FormFiller), review/ (SubmissionReview), attachment/ (DocumentAttachment), agent/ (PageAgent),
// preparation/ (PreparationState), prompts/ (BrowserPrompts), diagnostics/
// (PreparationDiagnostics), sign_in/ (WorkdaySignIn), manual/ (ManualPreparation), linkedin/
// (LinkedInSession). A later family adds its folder and component the same way.
// What the tab takes from other subsystems (documents, answer memory and overrides, the tour,
// teaching, site sessions, diagnostics) is handed in at construction as BrowserDependencies
// (browser_dependencies.h): the workspace gives the root browser its own, a tab passes its own on.
#pragma once

#include <webkit2/webkit2.h>
#include <sigc++/sigc++.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "browser/browser_component.h"
#include "browser/browser_dependencies.h"
#include "browser/embedded_browser_scheduling.h"
#include "browser/website_data_store.h"
#include "model/form_field.h"
#include "model/job.h"
#include "model/plan.h"
#include "model/wire_agent.h"
#include "model/wire_declared.h"
#include "model/wire_review.h"
#include "platform/async/task.h"
#include "platform/crypto/random.h"
#include "platform/observation/published.h"
#include "platform_ui/web/frame_info.h"
#include "platform_ui/web/web_frames.h"
#include "platform_ui/web/worker_window.h"
#include "service/service_records.h"
#include "sites/action_waits.h"
#include "sites/page_state_rules.h"
#include "sites/prompt_requests.h"

namespace tavix {

class DesktopService;

// The failure of work whose page (or application frame) moved on to another document.
inline constexpr const char* kApplicationPageChanged = "The application page changed. Prepare the current page again.";

class BrowserModel : public ObservableObject, public std::enable_shared_from_this<BrowserModel> {
 public:
  // The only way to make one. A child tab gets the owner's dependencies and data store and, for a
  // page-opened window, WebKit's configuration; a worker gets its owner's dependencies and stores.
  // Throws std::invalid_argument when a dependency is missing.
  [[nodiscard]] static std::shared_ptr<BrowserModel> create(
      std::shared_ptr<DesktopService> service, BrowserDependencies dependencies,
      std::shared_ptr<WebsiteDataStore> websiteDataStore = nullptr,
      std::optional<PopupConfiguration> popupConfiguration = std::nullopt);
  ~BrowserModel() override;
  BrowserModel(const BrowserModel&) = delete;
  BrowserModel& operator=(const BrowserModel&) = delete;

  // ---- Construction and commands ----
  [[nodiscard]] WebKitWebView* webView() const { return webView_; }
  [[nodiscard]] WebFrames& webFrames() const { return *webFrames_; }
  [[nodiscard]] const std::shared_ptr<WebsiteDataStore>& websiteDataStore() const { return websiteDataStore_; }
  [[nodiscard]] std::shared_ptr<DesktopService> service() const { return service_.lock(); }
  void setService(const std::shared_ptr<DesktopService>& service) { service_ = service; }
  // The subsystems this tab depends on, as its maker handed them in.
  [[nodiscard]] const BrowserDependencies& dependencies() const { return dependencies_; }
  // The account scope that keys the upload receipts (and the Workday sign-ins and answers).
  [[nodiscard]] std::string workdayCredentialScope() const;

  // ---- Lifetimes ----
  // Work bound to the page the tab shows (a scan, a fill, a review pass, the rescan after a
  // redirect) runs in the page session, which ends at every page change (`resetApplicationState`)
  // and cancels that work. Other work of the tab (a submission and its confirmation, a preparation
  // that navigates) runs in the tab scope, which ends at `closeTab` and at the workspace's teardown
  // and takes the page session with it. Work started after the scope ended is cancelled at once.
  // The handle is the caller's to keep or drop.
  TaskHandle<void> runInPage(Task<void> work);
  TaskHandle<void> runInTab(Task<void> work);
  // Ends the tab scope of this tab and of its child tabs.
  void endTabScope();
  [[nodiscard]] bool tabScopeEnded() const { return tabScope_->isCancelled(); }

  // ---- Feature components (browser_component.h), made with the tab ----
  [[nodiscard]] ApplicationForm& form() const { return *form_; }
  [[nodiscard]] FormFiller& fill() const { return *fill_; }
  [[nodiscard]] SubmissionReview& review() const { return *review_; }
  [[nodiscard]] DocumentAttachment& attachment() const { return *attachment_; }
  [[nodiscard]] PageAgent& agent() const { return *agent_; }
  [[nodiscard]] PreparationState& preparation() const { return *preparation_; }
  [[nodiscard]] BrowserPrompts& prompts() const { return *prompts_; }
  [[nodiscard]] PreparationDiagnostics& diagnostics() const { return *diagnostics_; }
  [[nodiscard]] WorkdaySignIn& signIn() const { return *signIn_; }
  [[nodiscard]] ManualPreparation& manual() const { return *manual_; }
  [[nodiscard]] LinkedInSession& linkedIn() const { return *linkedIn_; }

  void goBack();
  void goForward();
  void reload();
  void stopLoading();

  // ---- Tabs ----
  [[nodiscard]] std::vector<std::shared_ptr<BrowserModel>> tabs();
  [[nodiscard]] std::shared_ptr<BrowserModel> activeBrowser();
  [[nodiscard]] std::string tabLabel() const;
  [[nodiscard]] std::shared_ptr<BrowserModel> tabOwner() const { return tabOwner_.lock(); }
  void selectTab(const std::string& id);
  std::shared_ptr<BrowserModel> openTab(const std::string& url, std::optional<PopupConfiguration> configuration,
                                        const std::shared_ptr<BrowserModel>& source);
  std::shared_ptr<BrowserModel> selectJobTab(const Job& job);
  void open(const Job& job);
  void closeTab(const std::string& id);
  void removeJobTabs(const std::optional<std::string>& jobID);
  void clearSelection();
  void updateSelectedJob(const Job& job);
  // Every tab's job takes the progress that `listed`, the service's job list, holds for its posting
  // (found by the posting address); a tab whose job the list does not hold keeps it as it is.
  void showListedProgress(const std::vector<Job>& listed);
  // Moving tabs between browsers (a batch worker hands its prepared tabs to its owner).
  // Empties `childTabs` and drops their observations, returning the tabs with their pages as they are.
  std::vector<std::shared_ptr<BrowserModel>> releaseChildTabs();
  // Takes `tab` as a child tab at the end of the strip, observed like an opened tab but not
  // selected; false (nothing changes) when a tab with its tabID is already here.
  bool adoptTab(const std::shared_ptr<BrowserModel>& tab);
  // Stops the page's load and stops hearing its page messages, as closing the tab does.
  void stopPage();

  // ---- Navigation ----
  void navigate(std::optional<std::string> text = std::nullopt);
  void openCompanyCareers(const std::string& careersURL);
  [[nodiscard]] bool isLinkedInPage() const;
  // A frame on a Workday tenant job site shows the page.
  [[nodiscard]] bool isWorkdayApplication() const;
  // The page's address names a site that adds résumé history entries as numbered rows in place,
  // each row opened by the section's Add control: a Workday tenant, the Phenom careers site of the
  // setting, an Oracle Candidate Experience application. (Any other Phenom site is known by its
  // markup, which the page's own expansion reads.)
  [[nodiscard]] bool addsHistoryRows() const;
  // Whether the page's script may open windows without a user gesture (the agent's clicks may).
  void setJavaScriptCanOpenWindows(bool allowed);
  // The two halves of a navigation the browser starts itself (also the form's, to the application
  // page a posting links to): the decision's state for `url`, then the load.
  void prepareForNavigation(const std::string& url, bool allowApplicationBridge);
  void loadURL(const std::string& url);

  // ---- Script messages ("vornApply") ----
  // A message posted by a frame of this view. It is checked and handled at once; only an accepted
  // frame-scan result goes on in a task of its own (its plan drafting), one at a time.
  void userContentController(const std::string& name, const json::Json& body, const FrameInfo& frame);
  // Arms learning mode's teaching click in the main frame and, when the application is embedded,
  // in its frame: the user's next click on a control there (a trusted event, read by the web
  // extension where page scripts cannot reach it) goes to the teaching dependency's
  // `captureTeachingCorrection`. A teaching click is heard only from a frame armed here, once, and
  // while the page is the one it was armed on. Answers whether the main frame was armed.
  Task<bool> armTeachingClick();

  // ---- The page's application state and the work on its form (the form itself: form/application_form.h) ----
  void resetApplicationState();
  void abortFieldScan();

  // Each page-script call is summed in the wait ledger under `where`, the line that asked for it.
  // Runs `body` as an async function in the application frame (the main frame when none). The call
  // is bound to the document the scan found there: when the frame shows another one, it runs
  // nowhere and throws kApplicationPageChanged.
  Task<json::Json> callInApplicationFrame(std::string body, json::Json arguments = json::Json::object(),
      wait_ledger::Where where = wait_ledger::Where::here());
  Task<json::Json> callInMainFrame(std::string body, json::Json arguments = json::Json::object(),
      wait_ledger::Where where = wait_ledger::Where::here());
  // The same call as callInApplicationFrame in the web extension's own script world of that frame:
  // the body reads and clicks the page's document with built-ins no page script can replace, and
  // nothing the page put on window is visible to it (WebFrames::callIsolated).
  Task<json::Json> callIsolatedInApplicationFrame(std::string body, json::Json arguments = json::Json::object(),
      wait_ledger::Where where = wait_ledger::Where::here());
  // Runs `body` in `frame`: bound to the frame's document unless its documentGeneration is 0 (then
  // it runs in whichever document the frame shows); a bound call whose document went throws
  // kApplicationPageChanged.
  Task<json::Json> callInFrame(FrameInfo frame, std::string body, json::Json arguments = json::Json::object(),
      wait_ledger::Where where = wait_ledger::Where::here());

  // ---- Stored state, in declaration order of the browser core ----
  const std::string tabID;
  bool isQueueJobTab = false;
  std::optional<std::string> careersURL;
  std::optional<std::string> returnTabID;
  Published<std::vector<std::shared_ptr<BrowserModel>>> childTabs{*this};
  Published<std::optional<std::string>> activeTabID{*this};
  std::map<std::string, sigc::connection> tabObservations;
  std::optional<PopupConfiguration> popupConfiguration;
  bool opensNextApplyNavigationInTab = false;
  std::shared_ptr<BrowserModel> embeddedApplicationTab;
  std::shared_ptr<EmbeddedBrowserScheduling> embeddedScheduling;
  std::unique_ptr<WorkerWindow> autoApplyWorkerWindow;
  Published<std::string> address{*this};
  Published<std::string> title{*this, "Application workspace"};
  Published<bool> isLoading{*this, false};
  Published<bool> canGoBack{*this, false};
  Published<bool> canGoForward{*this, false};
  Published<double> progress{*this, 0.0};
  // The failure of the last top-level load, as WebKit described it; none once another load starts.
  Published<std::optional<std::string>> loadFailure{*this};
  Published<std::optional<Job>> selectedJob{*this};
  bool applicationPageLoaded = false;
  bool applicationDocumentCommitted = false;
  std::string pageRevision;
  std::optional<FrameInfo> applicationFrame;
  std::optional<std::string> applicationFrameURL;
  std::set<std::string> trustedApplicationHosts;
  bool pendingRescanAfterNavigation = false;

  // How long a load the browser starts may take to commit; a load that has not committed by then
  // is stopped and fails with the load-failure message.
  std::chrono::milliseconds loadTimeout{30'000};

 private:
  friend class BrowserModelTestPeer;
  BrowserModel(std::shared_ptr<DesktopService> service, BrowserDependencies dependencies,
               std::shared_ptr<WebsiteDataStore> websiteDataStore, std::optional<PopupConfiguration> popupConfiguration,
               WebKitWebView* opener);
  // `create`, for a child tab this browser opens from `opener`'s page: the new view starts in the
  // opener's web process when both views use the same data store (a page-opened window always does).
  [[nodiscard]] std::shared_ptr<BrowserModel> makeChildTab(std::shared_ptr<DesktopService> service,
                                                           std::optional<PopupConfiguration> popupConfiguration,
                                                           const BrowserModel& opener);
  void buildWebView(WebKitWebView* opener);
  // The core's own code names the tab as its components do.
  [[nodiscard]] BrowserModel& browser() { return *this; }
  [[nodiscard]] const BrowserModel& browser() const { return *this; }
  // Makes the components, in the order the per-page reset reaches them.
  void makeComponents();
  void attachTab(const std::shared_ptr<BrowserModel>& tab);
  void updateNavigationState();
  // WebKitGTK may learn a page's title after the load finished; the tab label follows it.
  void updateTitle();
  void startLoadTimer();
  void cancelLoadTimer();
  // The load timer's end: stops a load still running, noting why for its failure.
  void loadTimedOut();

  // Delegates (browser_delegates.cpp).
  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, char* uri, GError* error, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void onClose(WebKitWebView* view, gpointer self);
  static gboolean onRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer self);
  void navigationStarted();
  void mainFrameNavigationBegins(const std::string& destination);
  void navigationCommitted();
  void navigationFinished();
  // The page changed its title without a load: a site that answers a submission in the same
  // document may say so there.
  void pageTitleChanged();
  void navigationFailed(const GError* error);
  bool decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void noteUnshownResponse(WebKitResponsePolicyDecision* decision);
  WebKitWebView* createWebView(WebKitNavigationAction* action);
  void runFileChooser(WebKitFileChooserRequest* request);
  std::shared_ptr<BrowserModel> ownerOrSelf();

  // Page state (browser_page_state.cpp).
  // The application frame shows another document or went: the page changed.
  void applicationFrameChanged(const FrameInfo& frame, bool gone);
  sigc::connection frameDocuments_;
  sigc::connection framesGone_;

  // Messages (browser_messages.cpp).
  void handleSelectedJobMessage(const json::Json& body, const FrameInfo& frame);
  void handleTeachingClick(const json::Json& body, const FrameInfo& frame);
  void handleFrameScanResult(const json::Json& body, const FrameInfo& frame);
  void handleFrameScanError(const json::Json& body, const FrameInfo& frame);

  std::weak_ptr<DesktopService> service_;
  BrowserDependencies dependencies_;
  // The tab scope, and the page session made from it anew at each page change.
  CancellationTokenPtr tabScope_ = CancellationToken::make();
  CancellationTokenPtr pageSession_ = tabScope_->makeChild();
  std::unique_ptr<ApplicationForm> form_;
  std::unique_ptr<FormFiller> fill_;
  std::unique_ptr<SubmissionReview> review_;
  std::unique_ptr<DocumentAttachment> attachment_;
  std::unique_ptr<PageAgent> agent_;
  std::unique_ptr<PreparationState> preparation_;
  std::unique_ptr<BrowserPrompts> prompts_;
  std::unique_ptr<PreparationDiagnostics> diagnostics_;
  std::unique_ptr<WorkdaySignIn> signIn_;
  std::unique_ptr<ManualPreparation> manual_;
  std::unique_ptr<LinkedInSession> linkedIn_;
  std::vector<BrowserComponent*> components_;  // in the order made
  std::weak_ptr<BrowserModel> tabOwner_;
  std::shared_ptr<WebsiteDataStore> websiteDataStore_;
  WebKitWebView* webView_ = nullptr;  // owned reference
  WebKitUserContentManager* contentManager_ = nullptr;  // owned reference
  std::unique_ptr<WebFrames> webFrames_;
  sigc::connection pageMessages_;
  sigc::connection teachingClicks_;
  // The selected job of a LinkedIn page, asked for as long as the tab lives.
  WebFrames::OpenQuestion selectedJobQuestion_;
  std::vector<gulong> viewHandlers_;
  guint loadTimer_ = 0;
  // The address the current main-frame navigation was decided for (the decision runs once).
  std::optional<std::string> decidedNavigation_;
  // The last link activation the policy allowed, matched to the main-frame navigation it starts.
  std::optional<std::string> lastLinkActivation_;
  // The address of the last committed main document.
  std::optional<std::string> committedURL_;
  // The current navigation failed: its load-finished event starts no finished-page work.
  bool navigationFailed_ = false;
  // Why WebKit will drop the current main-frame response (a content type it cannot show, such as a
  // proxy's empty error answer): the load then ends "interrupted by policy change", which is shown as
  // this failure instead of being taken for a cancelled load.
  std::optional<std::string> unshownResponse_;
  // Why the load timer stopped the current load: the "cancelled" failure that follows is shown as this.
  std::optional<std::string> timedOutLoad_;
  struct TeachingClickQuestion {
    std::string revision;
    std::vector<FrameInfo> armed;  // the documents armed
  };
  std::optional<TeachingClickQuestion> teachingClickQuestion_;
};

inline ApplicationForm& BrowserComponent::form() const { return browser_.form(); }
inline FormFiller& BrowserComponent::fill() const { return browser_.fill(); }
inline SubmissionReview& BrowserComponent::review() const { return browser_.review(); }
inline DocumentAttachment& BrowserComponent::attachment() const { return browser_.attachment(); }
inline PageAgent& BrowserComponent::agent() const { return browser_.agent(); }
inline PreparationState& BrowserComponent::preparation() const { return browser_.preparation(); }
inline BrowserPrompts& BrowserComponent::prompts() const { return browser_.prompts(); }
inline PreparationDiagnostics& BrowserComponent::diagnostics() const { return browser_.diagnostics(); }
inline WorkdaySignIn& BrowserComponent::signIn() const { return browser_.signIn(); }
inline ManualPreparation& BrowserComponent::manual() const { return browser_.manual(); }
inline LinkedInSession& BrowserComponent::linkedIn() const { return browser_.linkedIn(); }

}  // namespace tavix
