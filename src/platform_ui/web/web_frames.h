// The frames of one web view, as the web-process extension reports them, and calls into them.
//
// Owner: whoever owns the web view (one WebFrames per view, made before the view's first load and
// destroyed before the view). Every message from the web process is checked before it is used:
// payload type, process token of the current main document, a frame id that is known and alive,
// and the document generation that frame shows now. Main thread only.
#pragma once

#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>
#include <sigc++/sigc++.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/task.h"
#include "platform_ui/web/frame_info.h"

namespace tavix {

// A file input activated in a frame: the page is about to open its file chooser.
struct FileInputActivation {
  FrameInfo frame;
  nlohmann::json input;     // {id, name, multiple, accept} as the extension read them
  std::int64_t atMicros;    // g_get_monotonic_time() when it arrived
};

class WebFrames {
 public:
  explicit WebFrames(WebKitWebView* view);
  WebFrames(const WebFrames&) = delete;
  WebFrames& operator=(const WebFrames&) = delete;
  // Fails calls still waiting with kFrameGone.
  ~WebFrames();
  // When the view's web process ends (crash, memory limit, terminated), its frames are reported
  // gone, calls waiting in them fail at once with kTransport, and later calls into them with
  // kFrameGone; the next load starts a new process whose frames are reported as usual.
  // When the view is destroyed first, its frames are reported gone and calls fail with kFrameGone,
  // as when this object goes.

  // The view, or null once it was destroyed.
  [[nodiscard]] WebKitWebView* view() const;

  // The main frame's current document, once the extension reported it.
  [[nodiscard]] std::optional<FrameInfo> mainFrame() const;
  // Live frames of the current web process, main frame first, then in order of appearance.
  [[nodiscard]] std::vector<FrameInfo> frames() const;
  // The current document of a live frame.
  [[nodiscard]] std::optional<FrameInfo> frame(std::uint64_t processToken, std::uint64_t frameId) const;
  // Whether the frame still shows the document `frame` names.
  [[nodiscard]] bool isCurrent(const FrameInfo& frame) const;

  // Runs `body`, the body of an async JavaScript function, in the frame's page world; each member
  // of `arguments` (a JSON object; null counts as {}) is a parameter of that name. Returns the
  // JSON of the value the function returns (null for undefined). Throws FrameCallError when the
  // body throws or the frame is gone or changed document (a generation of 0 accepts any
  // document), TimeoutError after `timeout`, CancellationError at once when the caller is
  // cancelled (the page function is not stopped; its late result is dropped).
  // A strict Content-Security-Policy does not block it, but eval inside the body stays blocked.
  // The task does not need this object: when it or the view goes first, the call fails with
  // kFrameGone.
  Task<nlohmann::json> call(FrameInfo frame, std::string body, nlohmann::json arguments,
                            std::chrono::milliseconds timeout);

  // Asks the extension for the frames it knows now (also frames whose document never reported).
  // Fails with kFrameGone when this object or the view went first.
  Task<std::vector<FrameInfo>> listFrames(std::chrono::milliseconds timeout);

  // The latest file-input activation if it arrived at most `maxAge` ago. It is taken: one activation
  // stands behind one chooser, so a later chooser never inherits it.
  [[nodiscard]] std::optional<FileInputActivation> takeFileInputActivation(std::chrono::milliseconds maxAge);

  // Signals, emitted on the main thread with checked frames:
  // a frame got a new document (before its scripts ran); its document finished parsing; it went.
  sigc::signal<void(const FrameInfo&)>& signalFrameAppeared() { return frameAppeared_; }
  sigc::signal<void(const FrameInfo&)>& signalFrameLoaded() { return frameLoaded_; }
  sigc::signal<void(const FrameInfo&)>& signalFrameGone() { return frameGone_; }
  // window.webkit.messageHandlers.vornApply.postMessage(body) from a frame's current document.
  sigc::signal<void(const FrameInfo&, const nlohmann::json&)>& signalPageMessage() { return pageMessage_; }
  sigc::signal<void(const FileInputActivation&)>& signalFileInputActivated() { return fileInputActivated_; }

 private:
  struct Shared;  // outlives this object while calls are in flight

  static gboolean onUserMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static void onProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void onViewDestroyed(gpointer self, GObject* view);
  void processTerminated(WebKitWebProcessTerminationReason reason);
  void viewDestroyed();
  void forgetFrames();
  bool handleUserMessage(WebKitUserMessage* message);
  void frameAppeared(FrameInfo frame);
  void frameGone(std::uint64_t token, std::uint64_t frameId);

  // The calls hold the shared state, never this object, which may go before they start.
  static Task<nlohmann::json> runCall(std::shared_ptr<Shared> shared, FrameInfo frame, std::string body,
                                      nlohmann::json arguments, std::chrono::milliseconds timeout);
  static Task<nlohmann::json> callMainFrame(std::shared_ptr<Shared> shared, FrameInfo frame, std::string body,
                                            nlohmann::json arguments);
  static Task<nlohmann::json> callThroughExtension(std::shared_ptr<Shared> shared, FrameInfo frame,
                                                   std::string body, nlohmann::json arguments);
  static Task<std::vector<FrameInfo>> listFramesOf(std::shared_ptr<Shared> shared, std::chrono::milliseconds timeout);

  gulong messageHandler_ = 0;
  gulong terminationHandler_ = 0;
  std::shared_ptr<Shared> shared_;
  sigc::signal<void(const FrameInfo&)> frameAppeared_;
  sigc::signal<void(const FrameInfo&)> frameLoaded_;
  sigc::signal<void(const FrameInfo&)> frameGone_;
  sigc::signal<void(const FrameInfo&, const nlohmann::json&)> pageMessage_;
  sigc::signal<void(const FileInputActivation&)> fileInputActivated_;
};

}  // namespace tavix
