// Test support for the browser suites: a root BrowserModel whose web views reach the fixture sites
// through the fixture server's proxy, shown in an offscreen window, with blocking helpers that run
// the main loop (never call them from inside a task).
#pragma once

#include <gtkmm.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "browser/browser_model.h"
#include "browser/fake_browser_dependencies.h"
#include "browser/form/application_form.h"
#include "answers/auto_apply_question.h"
#include "platform/async/task.h"
#include "platform_ui/native_input/native_input.h"
#include "platform_ui/web/web_context.h"
#include "service/desktop_service.h"
#include "service/service_test_support.h"
#include "support/browser/browser_harness.h"
#include "support/browser/fixture_server.h"

namespace tavix {
// Readable failures for the assist states the tests compare.
inline void PrintTo(const ApplicationForm::AssistState& state, std::ostream* out) {
  *out << "state " << static_cast<int>(state.kind) << " \"" << state.message << "\"";
}
}  // namespace tavix

namespace tavix::testing {

using namespace std::chrono_literals;
using json = nlohmann::json;

// A mail spool of its own for a test whose sites send e-mail, named before the fixture sites and
// the stand-in start (they read TAVIX_FIXTURE_MAIL_SPOOL).
inline std::filesystem::path freshMailSpool() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavix-mail-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder for the mail spool");
  const auto spool = std::filesystem::path(pattern) / "spool.jsonl";
  ::setenv("TAVIX_FIXTURE_MAIL_SPOOL", spool.c_str(), 1);
  return spool;
}

class BrowserFixture : public ::testing::Test {
 protected:
  BrowserFixture() : BrowserFixture(std::filesystem::path()) {}
  // The fixture sites append the e-mail they send to `mailSpool` (none: the mail is in their record only).
  explicit BrowserFixture(std::filesystem::path mailSpool) : BrowserFixture(std::filesystem::path(), std::move(mailSpool)) {}
  // The fixture sites of `root` (none: the checkout's own).
  BrowserFixture(std::filesystem::path root, std::filesystem::path mailSpool)
      : server_(std::move(root), std::move(mailSpool)) {
    Gtk::Main::init_gtkmm_internals();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    useHttpProxy(data, server_.proxyUri(), {"127.0.0.1", "localhost", "::1"});
    WebKitWebContext* context = makeWebContext(data);
    g_object_unref(data);
    store_ = WebsiteDataStore::make(context, /*persistent=*/false);
    g_object_unref(context);
    DesktopService::Options options;
    options.cloud = std::make_shared<FakeCloudAccount>();
    options.unitTestHost = true;
    service_ = DesktopService::create(localService_.url(), "token", options);
    browser_ = BrowserModel::create(service_, fakes_->dependencies(), store_);
    window_.set_default_size(1100, 850);
    window_.set_size_request(1100, 850);
    window_.show();
    show(browser_);
  }

  ~BrowserFixture() override {
    fileChecks_.disconnect();
    if (GtkWidget* shown = window_.get_child() ? window_.get_child()->gobj() : nullptr) {
      gtk_container_remove(GTK_CONTAINER(window_.gobj()), shown);
    }
  }

  // Shows the tab's view in the window in place of the view shown before (a view must be mapped to
  // load at full speed; the window holds one child).
  void show(const std::shared_ptr<BrowserModel>& tab) {
    GtkWidget* view = GTK_WIDGET(tab->webView());
    if (Gtk::Widget* shown = window_.get_child(); shown && shown->gobj() != view) {
      gtk_container_remove(GTK_CONTAINER(window_.gobj()), shown->gobj());
    }
    moveWebView(tab->webView(), window_);
    gtk_widget_show(view);
    ASSERT_TRUE(waitUntil([&] { return gtk_widget_get_allocated_width(view) == 1100; }, 10s))
        << "the view was not laid out in the window";
  }

  [[nodiscard]] std::string site(const std::string& hostAndPath) const { return "http://" + hostAndPath; }

  // The same fixture page over https: the tabs' context trusts the fixture server's test
  // certificate for this one host (every other host keeps the normal certificate checks).
  [[nodiscard]] std::string secureSite(const std::string& hostAndPath) const {
    const std::string host = hostAndPath.substr(0, hostAndPath.find('/'));
    webkit_web_context_allow_tls_certificate_for_host(store_->context(), server_.tlsCertificate(), host.c_str());
    return "https://" + hostAndPath;
  }

  bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
    return tavix::testing::runMainLoopUntil(done, timeout);
  }

  void pump(std::chrono::milliseconds duration) {
    const gint64 until = g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    waitUntil([&] { return g_get_monotonic_time() >= until; }, duration + 1s);
  }

  // Waits until the tab finished loading `url` (or any page when empty) and its main frame reported.
  void waitForPage(const std::shared_ptr<BrowserModel>& tab, const std::string& urlPart = "") {
    ASSERT_TRUE(waitUntil([&] {
      const char* uri = webkit_web_view_get_uri(tab->webView());
      return tab->applicationPageLoaded && !tab->isLoading.get() && tab->webFrames().mainFrame() &&
             uri && std::string(uri).find(urlPart) != std::string::npos;
    })) << "page did not load: " << urlPart;
  }

  // Typed navigation, then the wait for its page.
  void load(const std::shared_ptr<BrowserModel>& tab, const std::string& url) {
    tab->navigate(url);
    waitForPage(tab, url.substr(url.find("://") + 3));
  }

  json runIn(const std::shared_ptr<BrowserModel>& tab, const FrameInfo& frame, const std::string& body,
             json arguments = json::object()) {
    FrameInfo target = frame;
    target.documentGeneration = 0;
    return blockOn(tab->webFrames().call(target, body, std::move(arguments), 30s));
  }

  json run(const std::shared_ptr<BrowserModel>& tab, const std::string& body, json arguments = json::object()) {
    return blockOn(tab->callInMainFrame(body, std::move(arguments)));
  }

  // The live subframe whose address contains `urlPart`.
  FrameInfo frameOf(const std::shared_ptr<BrowserModel>& tab, const std::string& urlPart) {
    std::optional<FrameInfo> found;
    waitUntil([&] {
      for (const auto& frame : tab->webFrames().frames()) {
        if (!frame.isMainFrame && frame.url.find(urlPart) != std::string::npos) {
          found = frame;
          return true;
        }
      }
      return false;
    });
    if (!found) throw std::runtime_error("no frame " + urlPart);
    return *found;
  }

  // Opens a question for a test's own page messages of `type` (from any frame, any number of them):
  // the browser asks for its own kinds only.
  WebFrames::OpenQuestion askForTestMessages(const std::shared_ptr<BrowserModel>& tab, const std::string& type) {
    return tab->webFrames().ask({type, 64u << 10, webmsg::PageMessageSource::kAnyFrame, false, ""});
  }

  // Posts `message` from `frame`, then a marker from the same frame, and waits until the marker
  // arrived: the frame's messages arrive in order, so by then the browser has handled `message`,
  // or it never reached the browser.
  void postSettled(const std::shared_ptr<BrowserModel>& tab, const FrameInfo& frame, const json& message) {
    static int markers = 0;
    const std::string label = "settled-" + std::to_string(++markers);
    WebFrames::OpenQuestion markersHeard = askForTestMessages(tab, "test-settled");
    bool seen = false;
    sigc::connection listener = tab->webFrames().signalPageMessage().connect([&](const FrameInfo&, const json& body) {
      seen |= body.value("type", "") == "test-settled" && body.value("label", "") == label;
    });
    post(tab, frame, message);
    post(tab, frame, {{"type", "test-settled"}, {"label", label}});
    const bool arrived = waitUntil([&] { return seen; }, 30s);
    listener.disconnect();
    ASSERT_TRUE(arrived) << "the frame's marker did not arrive after " << message.dump();
  }

  // The frame posts a message on the "vornApply" channel, as its page scripts do.
  void post(const std::shared_ptr<BrowserModel>& tab, const FrameInfo& frame, const json& message) {
    runIn(tab, frame, "window.webkit.messageHandlers.vornApply.postMessage(message); return true;",
          {{"message", message}});
  }

  // Centre of an element of the main frame, scrolled into view.
  PagePoint centerOf(const std::shared_ptr<BrowserModel>& tab, const std::string& selector) {
    const json point = run(tab,
                           "const e = document.querySelector(selector); e.scrollIntoView({block: 'center'});"
                           "const r = e.getBoundingClientRect(); return {x: r.left + r.width / 2, y: r.top + r.height / 2};",
                           {{"selector", selector}});
    return {point.at("x").get<double>(), point.at("y").get<double>()};
  }

  // Puts an upload-target mark into the main frame; `fileCheckRan_` turns true once the check of a
  // handed file took it off (its page call ran there). Await one more call of the main frame before
  // looking at what the check did with its answer.
  void markUploadTarget() {
    fileChecksQuestion_ = askForTestMessages(browser_, "test-marks-cleared");
    fileChecks_ = browser_->webFrames().signalPageMessage().connect([this](const FrameInfo&, const json& body) {
      if (body.is_object() && body.value("type", "") == "test-marks-cleared") fileCheckRan_ = true;
    });
    run(browser_,
        "const mark = document.createElement('div'); mark.dataset.vornApplyUploadTarget = 'true';"
        "document.body.append(mark);"
        "new MutationObserver(() => window.webkit.messageHandlers.vornApply.postMessage({type: 'test-marks-cleared'}))"
        "  .observe(mark, {attributes: true});"
        "return true;");
  }

  // The local service's next plan: one planned answer for the field "first_name".
  void queuePlan() {
    localService_.replyJson(200, R"({"policy": {"mode": "guided", "reason": ""},
      "plan": {"planned": [{"id": "first_name", "label": "First Name", "type": "text", "value": "Ada"}],
               "manual": [], "ignored": [], "summary": {"safe": 1, "manual": 0, "ignored": 0}}})");
  }

  FixtureServer server_;
  ScriptedServer localService_;
  std::shared_ptr<WebsiteDataStore> store_;
  std::shared_ptr<DesktopService> service_;
  // What the tabs of the test depend on; a test sets the handlers it fakes.
  std::shared_ptr<FakeBrowserDependencies> fakes_ = FakeBrowserDependencies::make();
  Gtk::OffscreenWindow window_;
  std::shared_ptr<BrowserModel> browser_;
  bool fileCheckRan_ = false;
  WebFrames::OpenQuestion fileChecksQuestion_;
  sigc::connection fileChecks_;
};

inline Job jobAt(const std::string& id, const std::string& url) {
  Job job;
  job.id = id;
  job.url = url;
  job.targetURL = url;
  job.title = "Senior Backend Engineer";
  job.company = "Example Careers";
  job.policy.mode = "guided";
  return job;
}

// An end-of-batch question with the field's label, type and options, asked by one job per address.
inline AutoApplyQuestion askedBy(std::string id, std::string label, std::string type,
                                 std::vector<FormOption> options, std::vector<std::string> jobURLs) {
  AutoApplyQuestion question;
  question.id = std::move(id);
  question.field = {.id = question.id, .label = std::move(label), .type = std::move(type)};
  if (!options.empty()) question.field.options = std::move(options);
  for (const auto& url : jobURLs) question.jobs.push_back(jobAt(url, url));
  return question;
}

// The message of what a task threw, or "" when it returned.
template <typename T>
std::string failureOf(Task<T> task) {
  try {
    blockOn(std::move(task));
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

}  // namespace tavix::testing
