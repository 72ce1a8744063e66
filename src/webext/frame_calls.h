// Runs an async function body inside one frame's page world (or the extension's own script world of
// the frame), on behalf of the UI process.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform_ui/web/call_messages.h"
#include "platform_ui/web/web_messages.h"

namespace tavix::webext {

struct FrameRecord;

// One call waiting for its promise. Replies exactly once: with the result, with an error, or,
// when the last reference goes without either (the engine collected a promise that can never
// settle), with "abandoned".
class PendingCall {
 public:
  explicit PendingCall(WebKitUserMessage* message);
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall();

  void succeed(const std::string& resultJson);
  void fail(webmsg::CallErrorKind kind, const std::string& message);
  [[nodiscard]] bool answered() const { return message_ == nullptr; }

 private:
  WebKitUserMessage* message_;  // strong until answered
};

// Handles a Frame.Call message (payload type already checked), or with `isolated` a
// Frame.CallIsolated one, whose body runs in the extension's script world of the frame and whose
// result that world's own JSON writes. Keeps `message` until it replies.
void runFrameCall(WebKitUserMessage* message, bool isolated);

// The main-frame calls of a page that the UI process announced (Frame.CallExpected) and that have
// not answered yet; an answer goes back only for one of them, once. At most
// webmsg::kMaxExpectedAnswers are kept per page, the oldest forgotten first. Each brings its body
// and the names of its arguments (comma-separated), which the call's script starts once.
void expectAnswer(std::uint64_t pageId, std::string callId, const std::string& body, const std::string& names);
// True, and forgets it, when `callId` is expected from the page.
bool takeExpectedAnswer(std::uint64_t pageId, const std::string& callId);
void forgetExpectedAnswers(std::uint64_t pageId);

// Starts the announced call `callId` of the frame's page in `context` (the page world of the
// frame's document) with the argument values in order: the promise of its body, whose runner a
// long body keeps as a Frame.Call's does. Null, with `error`, when the call was not announced, was
// started already, or its body does not compile.
JSCValue* startExpectedCall(FrameRecord& record, JSCContext* context, const std::string& callId,
                            const std::vector<JSCValue*>& values, std::string* error);

// The message of an error a page script threw (runs the page's `message` getter, if any).
std::string errorMessageOf(JSCValue* error);

// Fails every call still waiting in the frame (it is going away or got a new document).
void failPendingCalls(FrameRecord& record, webmsg::CallErrorKind kind, const std::string& why);

}  // namespace tavix::webext
