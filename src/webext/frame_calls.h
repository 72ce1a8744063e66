// Runs an async function body inside one frame's page world, on behalf of the UI process.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <string>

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

// Handles a Frame.Call message (payload type already checked). Keeps `message` until it replies.
void runFrameCall(WebKitUserMessage* message);

// Fails every call still waiting in the frame (it is going away or got a new document).
void failPendingCalls(FrameRecord& record, webmsg::CallErrorKind kind, const std::string& why);

}  // namespace tavix::webext
