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
#include "platform_ui/web/web_messages.h"

namespace tavix {

// A file input activated in a frame: the page is about to open its file chooser.
struct FileInputActivation {
  FrameInfo frame;
  nlohmann::json input;     // {id, name, multiple, accept} as the extension read them
  std::int64_t atMicros;    // g_get_monotonic_time() when it arrived
};

// A kind of page message the application waits for: messages of its "type" from the frames it
// names, each at most `maxBytes` of JSON text. A message no open question asks for, or larger than
// its question's bound, is dropped in the web process before its text crosses, and checked again
// here before it is parsed.
struct PageQuestion {
  std::string type;
  std::size_t maxBytes = 0;  // at most webmsg::kMaxPageMessageBytes
  webmsg::PageMessageSource from = webmsg::PageMessageSource::kAnyFrame;
  // One answer from each frame's document; later ones are dropped.
  bool oncePerDocument = false;
  // When not empty: only frames whose address has this host or a subdomain of it.
  std::string host;
  // When not empty: only messages whose "requestID" member is this string.
  std::string requestID;
};

class WebFrames {
  struct Shared;  // outlives this object while calls are in flight

 public:
  // An open question; closed when destroyed (or by close()). Outliving its WebFrames is harmless.
  class OpenQuestion {
   public:
    OpenQuestion() = default;
    OpenQuestion(OpenQuestion&& other) noexcept;
    OpenQuestion& operator=(OpenQuestion&& other) noexcept;
    OpenQuestion(const OpenQuestion&) = delete;
    OpenQuestion& operator=(const OpenQuestion&) = delete;
    ~OpenQuestion() { close(); }
    void close();
    [[nodiscard]] bool isOpen() const { return id_ != 0; }

   private:
    friend class WebFrames;
    OpenQuestion(std::weak_ptr<WebFrames::Shared> shared, std::uint64_t id) : shared_(std::move(shared)), id_(id) {}
    std::weak_ptr<WebFrames::Shared> shared_;
    std::uint64_t id_ = 0;
  };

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
  // The same call in the web extension's own script world of the frame (the main frame too): the
  // body sees the frame's document but none of the page's scripts, so a page that replaced its
  // built-ins or DOM prototypes, or put functions on window, cannot steer it; its result is
  // written by that world's own JSON. It carries no user gesture. Errors as for call().
  Task<nlohmann::json> callIsolated(FrameInfo frame, std::string body, nlohmann::json arguments,
                                    std::chrono::milliseconds timeout);

  // Asks the extension for the frames it knows now (also frames whose document never reported).
  // Fails with kFrameGone when this object or the view went first.
  Task<std::vector<FrameInfo>> listFrames(std::chrono::milliseconds timeout);

  // The latest file-input activation if it arrived at most `maxAge` ago. It is taken: one activation
  // stands behind one chooser, so a later chooser never inherits it.
  [[nodiscard]] std::optional<FileInputActivation> takeFileInputActivation(std::chrono::milliseconds maxAge);

  // Opens a question: page messages of its type from its frames reach signalPageMessage() while it
  // is open. The web process learns of it before any message sent after this returns (a call, a
  // load): a page's answer to something asked after this is heard.
  [[nodiscard]] OpenQuestion ask(PageQuestion question);

  // Arms learning mode's teaching click in `frame`'s document (its generation must be the current
  // one) and answers once the web process armed it: the user's next trusted click on a control
  // there arrives once on signalTeachingClick(). False when the view, the frame or that document is
  // gone; FrameCallError (kTransport) when the web process does not answer. The page cannot see or
  // undo the arming.
  Task<bool> armTeachingClick(const FrameInfo& frame);

  // Page messages that came from the web process (admitted there), whether or not taken here.
  [[nodiscard]] std::uint64_t pageMessagesArrived() const;

  // Signals, emitted on the main thread with checked frames:
  // a frame got a new document (before its scripts ran); its document finished parsing; it went.
  sigc::signal<void(const FrameInfo&)>& signalFrameAppeared() { return frameAppeared_; }
  sigc::signal<void(const FrameInfo&)>& signalFrameLoaded() { return frameLoaded_; }
  sigc::signal<void(const FrameInfo&)>& signalFrameGone() { return frameGone_; }
  // window.webkit.messageHandlers.vornApply.postMessage(body) from a frame's current document, for
  // an open question: an object whose "type" is the question's.
  sigc::signal<void(const FrameInfo&, const nlohmann::json&)>& signalPageMessage() { return pageMessage_; }
  sigc::signal<void(const FileInputActivation&)>& signalFileInputActivated() { return fileInputActivated_; }
  // The user's click in an armed frame: {label (text), x, y (integers, 0–1000 of the frame's viewport)}.
  sigc::signal<void(const FrameInfo&, const nlohmann::json&)>& signalTeachingClick() { return teachingClick_; }

 private:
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
                                                   std::string body, nlohmann::json arguments,
                                                   const char* messageName);
  static Task<nlohmann::json> runIsolatedCall(std::shared_ptr<Shared> shared, FrameInfo frame, std::string body,
                                              nlohmann::json arguments, std::chrono::milliseconds timeout);
  static Task<bool> armTeachingIn(std::shared_ptr<Shared> shared, FrameInfo frame);
  static Task<std::vector<FrameInfo>> listFramesOf(std::shared_ptr<Shared> shared, std::chrono::milliseconds timeout);

  gulong messageHandler_ = 0;
  gulong terminationHandler_ = 0;
  std::shared_ptr<Shared> shared_;
  sigc::signal<void(const FrameInfo&)> frameAppeared_;
  sigc::signal<void(const FrameInfo&)> frameLoaded_;
  sigc::signal<void(const FrameInfo&)> frameGone_;
  sigc::signal<void(const FrameInfo&, const nlohmann::json&)> pageMessage_;
  sigc::signal<void(const FileInputActivation&)> fileInputActivated_;
  sigc::signal<void(const FrameInfo&, const nlohmann::json&)> teachingClick_;
};

}  // namespace tavix
