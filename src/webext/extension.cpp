// Entry point of the web-process extension and the handling of messages from the UI process.
// Everything here runs on the web process's main thread, the thread that runs page scripts.
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <string>

#include "platform_ui/web/call_messages.h"
#include "platform_ui/web/web_messages.h"
#include "webext/extension_state.h"
#include "webext/frame_calls.h"
#include "webext/frame_table.h"
#include "webext/page_setup.h"
#include "webext/page_questions.h"

namespace tavix::webext {

ExtensionState& state() {
  static ExtensionState instance;
  return instance;
}

void sendToView(std::uint64_t pageId, const char* name, GVariant* params) {
  WebKitWebPage* page = webkit_web_extension_get_page(state().extension, pageId);
  if (page == nullptr) {
    g_variant_unref(g_variant_ref_sink(params));
    return;
  }
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(name, params), nullptr, nullptr,
                                       nullptr);
}

std::string takeString(char* text) {
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

bool takeException(JSCContext* context, std::string* message) {
  JSCException* exception = jsc_context_get_exception(context);
  if (exception == nullptr) return false;
  const char* text = jsc_exception_get_message(exception);
  const char* name = jsc_exception_get_name(exception);
  *message = std::string(name ? name : "Error") + ": " + (text ? text : "");
  jsc_context_clear_exception(context);
  return true;
}

namespace {

void replyFrameList(WebKitWebPage* page, WebKitUserMessage* message) {
  GVariantBuilder frames;
  g_variant_builder_init(&frames, G_VARIANT_TYPE("a(ttbs)"));
  for (std::uint64_t id : state().frames->framesOfPage(webkit_web_page_get_id(page))) {
    const FrameRecord* record = state().frames->find(id);
    if (record == nullptr || record->generation == 0 || record->hidden) continue;
    g_variant_builder_add(&frames, "(ttbs)", record->id, record->generation, record->isMain,
                          record->url.c_str());
  }
  webkit_user_message_send_reply(
      message, webkit_user_message_new(webmsg::kFrameListReply,
                                       g_variant_new(webmsg::kFrameListReplyType, state().token, &frames)));
}

bool hasType(WebKitUserMessage* message, const char* type) {
  GVariant* params = webkit_user_message_get_parameters(message);
  return params != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE(type));
}

gboolean onPageMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  const char* name = webkit_user_message_get_name(message);
  if (g_str_equal(name, webmsg::kFrameCall) || g_str_equal(name, webmsg::kFrameCallIsolated)) {
    if (hasType(message, webmsg::kFrameCallType)) {
      runFrameCall(message, /*isolated=*/g_str_equal(name, webmsg::kFrameCallIsolated));
    } else {
      PendingCall(message).fail(webmsg::CallErrorKind::kBadArguments, "malformed call");
    }
    return TRUE;
  }
  if (g_str_equal(name, webmsg::kFrameCallExpected)) {
    if (hasType(message, webmsg::kFrameCallExpectedType)) {
      const char* callId = nullptr;
      const char* body = nullptr;
      const char* names = nullptr;
      g_variant_get(webkit_user_message_get_parameters(message), "(&s&s&s)", &callId, &body, &names);
      expectAnswer(webkit_web_page_get_id(page), callId, body, names);
    }
    return TRUE;
  }
  if (g_str_equal(name, webmsg::kFrameList)) {
    replyFrameList(page, message);
    return TRUE;
  }
  if (g_str_equal(name, webmsg::kTeachingArm)) {
    bool armed = false;
    if (hasType(message, webmsg::kTeachingArmType)) {
      guint64 token = 0, frameId = 0, generation = 0;
      g_variant_get(webkit_user_message_get_parameters(message), "(ttt)", &token, &frameId, &generation);
      armed = token == state().token && armTeachingClick(frameId, generation);
    }
    webkit_user_message_send_reply(
        message, webkit_user_message_new(webmsg::kTeachingArmReply, g_variant_new(webmsg::kTeachingArmReplyType, armed)));
    return TRUE;
  }
  if (g_str_equal(name, webmsg::kPageQuestions)) {
    if (!takeQuestions(webkit_web_page_get_id(page), webkit_user_message_get_parameters(message))) {
      g_warning("tavix web extension: a malformed list of questions was ignored");
    }
    return TRUE;
  }
  return FALSE;
}

void onPageGone(gpointer pageId, GObject*) {
  forgetPage(GPOINTER_TO_SIZE(pageId));
  forgetExpectedAnswers(GPOINTER_TO_SIZE(pageId));
}

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(onPageMessage), nullptr);
  g_object_weak_ref(G_OBJECT(page), &onPageGone, GSIZE_TO_POINTER(webkit_web_page_get_id(page)));
}

void onFrameGone(FrameRecord& record) {
  failPendingCalls(record, webmsg::CallErrorKind::kNoSuchFrame, "the frame was removed");
  if (record.generation == 0) return;
  sendToView(record.pageId, webmsg::kFrameGone,
             g_variant_new(webmsg::kFrameGoneType, state().token, record.id, record.generation));
}

}  // namespace

}  // namespace tavix::webext

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant*) {
  using namespace tavix::webext;
  ExtensionState& s = state();
  s.extension = extension;
  s.token = (static_cast<std::uint64_t>(g_random_int()) << 32) | g_random_int();
  if (s.token == 0) s.token = 1;
  s.frames = new FrameTable();  // lives until the process ends
  s.frames->setGoneHandler(&onFrameGone);
  s.isolatedWorld = webkit_script_world_new_with_name("tavix-extension");
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(&onWindowObjectCleared), nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(&onPageCreated), nullptr);
}
