#include "platform_ui/web/web_frames.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <string_view>
#include <sys/random.h>
#include <tuple>
#include <utility>

#include "platform/async/awaiters.h"
#include "platform/async/main_queue.h"
#include "platform_ui/web/call_messages.h"
#include "platform_ui/web/web_messages.h"

namespace tavix {

using nlohmann::json;

namespace {

using GObjectPtr = std::unique_ptr<GCancellable, decltype(&g_object_unref)>;

bool isIdentifier(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    if (!(letter || (i > 0 && c >= '0' && c <= '9'))) return false;
  }
  return true;
}

json normalizedArguments(json arguments) {
  if (arguments.is_null()) return json::object();
  if (!arguments.is_object()) {
    throw FrameCallError(FrameCallError::Kind::kBadArguments, "arguments must be a JSON object");
  }
  for (const auto& [name, value] : arguments.items()) {
    (void)value;
    if (!isIdentifier(name)) {
      throw FrameCallError(FrameCallError::Kind::kBadArguments,
                           "argument name is not an identifier: " + name);
    }
  }
  return arguments;
}

// A body travels to the web process as GVariant text, which holds UTF-8 only and ends at a NUL.
void checkBody(const std::string& body) {
  if (!g_utf8_validate(body.data(), static_cast<gssize>(body.size()), nullptr)) {
    throw FrameCallError(FrameCallError::Kind::kBadArguments, "the body is not UTF-8 text");
  }
}

FrameCallError::Kind kindOf(webmsg::CallErrorKind kind) {
  switch (kind) {
    case webmsg::CallErrorKind::kScript: return FrameCallError::Kind::kScript;
    case webmsg::CallErrorKind::kNoSuchFrame:
    case webmsg::CallErrorKind::kStaleProcess: return FrameCallError::Kind::kFrameGone;
    case webmsg::CallErrorKind::kDocumentChanged: return FrameCallError::Kind::kDocumentChanged;
    case webmsg::CallErrorKind::kBadArguments: return FrameCallError::Kind::kBadArguments;
    case webmsg::CallErrorKind::kNotSerializable: return FrameCallError::Kind::kNotSerializable;
    case webmsg::CallErrorKind::kAbandoned: return FrameCallError::Kind::kAbandoned;
    case webmsg::CallErrorKind::kNone: break;
  }
  return FrameCallError::Kind::kTransport;
}

template <typename T>
std::exception_ptr errorOf(T error) {
  return std::make_exception_ptr(std::move(error));
}

// Parses JSON text that came from the web process.
json parseResult(const char* text) {
  json value = json::parse(text ? text : "", nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    throw FrameCallError(FrameCallError::Kind::kTransport, "the web process sent a result that is not JSON");
  }
  return value;
}

// A result larger than any real one is refused before it is parsed.
void checkResultSize(std::size_t size) {
  if (size <= webmsg::kMaxCallResultBytes) return;
  g_warning("Tavix: a frame call's result of %zu bytes was refused; at most %zu bytes are taken", size,
            webmsg::kMaxCallResultBytes);
  throw FrameCallError(FrameCallError::Kind::kNotSerializable,
                       "the result is too large: " + std::to_string(size) + " bytes");
}

// Resumes `done` with the JSON of a result (`text`, inside `holder`): parsed at once when small, on
// a pool thread when large, so that a page's large result does not hold the window.
void resumeParsed(Continuation<json> done, GVariant* holder, const char* text, std::size_t size);

// A name for a main-frame call that a page cannot guess: 128 random bits.
std::string randomCallId() {
  unsigned char bytes[16] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char byte : bytes) {
    id += kHex[byte >> 4];
    id += kHex[byte & 15];
  }
  return id;
}

// The body of a page message: an object that says what the web process read from it (a getter may
// answer twice), or a discarded value.
json parsedBody(const char* text, std::string_view type, std::string_view requestID) {
  json body = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!body.is_object()) return json(json::value_t::discarded);
  const auto said = [&](const char* member, std::string_view expected) {
    const auto found = body.find(member);
    if (found == body.end()) return expected.empty();
    return found->is_string() ? found->get_ref<const std::string&>() == expected : expected.empty();
  };
  if (!said("type", type) || !said("requestID", requestID)) return json(json::value_t::discarded);
  return body;
}

// Whether the address's host is `domain` or a subdomain of it.
bool hostWithin(const std::string& url, const std::string& domain) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return false;
  const char* found = g_uri_get_host(uri);
  char* lower = found ? g_ascii_strdown(found, -1) : nullptr;
  const std::string host = lower ? lower : "";
  g_free(lower);
  g_uri_unref(uri);
  if (host == domain) return true;
  return host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

bool hasType(GVariant* params, const char* type) {
  return params != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE(type));
}

// The reply to a message sent to the page with webkit_web_view_send_message_to_page, or null
// after `done` failed with a transport error.
template <typename T>
WebKitUserMessage* pageReply(GObject* view, GAsyncResult* result, Continuation<T>& done) {
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (reply == nullptr) {
    std::string message = error ? error->message : "no reply from the web process";
    if (error) g_error_free(error);
    done.fail(errorOf(FrameCallError(FrameCallError::Kind::kTransport, message)));
  }
  return reply;
}

// Cancels `cancellable` when the current task is cancelled, for as long as the registration is
// held; hold it no longer than the cancellable.
Task<CancellationRegistration> cancelWithTask(GCancellable* cancellable) {
  auto token = co_await currentCancellation();
  co_return token->onCancel([cancellable] { g_cancellable_cancel(cancellable); });
}

}  // namespace

// A page message's body up to this size is parsed at once on the main thread (well under a
// millisecond); a larger one on a pool thread, so that no answer a page sends holds the window.
constexpr std::size_t kParsedAtOnceBytes = 64u << 10;
// Text of page messages waiting for their parse, per view: beyond it further answers are refused
// until the backlog is parsed, so what a page posts costs the window at most this much at a time.
constexpr std::size_t kMaxWaitingParseBytes = 2 * webmsg::kMaxPageMessageBytes;

namespace {

void resumeParsed(Continuation<json> done, GVariant* holder, const char* text, std::size_t size) {
  if (size <= kParsedAtOnceBytes) {
    try {
      done.resume(parseResult(text));
    } catch (...) {
      done.fail(std::current_exception());
    }
    return;
  }
  g_variant_ref(holder);  // holds `text`; immutable, so the pool thread may read it
  detail::submitToPool([done, holder, text]() mutable {
    json value;
    std::exception_ptr error;
    try {
      value = parseResult(text);
    } catch (...) {
      error = std::current_exception();
    }
    g_variant_unref(holder);
    postToMain([done, value = std::move(value), error]() mutable {
      if (error) return done.fail(error);
      done.resume(std::move(value));
    });
  });
}

}  // namespace

struct WebFrames::Shared {
  // The view while it lives and its WebFrames does; calls read it here when they start.
  WebKitWebView* view = nullptr;
  // The tracker while it lives: its signals deliver what a parse made.
  WebFrames* owner = nullptr;
  std::uint64_t currentToken = 0;
  std::vector<FrameInfo> frames;  // current process only; main frame first
  using Calls = std::map<std::uint64_t, Continuation<json>>;
  // Main-frame calls run through WebKit's own call; they are failed here when the main frame
  // gets a new document, the web process ends or the view goes.
  Calls mainFrameCalls;
  // Their answers come from the page world's call channel (webmsg::kFrameCallAnswer), by call id.
  struct AwaitedAnswer {
    Continuation<json> done;
    bool answered = false;
  };
  std::map<std::string, std::shared_ptr<AwaitedAnswer>> awaitedAnswers;
  // Calls into other frames, through the extension; failed here when the web process ends or the
  // view goes.
  Calls frameCalls;
  std::uint64_t nextCallId = 1;
  // Web processes of this view that ended; their frames can no longer be called.
  std::set<std::uint64_t> endedTokens;

  // Forgets a call of `calls` when it ends.
  struct Tracked {
    std::shared_ptr<Shared> shared;
    Calls Shared::*calls;
    std::uint64_t id;
    std::string callId = {};  // a main-frame call's
    ~Tracked() {
      ((*shared).*calls).erase(id);
      if (!callId.empty()) shared->awaitedAnswers.erase(callId);
    }
  };
  std::optional<FileInputActivation> lastFileInput;
  // Bodies refused for their size; reported at the first and then at every doubling.
  std::uint64_t refusedBodies = 0;

  // The open questions, by id, and the documents that answered a once-per-document one.
  std::map<std::uint64_t, PageQuestion> questions;
  std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t>> answered;  // id, token, frame, generation
  std::uint64_t nextQuestionId = 1;
  std::uint64_t pageMessagesArrived = 0;

  // Page messages taken for an open question, in arrival order, from the first whose parse runs on
  // a pool thread: each is delivered once it and every one before it are parsed, if its question
  // is still open and its frame still shows the document that sent it.
  struct Arrival {
    FrameInfo frame;
    std::uint64_t question = 0;
    std::string type;
    std::string requestID;
    std::size_t size = 0;
    bool parsed = false;
    json body;  // once parsed; discarded when it is not JSON
  };
  std::deque<std::shared_ptr<Arrival>> arrivals;
  std::size_t waitingParseBytes = 0;

  // Tells the web process the whole list.
  void sendQuestions() const {
    if (view == nullptr) return;
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(tsuybss)"));
    for (const auto& [id, question] : questions) {
      g_variant_builder_add(&list, "(tsuybss)", id, question.type.c_str(), static_cast<guint32>(question.maxBytes),
                            static_cast<guint8>(question.from), question.oncePerDocument, question.host.c_str(),
                            question.requestID.c_str());
    }
    webkit_web_view_send_message_to_page(
        view, webkit_user_message_new(webmsg::kPageQuestions, g_variant_new(webmsg::kPageQuestionsType, &list)),
        nullptr, nullptr, nullptr);
  }

  // The open question a message of `type` from `frame` answers, counted as answered; 0 when none.
  std::uint64_t answer(const std::string& type, const std::string& requestID, const FrameInfo& frame,
                       std::size_t size) {
    for (const auto& [id, question] : questions) {
      if (question.type != type || size > question.maxBytes) continue;
      if (!question.requestID.empty() && question.requestID != requestID) continue;
      if (question.from == webmsg::PageMessageSource::kMainFrame && !frame.isMainFrame) continue;
      if (question.from == webmsg::PageMessageSource::kSubframes && frame.isMainFrame) continue;
      if (!question.host.empty() && !hostWithin(frame.url, question.host)) continue;
      if (question.oncePerDocument &&
          !answered.insert({id, frame.processToken, frame.frameId, frame.documentGeneration}).second) {
        continue;
      }
      return id;
    }
    return 0;
  }

  void refused(const char* what, std::size_t size, std::size_t limit, const FrameInfo& frame) {
    ++refusedBodies;
    if ((refusedBodies & (refusedBodies - 1)) != 0) return;
    g_warning("Tavix: %s of %zu bytes from the frame at %s was refused; at most %zu bytes are taken "
              "(%" G_GUINT64_FORMAT " refused so far)",
              what, size, frame.url.c_str(), limit, refusedBodies);
  }

  // Parses a page message's body (`text`, inside `params`) on a pool thread; delivered in order.
  static void parseLater(const std::shared_ptr<Shared>& shared, FrameInfo frame, std::uint64_t question,
                         std::string type, std::string requestID, GVariant* params, const char* text,
                         std::size_t size) {
    auto arrival = std::make_shared<Arrival>(
        Arrival{std::move(frame), question, std::move(type), std::move(requestID), size, false, json()});
    shared->arrivals.push_back(arrival);
    shared->waitingParseBytes += size;
    g_variant_ref(params);  // holds `text`; immutable, so the pool thread may read it
    detail::submitToPool([weak = std::weak_ptr<Shared>(shared), arrival, params, text] {
      json body = parsedBody(text, arrival->type, arrival->requestID);
      g_variant_unref(params);
      postToMain([weak, arrival, body = std::move(body)]() mutable {
        arrival->body = std::move(body);
        arrival->parsed = true;
        if (const std::shared_ptr<Shared> shared = weak.lock()) shared->deliverParsed();
      });
    });
  }

  // Delivers the parsed messages at the front of the arrivals.
  void deliverParsed() {
    while (!arrivals.empty() && arrivals.front()->parsed) {
      const std::shared_ptr<Arrival> next = std::move(arrivals.front());
      arrivals.pop_front();
      waitingParseBytes -= next->size;
      // The tracker went, the question closed or the frame shows another document since it came.
      if (owner == nullptr || next->body.is_discarded() || questions.count(next->question) == 0) continue;
      const FrameInfo* known = find(next->frame.processToken, next->frame.frameId);
      if (known == nullptr || known->documentGeneration != next->frame.documentGeneration) continue;
      const FrameInfo frame = *known;
      owner->pageMessage_.emit(frame, next->body);  // may destroy the tracker: `owner` is read again
      // A large body is freed on a pool thread too: giving back megabytes of memory to the system
      // can hold a thread for a while.
      detail::submitToPool([body = std::move(next->body)] {});
    }
  }

  FrameInfo* find(std::uint64_t token, std::uint64_t frameId) {
    if (token != currentToken) return nullptr;
    auto it = std::find_if(frames.begin(), frames.end(),
                           [&](const FrameInfo& f) { return f.frameId == frameId; });
    return it == frames.end() ? nullptr : &*it;
  }
  static void failCalls(Calls& pending, FrameCallError::Kind kind, const std::string& why) {
    auto calls = std::move(pending);
    pending.clear();
    for (auto& [id, call] : calls) {
      (void)id;
      call.fail(errorOf(FrameCallError(kind, why)));
    }
  }
  void failMainFrameCalls(FrameCallError::Kind kind, const std::string& why) { failCalls(mainFrameCalls, kind, why); }
  void failAllCalls(FrameCallError::Kind kind, const std::string& why) {
    failMainFrameCalls(kind, why);
    failCalls(frameCalls, kind, why);
  }

  // The view to send a call to, at the moment the call starts.
  [[nodiscard]] WebKitWebView* liveView() const {
    if (view == nullptr) throw FrameCallError(FrameCallError::Kind::kFrameGone, kViewGone);
    return view;
  }
  static constexpr const char* kViewGone = "the web view is gone";
};

WebFrames::WebFrames(WebKitWebView* view) : shared_(std::make_shared<Shared>()) {
  shared_->view = view;
  shared_->owner = this;
  messageHandler_ = g_signal_connect(view, "user-message-received", G_CALLBACK(&WebFrames::onUserMessage), this);
  terminationHandler_ =
      g_signal_connect(view, "web-process-terminated", G_CALLBACK(&WebFrames::onProcessTerminated), this);
  // Told when the view is destroyed (disposed), even while someone still holds a reference.
  g_object_weak_ref(G_OBJECT(view), &WebFrames::onViewDestroyed, this);
}

WebFrames::~WebFrames() {
  shared_->owner = nullptr;
  if (WebKitWebView* view = std::exchange(shared_->view, nullptr)) {
    g_object_weak_unref(G_OBJECT(view), &WebFrames::onViewDestroyed, this);
    g_signal_handler_disconnect(view, messageHandler_);
    g_signal_handler_disconnect(view, terminationHandler_);
  }
  shared_->failAllCalls(FrameCallError::Kind::kFrameGone, Shared::kViewGone);
}

WebKitWebView* WebFrames::view() const { return shared_->view; }

void WebFrames::onViewDestroyed(gpointer self, GObject*) { static_cast<WebFrames*>(self)->viewDestroyed(); }

void WebFrames::viewDestroyed() {
  // The view's signal handlers went with it.
  shared_->view = nullptr;
  messageHandler_ = 0;
  terminationHandler_ = 0;
  shared_->failAllCalls(FrameCallError::Kind::kFrameGone, Shared::kViewGone);
  shared_->currentToken = 0;
  forgetFrames();
}

void WebFrames::forgetFrames() {
  std::vector<FrameInfo> old = std::move(shared_->frames);
  shared_->frames.clear();
  for (const auto& gone : old) frameGone_.emit(gone);
}

std::optional<FrameInfo> WebFrames::mainFrame() const {
  if (shared_->frames.empty() || !shared_->frames.front().isMainFrame) return std::nullopt;
  return shared_->frames.front();
}

std::vector<FrameInfo> WebFrames::frames() const { return shared_->frames; }

std::optional<FrameInfo> WebFrames::frame(std::uint64_t processToken, std::uint64_t frameId) const {
  if (const FrameInfo* found = shared_->find(processToken, frameId)) return *found;
  return std::nullopt;
}

bool WebFrames::isCurrent(const FrameInfo& frame) const {
  const FrameInfo* found = shared_->find(frame.processToken, frame.frameId);
  return found != nullptr && found->documentGeneration == frame.documentGeneration;
}

std::optional<FileInputActivation> WebFrames::takeFileInputActivation(std::chrono::milliseconds maxAge) {
  std::optional<FileInputActivation> last = std::exchange(shared_->lastFileInput, std::nullopt);
  if (!last) return std::nullopt;
  const std::int64_t age = g_get_monotonic_time() - last->atMicros;
  if (age > std::chrono::duration_cast<std::chrono::microseconds>(maxAge).count()) return std::nullopt;
  return last;
}

// ---- questions ----------------------------------------------------------------------------------

WebFrames::OpenQuestion WebFrames::ask(PageQuestion question) {
  question.maxBytes = std::min(question.maxBytes, webmsg::kMaxPageMessageBytes);
  const std::uint64_t id = shared_->nextQuestionId++;
  shared_->questions.emplace(id, std::move(question));
  shared_->sendQuestions();
  return OpenQuestion(shared_, id);
}

WebFrames::OpenQuestion::OpenQuestion(OpenQuestion&& other) noexcept
    : shared_(std::move(other.shared_)), id_(std::exchange(other.id_, 0)) {}

WebFrames::OpenQuestion& WebFrames::OpenQuestion::operator=(OpenQuestion&& other) noexcept {
  if (this != &other) {
    close();
    shared_ = std::move(other.shared_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void WebFrames::OpenQuestion::close() {
  const std::uint64_t id = std::exchange(id_, 0);
  const std::shared_ptr<WebFrames::Shared> shared = shared_.lock();
  shared_.reset();
  if (id == 0 || !shared || shared->questions.erase(id) == 0) return;
  std::erase_if(shared->answered, [id](const auto& entry) { return std::get<0>(entry) == id; });
  shared->sendQuestions();
}

std::uint64_t WebFrames::pageMessagesArrived() const { return shared_->pageMessagesArrived; }

// ---- calls --------------------------------------------------------------------------------------

// Not a coroutine: the task gets the shared state now, before this object can go.
Task<json> WebFrames::call(FrameInfo frame, std::string body, json arguments,
                           std::chrono::milliseconds timeout) {
  return runCall(shared_, std::move(frame), std::move(body), std::move(arguments), timeout);
}

Task<json> WebFrames::runCall(std::shared_ptr<Shared> shared, FrameInfo frame, std::string body, json arguments,
                              std::chrono::milliseconds timeout) {
  checkBody(body);
  arguments = normalizedArguments(std::move(arguments));
  if (shared->endedTokens.count(frame.processToken) != 0) {
    throw FrameCallError(FrameCallError::Kind::kFrameGone, "the frame's web process ended");
  }
  // The main frame through WebKit's own call: a script run from there carries the user's gesture,
  // which a page's file chooser and pop-ups ask for; one the extension runs carries none.
  if (frame.isMainFrame) {
    co_return co_await withTimeout(timeout, callMainFrame(shared, std::move(frame), std::move(body),
                                                          std::move(arguments)));
  }
  co_return co_await withTimeout(timeout, callThroughExtension(shared, std::move(frame), std::move(body),
                                                               std::move(arguments), webmsg::kFrameCall));
}

// Not a coroutine: the task gets the shared state now, before this object can go.
Task<json> WebFrames::callIsolated(FrameInfo frame, std::string body, json arguments,
                                   std::chrono::milliseconds timeout) {
  return runIsolatedCall(shared_, std::move(frame), std::move(body), std::move(arguments), timeout);
}

Task<json> WebFrames::runIsolatedCall(std::shared_ptr<Shared> shared, FrameInfo frame, std::string body,
                                      json arguments, std::chrono::milliseconds timeout) {
  checkBody(body);
  arguments = normalizedArguments(std::move(arguments));
  if (shared->endedTokens.count(frame.processToken) != 0) {
    throw FrameCallError(FrameCallError::Kind::kFrameGone, "the frame's web process ended");
  }
  co_return co_await withTimeout(timeout, callThroughExtension(shared, std::move(frame), std::move(body),
                                                               std::move(arguments), webmsg::kFrameCallIsolated));
}

Task<json> WebFrames::callMainFrame(std::shared_ptr<Shared> shared, FrameInfo frame, std::string body,
                                    json arguments) {
  if (frame.documentGeneration != 0) {
    const FrameInfo* main = shared->find(frame.processToken, frame.frameId);
    if (main == nullptr) throw FrameCallError(FrameCallError::Kind::kFrameGone, "no such frame");
    if (main->documentGeneration != frame.documentGeneration) {
      throw FrameCallError(FrameCallError::Kind::kDocumentChanged, "the frame shows another document");
    }
  }
  // The arguments go into the source as JSON literals (ASCII-escaped): the page may have replaced
  // JSON.parse, and a literal needs no parsing by page code.
  std::string names, values;
  for (const auto& [name, value] : arguments.items()) {
    names += (names.empty() ? "" : ",") + name;
    values += ", " + value.dump(-1, ' ', /*ensure_ascii=*/true);
  }
  // What WebKit's call settles with is the page's to choose (a `then` on every object, a replaced
  // Promise.prototype.then, toJSON on the prototypes): the value goes back through the page
  // world's call channel instead, which the page cannot replace, and is written by the document's
  // own writer. An async function's caller cannot be read, so the page does not learn the call id.
  const std::string callId = randomCallId();
  const std::string channel = webmsg::kCallChannelName;
  // The body itself goes to the extension with the announcement, which starts it when the channel
  // asks: its compiled code stays in the document for the next call of the same text (a scan, a
  // fill), out of the page's reach.
  const std::string source = "const __tavixChannel = " + channel + ";\n__tavixChannel.begin();\nlet __tavixResult;\n"
                             "try {\n__tavixResult = await __tavixChannel.start('" + callId + "'" + values +
                             ");\n} catch (error) {\n__tavixChannel.fail('" + callId +
                             "', error);\nreturn;\n}\n__tavixChannel.settle('" + callId + "', __tavixResult);";

  auto awaited = std::make_shared<Shared::AwaitedAnswer>();
  GObjectPtr cancellable(g_cancellable_new(), &g_object_unref);
  CancellationRegistration registration = co_await cancelWithTask(cancellable.get());
  WebKitWebView* view = shared->liveView();
  const std::uint64_t id = shared->nextCallId++;
  shared->mainFrameCalls.emplace(id, awaited->done);
  shared->awaitedAnswers.emplace(callId, awaited);
  // Announced on the same channel just before the call: the extension answers announced calls only.
  webkit_web_view_send_message_to_page(
      view, webkit_user_message_new(webmsg::kFrameCallExpected, g_variant_new(webmsg::kFrameCallExpectedType, callId.c_str(),
                                                                               body.c_str(), names.c_str())),
      nullptr, nullptr, nullptr);
  webkit_web_view_call_async_javascript_function(
      view, source.c_str(), static_cast<gssize>(source.size()), nullptr, nullptr, nullptr, cancellable.get(),
      +[](GObject* object, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Shared::AwaitedAnswer>> awaited(
            static_cast<std::shared_ptr<Shared::AwaitedAnswer>*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &error);
        if (value != nullptr) g_object_unref(value);  // the page's to choose; never read
        // The channel's answer, sent before the script ended, came first on the same connection.
        if ((*awaited)->answered) {
          if (error) g_error_free(error);
          return;
        }
        std::string message = error ? error->message : "the page's call channel did not answer";
        const bool script = error && error->domain == WEBKIT_JAVASCRIPT_ERROR;
        if (error) g_error_free(error);
        (*awaited)->done.fail(errorOf(
            FrameCallError(script ? FrameCallError::Kind::kScript : FrameCallError::Kind::kTransport, message)));
      },
      new std::shared_ptr<Shared::AwaitedAnswer>(awaited));
  const Shared::Tracked tracked{shared, &Shared::mainFrameCalls, id, callId};
  co_return co_await awaited->done;
}

Task<json> WebFrames::callThroughExtension(std::shared_ptr<Shared> shared, FrameInfo frame, std::string body,
                                           json arguments, const char* messageName) {
  Continuation<json> done;
  GObjectPtr cancellable(g_cancellable_new(), &g_object_unref);
  CancellationRegistration registration = co_await cancelWithTask(cancellable.get());
  WebKitWebView* view = shared->liveView();
  GVariant* params = g_variant_new(webmsg::kFrameCallType, frame.processToken, frame.frameId,
                                   frame.documentGeneration, body.c_str(), arguments.dump().c_str());
  webkit_web_view_send_message_to_page(
      view, webkit_user_message_new(messageName, params), cancellable.get(),
      +[](GObject* object, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Continuation<json>> done(static_cast<Continuation<json>*>(data));
        WebKitUserMessage* reply = pageReply(object, result, *done);
        if (reply == nullptr) return;
        GVariant* payload = webkit_user_message_get_parameters(reply);
        if (!g_str_equal(webkit_user_message_get_name(reply), webmsg::kFrameCallReply) ||
            !hasType(payload, webmsg::kFrameCallReplyType)) {
          g_object_unref(reply);
          return done->fail(
              errorOf(FrameCallError(FrameCallError::Kind::kTransport, "malformed reply from the web process")));
        }
        gboolean ok = FALSE;
        const char* resultJson = nullptr;
        guint32 kind = 0;
        const char* message = nullptr;
        g_variant_get(payload, "(b&su&s)", &ok, &resultJson, &kind, &message);
        try {
          if (!ok) throw FrameCallError(kindOf(static_cast<webmsg::CallErrorKind>(kind)), message);
          const std::size_t size = std::strlen(resultJson);
          checkResultSize(size);
          resumeParsed(*done, payload, resultJson, size);
        } catch (...) {
          done->fail(std::current_exception());
        }
        g_object_unref(reply);
      },
      new Continuation<json>(done));
  const std::uint64_t id = shared->nextCallId++;
  shared->frameCalls.emplace(id, done);
  const Shared::Tracked tracked{shared, &Shared::frameCalls, id};
  co_return co_await done;
}

// Not a coroutine: the task gets the shared state now, before this object can go.
Task<bool> WebFrames::armTeachingClick(const FrameInfo& frame) { return armTeachingIn(shared_, frame); }

Task<bool> WebFrames::armTeachingIn(std::shared_ptr<Shared> shared, FrameInfo frame) {
  WebKitWebView* view = shared->liveView();
  if (view == nullptr || frame.processToken != shared->currentToken ||
      shared->find(frame.processToken, frame.frameId) == nullptr) {
    co_return false;
  }
  Continuation<bool> done;
  webkit_web_view_send_message_to_page(
      view,
      webkit_user_message_new(webmsg::kTeachingArm, g_variant_new(webmsg::kTeachingArmType, frame.processToken,
                                                                  frame.frameId, frame.documentGeneration)),
      nullptr,
      +[](GObject* object, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Continuation<bool>> done(static_cast<Continuation<bool>*>(data));
        WebKitUserMessage* reply = pageReply(object, result, *done);
        if (reply == nullptr) return;
        GVariant* payload = webkit_user_message_get_parameters(reply);
        gboolean armed = FALSE;
        if (hasType(payload, webmsg::kTeachingArmReplyType)) g_variant_get(payload, "(b)", &armed);
        g_object_unref(reply);
        done->resume(armed != FALSE);
      },
      new Continuation<bool>(done));
  co_return co_await done;
}

// Not a coroutine: the task gets the shared state now, before this object can go.
Task<std::vector<FrameInfo>> WebFrames::listFrames(std::chrono::milliseconds timeout) {
  return listFramesOf(shared_, timeout);
}

Task<std::vector<FrameInfo>> WebFrames::listFramesOf(std::shared_ptr<Shared> shared,
                                                     std::chrono::milliseconds timeout) {
  auto ask = [](std::shared_ptr<Shared> shared) -> Task<std::vector<FrameInfo>> {
    Continuation<std::vector<FrameInfo>> done;
    webkit_web_view_send_message_to_page(
        shared->liveView(), webkit_user_message_new(webmsg::kFrameList, nullptr), nullptr,
        +[](GObject* object, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Continuation<std::vector<FrameInfo>>> done(
              static_cast<Continuation<std::vector<FrameInfo>>*>(data));
          WebKitUserMessage* reply = pageReply(object, result, *done);
          if (reply == nullptr) return;
          GVariant* payload = webkit_user_message_get_parameters(reply);
          if (!hasType(payload, webmsg::kFrameListReplyType)) {
            g_object_unref(reply);
            return done->fail(errorOf(FrameCallError(FrameCallError::Kind::kTransport, "malformed frame list")));
          }
          std::vector<FrameInfo> frames;
          guint64 token = 0;
          GVariantIter* iter = nullptr;
          g_variant_get(payload, "(ta(ttbs))", &token, &iter);
          guint64 id = 0, generation = 0;
          gboolean isMain = FALSE;
          const char* url = nullptr;
          while (g_variant_iter_next(iter, "(ttb&s)", &id, &generation, &isMain, &url)) {
            frames.push_back(FrameInfo{token, id, generation, static_cast<bool>(isMain), url});
          }
          g_variant_iter_free(iter);
          std::stable_partition(frames.begin(), frames.end(), [](const FrameInfo& f) { return f.isMainFrame; });
          g_object_unref(reply);
          done->resume(std::move(frames));
        },
        new Continuation<std::vector<FrameInfo>>(done));
    co_return co_await done;
  };
  co_return co_await withTimeout(timeout, ask(std::move(shared)));
}

// ---- the web process ending ---------------------------------------------------------------------

void WebFrames::onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  static_cast<WebFrames*>(self)->processTerminated(reason);
}

void WebFrames::processTerminated(WebKitWebProcessTerminationReason reason) {
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                   ? "the web process crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "the web process ran out of memory"
                                                                         : "the web process was ended";
  if (shared_->currentToken != 0) shared_->endedTokens.insert(shared_->currentToken);
  shared_->failAllCalls(FrameCallError::Kind::kTransport, why);
  shared_->currentToken = 0;
  forgetFrames();
}

// ---- messages from the web process ---------------------------------------------------------------

gboolean WebFrames::onUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  return static_cast<WebFrames*>(self)->handleUserMessage(message) ? TRUE : FALSE;
}

bool WebFrames::handleUserMessage(WebKitUserMessage* message) {
  const std::string_view name = webkit_user_message_get_name(message);
  GVariant* params = webkit_user_message_get_parameters(message);
  guint64 token = 0, frameId = 0, generation = 0;
  const char* text = nullptr;

  if (name == webmsg::kFrameAppeared || name == webmsg::kFrameLoaded) {
    if (!hasType(params, webmsg::kFrameEventType)) return true;
    gboolean isMain = FALSE;
    g_variant_get(params, "(tttb&s)", &token, &frameId, &generation, &isMain, &text);
    FrameInfo info{token, frameId, generation, static_cast<bool>(isMain), text};
    if (name == webmsg::kFrameAppeared) {
      frameAppeared(std::move(info));
      return true;
    }
    FrameInfo* known = shared_->find(token, frameId);
    if (known == nullptr || known->documentGeneration != generation) return true;
    known->url = info.url;
    FrameInfo copy = *known;
    frameLoaded_.emit(copy);
    return true;
  }
  if (name == webmsg::kFrameGone) {
    if (!hasType(params, webmsg::kFrameGoneType)) return true;
    g_variant_get(params, "(ttt)", &token, &frameId, &generation);
    const FrameInfo* known = shared_->find(token, frameId);
    if (known != nullptr && known->documentGeneration == generation) frameGone(token, frameId);
    return true;
  }
  if (name == webmsg::kPageMessage) {
    ++shared_->pageMessagesArrived;
    if (!hasType(params, webmsg::kPageMessageType)) return true;
    const char* type = nullptr;
    const char* requestID = nullptr;
    g_variant_get(params, "(ttt&s&s&s)", &token, &frameId, &generation, &type, &requestID, &text);
    const FrameInfo* known = shared_->find(token, frameId);
    if (known == nullptr || known->documentGeneration != generation) return true;  // stale or forged
    // Type and size first: the web process already refused what no question asks for, but it runs
    // the page's code and is not trusted; only an answer to an open question is parsed, a large one
    // off the main thread, and never more waiting for that than a bound.
    const std::size_t size = std::strlen(text);
    const bool atOnce = size <= kParsedAtOnceBytes && shared_->arrivals.empty();
    if (!atOnce && size > kMaxWaitingParseBytes - shared_->waitingParseBytes) {
      shared_->refused("an answer arriving while too much waits for its parse", size,
                       kMaxWaitingParseBytes - shared_->waitingParseBytes, *known);
      return true;
    }
    const std::uint64_t question = shared_->answer(type, requestID, *known, size);
    if (question == 0) {
      shared_->refused("a message nobody asked for or too large for its question", size, webmsg::kMaxPageMessageBytes,
                       *known);
      return true;
    }
    if (!atOnce) {
      Shared::parseLater(shared_, *known, question, type, requestID, params, text, size);
      return true;
    }
    const json body = parsedBody(text, type, requestID);
    if (body.is_discarded()) return true;
    const FrameInfo frame = *known;
    pageMessage_.emit(frame, body);
    return true;
  }
  if (name == webmsg::kFrameCallAnswer) {
    if (!hasType(params, webmsg::kFrameCallAnswerType)) return true;
    const char* callId = nullptr;
    gboolean ok = FALSE;
    guint32 kind = 0;
    const char* message = nullptr;
    g_variant_get(params, "(ttt&sb&su&s)", &token, &frameId, &generation, &callId, &ok, &text, &kind, &message);
    // From the main frame's current document, for a call waiting for it; once.
    const FrameInfo* known = shared_->find(token, frameId);
    if (known == nullptr || !known->isMainFrame || known->documentGeneration != generation) return true;
    const auto awaited = shared_->awaitedAnswers.find(callId);
    if (awaited == shared_->awaitedAnswers.end() || awaited->second->answered) return true;
    Shared::AwaitedAnswer& answer = *awaited->second;
    answer.answered = true;
    try {
      if (!ok) throw FrameCallError(kindOf(static_cast<webmsg::CallErrorKind>(kind)), message);
      const std::size_t size = std::strlen(text);
      checkResultSize(size);
      resumeParsed(answer.done, params, text, size);
    } catch (...) {
      answer.done.fail(std::current_exception());
    }
    return true;
  }
  if (name == webmsg::kTeachingClick) {
    if (!hasType(params, webmsg::kTeachingClickType)) return true;
    g_variant_get(params, "(ttt&s)", &token, &frameId, &generation, &text);
    const FrameInfo* known = shared_->find(token, frameId);
    if (known == nullptr || known->documentGeneration != generation) return true;  // stale or forged
    if (std::strlen(text) > webmsg::kMaxTeachingClickBytes) return true;
    const json body = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!body.is_object()) return true;
    const FrameInfo frame = *known;
    teachingClick_.emit(frame, body);
    return true;
  }
  if (name == webmsg::kFileInputActivated) {
    if (!hasType(params, webmsg::kFileInputActivatedType)) return true;
    g_variant_get(params, "(ttt&s)", &token, &frameId, &generation, &text);
    const FrameInfo* known = shared_->find(token, frameId);
    if (known == nullptr || known->documentGeneration != generation) return true;  // stale or forged
    const std::size_t size = std::strlen(text);
    if (size > webmsg::kMaxFileInputBytes) {
      shared_->refused("a file input's description", size, webmsg::kMaxFileInputBytes, *known);
      return true;
    }
    json body = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!body.is_object()) return true;
    FileInputActivation activation{*known, std::move(body), g_get_monotonic_time()};
    shared_->lastFileInput = activation;
    fileInputActivated_.emit(activation);
    return true;
  }
  return false;
}

void WebFrames::frameAppeared(FrameInfo frame) {
  if (frame.isMainFrame) {
    if (frame.processToken != shared_->currentToken) {
      // The page now lives in another web process: every frame of the old one is gone, and the
      // new one knows none of the open questions (it holds the page's first messages until then).
      shared_->currentToken = frame.processToken;
      shared_->sendQuestions();
      forgetFrames();
    }
    shared_->failMainFrameCalls(FrameCallError::Kind::kDocumentChanged,
                                "the frame navigated to another document");
    auto& frames = shared_->frames;
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [&](const FrameInfo& f) { return f.frameId == frame.frameId; }),
                 frames.end());
    frames.insert(frames.begin(), frame);
  } else {
    if (frame.processToken != shared_->currentToken) return;  // a process that no longer shows the page
    if (FrameInfo* known = shared_->find(frame.processToken, frame.frameId)) {
      if (known->isMainFrame) return;  // a subframe cannot take the main frame's id
      *known = frame;
    } else {
      shared_->frames.push_back(frame);
    }
  }
  frameAppeared_.emit(frame);
}

void WebFrames::frameGone(std::uint64_t token, std::uint64_t frameId) {
  auto& frames = shared_->frames;
  auto it = std::find_if(frames.begin(), frames.end(), [&](const FrameInfo& f) {
    return token == shared_->currentToken && f.frameId == frameId;
  });
  if (it == frames.end()) return;
  FrameInfo gone = *it;
  frames.erase(it);
  if (gone.isMainFrame) shared_->failMainFrameCalls(FrameCallError::Kind::kFrameGone, "the frame was removed");
  frameGone_.emit(gone);
}

}  // namespace tavix
