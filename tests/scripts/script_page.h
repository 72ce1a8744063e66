// A browser page for the page-script suites: the harness's web view with the application's two
// document-start user scripts (automation cursor, frame bridge) optionally installed, and the
// vornApply messages the page posts collected in order.
#pragma once

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scripts/automation_cursor.h"
#include "scripts/frame_bridge.h"
#include "scripts/scan_fields.h"
#include "support/browser/browser_harness.h"

namespace tavix::scripts::testing {

using nlohmann::json;
using namespace std::chrono_literals;

struct PageMessage {
  FrameInfo frame;
  json body;
};

class ScriptPage {
 public:
  struct Options {
    bool cursor = false;  // install the automation cursor in every frame at document start
    bool bridge = false;  // install the frame bridge in every frame at document start
  };

  ScriptPage() : ScriptPage(Options{}) {}
  explicit ScriptPage(Options options) {
    WebKitUserContentManager* scripts = webkit_web_view_get_user_content_manager(browser_.view());
    auto install = [&](const std::string& text) {
      WebKitUserScript* script =
          webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(scripts, script);
      webkit_user_script_unref(script);
    };
    if (options.cursor) install(automationCursorScript());
    if (options.bridge) install(frameScannerBridgeScript());
    // Every kind the application's scripts post, from any frame, as often as they post it.
    for (const char* type : {"teaching-click", "frame-scan-result", "frame-scan-error", "frame-upload-target",
                             "linkedin-selected-job"}) {
      questions_.push_back(browser_.webFrames().ask({type, webmsg::kMaxPageMessageBytes}));
    }
    connection_ = browser_.webFrames().signalPageMessage().connect(
        [this](const FrameInfo& frame, const json& body) { messages_.push_back({frame, body}); });
  }
  ~ScriptPage() { connection_.disconnect(); }

  tavix::testing::BrowserHarness& browser() { return browser_; }

  // A fixture page under a made-up host, through the fixture server's proxy.
  void open(const std::string& hostAndPath) { browser_.load("http://" + hostAndPath); }

  json run(const std::string& body, json arguments = json::object(), std::chrono::milliseconds timeout = 20s) {
    return browser_.run(body, std::move(arguments), timeout);
  }

  // A full scan (or option discovery) of the main frame.
  json scan(json arguments = json::object()) { return run("return await " + scanFieldsScript(), std::move(arguments), 90s); }

  const std::vector<PageMessage>& messages() const { return messages_; }

  // Waits for the first message (from index `from` on) that `matches`; nullopt after `timeout`.
  std::optional<PageMessage> waitForMessage(const std::function<bool(const PageMessage&)>& matches,
                                            std::chrono::milliseconds timeout = 30s, std::size_t from = 0) {
    std::optional<PageMessage> found;
    browser_.waitUntil([&] {
      for (std::size_t i = from; i < messages_.size(); ++i) {
        if (matches(messages_[i])) {
          found = messages_[i];
          return true;
        }
      }
      return false;
    }, timeout);
    return found;
  }

 private:
  tavix::testing::BrowserHarness browser_;
  std::vector<PageMessage> messages_;
  std::vector<WebFrames::OpenQuestion> questions_;
  sigc::connection connection_;
};

// The field with this id attribute value on the page, as the scanner tagged it.
inline const json* fieldNamed(const json& fields, const std::string& name) {
  for (const auto& field : fields) {
    if (field.value("name", "") == name) return &field;
  }
  return nullptr;
}

}  // namespace tavix::scripts::testing
