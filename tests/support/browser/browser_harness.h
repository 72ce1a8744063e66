// A web view for browser tests, in a few lines:
//
//   BrowserHarness browser;                               // server, context, view, window
//   browser.load(browser.server().url("/sites/engine/hello.html"));
//   json title = browser.run("return document.title + suffix;", {{"suffix", "!"}});
//
// The view sits in a Gtk::OffscreenWindow (or a visible Gtk::Window) of 1100×850, in a web context
// of its own that loads the web-process extension and sends every host except loopback through
// the fixture server acting as a proxy. The blocking helpers run the main loop until done; never
// call them from inside a task.
#pragma once

#include <gtkmm.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform_ui/native_input/native_input.h"
#include "platform_ui/web/frame_info.h"
#include "platform_ui/web/web_frames.h"
#include "support/browser/fixture_server.h"

namespace tavix::testing {

// Runs the default main context until `done` holds (true) or `timeout` passes (false).
bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

using namespace std::chrono_literals;

// Runs `start` (which points a frame at another address) and waits until a subframe whose address
// contains `urlPart` has loaded its new document (its DOMContentLoaded): a frame that has only
// appeared may not hold its elements yet. Throws std::runtime_error after `timeout`.
FrameInfo frameLoadedAfter(WebFrames& frames, const std::function<void()>& start, const std::string& urlPart,
                           std::chrono::milliseconds timeout = 30s);

class BrowserHarness {
 public:
  enum class WindowKind { kOffscreen, kVisible };
  struct Options {
    WindowKind window = WindowKind::kOffscreen;
    bool sandbox = false;  // WebKit's bubblewrap sandbox around the web process
  };

  BrowserHarness() : BrowserHarness(Options{}) {}
  explicit BrowserHarness(Options options);
  BrowserHarness(const BrowserHarness&) = delete;
  BrowserHarness& operator=(const BrowserHarness&) = delete;
  ~BrowserHarness();

  [[nodiscard]] FixtureServer& server() { return server_; }
  // Lets the view load the fixture site `host` over https (its web context trusts the server's
  // test certificate for that host).
  void trustFixtureHost(const std::string& host) {
    webkit_web_context_allow_tls_certificate_for_host(context_, server_.tlsCertificate(), host.c_str());
  }
  [[nodiscard]] WebKitWebView* view() const { return view_; }
  [[nodiscard]] WebFrames& webFrames() { return *frames_; }
  // Destroys the view's frame tracker, as the view's owner does when the view goes; afterwards
  // only pumping and waiting may be used.
  void endFrameTracking() { frames_.reset(); }
  // Closes the view as its owner does when a tab closes: the frame tracker goes, then the view.
  // Afterwards only pumping and waiting may be used.
  void closeView();
  // Destroys the view while its frame tracker stays (the view's window destroyed with it in it).
  void destroyView();
  [[nodiscard]] Gtk::Window& window() { return *window_; }

  // Loads `url` and waits until the load finished and the extension reported the main frame.
  // Throws std::runtime_error when the load fails or takes longer than `timeout`. The default
  // time-outs here are back-stops sized for a loaded two-core machine starting WebKit's processes;
  // a healthy case finishes far sooner.
  void load(const std::string& url, std::chrono::milliseconds timeout = 60s);
  // The same with `html` as the document's text, at the address `baseUrl`.
  void loadHtml(const std::string& html, const std::string& baseUrl, std::chrono::milliseconds timeout = 60s);

  // Runs an async function body in the main frame; arguments are bound by name.
  nlohmann::json run(const std::string& body, nlohmann::json arguments = nlohmann::json::object(),
                     std::chrono::milliseconds timeout = 30s);
  // The same in any frame.
  nlohmann::json call(const FrameInfo& frame, const std::string& body,
                      nlohmann::json arguments = nlohmann::json::object(),
                      std::chrono::milliseconds timeout = 30s);

  // The live frames as the UI process knows them, main frame first.
  [[nodiscard]] std::vector<FrameInfo> frames() const { return frames_->frames(); }
  // Waits for a frame whose address contains `urlPart` (and is not the main frame unless asked).
  FrameInfo waitForFrame(const std::string& urlPart, bool mainFrame = false,
                         std::chrono::milliseconds timeout = 30s);

  // Runs the main loop until `done` is true; false when `timeout` passed first.
  bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s);
  // Runs the main loop for `duration`.
  void pump(std::chrono::milliseconds duration);

  // Centre of the element `selector` in the main frame, in page points.
  PagePoint centerOf(const std::string& selector);
  // Native click on the centre of an element of the main frame (an iframe's element: give the
  // iframe's selector and an offset from its top-left corner instead).
  void click(const std::string& selector);
  void clickAt(PagePoint point) { sendClick(view_, point); }
  void typeText(const std::string& text) { tavix::typeText(view_, text); }
  void key(unsigned keyval, unsigned modifiers = kNoModifier) { sendKey(view_, keyval, modifiers); }

  // A snapshot of the visible part of the page; width and height 0 when WebKit gave none.
  struct Snapshot {
    int width = 0;
    int height = 0;
    // Colour of the pixel at (x, y) as 0xRRGGBB.
    std::function<unsigned(int, int)> pixel;
  };
  Snapshot snapshot();

 private:
  void loadWith(const std::function<void()>& start, const std::string& url, std::chrono::milliseconds timeout);

  Options options_;
  FixtureServer server_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool viewDestroyed_ = false;
  std::unique_ptr<Gtk::Window> window_;
  std::unique_ptr<WebFrames> frames_;
};

}  // namespace tavix::testing
