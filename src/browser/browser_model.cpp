// Construction, the web view with its configuration, and the four browser commands.
#include "browser/browser_model.h"
#include "browser/page_questions.h"

#include "answers/answer_scope.h"

#include "browser/agent/page_agent.h"
#include "browser/attachment/document_attachment.h"
#include "browser/diagnostics/preparation_diagnostics.h"
#include "browser/fill/form_filler.h"
#include "browser/form/application_form.h"
#include "browser/manual/manual_preparation.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/sign_in/workday_sign_in.h"
#include "browser/linkedin/linkedin_session.h"
#include "browser/review/submission_review.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <stdexcept>

#include "platform/crypto/random.h"
#include "platform/crypto/sha256.h"
#include "platform_ui/web/web_context.h"
#include "platform_ui/web/web_messages.h"
#include "scripts/automation_cursor.h"
#include "scripts/frame_bridge.h"
#include "scripts/linked_in.h"
#include "service/desktop_service.h"

namespace tavix {

using namespace tavix::scripts;

void BrowserDependencies::requireComplete() const {
  const char* missing = !documents         ? "documents"
                        : !answerMemory    ? "answer memory"
                        : !answerOverrides ? "answer overrides"
                        : !tour            ? "tour events"
                        : !teaching        ? "teaching corrections"
                        : !siteSessions    ? "site sessions"
                        : !diagnostics     ? "diagnostics recorder"
                                           : nullptr;
  if (missing) throw std::invalid_argument(std::string("A browser needs its ") + missing + ".");
}

std::shared_ptr<BrowserModel> BrowserModel::create(std::shared_ptr<DesktopService> service,
                                                   BrowserDependencies dependencies,
                                                   std::shared_ptr<WebsiteDataStore> websiteDataStore,
                                                   std::optional<PopupConfiguration> popupConfiguration) {
  dependencies.requireComplete();
  auto model = std::shared_ptr<BrowserModel>(new BrowserModel(std::move(service), std::move(dependencies),
                                                              std::move(websiteDataStore),
                                                              std::move(popupConfiguration), nullptr));
  model->form().connectAnswerMemory();
  return model;
}

std::shared_ptr<BrowserModel> BrowserModel::makeChildTab(std::shared_ptr<DesktopService> service,
                                                         std::optional<PopupConfiguration> popupConfiguration,
                                                         const BrowserModel& opener) {
  dependencies_.requireComplete();
  auto model = std::shared_ptr<BrowserModel>(new BrowserModel(std::move(service), dependencies_, websiteDataStore_,
                                                              std::move(popupConfiguration), opener.webView()));
  model->form().connectAnswerMemory();
  return model;
}

BrowserModel::BrowserModel(std::shared_ptr<DesktopService> service, BrowserDependencies dependencies,
                           std::shared_ptr<WebsiteDataStore> websiteDataStore,
                           std::optional<PopupConfiguration> configuration, WebKitWebView* opener)
    : tabID(crypto::randomUuid()),
      popupConfiguration(std::move(configuration)),
      pageRevision(crypto::randomUuid()),
      service_(service),
      dependencies_(std::move(dependencies)),
      websiteDataStore_(websiteDataStore ? std::move(websiteDataStore) : WebsiteDataStore::defaultStore()) {
  makeComponents();
  buildWebView(opener);
}

void BrowserModel::makeComponents() {
  auto make = [this](auto& slot) {
    slot = std::make_unique<typename std::decay_t<decltype(slot)>::element_type>(*this, *this);
    components_.push_back(slot.get());
  };
  make(form_);
  make(fill_);
  make(review_);
  make(attachment_);
  make(agent_);
  make(preparation_);
  make(prompts_);
  make(diagnostics_);
  make(signIn_);
  make(manual_);
  make(linkedIn_);
}

BrowserModel::~BrowserModel() {
  cancelLoadTimer();
  pageMessages_.disconnect();
  teachingClicks_.disconnect();
  frameDocuments_.disconnect();
  framesGone_.disconnect();
  for (auto& [id, connection] : tabObservations) connection.disconnect();
  if (preparation().preparationTask) preparation().preparationTask->cancel();
  // The components go before the web view they work on, the last made first.
  components_.clear();
  manual_.reset();
  linkedIn_.reset();
  signIn_.reset();
  diagnostics_.reset();
  prompts_.reset();
  preparation_.reset();
  agent_.reset();
  attachment_.reset();
  review_.reset();
  fill_.reset();
  form_.reset();
  for (gulong handler : viewHandlers_) g_signal_handler_disconnect(webView_, handler);
  webFrames_.reset();
  g_object_unref(contentManager_);
  // Destroying the view takes it out of its window and makes every other holder (a container, a
  // toolkit wrapper made for it) let go, so that it is finalised and its page and web process end.
  gtk_widget_destroy(GTK_WIDGET(webView_));
  g_object_unref(webView_);
}

namespace {

// The user scripts every browser view carries, made once for the process: a user script cannot be
// changed once made, and making one copies and converts its whole text (the frame bridge alone is
// over a hundred kilobytes), which each new tab would otherwise do again before its load starts.
const std::vector<WebKitUserScript*>& browserUserScripts() {
  static const std::vector<WebKitUserScript*> scripts = [] {
    auto make = [](const std::string& source, WebKitUserContentInjectedFrames frames,
                   WebKitUserScriptInjectionTime time) {
      return webkit_user_script_new(source.c_str(), frames, time, nullptr, nullptr);
    };
    return std::vector<WebKitUserScript*>{
        make(automationCursorScript(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START),
        make(frameScannerBridgeScript(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START),
        // The "vornApply" channel is the web extension's, installed in every frame's page world so
        // that each message carries the frame that posted it; registering a handler of that name
        // here would hide it. The model hears the channel through its frame tracker.
        make(linkedInSelectedJobScript(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END),
    };
  }();
  return scripts;
}

}  // namespace

void BrowserModel::buildWebView(WebKitWebView* opener) {
  contentManager_ = webkit_user_content_manager_new();
  for (WebKitUserScript* script : browserUserScripts()) webkit_user_content_manager_add_script(contentManager_, script);

  // Each view gets its own copy of the settings, so that turning on window opening for one click
  // never reaches the page that opened it or another tab.
  WebKitSettings* base = nullptr;
  if (popupConfiguration && popupConfiguration->settings) {
    base = WEBKIT_SETTINGS(g_object_ref(popupConfiguration->settings));
  } else if (popupConfiguration && popupConfiguration->relatedView) {
    base = WEBKIT_SETTINGS(g_object_ref(webkit_web_view_get_settings(popupConfiguration->relatedView)));
  } else {
    base = webkit_settings_new();
  }
  WebKitSettings* settings = copySettings(base);
  g_object_unref(base);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, TRUE);
  applyCompositingDefault(settings);

  // A page-opened window shares its opener's web process (and so its context and data store). A
  // tab the browser opens itself starts in its opener's process too when the two share a data
  // store: only the process is shared (each view keeps its own settings, scripts and channel), and
  // it saves starting a web process for every tab. A later navigation to another site moves the
  // tab to a process of its own as WebKit decides.
  WebKitWebView* related = popupConfiguration && popupConfiguration->relatedView ? popupConfiguration->relatedView
                           : opener && webkit_web_view_get_context(opener) == websiteDataStore_->context() ? opener
                                                                                                           : nullptr;
  GObject* view = nullptr;
  if (related) {
    view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                 contentManager_, "settings", settings, nullptr));
    drawAfterFirstCommit(WEBKIT_WEB_VIEW(view));
  } else {
    view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", websiteDataStore_->context(),
                                 "user-content-manager", contentManager_, "settings", settings, nullptr));
  }
  g_object_unref(settings);
  webView_ = WEBKIT_WEB_VIEW(g_object_ref_sink(view));
  webFrames_ = std::make_unique<WebFrames>(webView_);
  pageMessages_ = webFrames_->signalPageMessage().connect([this](const FrameInfo& frame, const json::Json& body) {
    userContentController(webmsg::kMessageHandlerName, body, frame);
  });
  teachingClicks_ = webFrames_->signalTeachingClick().connect(
      [this](const FrameInfo& frame, const json::Json& body) { handleTeachingClick(body, frame); });
  selectedJobQuestion_ = webFrames_->ask(browser::selectedJobQuestion());
  // A new document in the application frame, or its removal, is a change of the page.
  frameDocuments_ = webFrames_->signalFrameAppeared().connect(
      [this](const FrameInfo& frame) { applicationFrameChanged(frame, false); });
  framesGone_ = webFrames_->signalFrameGone().connect([this](const FrameInfo& frame) { applicationFrameChanged(frame, true); });

  viewHandlers_ = {
      g_signal_connect(webView_, "load-changed", G_CALLBACK(&BrowserModel::onLoadChanged), this),
      g_signal_connect(webView_, "load-failed", G_CALLBACK(&BrowserModel::onLoadFailed), this),
      g_signal_connect(webView_, "decide-policy", G_CALLBACK(&BrowserModel::onDecidePolicy), this),
      g_signal_connect(webView_, "create", G_CALLBACK(&BrowserModel::onCreate), this),
      g_signal_connect(webView_, "close", G_CALLBACK(&BrowserModel::onClose), this),
      g_signal_connect(webView_, "run-file-chooser", G_CALLBACK(&BrowserModel::onRunFileChooser), this),
      g_signal_connect(webView_, "notify::title", G_CALLBACK(+[](WebKitWebView*, GParamSpec*, gpointer self) {
        auto* model = static_cast<BrowserModel*>(self);
        if (!model->isLoading.get()) model->pageTitleChanged();
      }), this),
      // While a load runs, the progress follows WebKit's estimate (never back below the start value).
      g_signal_connect(webView_, "notify::estimated-load-progress",
                       G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer self) {
                         auto* model = static_cast<BrowserModel*>(self);
                         const double estimate = webkit_web_view_get_estimated_load_progress(view);
                         if (model->isLoading.get() && estimate > model->progress.get()) model->progress = estimate;
                       }), this),
  };
}

void BrowserModel::goBack() {
  if (webkit_web_view_can_go_back(webView_)) webkit_web_view_go_back(webView_);
}

void BrowserModel::goForward() {
  if (webkit_web_view_can_go_forward(webView_)) webkit_web_view_go_forward(webView_);
}

void BrowserModel::reload() { webkit_web_view_reload(webView_); }

void BrowserModel::stopLoading() { webkit_web_view_stop_loading(webView_); }

void BrowserModel::setJavaScriptCanOpenWindows(bool allowed) {
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(webView_), allowed);
}

void BrowserModel::loadURL(const std::string& url) {
  webkit_web_view_load_uri(webView_, url.c_str());
  startLoadTimer();
}

// A load the browser starts that has not committed after the time-out is stopped, as a request
// time-out would end it, and fails with that reason. Its commit ends the timer: a committed page
// may go on loading as long as it takes.
void BrowserModel::startLoadTimer() {
  cancelLoadTimer();
  timedOutLoad_.reset();
  loadTimer_ = g_timeout_add(static_cast<guint>(loadTimeout.count()), +[](gpointer data) -> gboolean {
    auto* self = static_cast<BrowserModel*>(data);
    self->loadTimer_ = 0;
    self->loadTimedOut();
    return G_SOURCE_REMOVE;
  }, this);
}

void BrowserModel::loadTimedOut() {
  if (!webkit_web_view_is_loading(webView_)) return;
  const auto seconds = std::max<std::int64_t>(1, (loadTimeout.count() + 999) / 1000);
  timedOutLoad_ = "The page could not be loaded: the site did not answer within " + std::to_string(seconds) +
                  (seconds == 1 ? " second." : " seconds.");
  webkit_web_view_stop_loading(webView_);
  // Stopping a load that never reached the network process's answer may end it without any failure
  // report: the time-out is then reported here, and a late "cancelled" report stays silent.
  if (timedOutLoad_) {
    std::string message = *std::exchange(timedOutLoad_, std::nullopt);
    const GError reason{WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, message.data()};
    navigationFailed(&reason);
  }
}

void BrowserModel::cancelLoadTimer() {
  if (loadTimer_ != 0) g_source_remove(loadTimer_);
  loadTimer_ = 0;
}

std::string BrowserModel::workdayCredentialScope() const {
  if (auto client = service_.lock(); client && client->cloudAccount()) {
    return accountScope(client->cloudAccount()->cloudAIURL(), client->cloudAccount()->accountSubject());
  }
  return accountScope(std::nullopt, std::nullopt);
}

}  // namespace tavix
