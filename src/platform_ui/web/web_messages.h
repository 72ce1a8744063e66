// Messages between the UI process and the web-process extension (src/webext).
//
// Both sides include this header; it depends on GLib only, so the extension links no UI code.
// Names are `Area.Verb`; each payload is a GVariant tuple of the type given next to the name.
// Every side checks the payload type before reading it: the web process runs page code and is
// never trusted by the UI process.
//
// Identity of a frame across the two processes:
//   process token  random 64-bit number chosen by each web process at start (frame ids are only
//                  unique inside one web process, and a page may move to a new one)
//   frame id       webkit_frame_get_id() inside that process
//   generation     number of the document shown in the frame; a new document (navigation,
//                  reload, document.open) gets a new number, never reused inside the process
#pragma once

#include <glib.h>

#include <cstddef>
#include <cstdint>

namespace tavix::webmsg {

// ---- UI process -> page (webkit_web_view_send_message_to_page) ------------------------------

// Run an async function body in one frame's page world.
// (token, frameId, generation, body, argumentsJson); generation 0 = whatever document is there.
// argumentsJson is a JSON object; each member becomes a parameter of that name.
inline constexpr const char* kFrameCall = "Frame.Call";
inline constexpr const char* kFrameCallType = "(tttss)";
// The same call in the extension's own script world of that frame, which shares the document but
// none of the page's scripts or built-ins: a page that replaced Array, String, RegExp, Math or DOM
// prototypes, or a function on window, does not reach it. Same payload and reply as Frame.Call.
inline constexpr const char* kFrameCallIsolated = "Frame.CallIsolated";
// Reply: (ok, resultJson, errorKind, errorMessage). resultJson is "null" for undefined.
inline constexpr const char* kFrameCallReply = "Frame.CallReply";
inline constexpr const char* kFrameCallReplyType = "(bsus)";

// The page messages the UI process waits for now: every open question, the whole list each time
// it changes and whenever the page moved to another web process. No reply.
// ([(questionId, type, maxBytes, from, oncePerDocument, host, requestID)]): `type` is the message's
// "type" member, `maxBytes` the largest JSON text of one, `from` a PageMessageSource, `host` (when
// not empty) the frame's host or a parent domain of it, `requestID` (when not empty) the message's
// "requestID" member. A message no question asks for is dropped in
// the web process; one larger than its question's bound throws a DataCloneError in the page.
inline constexpr const char* kPageQuestions = "Page.Questions";
inline constexpr const char* kPageQuestionsType = "(a(tsuybss))";

// Which frames may answer a question. Crosses the process boundary: do not renumber.
enum class PageMessageSource : std::uint8_t { kAnyFrame = 0, kMainFrame = 1, kSubframes = 2 };

// The frames the extension knows for this page.
inline constexpr const char* kFrameList = "Frame.List";
// Reply: (token, [(frameId, generation, isMain, url)]).
inline constexpr const char* kFrameListReply = "Frame.ListReply";
inline constexpr const char* kFrameListReplyType = "(ta(ttbs))";

// Arms learning mode's teaching click in one frame's document: the user's next trusted click on a
// control there is reported once as Teaching.Click. The arming lives in the extension's own script
// world, which page scripts can neither read nor call. (token, frameId, generation).
// Reply: (armed): false when the frame or that document is gone.
inline constexpr const char* kTeachingArm = "Teaching.Arm";
inline constexpr const char* kTeachingArmType = "(ttt)";
inline constexpr const char* kTeachingArmReply = "Teaching.ArmReply";
inline constexpr const char* kTeachingArmReplyType = "(b)";

// ---- page -> UI process (webkit_web_page_send_message_to_view) ------------------------------

// A frame got a new document (sent before any page script of that document runs).
// (token, frameId, generation, isMain, url)
inline constexpr const char* kFrameAppeared = "Frame.Appeared";
// The frame's document finished parsing (DOMContentLoaded). Same payload as Frame.Appeared.
inline constexpr const char* kFrameLoaded = "Frame.Loaded";
inline constexpr const char* kFrameEventType = "(tttbs)";
// The frame was destroyed. (token, frameId, generation)
inline constexpr const char* kFrameGone = "Frame.Gone";
inline constexpr const char* kFrameGoneType = "(ttt)";

// window.webkit.messageHandlers.vornApply.postMessage(body) in a frame, for an open question.
// (token, frameId, generation, type, requestID, bodyJson): the body's "type" and "requestID" ("" when
// it has none) members, sent apart so that the UI process can refuse a message before it parses
// the body.
inline constexpr const char* kPageMessage = "Page.Message";
inline constexpr const char* kPageMessageType = "(tttsss)";

// A file input was activated (clicked, by the user or by a script) in a frame, just before
// the page's file chooser opens. (token, frameId, generation, inputJson {id, name, multiple, accept})
inline constexpr const char* kFileInputActivated = "FileInput.Activated";
inline constexpr const char* kFileInputActivatedType = "(ttts)";

// The user's click on a control of an armed frame, read in the extension's script world from a
// trusted event before any page listener ran: (token, frameId, generation, clickJson {label, x, y})
// with the control's label and the centre of its box on the 0–1000 grid of the frame's viewport.
inline constexpr const char* kTeachingClick = "Teaching.Click";
inline constexpr const char* kTeachingClickType = "(ttts)";
inline constexpr std::size_t kMaxTeachingClickBytes = 4u << 10;

// Name of the page's message channel: window.webkit.messageHandlers.<name>.
inline constexpr const char* kMessageHandlerName = "vornApply";

// Largest JSON text of a page message and of a frame call's result, in bytes. The largest real
// ones (a frame's scan of a long form, a page observation) stay well under a tenth of these; each
// question has a bound of its own, at most kMaxPageMessageBytes. The extension refuses larger
// messages and results before they cross (a main-frame call's answer too: call_messages.h), and
// the UI process checks again before it parses them, a large one off its main thread (see
// platform_ui/web/README.md).
inline constexpr std::size_t kMaxPageMessageBytes = 4u << 20;
inline constexpr std::size_t kMaxCallResultBytes = 16u << 20;
// Largest JSON text of a file input's description ({id, name, multiple, accept}).
inline constexpr std::size_t kMaxFileInputBytes = 64u << 10;
// Messages a web page may post before its first list of questions arrives (a page that just
// moved to a new web process); they wait in the web process, then go or are dropped by that list.
inline constexpr std::size_t kMaxHeldPageMessages = 64;
inline constexpr std::size_t kMaxHeldPageMessageBytes = 8u << 20;

// Why a frame call failed. Crosses the process boundary: do not renumber.
enum class CallErrorKind : std::uint32_t {
  kNone = 0,
  kScript = 1,           // the body threw or rejected; the message is the error's message
  kNoSuchFrame = 2,      // unknown frame id, or the frame was destroyed while the call ran
  kDocumentChanged = 3,  // the frame shows another document than the one asked for (or got one)
  kStaleProcess = 4,     // the token names another web process than the one that answered
  kBadArguments = 5,     // arguments are not a JSON object or a name is not an identifier
  kNotSerializable = 6,  // the result could not be turned into JSON
  kAbandoned = 7,        // the promise can never settle: the engine collected it
};

}  // namespace tavix::webmsg
