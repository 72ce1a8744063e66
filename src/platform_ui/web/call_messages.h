// Messages of main-frame calls between the UI process and the web-process extension (src/webext),
// beside those of web_messages.h, in the same form: `Area.Verb` names, GVariant payload types
// checked before they are read.
//
// The UI process runs main-frame calls through WebKit's own call (its scripts carry the user's
// gesture, which file choosers and pop-ups ask for), but takes their answers from here: the
// call's script hands what its body settled with, or the error it threw, to the page world's call
// channel, and the document's own JSON writer writes it, so the page's prototypes and replaced
// built-ins do not choose what the UI process reads.
#pragma once

#include <cstddef>

namespace tavix::webmsg {

// UI process -> page, just before the call, on the same channel: only the answers of calls
// announced so go back, once each. (callId, body, argumentNames): callId is a random name a page
// cannot guess; the call's script starts the body through the call channel's start(callId,
// ...values), with the values in the order of argumentNames (comma-separated).
inline constexpr const char* kFrameCallExpected = "Frame.CallExpected";
inline constexpr const char* kFrameCallExpectedType = "(sss)";

// Page -> UI process: the answer of an announced main-frame call.
// (token, frameId, generation, callId, ok, resultJson, errorKind, errorMessage); errorKind is a
// CallErrorKind. The result is bounded by kMaxCallResultBytes, as a Frame.Call's.
inline constexpr const char* kFrameCallAnswer = "Frame.CallAnswer";
inline constexpr const char* kFrameCallAnswerType = "(tttsbsus)";

// The main frame's call channel in the page world: a frozen object {begin(), start(callId,
// ...values), settle(callId, value), fail(callId, error)} held by a window property that the page
// can neither replace nor shadow (not configurable, not writable). begin() marks the start of the
// call for the writer's check of a `then` on the common prototypes; start() runs the announced
// body once and gives its promise (a body of 1 KB or more keeps its compiled code for the
// document's later calls of the same text).
inline constexpr const char* kCallChannelName = "__tavixCallChannel";

// Main-frame calls a page keeps announced and unanswered at most (a call whose script never ran
// is forgotten in time).
inline constexpr std::size_t kMaxExpectedAnswers = 256;

}  // namespace tavix::webmsg
