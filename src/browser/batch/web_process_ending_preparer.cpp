// The watch that ends a preparation whose web process ended.
#include "browser/batch/web_process_ending_preparer.h"

#include <glib.h>

#include <utility>
#include <vector>

#include "browser/browser_model.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/awaiters.h"

namespace tavix {

namespace {

// The web views of a preparation, watched for the end of their web process.
class WebProcessWatch {
 public:
  explicit WebProcessWatch(const std::vector<std::shared_ptr<BrowserModel>>& tabs) {
    for (const auto& tab : tabs) {
      WebKitWebView* view = tab->webView();
      g_object_ref(view);
      handlers_.emplace_back(view, g_signal_connect(view, "web-process-terminated", G_CALLBACK(&ended), this));
    }
  }
  WebProcessWatch(const WebProcessWatch&) = delete;
  WebProcessWatch& operator=(const WebProcessWatch&) = delete;
  ~WebProcessWatch() {
    for (auto [view, handler] : handlers_) {
      g_signal_handler_disconnect(view, handler);
      g_object_unref(view);
    }
  }
  Continuation<void> processEnded;

 private:
  static void ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
    static_cast<WebProcessWatch*>(self)->processEnded.fail(
        std::make_exception_ptr(DesktopServiceError::server(kWebProcessEnded)));
  }
  std::vector<std::pair<WebKitWebView*, gulong>> handlers_;
};

Task<void> untilProcessEnds(std::shared_ptr<WebProcessWatch> watch) { co_await watch->processEnded; }

Task<void> watchedPreparation(std::shared_ptr<BrowserModel> model, std::shared_ptr<ApplicationPreparer> preparer,
                              std::optional<BrowserReviewRun> resuming) {
  auto watch = std::make_shared<WebProcessWatch>(model->tabs());
  co_await race(preparer->prepare(*model, std::move(resuming)), untilProcessEnds(watch));
}

}  // namespace

WebProcessEndingPreparer::WebProcessEndingPreparer(std::shared_ptr<ApplicationPreparer> preparer)
    : preparer_(std::move(preparer)) {}

Task<void> WebProcessEndingPreparer::prepare(BrowserModel& model, std::optional<BrowserReviewRun> resuming) {
  return watchedPreparation(model.shared_from_this(), preparer_, std::move(resuming));
}

}  // namespace tavix
