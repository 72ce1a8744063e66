// The credential into the Workday account form through the login script, with no password in any
// error that leaves.
#include "browser/sign_in/workday_credential_typing.h"

#include <exception>
#include <utility>

#include "browser/browser_model.h"
#include "browser/sign_in/workday_sign_in_run.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "scripts/workday_login.h"

namespace tavix::sign_in_driver {

Task<json::Json> TabLoginScriptFrame::runLoginScript(json::Json arguments) {
  return tab_.callInFrame(frame_, scripts::workdayLoginScript(), std::move(arguments));
}

json::Json loginScriptArguments(const CredentialTypingRequest& request, const std::string& username) {
  json::Json agreements = json::Json::array();
  for (const auto& agreement : request.approvedAgreements) agreements.push_back(agreement);
  return {{"operation", request.operation},     {"allowedOrigin", request.allowedOrigin},
          {"expectedURL", request.expectedURL}, {"observationID", request.observationID},
          {"username", username},               {"password", ""},
          {"approvedAgreements", std::move(agreements)}};
}

Task<json::Json> typeCredentialInto(LoginScriptFrame& frame, WorkdayCredential credential,
                                    CredentialTypingRequest request) {
  json::Json arguments = loginScriptArguments(request, credential.username);
  arguments["password"] = credential.password;
  // Named outside the try: GCC 12 destroys the locals of a try block that holds a co_await twice
  // when the awaited task throws.
  Task<json::Json> call = frame.runLoginScript(std::move(arguments));
  json::Json result;
  std::exception_ptr failure;
  try {
    result = co_await std::move(call);
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // No message leaves with the password in it, whatever the page made the script throw.
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      const std::string message = error.what();
      if (message.find(credential.password) == std::string::npos) throw;
      throw DesktopServiceError::server(withoutSecret(message, credential.password));
    }
  }
  co_return result;
}

}  // namespace tavix::sign_in_driver
