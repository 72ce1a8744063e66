#include "webext/page_setup.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform_ui/web/call_messages.h"
#include "platform_ui/web/web_messages.h"
#include "webext/extension_state.h"
#include "webext/frame_calls.h"
#include "webext/frame_table.h"
#include "webext/page_questions.h"

extern "C" {
GResource* tavix_webext_scripts_get_resource(void);
void tavix_webext_scripts_register_resource(void);
}

namespace tavix::webext {

namespace {

// Which document a native function was made for; shared by the functions made for one document.
// A document restored from the back-forward cache keeps its functions but gets a new generation.
struct DocumentKey {
  std::uint64_t pageId;
  std::uint64_t frameId;
  std::uint64_t generation;
};
using SharedKey = std::shared_ptr<DocumentKey>;

void deleteKey(gpointer data) { delete static_cast<SharedKey*>(data); }

// The text of the setup script scripts/<fileName>, compiled into the module as a resource. Both
// are built in; a missing one is a build fault.
const std::string& setupScript(const char* fileName) {
  static std::map<std::string, std::string, std::less<>> texts;
  if (const auto found = texts.find(fileName); found != texts.end()) return found->second;
  // Registered by hand once, so that the static library keeps it without constructor functions.
  static GResource* const bundle = [] {
    tavix_webext_scripts_register_resource();
    return tavix_webext_scripts_get_resource();
  }();
  const std::string path = std::string("/tavix/webext/") + fileName;
  GBytes* bytes = g_resource_lookup_data(bundle, path.c_str(),
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes == nullptr) g_error("the web extension's script %s is not built in", path.c_str());
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data, size);
  g_bytes_unref(bytes);
  return texts.emplace(fileName, std::move(text)).first->second;
}
const DocumentKey& keyOf(gpointer data) { return **static_cast<SharedKey*>(data); }

// Page world. Runs from window-object-cleared, before any page script, so the built-ins it
// uses are still the engine's own. When the UI registered any script-message handler,
// window.webkit.messageHandlers is a DOM wrapper object that the collector may drop and make
// again later, losing properties set on it; its prototype lives as long as the window.
//
// The handler's postResult (not enumerable) is postMessage for a value that an await settled
// with, such as a frame's scan result: refused like a call's result when the page put a `then` on
// the common prototypes; its settling() (not enumerable either) marks the start of such work, when
// a `then` seen counts against the result as well, and answers true when the result would be
// refused already.
//
// The call channel (webmsg::kCallChannelName) is how a main-frame call, which the UI process runs
// through WebKit's own call, hands back what its body settled with: written by the same writer,
// refused on the same `then`, and sent only for a call the UI process announced.
//
// It also makes the document's JSON writer, which turns page messages and the results of
// Frame.Call and of main-frame calls into text. The page may replace JSON.stringify, add toJSON to
// Object.prototype or Array.prototype, or add enumerable properties to prototypes before it posts
// or before a call returns; the writer (value, limit) only uses built-ins taken here, never asks a
// value for its toJSON (a Date, a DOMRect or a URL is written as the engine's own toJSON of its
// kind makes it), takes own enumerable string keys only, and throws past `limit` UTF-16 units of
// text as written (quoted) or 512 levels of nesting (a cycle). It answers undefined for a value
// without a JSON form. For a call's result (`settled`) it also refuses when the page put a `then`
// on Object.prototype or Array.prototype, or replaced both Promise.prototype's then and its
// constructor, any of which decides what a promise or an await settles with.
// Its script is scripts/page_world_setup.js.

// Extension world: listeners that page scripts can neither see nor remove. A click on a file
// input (trusted or from a script) reaches the capturing listener on window before the page
// asks for a file chooser.
//
// Learning mode's teaching click lives here too. Its arming is a variable of this world, set only
// by the UI process (Teaching.Arm); the listener was added on window before any page script, so
// it runs before every listener of the page; it takes only events the user's input made
// (isTrusted), and it reads the control's label and box with this world's own built-ins, which a
// page that replaced its String, Math or DOM prototypes does not reach. The click itself goes on
// to the page as usual.
// Its script is scripts/isolated_world_setup.js.

// The body's string member `name` ("type", "requestID"), or "" when it has none that a question
// could name. Runs the page's getter, if it put one there.
std::string memberOf(JSCValue* body, JSCContext* context, const char* name) {
  if (!jsc_value_is_object(body) || jsc_value_is_array(body)) return "";
  JSCValue* member = jsc_value_object_get_property(body, name);
  std::string ignored, text;
  if (!takeException(context, &ignored) && member != nullptr && jsc_value_is_string(member)) {
    text = takeString(jsc_value_to_string(member));
  }
  if (member) g_object_unref(member);
  // Longer than any name or request a question could have.
  return text.size() <= 128 ? text : "";
}

// postMessage (settled false) and postResult (settled true: what an awaited value settled with,
// refused when the page put a `then` on the common prototypes, as a call's result is).
void post(JSCValue* body, gpointer data, bool settled) {
  const DocumentKey* key = &keyOf(data);
  JSCContext* context = jsc_value_get_context(body);
  const FrameRecord* record = state().frames->find(key->frameId);
  // A channel kept from a document the frame no longer shows: its messages have no frame to go to.
  if (record == nullptr || record->generation != key->generation || record->hidden) return;
  // The writer runs the page's getters, and one may remove this very frame: its record is erased
  // when WebKit lets the frame go. Nothing is read from the record once the writer has run.
  const std::shared_ptr<JSCValue> writer = record->jsonWriter;
  const MessageSource source{key->pageId, key->frameId, key->generation, record->isMain, record->url};
  record = nullptr;
  // What the message may be is decided before it is written: a type no open question asks for is
  // dropped unwritten, and the writer stops at its question's bound.
  const std::string type = memberOf(body, context, "type");
  if (type.empty()) return;
  const std::string requestID = memberOf(body, context, "requestID");
  const Admission admission = admit(source, type, requestID);
  if (!admission.admitted) return;
  std::string json, error;
  if (!writeJson(writer, body, admission.maxBytes, settled, &json, &error)) {
    g_warning("tavix web extension: a message of the page at %s was refused: %s", source.url.c_str(), error.c_str());
    // The native channel refuses what it cannot clone; this one refuses what has no JSON form
    // and what is too large to send.
    jsc_context_throw_with_name(context, "DataCloneError", ("the message cannot be sent: " + error).c_str());
    return;
  }
  offer(source, type, requestID, std::move(json));
}

void onPostMessage(JSCValue* body, gpointer data) { post(body, data, /*settled=*/false); }
void onPostResult(JSCValue* body, gpointer data) { post(body, data, /*settled=*/true); }

// True when the document's settled results are refused already (its work is not worth starting).
gboolean onSettling(gpointer data) {
  const DocumentKey* key = &keyOf(data);
  const FrameRecord* record = state().frames->find(key->frameId);
  if (record == nullptr || record->generation != key->generation || record->hidden) return FALSE;
  return noteSettling(record->jsonWriter);
}

void sendCallAnswer(const DocumentKey& key, std::uint64_t generation, const char* callId, webmsg::CallErrorKind kind,
                    const std::string& json, const std::string& error) {
  sendToView(key.pageId, webmsg::kFrameCallAnswer,
             g_variant_new(webmsg::kFrameCallAnswerType, state().token, key.frameId, generation, callId,
                           kind == webmsg::CallErrorKind::kNone, json.c_str(), static_cast<guint32>(kind),
                           error.c_str()));
}

// The call channel's settle (ok) and fail: answers a main-frame call the UI process announced, from
// the main frame's current document. The channel stays with the window, which a document may
// take over from the one before it (a new window's first empty document), so it answers for the
// document the frame shows now, whichever document made it; the call id names the call.
void answerCall(const char* callId, JSCValue* value, gpointer data, bool ok) {
  const DocumentKey key = keyOf(data);
  const FrameRecord* record = state().frames->find(key.frameId);
  if (callId == nullptr || record == nullptr || !record->isMain || record->hidden ||
      !takeExpectedAnswer(key.pageId, callId)) {
    return;
  }
  const std::shared_ptr<JSCValue> writer = record->jsonWriter;
  const std::uint64_t generation = record->generation;
  record = nullptr;  // the writer and an error's getters run page code, which may remove the frame
  std::string json, error;
  webmsg::CallErrorKind kind = webmsg::CallErrorKind::kNone;
  if (!ok) {
    kind = webmsg::CallErrorKind::kScript;
    error = errorMessageOf(value);
    std::string ignored;
    takeException(jsc_value_get_context(value), &ignored);  // a throwing `message` getter
  } else if (!writeJson(writer, value, webmsg::kMaxCallResultBytes, /*settled=*/true, &json, &error)) {
    kind = webmsg::CallErrorKind::kNotSerializable;
    error = "result is not JSON-serializable: " + error;
  }
  sendCallAnswer(key, generation, callId, kind, json, error);
}

// The call channel's begin: a main-frame call starts in the document the frame shows now.
void onCallBegin(gpointer data) {
  const FrameRecord* record = state().frames->find(keyOf(data).frameId);
  if (record != nullptr && record->isMain && !record->hidden) noteSettling(record->jsonWriter);
}

// The call channel's start(callId, ...values): the promise of the announced body, run in the
// document the main frame shows now. Throws when the call cannot start.
JSCValue* onStartCall(GPtrArray* arguments, gpointer data) {
  JSCContext* context = jsc_context_get_current();
  FrameRecord* record = state().frames->find(keyOf(data).frameId);
  std::string error;
  JSCContext* shown = record != nullptr && record->frame != nullptr ? webkit_frame_get_js_context(record->frame) : nullptr;
  const bool inShownDocument = shown == context;
  if (shown) g_object_unref(shown);
  if (record == nullptr || !record->isMain || record->hidden || !inShownDocument) {
    error = "the call's frame is not shown";
  } else if (arguments->len == 0 || !jsc_value_is_string(JSC_VALUE(g_ptr_array_index(arguments, 0)))) {
    error = "the call has no id";
  } else {
    const std::string callId = takeString(jsc_value_to_string(JSC_VALUE(g_ptr_array_index(arguments, 0))));
    const DocumentKey& key = keyOf(data);
    std::string refusal;
    if (noteSettling(record->jsonWriter, &refusal)) {
      // Refused before the body runs: its result would be, if it ever settled.
      if (takeExpectedAnswer(key.pageId, callId)) {
        sendCallAnswer(key, record->generation, callId.c_str(), webmsg::CallErrorKind::kNotSerializable, "",
                       "result is not JSON-serializable: " + refusal);
      }
      jsc_context_throw(context, refusal.c_str());
      return jsc_value_new_undefined(context);
    }
    std::vector<JSCValue*> values;
    for (guint index = 1; index < arguments->len; ++index) values.push_back(JSC_VALUE(g_ptr_array_index(arguments, index)));
    if (JSCValue* promise = startExpectedCall(*record, context, callId, values, &error)) return promise;
  }
  jsc_context_throw(context, error.c_str());
  return jsc_value_new_undefined(context);
}

void onSettleCall(const char* callId, JSCValue* value, gpointer data) { answerCall(callId, value, data, true); }
void onFailCall(const char* callId, JSCValue* error, gpointer data) { answerCall(callId, error, data, false); }

// Documents a frame keeps for the back-forward cache at most; the cache itself holds fewer.
constexpr std::size_t kMaxCachedDocuments = 4;

// The document `key` goes into the back-forward cache: its writer and teaching arm are kept
// until it is shown again.
void rememberCachedDocument(FrameRecord& record, const SharedKey& key) {
  auto& cached = record.cachedDocuments;
  std::erase_if(cached, [&](const FrameRecord::CachedDocument& document) {
    return document.document.expired() || document.document.lock() == key;
  });
  if (cached.size() >= kMaxCachedDocuments) cached.erase(cached.begin());
  cached.push_back({key, record.jsonWriter, record.teachingArm});
}

// The document `key` is shown again: its own writer and teaching arm come back. One the frame no
// longer kept has none, and its calls and teaching clicks fail until it is loaded again, rather
// than being written or armed with those of another document.
void restoreCachedDocument(FrameRecord& record, const SharedKey& key) {
  auto& cached = record.cachedDocuments;
  const auto found = std::find_if(cached.begin(), cached.end(), [&](const FrameRecord::CachedDocument& document) {
    return document.document.lock() == key;
  });
  record.jsonWriter = found == cached.end() ? nullptr : found->jsonWriter;
  record.teachingArm = found == cached.end() ? nullptr : found->teachingArm;
  if (found != cached.end()) cached.erase(found);
}

void frameShownAgain(FrameRecord& record, const SharedKey& shared, const char* url) {
  DocumentKey& key = *shared;
  failPendingCalls(record, webmsg::CallErrorKind::kDocumentChanged, "the frame shows another document");
  record.keptRunners.clear();  // they hold the document that was shown until now
  restoreCachedDocument(record, shared);
  key.generation = state().frames->nextGeneration();
  record.generation = key.generation;
  record.hidden = false;
  if (url) record.url = url;
  sendToView(key.pageId, webmsg::kFrameAppeared,
             g_variant_new(webmsg::kFrameEventType, state().token, record.id, record.generation,
                           record.isMain, record.url.c_str()));
}

void frameHidden(FrameRecord& record) {
  failPendingCalls(record, webmsg::CallErrorKind::kNoSuchFrame, "the frame's page was left");
  record.hidden = true;
  sendToView(record.pageId, webmsg::kFrameGone,
             g_variant_new(webmsg::kFrameGoneType, state().token, record.id, record.generation));
}

void onIsolatedReport(const char* kind, const char* payload, gpointer data) {
  const SharedKey& shared = *static_cast<SharedKey*>(data);
  DocumentKey* key = shared.get();
  FrameRecord* record = state().frames->find(key->frameId);
  if (record == nullptr || kind == nullptr) return;
  const std::string what = kind;
  if (what == "shown") return frameShownAgain(*record, shared, payload);
  if (record->generation != key->generation) return;
  if (what == "hidden") {
    rememberCachedDocument(*record, shared);
    // A main frame goes on with the next document, which fails its calls when it starts.
    if (!record->isMain) frameHidden(*record);
    return;
  }
  if (what == "loaded") {
    if (payload) record->url = payload;
    sendToView(key->pageId, webmsg::kFrameLoaded,
               g_variant_new(webmsg::kFrameEventType, state().token, record->id, record->generation,
                             record->isMain, record->url.c_str()));
  } else if (what == "teaching") {
    if (payload == nullptr || std::strlen(payload) > webmsg::kMaxTeachingClickBytes) return;
    sendToView(key->pageId, webmsg::kTeachingClick,
               g_variant_new(webmsg::kTeachingClickType, state().token, record->id, record->generation, payload));
  } else if (what == "file") {
    // Its strings are the page's attributes: a description larger than any real one stays here.
    if (payload && std::strlen(payload) > webmsg::kMaxFileInputBytes) return;
    sendToView(key->pageId, webmsg::kFileInputActivated,
               g_variant_new(webmsg::kFileInputActivatedType, state().token, record->id,
                             record->generation, payload ? payload : "{}"));
  }
}

std::string installPageWorld(WebKitFrame* frame, WebKitScriptWorld* world, FrameRecord& record,
                             const SharedKey& key) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* setup = jsc_context_evaluate(context, setupScript("page_world_setup.js").c_str(), -1);
  JSCValue* post = jsc_value_new_function(context, "postMessage", G_CALLBACK(onPostMessage),
                                          new SharedKey(key), &deleteKey, G_TYPE_NONE, 1,
                                          JSC_TYPE_VALUE);
  JSCValue* postResult = jsc_value_new_function(context, "postResult", G_CALLBACK(onPostResult),
                                                new SharedKey(key), &deleteKey, G_TYPE_NONE, 1,
                                                JSC_TYPE_VALUE);
  JSCValue* settling = jsc_value_new_function(context, "settling", G_CALLBACK(onSettling), new SharedKey(key),
                                              &deleteKey, G_TYPE_BOOLEAN, 0);
  JSCValue* beginCall = jsc_value_new_function(context, "begin", G_CALLBACK(onCallBegin), new SharedKey(key),
                                               &deleteKey, G_TYPE_NONE, 0);
  JSCValue* startCall = jsc_value_new_function_variadic(context, "start", G_CALLBACK(onStartCall),
                                                        new SharedKey(key), &deleteKey, JSC_TYPE_VALUE);
  JSCValue* settleCall = jsc_value_new_function(context, "settle", G_CALLBACK(onSettleCall), new SharedKey(key),
                                                &deleteKey, G_TYPE_NONE, 2, G_TYPE_STRING, JSC_TYPE_VALUE);
  JSCValue* failCall = jsc_value_new_function(context, "fail", G_CALLBACK(onFailCall), new SharedKey(key),
                                              &deleteKey, G_TYPE_NONE, 2, G_TYPE_STRING, JSC_TYPE_VALUE);
  JSCValue* name = jsc_value_new_string(context, webmsg::kMessageHandlerName);
  JSCValue* channelName = jsc_value_new_string(context, webmsg::kCallChannelName);
  JSCValue* writer = jsc_value_function_call(setup, JSC_TYPE_VALUE, post, JSC_TYPE_VALUE, postResult,
                                             JSC_TYPE_VALUE, settling, JSC_TYPE_VALUE, name, JSC_TYPE_VALUE,
                                             beginCall, JSC_TYPE_VALUE, startCall, JSC_TYPE_VALUE, settleCall,
                                             JSC_TYPE_VALUE, failCall,
                                             JSC_TYPE_VALUE, channelName, G_TYPE_NONE);
  std::string error;
  if (!takeException(context, &error) && jsc_value_is_function(writer)) {
    record.jsonWriter = std::shared_ptr<JSCValue>(JSC_VALUE(g_object_ref(writer)), &g_object_unref);
  } else if (error.empty()) {
    error = "the JSON writer was not made";
  }
  g_object_unref(writer);
  g_object_unref(channelName);
  g_object_unref(failCall);
  g_object_unref(settleCall);
  g_object_unref(startCall);
  g_object_unref(beginCall);
  g_object_unref(name);
  g_object_unref(settling);
  g_object_unref(postResult);
  g_object_unref(post);
  g_object_unref(setup);
  g_object_unref(context);
  return error;
}

// Returns the document's address as the document itself sees it, and keeps the document's
// teaching-click arm in its record.
std::string installIsolatedWorld(WebKitFrame* frame, FrameRecord& record, const SharedKey& key) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, state().isolatedWorld);
  JSCValue* setup = jsc_context_evaluate(context, setupScript("isolated_world_setup.js").c_str(), -1);
  JSCValue* report = jsc_value_new_function(context, "report", G_CALLBACK(onIsolatedReport),
                                            new SharedKey(key), &deleteKey, G_TYPE_NONE, 2,
                                            G_TYPE_STRING, G_TYPE_STRING);
  JSCValue* made = jsc_value_function_call(setup, JSC_TYPE_VALUE, report, G_TYPE_NONE);
  std::string error, url;
  record.teachingArm.reset();
  if (!takeException(context, &error) && jsc_value_is_array(made)) {
    JSCValue* href = jsc_value_object_get_property_at_index(made, 0);
    JSCValue* arm = jsc_value_object_get_property_at_index(made, 1);
    if (jsc_value_is_string(href)) url = takeString(jsc_value_to_string(href));
    if (jsc_value_is_function(arm)) {
      record.teachingArm = std::shared_ptr<JSCValue>(JSC_VALUE(g_object_ref(arm)), &g_object_unref);
    }
    g_object_unref(arm);
    g_object_unref(href);
  }
  g_object_unref(made);
  g_object_unref(report);
  g_object_unref(setup);
  g_object_unref(context);
  return url;
}

}  // namespace

bool writeJson(std::shared_ptr<JSCValue> writer, JSCValue* value, std::size_t limit, bool settled, std::string* json,
               std::string* error) {
  if (!writer) {
    *error = "the document has no JSON writer";
    return false;
  }
  JSCContext* context = jsc_value_get_context(writer.get());
  JSCValue* text = jsc_value_function_call(writer.get(), JSC_TYPE_VALUE, value, G_TYPE_DOUBLE,
                                           static_cast<double>(limit), G_TYPE_BOOLEAN, settled, G_TYPE_NONE);
  std::string thrown;
  bool written = false;
  if (takeException(context, &thrown)) {
    *error = thrown;
  } else if (jsc_value_is_undefined(text)) {
    *json = "null";  // a function or a symbol, which JSON.stringify leaves out as well
    written = true;
  } else if (jsc_value_is_string(text)) {
    *json = takeString(jsc_value_to_string(text));
    written = true;
  } else {
    *error = "the JSON writer answered no text";
  }
  if (text) g_object_unref(text);
  if (written && json->size() > limit) {
    *error = "its JSON text has " + std::to_string(json->size()) + " bytes, more than " + std::to_string(limit);
    json->clear();
    written = false;
  }
  return written;
}

bool noteSettling(const std::shared_ptr<JSCValue>& writer, std::string* refusal) {
  if (!writer) return false;
  JSCContext* context = jsc_value_get_context(writer.get());
  JSCValue* undefined = jsc_value_new_undefined(context);
  JSCValue* answer = jsc_value_function_call(writer.get(), JSC_TYPE_VALUE, undefined, G_TYPE_DOUBLE, -1.0,
                                             G_TYPE_BOOLEAN, TRUE, G_TYPE_NONE);
  std::string thrown;
  const bool refused = takeException(context, &thrown);  // the writer remembers what it saw
  if (refused && refusal) *refusal = thrown;
  if (answer) g_object_unref(answer);
  g_object_unref(undefined);
  return refused;
}

bool armTeachingClick(std::uint64_t frameId, std::uint64_t generation) {
  FrameRecord* record = state().frames->find(frameId);
  if (record == nullptr || record->generation != generation || record->hidden || !record->teachingArm) return false;
  const std::shared_ptr<JSCValue> arm = record->teachingArm;
  JSCValue* answer = jsc_value_function_call(arm.get(), G_TYPE_NONE);
  std::string ignored;
  takeException(jsc_value_get_context(arm.get()), &ignored);
  if (answer) g_object_unref(answer);
  return true;
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
  FrameRecord& record = state().frames->track(frame, page);
  if (record.generation != 0) {
    failPendingCalls(record, webmsg::CallErrorKind::kDocumentChanged,
                     "the frame navigated to another document");
  }
  record.generation = state().frames->nextGeneration();
  record.hidden = false;
  record.jsonWriter.reset();
  record.keptRunners.clear();
  const auto key = std::make_shared<DocumentKey>(DocumentKey{record.pageId, record.id, record.generation});

  std::string error = installPageWorld(frame, world, record, key);
  if (!error.empty()) g_warning("tavix web extension: message handler not installed: %s", error.c_str());
  std::string url = installIsolatedWorld(frame, record, key);
  if (url.empty() && webkit_frame_get_uri(frame)) url = webkit_frame_get_uri(frame);
  record.url = url;

  sendToView(record.pageId, webmsg::kFrameAppeared,
             g_variant_new(webmsg::kFrameEventType, state().token, record.id, record.generation,
                           record.isMain, record.url.c_str()));
}

}  // namespace tavix::webext
