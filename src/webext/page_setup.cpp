#include "webext/page_setup.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "platform_ui/web/web_messages.h"
#include "webext/extension_state.h"
#include "webext/frame_calls.h"
#include "webext/frame_table.h"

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
const DocumentKey& keyOf(gpointer data) { return **static_cast<SharedKey*>(data); }

// Page world. Runs from window-object-cleared, before any page script, so the built-ins it
// uses are still the engine's own. When the UI registered any script-message handler,
// window.webkit.messageHandlers is a DOM wrapper object that the collector may drop and make
// again later, losing properties set on it; its prototype lives as long as the window.
constexpr const char* kPageWorldSetup = R"JS(
(function (post, name) {
  const handler = Object.freeze(Object.create(null, {
    postMessage: { value: post, enumerable: true }
  }));
  const native = window.webkit && window.webkit.messageHandlers;
  if (native) {
    Object.defineProperty(Object.getPrototypeOf(native), name,
                          { value: handler, enumerable: true, configurable: false, writable: false });
    return;
  }
  const handlers = Object.create(null);
  Object.defineProperty(handlers, name, { value: handler, enumerable: true });
  Object.defineProperty(window, 'webkit', {
    value: Object.freeze({ messageHandlers: Object.freeze(handlers) }),
    configurable: true, enumerable: false, writable: true
  });
})
)JS";

// Extension world: listeners that page scripts can neither see nor remove. A click on a file
// input (trusted or from a script) reaches the capturing listener on window before the page
// asks for a file chooser.
constexpr const char* kIsolatedWorldSetup = R"JS(
(function (report) {
  addEventListener('click', event => {
    const target = event.composedPath()[0];
    if (target instanceof HTMLInputElement && target.type === 'file') {
      report('file', JSON.stringify({ id: target.id, name: target.name,
                                      multiple: target.multiple, accept: target.accept }));
    }
  }, true);
  // A page kept in the back-forward cache: its frames leave and come back with their documents.
  addEventListener('pagehide', event => { if (event.persisted) report('hidden', location.href); });
  addEventListener('pageshow', event => { if (event.persisted) report('shown', location.href); });
  const loaded = () => report('loaded', location.href);
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', loaded);
  else loaded();
  return location.href;
})
)JS";

void onPostMessage(JSCValue* body, gpointer data) {
  const DocumentKey* key = &keyOf(data);
  JSCContext* context = jsc_value_get_context(body);
  std::string json = jsc_value_is_undefined(body) ? "null" : takeString(jsc_value_to_json(body, 0));
  std::string error;
  if (takeException(context, &error) || json.empty()) {
    // The native channel refuses what it cannot clone; this one refuses what has no JSON form.
    jsc_context_throw_with_name(context, "DataCloneError",
                                ("the message cannot be sent: " + error).c_str());
    return;
  }
  sendToView(key->pageId, webmsg::kPageMessage,
             g_variant_new(webmsg::kPageMessageType, state().token, key->frameId, key->generation,
                           json.c_str()));
}

void frameShownAgain(FrameRecord& record, DocumentKey& key, const char* url) {
  failPendingCalls(record, webmsg::CallErrorKind::kDocumentChanged, "the frame shows another document");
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
  DocumentKey* key = static_cast<SharedKey*>(data)->get();
  FrameRecord* record = state().frames->find(key->frameId);
  if (record == nullptr || kind == nullptr) return;
  const std::string what = kind;
  if (what == "shown") return frameShownAgain(*record, *key, payload);
  if (record->generation != key->generation) return;
  if (what == "hidden") {
    // A main frame goes on with the next document, which fails its calls when it starts.
    if (!record->isMain) frameHidden(*record);
    return;
  }
  if (what == "loaded") {
    if (payload) record->url = payload;
    sendToView(key->pageId, webmsg::kFrameLoaded,
               g_variant_new(webmsg::kFrameEventType, state().token, record->id, record->generation,
                             record->isMain, record->url.c_str()));
  } else if (what == "file") {
    sendToView(key->pageId, webmsg::kFileInputActivated,
               g_variant_new(webmsg::kFileInputActivatedType, state().token, record->id,
                             record->generation, payload ? payload : "{}"));
  }
}

std::string installPageWorld(WebKitFrame* frame, WebKitScriptWorld* world, const SharedKey& key) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* setup = jsc_context_evaluate(context, kPageWorldSetup, -1);
  JSCValue* post = jsc_value_new_function(context, "postMessage", G_CALLBACK(onPostMessage),
                                          new SharedKey(key), &deleteKey, G_TYPE_NONE, 1,
                                          JSC_TYPE_VALUE);
  JSCValue* name = jsc_value_new_string(context, webmsg::kMessageHandlerName);
  JSCValue* result = jsc_value_function_call(setup, JSC_TYPE_VALUE, post, JSC_TYPE_VALUE, name,
                                             G_TYPE_NONE);
  std::string error;
  takeException(context, &error);
  g_object_unref(result);
  g_object_unref(name);
  g_object_unref(post);
  g_object_unref(setup);
  g_object_unref(context);
  return error;
}

// Returns the document's address as the document itself sees it.
std::string installIsolatedWorld(WebKitFrame* frame, const SharedKey& key) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, state().isolatedWorld);
  JSCValue* setup = jsc_context_evaluate(context, kIsolatedWorldSetup, -1);
  JSCValue* report = jsc_value_new_function(context, "report", G_CALLBACK(onIsolatedReport),
                                            new SharedKey(key), &deleteKey, G_TYPE_NONE, 2,
                                            G_TYPE_STRING, G_TYPE_STRING);
  JSCValue* href = jsc_value_function_call(setup, JSC_TYPE_VALUE, report, G_TYPE_NONE);
  std::string error, url;
  if (!takeException(context, &error) && jsc_value_is_string(href)) url = takeString(jsc_value_to_string(href));
  g_object_unref(href);
  g_object_unref(report);
  g_object_unref(setup);
  g_object_unref(context);
  return url;
}

}  // namespace

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
  FrameRecord& record = state().frames->track(frame, page);
  if (record.generation != 0) {
    failPendingCalls(record, webmsg::CallErrorKind::kDocumentChanged,
                     "the frame navigated to another document");
  }
  record.generation = state().frames->nextGeneration();
  record.hidden = false;
  const auto key = std::make_shared<DocumentKey>(DocumentKey{record.pageId, record.id, record.generation});

  std::string error = installPageWorld(frame, world, key);
  if (!error.empty()) g_warning("tavix web extension: message handler not installed: %s", error.c_str());
  std::string url = installIsolatedWorld(frame, key);
  if (url.empty() && webkit_frame_get_uri(frame)) url = webkit_frame_get_uri(frame);
  record.url = url;

  sendToView(record.pageId, webmsg::kFrameAppeared,
             g_variant_new(webmsg::kFrameEventType, state().token, record.id, record.generation,
                           record.isMain, record.url.c_str()));
}

}  // namespace tavix::webext
