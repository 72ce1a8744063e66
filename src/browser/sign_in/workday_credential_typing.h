// The one place the password of a Workday sign-in goes into a page: the login script's typing
// operation with the credential, run in the frame of the inspected account form, and the guarantee
// that no error leaves it with the password in its message.
// Private to the sign-in folder; main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/async/task.h"
#include "platform/json/json.h"
#include "platform_ui/web/frame_info.h"
#include "vault/workday_credential.h"

namespace tavix {

class BrowserModel;

namespace sign_in_driver {

// The frame the login script types into.
class LoginScriptFrame {
 public:
  virtual ~LoginScriptFrame() = default;
  // Runs the login script with `arguments` in the frame: its answer, or its error.
  virtual Task<json::Json> runLoginScript(json::Json arguments) = 0;
};

// The login script in one frame of a tab (bound to the frame's document).
class TabLoginScriptFrame final : public LoginScriptFrame {
 public:
  TabLoginScriptFrame(BrowserModel& tab, FrameInfo frame) : tab_(tab), frame_(std::move(frame)) {}
  Task<json::Json> runLoginScript(json::Json arguments) override;

 private:
  BrowserModel& tab_;
  FrameInfo frame_;
};

// What the typing operation is told besides the credential (and what any other operation of the
// login script is told besides the user name).
struct CredentialTypingRequest {
  std::string operation;  // "create-account", "prepare-native-submit" or "submit"
  std::string allowedOrigin;
  std::string expectedURL;
  std::string observationID;
  std::vector<std::string> approvedAgreements;
};

// The login script's arguments for `request` with `username` and an empty password: those of every
// operation but the typing, which alone puts the password in.
[[nodiscard]] json::Json loginScriptArguments(const CredentialTypingRequest& request, const std::string& username);

// Types `credential` into the form through the login script in `frame` and answers the script's
// answer. A CancellationError passes through; an error whose message holds the password leaves as
// a DesktopServiceError::server with the password masked (withoutSecret); any other error passes
// through unchanged.
Task<json::Json> typeCredentialInto(LoginScriptFrame& frame, WorkdayCredential credential,
                                    CredentialTypingRequest request);

}  // namespace sign_in_driver
}  // namespace tavix
