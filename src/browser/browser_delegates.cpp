// What the browser does with WebKit's navigation events and requests: page-state flags, finished-
// page follow-ups, the scheme filter, the top-level navigation decision, new windows as tabs,
// window.close(), and the page's file chooser.
//
// WebKitGTK's policy request does not say which frame a navigation targets, so the main-frame
// rules (the LinkedIn external apply and the navigation decision) run when the main frame's load
// starts or is redirected, with the link activation the policy saw for that address. load-failed
// covers failures before and after commit, and load-finished still follows it.
#include "browser/browser_model.h"
#include "browser/attachment/attachment_support.h"
#include "browser/attachment/document_attachment.h"
#include "browser/form/application_form.h"
#include "sites/url_rules.h"
#include "browser/load_failure.h"
#include "browser/review/submission_review.h"
#include "platform/async/spawn.h"

namespace tavix {

namespace {

Task<void> keepingAlive(std::shared_ptr<BrowserModel> model, Task<void> work) { co_await work; }

Task<FileInputActivation> heardActivation(Continuation<FileInputActivation> heard) { co_return co_await heard; }

// The file-input activation behind a chooser: the latest one of the last seconds that no chooser
// used yet, or the one the web process reports just after the chooser's request (the two travel
// separately; a busy machine may hold either back for a while); none after three seconds.
Task<std::optional<FileInputActivation>> chooserActivation(std::shared_ptr<BrowserModel> model) {
  if (auto recent = model->webFrames().takeFileInputActivation(std::chrono::milliseconds(5'000))) co_return recent;
  Continuation<FileInputActivation> heard;
  sigc::connection listening = model->webFrames().signalFileInputActivated().connect(
      [heard](const FileInputActivation& activation) mutable { heard.resume(activation); });
  std::optional<FileInputActivation> activation;
  try {
    FileInputActivation reported = co_await withTimeout(std::chrono::milliseconds(3'000), heardActivation(heard));
    (void)model->webFrames().takeFileInputActivation(std::chrono::milliseconds(3'000));  // used by this chooser
    activation = std::move(reported);
  } catch (const std::exception&) {
    // No report: not the application's chooser.
  }
  listening.disconnect();
  co_return activation;
}

// Whether queued documents may go to a chooser that `frame` opened: the application frame's, in
// the document the scan read. Without one, the main frame's, or that of a frame on an application
// host (the inspector's attach asks every frame to open its upload control); never an
// advertisement's, a video's or a job board's.
bool opensApplicationChooser(const BrowserModel& model, const FrameInfo& frame) {
  if (model.applicationFrame) return frame.sameDocument(*model.applicationFrame);
  if (frame.isMainFrame) return true;
  const std::optional<std::string> host = url_rules::normalizedHost(frame.url);
  if (!host || url_rules::isJobBoardFrameHost(*host)) return false;
  return model.trustedApplicationHosts.contains(*host) || url_rules::isRecognizedApplicationHost(*host);
}

// The status of a main-frame error answer (400 and above) that carries no body, else none.
std::optional<guint> emptyMainFrameErrorAnswer(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return std::nullopt;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const guint status = webkit_uri_response_get_status_code(response);
  const bool empty = headers && soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
                     soup_message_headers_get_content_length(headers) == 0;
  if (status < 400 || !empty) return std::nullopt;
  return status;
}

}  // namespace

std::string browser::loadFailureMessage(std::string_view domain, std::string_view message, std::string_view failingURI) {
  const std::optional<std::string> host = url_rules::lowerCasedHost(failingURI);
  if (!host) return std::string(message);
  if (domain == "g-resolver-error-quark") {
    return "No site was found at " + *host + ". Check the address and try again.";
  }
  if (domain == "g-tls-error-quark") {
    return "Tavix did not open " + *host + ": the site's security certificate is not trusted.";
  }
  return std::string(message);
}

void BrowserModel::onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* model = static_cast<BrowserModel*>(self);
  const char* uri = webkit_web_view_get_uri(view);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      model->navigationFailed_ = false;
      model->mainFrameNavigationBegins(uri ? uri : "");
      model->navigationStarted();
      break;
    case WEBKIT_LOAD_REDIRECTED:
      model->mainFrameNavigationBegins(uri ? uri : "");
      break;
    case WEBKIT_LOAD_COMMITTED:
      model->cancelLoadTimer();
      model->committedURL_ = uri ? std::optional<std::string>(uri) : std::nullopt;
      model->navigationCommitted();
      break;
    case WEBKIT_LOAD_FINISHED:
      model->cancelLoadTimer();
      if (model->navigationFailed_) {
        // The failure was reported already; a failed page starts no finished-page work. The field
        // keeps naming the address that failed.
        const std::string failedAddress = model->address.get();
        model->updateNavigationState();
        if (model->loadFailure.get()) model->address = failedAddress;
      } else {
        model->navigationFinished();
      }
      break;
  }
}

gboolean BrowserModel::onLoadFailed(WebKitWebView*, WebKitLoadEvent, char* failingURI, GError* error, gpointer self) {
  auto* model = static_cast<BrowserModel*>(self);
  const std::string failing = failingURI ? failingURI : "";
  if (error) {
    std::string message = browser::loadFailureMessage(g_quark_to_string(error->domain), error->message, failing);
    const GError said{error->domain, error->code, message.data()};
    model->navigationFailed(&said);
  } else {
    model->navigationFailed(error);
  }
  // A failure that is shown names the address that failed in the field, not the page shown before it.
  if (model->loadFailure.get() && !failing.empty()) model->address = failing;
  return TRUE;  // no error page: the failure is shown as the assist state
}

gboolean BrowserModel::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer self) {
  return static_cast<BrowserModel*>(self)->decidePolicy(decision, type) ? TRUE : FALSE;
}

GtkWidget* BrowserModel::onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  WebKitWebView* created = static_cast<BrowserModel*>(self)->createWebView(action);
  // WebKit takes the returned view as its own reference; the tab keeps its own.
  return created ? GTK_WIDGET(g_object_ref(created)) : nullptr;
}

void BrowserModel::onClose(WebKitWebView*, gpointer self) {
  auto* model = static_cast<BrowserModel*>(self);
  if (auto owner = model->tabOwner_.lock()) owner->closeTab(model->tabID);
}

gboolean BrowserModel::onRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self) {
  static_cast<BrowserModel*>(self)->runFileChooser(request);
  return TRUE;
}

void BrowserModel::navigationStarted() {
  unshownResponse_.reset();
  resetApplicationState();
  loadFailure = std::nullopt;
  isLoading = true;
  progress = 0.18;
  updateNavigationState();
}

void BrowserModel::mainFrameNavigationBegins(const std::string& destination) {
  const std::optional<std::string> canonical = url_rules::canonicalURL(destination);
  const bool linkActivation = lastLinkActivation_ == destination;
  lastLinkActivation_.reset();
  const std::optional<std::string> decided = std::exchange(decidedNavigation_, std::nullopt);
  if (destination.empty()) return;
  const std::optional<std::string> host = url_rules::normalizedHost(destination);
  if (opensNextApplyNavigationInTab && host && !url_rules::isLinkedInHost(*host)) {
    opensNextApplyNavigationInTab = false;
    ownerOrSelf()->openTab(destination, std::nullopt, shared_from_this());
    webkit_web_view_stop_loading(webView_);
    return;
  }
  // Loads the browser started itself were decided before they began.
  if (decided && decided == canonical) return;
  if (canonical == url_rules::canonicalURL(committedURL_)) return;
  const bool recognised =
      host && (url_rules::isRecognizedApplicationHost(*host) || url_rules::isRecognizedAuthenticationHost(*host));
  prepareForNavigation(destination, linkActivation || recognised);
}

void BrowserModel::navigationCommitted() { applicationDocumentCommitted = true; }

void BrowserModel::navigationFinished() {
  applicationDocumentCommitted = true;
  applicationPageLoaded = true;
  isLoading = false;
  progress = 1.0;
  updateNavigationState();
  auto self = shared_from_this();
  if (pendingRescanAfterNavigation) {
    pendingRescanAfterNavigation = false;
    runInPage(keepingAlive(self, form().scanForUser()));
  }
  runInTab(keepingAlive(self, dependencies_.siteSessions->detectConfirmedSubmission(*this)));
  if (isLinkedInPage()) runInTab(keepingAlive(self, dependencies_.siteSessions->refreshLinkedInSession(*this)));
}

void BrowserModel::pageTitleChanged() {
  updateTitle();
  if (!review().awaitsUsersSubmission() && !review().awaitingSubmissionResultUntil) return;  // nothing to confirm
  runInTab(keepingAlive(shared_from_this(), dependencies_.siteSessions->detectConfirmedSubmission(*this)));
}

// Failures before and after commit end the same way: loading ends, a pending rescan is dropped and
// the failure is shown. A load that was cancelled (the user stopped it, another navigation replaced
// it, the browser diverted it to a tab) is no failure to show, unless the load timer stopped it.
void BrowserModel::navigationFailed(const GError* error) {
  navigationFailed_ = true;
  cancelLoadTimer();
  isLoading = false;
  pendingRescanAfterNavigation = false;
  const bool interrupted =
      error && error->domain == WEBKIT_POLICY_ERROR && error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE;
  const std::optional<std::string> unshown = interrupted ? std::exchange(unshownResponse_, std::nullopt) : std::nullopt;
  const bool stopped = error && error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED;
  const std::optional<std::string> timedOut = stopped ? std::exchange(timedOutLoad_, std::nullopt) : std::nullopt;
  const bool cancelled = (stopped && !timedOut) || (interrupted && !unshown);
  if (!cancelled) {
    const std::string message = unshown    ? *unshown
                                : timedOut ? *timedOut
                                : error    ? error->message
                                           : "The page could not be loaded.";
    form().assistState = ApplicationForm::AssistState::failed(message);
    loadFailure = message;
  }
  updateNavigationState();
  isLoading = false;
}

bool BrowserModel::decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // An error answer without a body (what a proxy gives for a host it cannot reach) would show as
    // an empty page: it is refused, and the load ends as a failure with its reason.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    // A navigation the page starts itself names its target only here: when the load starts, the
    // view still shows the page's own address. The LinkedIn external Apply's next navigation away
    // from LinkedIn opens in a new tab instead of this one.
    if (opensNextApplyNavigationInTab && webkit_response_policy_decision_is_main_frame_main_resource(response)) {
      const char* target = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      const std::optional<std::string> host = target ? url_rules::normalizedHost(target) : std::nullopt;
      if (target && (!host || !url_rules::isLinkedInHost(*host))) {
        opensNextApplyNavigationInTab = false;
        webkit_policy_decision_ignore(decision);
        ownerOrSelf()->openTab(target, std::nullopt, shared_from_this());
        return true;
      }
    }
    if (const std::optional<guint> status = emptyMainFrameErrorAnswer(response)) {
      unshownResponse_ = "The page could not be loaded: the site answered with HTTP status " + std::to_string(*status) + ".";
      webkit_policy_decision_ignore(decision);
      return true;
    }
    noteUnshownResponse(response);
    return false;  // responses keep WebKit's handling
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return false;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string url = uri ? uri : "";
  const std::string scheme = url_rules::urlScheme(url);
  if (!scheme.empty() && scheme != "http" && scheme != "https" && scheme != "about") {
    webkit_policy_decision_ignore(decision);  // silently: no message, no other application
    return true;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    lastLinkActivation_ = url;
  }
  webkit_policy_decision_use(decision);
  return true;
}

// WebKit drops a main-frame response whose content type it cannot show unless it is an attachment
// (which it downloads). Such a load ends like a cancelled one, so the reason is noted here.
void BrowserModel::noteUnshownResponse(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return;  // a subframe's: not ours
  unshownResponse_.reset();
  if (webkit_response_policy_decision_is_mime_type_supported(decision)) return;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  if (disposition && g_ascii_strncasecmp(disposition, "attachment", 10) == 0) return;
  const guint status = webkit_uri_response_get_status_code(response);
  if (status >= 400) {
    unshownResponse_ = "The page could not be loaded: the site answered with HTTP status " + std::to_string(status) + ".";
  } else {
    const char* type = webkit_uri_response_get_mime_type(response);
    unshownResponse_ = std::string("The page could not be shown: the site sent ") +
                       (type && *type ? type : "content of no known type") + ".";
  }
}

WebKitWebView* BrowserModel::createWebView(WebKitNavigationAction* action) {
  opensNextApplyNavigationInTab = false;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  PopupConfiguration configuration;
  configuration.relatedView = webView_;
  auto tab = ownerOrSelf()->openTab(uri ? uri : "", configuration, shared_from_this());
  return tab ? tab->webView() : nullptr;
}

void BrowserModel::runFileChooser(WebKitFileChooserRequest* request) {
  if (!attachment().pendingUploads.empty() && attachment().pendingUploadsExpired()) {
    // The queue's time is up: it serves no chooser any more.
    attachment().pendingUploads.clear();
    attachment().documentReadyForPage = false;
  }
  g_object_ref(request);
  const bool multiple = webkit_file_chooser_request_get_select_multiple(request);
  auto answer = [](std::shared_ptr<BrowserModel> model, WebKitFileChooserRequest* request, bool multiple) -> Task<void> {
    std::vector<std::string>& queued = model->attachment().pendingUploads;
    if (!queued.empty()) {
      // The frame that activated a file input as the chooser opened; without such a report the
      // chooser is not the application's.
      const std::optional<FileInputActivation> activation = co_await chooserActivation(model);
      if (activation && !queued.empty() && opensApplicationChooser(*model, activation->frame)) {
        const std::string file = queued.front();
        queued.erase(queued.begin());
        const char* files[] = {file.c_str(), nullptr};
        webkit_file_chooser_request_select_files(request, files);
        model->attachment().documentReadyForPage = !queued.empty();
        model->attachment().verifyWebsiteDetectedFile(attachment_support::lastPathComponent(file));
        g_object_unref(request);
        co_return;
      }
    }
    std::vector<std::string> chosen;
    try {
      chosen = co_await model->dependencies_.documents->runOpenPanel(*model, multiple);
    } catch (...) {
      chosen.clear();
    }
    if (chosen.empty()) {
      webkit_file_chooser_request_cancel(request);
    } else {
      std::vector<const char*> files;
      for (const auto& path : chosen) files.push_back(path.c_str());
      files.push_back(nullptr);
      webkit_file_chooser_request_select_files(request, files.data());
      model->attachment().verifyWebsiteDetectedFile(attachment_support::lastPathComponent(chosen.front()));
    }
    g_object_unref(request);
  };
  spawn(answer(shared_from_this(), request, multiple));
}

}  // namespace tavix
