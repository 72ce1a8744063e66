#include "webext/frame_calls.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "webext/extension_state.h"
#include "webext/frame_table.h"
#include "webext/page_setup.h"

namespace tavix::webext {

namespace {

using webmsg::CallErrorKind;

void sendReply(WebKitUserMessage* message, bool ok, const std::string& result, CallErrorKind kind,
               const std::string& error) {
  GVariant* params = g_variant_new(webmsg::kFrameCallReplyType, ok, result.c_str(),
                                   static_cast<guint32>(kind), error.c_str());
  webkit_user_message_send_reply(message, webkit_user_message_new(webmsg::kFrameCallReply, params));
}

gboolean replyAbandoned(gpointer data) {
  auto* message = static_cast<WebKitUserMessage*>(data);
  sendReply(message, false, "", CallErrorKind::kAbandoned,
            "the called function's promise was collected without settling");
  g_object_unref(message);
  return G_SOURCE_REMOVE;
}

// Shared by the two settle callbacks of one call; the call lives as long as either of them.
struct CallHandle {
  std::shared_ptr<PendingCall> call;
  std::uint64_t frameId;
  bool isolated;  // the call ran in the extension's world: that world's JSON writes the result
};

// JSON of a value of the extension's world, by that world's own JSON.stringify (no page script
// reaches it); "null" for undefined, false when it has no JSON form or is over `limit` bytes.
bool writeIsolatedJson(JSCValue* value, std::size_t limit, std::string* json, std::string* error) {
  if (jsc_value_is_undefined(value)) {
    *json = "null";
    return true;
  }
  JSCContext* context = jsc_value_get_context(value);
  char* text = jsc_value_to_json(value, 0);
  std::string thrown;
  if (takeException(context, &thrown) || text == nullptr) {
    g_free(text);
    *error = thrown.empty() ? "the value has no JSON form" : thrown;
    return false;
  }
  *json = takeString(text);
  if (json->size() > limit) {
    *error = "its JSON text has " + std::to_string(json->size()) + " bytes, more than " + std::to_string(limit);
    json->clear();
    return false;
  }
  return true;
}

void deleteHandle(gpointer data) { delete static_cast<CallHandle*>(data); }

void onFulfilled(JSCValue* value, gpointer data) {
  const CallHandle& handle = *static_cast<CallHandle*>(data);
  PendingCall& call = *handle.call;
  if (call.answered()) return;
  // A call still waiting runs in the document it started in: a new one would have failed it.
  const FrameRecord* record = state().frames->find(handle.frameId);
  if (record == nullptr) return call.fail(CallErrorKind::kNoSuchFrame, "the frame was removed");
  std::string json, error;
  const bool written = handle.isolated
                           ? writeIsolatedJson(value, webmsg::kMaxCallResultBytes, &json, &error)
                           : writeJson(record->jsonWriter, value, webmsg::kMaxCallResultBytes, /*settled=*/true,
                                       &json, &error);
  if (!written) {
    return call.fail(CallErrorKind::kNotSerializable, "result is not JSON-serializable: " + error);
  }
  call.succeed(json);
}

void onRejected(JSCValue* error, gpointer data) {
  PendingCall& call = *static_cast<CallHandle*>(data)->call;
  if (call.answered()) return;
  std::string message = errorMessageOf(error);
  std::string ignored;
  takeException(jsc_value_get_context(error), &ignored);  // a throwing `message` getter
  call.fail(CallErrorKind::kScript, message);
}

bool isIdentifier(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    const bool digit = c >= '0' && c <= '9';
    if (!(letter || (i > 0 && digit))) return false;
  }
  return true;
}

struct Arguments {
  std::vector<std::string> names;
  std::vector<JSCValue*> values;  // owned
  ~Arguments() {
    for (JSCValue* value : values) g_object_unref(value);
  }
};

// Parses the JSON object into named values; returns an error text when it is not usable.
std::string readArguments(JSCContext* context, const char* json, Arguments* out) {
  JSCValue* object = jsc_value_new_from_json(context, json && *json ? json : "{}");
  std::string error;
  if (takeException(context, &error) || object == nullptr || !jsc_value_is_object(object) ||
      jsc_value_is_array(object)) {
    if (object) g_object_unref(object);
    return "arguments must be a JSON object" + (error.empty() ? std::string() : ": " + error);
  }
  char** names = jsc_value_object_enumerate_properties(object);
  for (char** name = names; name && *name; ++name) {
    if (!isIdentifier(*name)) {
      error = std::string("argument name is not an identifier: ") + *name;
      break;
    }
    out->names.emplace_back(*name);
    out->values.push_back(jsc_value_object_get_property(object, *name));
  }
  g_strfreev(names);
  g_object_unref(object);
  return error;
}

// One evaluation makes the caller's async function and a runner that awaits it. `await` settles
// through the engine itself, so a page that replaced Promise.prototype.then cannot see or change
// the result. The source comes from native code: a Content-Security-Policy without
// 'unsafe-eval' does not apply to it.
std::string runnerSource(const std::string& body, const std::vector<std::string>& names) {
  std::string list;
  for (const auto& name : names) list += (list.empty() ? "" : ", ") + name;
  return "(async function (__tavixFulfil, __tavixReject" + std::string(names.empty() ? "" : ", ") +
         list + ") {\n  let __tavixResult;\n  try {\n    __tavixResult = await (async function (" +
         list + ") {\n" + body + "\n})(" + list +
         ");\n  } catch (error) {\n    __tavixReject(error);\n    return;\n  }\n"
         "  __tavixFulfil(__tavixResult);\n})";
}

// A body of at least this many bytes keeps its compiled runner for the rest of its document (or
// until newer ones push it out): the scanner and the fill are called several times on one page,
// and a runner evaluated afresh starts its functions in the engine's slowest tier every time.
// Shorter bodies compile in next to no time.
constexpr std::size_t kKeptBodyBytes = 1024;
constexpr std::size_t kKeptRunnersPerFrame = 12;

// The runner of `source` in `context` (a new reference): the one compiled for it earlier in this
// document and world, else a newly evaluated one, kept when `keep`. Each call of a runner makes
// the body's functions afresh, so a kept one shares only compiled code between calls, never
// values; it is held here, out of the page's reach. Null, with `error`, when the body does not
// compile.
JSCValue* runnerFor(FrameRecord& record, JSCContext* context, bool isolated, const std::string& source, bool keep,
                    std::string* error) {
  std::vector<FrameRecord::KeptRunner>& kept = record.keptRunners;
  // Runners of a document the frame no longer shows in this world (one shown again from the
  // back-forward cache brings back its own global without a new document's signal) go: each
  // holds that document's global, and with it the whole document.
  std::erase_if(kept, [&](const FrameRecord::KeptRunner& entry) {
    return entry.isolated == isolated && jsc_value_get_context(entry.runner.get()) != context;
  });
  const auto found = std::find_if(kept.begin(), kept.end(), [&](const FrameRecord::KeptRunner& entry) {
    return entry.isolated == isolated && entry.source.size() == source.size() && entry.source == source;
  });
  if (found != kept.end()) {
    std::rotate(found, found + 1, kept.end());
    return JSC_VALUE(g_object_ref(kept.back().runner.get()));
  }
  JSCValue* runner = jsc_context_evaluate_with_source_uri(context, source.c_str(), -1, "tavix-frame-call", 1);
  if (takeException(context, error) || runner == nullptr || !jsc_value_is_function(runner)) {
    if (runner) g_object_unref(runner);
    return nullptr;
  }
  if (keep) {
    if (kept.size() >= kKeptRunnersPerFrame) kept.erase(kept.begin());
    kept.push_back({isolated, source, std::shared_ptr<JSCValue>(JSC_VALUE(g_object_ref(runner)), &g_object_unref)});
  }
  return runner;
}

}  // namespace

std::string errorMessageOf(JSCValue* error) {
  if (jsc_value_is_object(error)) {
    JSCValue* message = jsc_value_object_get_property(error, "message");
    std::string text = jsc_value_is_undefined(message) ? takeString(jsc_value_to_string(error))
                                                        : takeString(jsc_value_to_string(message));
    g_object_unref(message);
    return text;
  }
  return takeString(jsc_value_to_string(error));
}

namespace {

// A main-frame call the UI process announced: its body waits here until the call's script starts
// it (startExpectedCall), and its id until the call answers.
struct ExpectedCall {
  std::string callId;
  std::optional<std::string> source;  // the body's function, until started
  bool keep = false;                  // the body is long enough to keep its runner
};

// Bodies kept per page for calls whose script has not started yet: a call starts right after its
// announcement, so only calls whose script never ran leave theirs, and the oldest go first.
constexpr std::size_t kMaxWaitingBodies = 16;

std::unordered_map<std::uint64_t, std::deque<ExpectedCall>>& expectedAnswers() {
  static auto* instance = new std::unordered_map<std::uint64_t, std::deque<ExpectedCall>>();  // until the process ends
  return *instance;
}

}  // namespace

void expectAnswer(std::uint64_t pageId, std::string callId, const std::string& body, const std::string& names) {
  std::deque<ExpectedCall>& expected = expectedAnswers()[pageId];
  if (expected.size() >= webmsg::kMaxExpectedAnswers) expected.pop_front();
  std::optional<std::string> source;
  std::vector<std::string> list;
  for (std::size_t start = 0; start < names.size();) {
    const std::size_t end = std::min(names.find(',', start), names.size());
    list.push_back(names.substr(start, end - start));
    start = end + 1;
  }
  // Names that are not identifiers leave the call without a body: it fails when it starts.
  if (std::all_of(list.begin(), list.end(), isIdentifier)) {
    std::string parameters;
    for (const std::string& name : list) parameters += (parameters.empty() ? "" : ", ") + name;
    source = "(async function (" + parameters + ") {\n" + body + "\n})";
  }
  expected.push_back({std::move(callId), std::move(source), body.size() >= kKeptBodyBytes});
  std::size_t waiting = 0;
  for (auto call = expected.rbegin(); call != expected.rend(); ++call) {
    if (call->source && ++waiting > kMaxWaitingBodies) call->source.reset();
  }
}

bool takeExpectedAnswer(std::uint64_t pageId, const std::string& callId) {
  const auto page = expectedAnswers().find(pageId);
  if (page == expectedAnswers().end()) return false;
  const auto found = std::find_if(page->second.begin(), page->second.end(),
                                  [&](const ExpectedCall& call) { return call.callId == callId; });
  if (found == page->second.end()) return false;
  page->second.erase(found);
  return true;
}

JSCValue* startExpectedCall(FrameRecord& record, JSCContext* context, const std::string& callId,
                            const std::vector<JSCValue*>& values, std::string* error) {
  const auto page = expectedAnswers().find(record.pageId);
  std::optional<std::string> source;
  bool keep = false;
  if (page != expectedAnswers().end()) {
    for (ExpectedCall& call : page->second) {
      if (call.callId != callId) continue;
      source = std::exchange(call.source, std::nullopt);
      keep = call.keep;
    }
  }
  if (!source) {
    *error = "the call's body was not announced";
    return nullptr;
  }
  JSCValue* function = runnerFor(record, context, /*isolated=*/false, *source, keep, error);
  if (function == nullptr) {
    if (error->empty()) *error = "the body does not compile";
    return nullptr;
  }
  JSCValue* promise = jsc_value_function_callv(function, static_cast<guint>(values.size()),
                                               const_cast<JSCValue**>(values.data()));
  g_object_unref(function);
  return promise;
}

void forgetExpectedAnswers(std::uint64_t pageId) { expectedAnswers().erase(pageId); }

PendingCall::PendingCall(WebKitUserMessage* message)
    : message_(WEBKIT_USER_MESSAGE(g_object_ref(message))) {}

PendingCall::~PendingCall() {
  // May run inside a garbage-collection sweep (the settle callbacks were collected): no IPC here.
  if (message_) g_idle_add(&replyAbandoned, message_);
}

void PendingCall::succeed(const std::string& resultJson) {
  if (!message_) return;
  sendReply(message_, true, resultJson, CallErrorKind::kNone, "");
  g_clear_object(&message_);
}

void PendingCall::fail(CallErrorKind kind, const std::string& message) {
  if (!message_) return;
  sendReply(message_, false, "", kind, message);
  g_clear_object(&message_);
}

void failPendingCalls(FrameRecord& record, CallErrorKind kind, const std::string& why) {
  auto pending = std::move(record.pendingCalls);
  record.pendingCalls.clear();
  for (auto& weak : pending) {
    if (auto call = weak.lock()) call->fail(kind, why);
  }
}

void runFrameCall(WebKitUserMessage* message, bool isolated) {
  guint64 token = 0, frameId = 0, generation = 0;
  const char* body = nullptr;
  const char* argumentsJson = nullptr;
  g_variant_get(webkit_user_message_get_parameters(message), webmsg::kFrameCallType, &token,
                &frameId, &generation, &body, &argumentsJson);
  auto call = std::make_shared<PendingCall>(message);
  // g_variant_get with "s" copies the strings.
  std::unique_ptr<char, decltype(&g_free)> bodyOwner(const_cast<char*>(body), &g_free);
  std::unique_ptr<char, decltype(&g_free)> argumentsOwner(const_cast<char*>(argumentsJson), &g_free);

  if (token != state().token) {
    return call->fail(CallErrorKind::kStaleProcess, "the frame belongs to another web process");
  }
  FrameRecord* record = state().frames->find(frameId);
  if (record == nullptr || record->frame == nullptr || record->hidden) {
    return call->fail(CallErrorKind::kNoSuchFrame, "no such frame");
  }
  if (generation != 0 && generation != record->generation) {
    return call->fail(CallErrorKind::kDocumentChanged, "the frame shows another document");
  }

  JSCContext* context = isolated ? webkit_frame_get_js_context_for_script_world(record->frame, state().isolatedWorld)
                                 : webkit_frame_get_js_context(record->frame);
  if (context == nullptr) return call->fail(CallErrorKind::kNoSuchFrame, "the frame has no script context");
  Arguments arguments;
  std::string error = readArguments(context, argumentsJson, &arguments);
  if (!error.empty()) {
    g_object_unref(context);
    return call->fail(CallErrorKind::kBadArguments, error);
  }
  std::string refusal;
  if (!isolated && noteSettling(record->jsonWriter, &refusal)) {
    // Its result would be refused, if it ever settled: the page's `then` may keep it for good.
    g_object_unref(context);
    return call->fail(CallErrorKind::kNotSerializable, "result is not JSON-serializable: " + refusal);
  }
  const std::string source = runnerSource(body ? body : "", arguments.names);
  JSCValue* runner = runnerFor(*record, context, isolated, source, std::strlen(body ? body : "") >= kKeptBodyBytes, &error);
  if (runner == nullptr) {
    g_object_unref(context);
    return call->fail(CallErrorKind::kScript, error.empty() ? "the body does not compile" : error);
  }
  JSCValue* fulfil = jsc_value_new_function(context, nullptr, G_CALLBACK(onFulfilled),
                                            new CallHandle{call, frameId, isolated}, &deleteHandle, G_TYPE_NONE, 1,
                                            JSC_TYPE_VALUE);
  JSCValue* reject = jsc_value_new_function(context, nullptr, G_CALLBACK(onRejected),
                                            new CallHandle{call, frameId, isolated}, &deleteHandle, G_TYPE_NONE, 1,
                                            JSC_TYPE_VALUE);
  std::vector<JSCValue*> parameters{fulfil, reject};
  parameters.insert(parameters.end(), arguments.values.begin(), arguments.values.end());
  // Registered before the call: the body may navigate or remove its own frame synchronously.
  record->pendingCalls.push_back(call);
  JSCValue* promise = jsc_value_function_callv(runner, static_cast<guint>(parameters.size()),
                                               parameters.data());
  if (takeException(context, &error)) call->fail(CallErrorKind::kScript, error);
  if (promise) g_object_unref(promise);
  g_object_unref(fulfil);
  g_object_unref(reject);
  g_object_unref(runner);
  g_object_unref(context);
  // From here on the call lives in the two settle callbacks (and weakly in the frame record).
}

}  // namespace tavix::webext
