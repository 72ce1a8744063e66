#pragma once

#include <map>
#include <string>

#include "cloud/hosted_auth_records.h"
#include "platform/async/task.h"
#include "platform/http/http_client.h"

namespace tavix {

// The plain HTTP client of the cloud's authentication endpoints. It keeps no session: every call
// takes the API base address and the credentials or token it needs, sends one request and returns
// the decoded reply, or throws. Values are sent as given (the account object trims and lowers).
// Only account deletion carries an access token.
//
// Failures: a transport error or time-out (60 s) unchanged (HttpError, CancellationError);
// HostedAccountFailure for a status outside 200-299; DesktopServiceError::server("The account
// service returned an invalid response.") for a 2xx reply that does not decode.
class HostedAccountClient {
 public:
  explicit HostedAccountClient(HttpClient& session = HttpClient::shared()) : session_(&session) {}

  [[nodiscard]] Task<HostedAuthTokens> signIn(std::string email, std::string password, std::string api);
  [[nodiscard]] Task<HostedSignUpResult> signUp(std::string email, std::string password, std::string api);
  [[nodiscard]] Task<HostedAuthTokens> verify(std::string email, std::string code, std::string api);
  [[nodiscard]] Task<HostedResendResult> resendCode(std::string email, std::string api);
  // `token` is the refresh token.
  [[nodiscard]] Task<HostedAuthTokens> refresh(std::string token, std::string api);
  // Succeeds only when the service answers "signed_out": true; otherwise
  // DesktopServiceError::server("Could not end the cloud session.").
  [[nodiscard]] Task<void> signOut(std::string token, std::string api);
  [[nodiscard]] Task<HostedDeleteResult> deleteAccount(std::string password, std::string accessToken, std::string api);

  static constexpr std::chrono::milliseconds kTimeout{60'000};
  static constexpr const char* kInvalidResponseMessage = "The account service returned an invalid response.";
  static constexpr const char* kSignOutFailedMessage = "Could not end the cloud session.";

 private:
  using Payload = std::map<std::string, std::string>;
  static HttpRequest request(const std::string& path, const Payload& payload, const std::string& api);
  Task<json::Json> call(HttpRequest request);
  Task<json::Json> call(const std::string& path, const Payload& payload, const std::string& api);

  HttpClient* session_;
};

// The base address with `path` appended as relative components, one "/" between them.
[[nodiscard]] std::string appendingPath(const std::string& base, std::string_view path);

}  // namespace tavix
