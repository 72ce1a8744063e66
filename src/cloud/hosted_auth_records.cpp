/*
 * Turns the account service's JSON replies into typed records, and its failure replies into text
 * that can be shown to the user. The success readers nest: a sign-up result decodes its session as
 * tokens, which in turn decode their user. A failure takes one of two routes: `fromReply` builds a
 * complete failure with status, code and message, while `readLeniently` extracts just the detail
 * and leaves the fallback text to its caller. The functions share no state.
 */
#include "cloud/hosted_auth_records.h"

namespace tavix {

HostedAuthTokens::User HostedAuthTokens::User::fromJson(const json::Json& value) {
  return User{json::required<std::string>(value, "id"), json::required<std::string>(value, "email"),
              json::required<std::string>(value, "role")};
}

HostedAuthTokens HostedAuthTokens::fromJson(const json::Json& value) {
  HostedAuthTokens tokens;
  tokens.accessToken = json::required<std::string>(value, "access_token");
  tokens.refreshToken = json::optional<std::string>(value, "refresh_token");
  tokens.expiresIn = json::required<std::int64_t>(value, "expires_in");
  tokens.tokenType = json::required<std::string>(value, "token_type");
  tokens.user = json::optional<User>(value, "user");
  return tokens;
}

HostedSignUpResult HostedSignUpResult::fromJson(const json::Json& value) {
  // `session` may be absent because createAccount looks at `verification_required` first and needs
  // a session only when that is false.
  return HostedSignUpResult{json::required<bool>(value, "verification_required"),
                            json::optional<std::string>(value, "destination"),
                            json::optional<HostedAuthTokens>(value, "session")};
}

HostedResendResult HostedResendResult::fromJson(const json::Json& value) {
  return HostedResendResult{json::required<bool>(value, "sent"), json::optional<std::string>(value, "destination")};
}

HostedDeleteResult HostedDeleteResult::fromJson(const json::Json& value) {
  return HostedDeleteResult{json::required<bool>(value, "deleted"), json::required<std::int64_t>(value, "deleted_at")};
}

// Codes are compared exactly, including case; an absent or unknown code gets the general text at
// the end.
std::string hostedFailureMessage(const std::optional<std::string>& code) {
  if (code) {
    const std::string& c = *code;
    if (c == "invalid_credentials") return "The email or password is incorrect.";
    if (c == "email_unverified") return "Confirm your email before signing in.";
    if (c == "invalid_code") return "That verification code is incorrect.";
    if (c == "expired_code") return "That verification code expired. Request a new one.";
    if (c == "account_locked") return "Too many attempts. Try again later.";
    if (c == "refresh_reused" || c == "invalid_refresh_token") return "Session expired. Sign in again.";
  }
  return "Account request failed. Try again.";
}

HostedAccountFailure HostedAccountFailure::fromReply(int statusCode, std::string_view body) {
  std::optional<std::string> detail;
  std::optional<std::string> code;
  try {
    const auto value = json::parse(body);
    // Both members are read together: a body where either has the wrong type is unreadable.
    auto readDetail = json::optional<std::string>(value, "detail");
    auto readCode = json::optional<std::string>(value, "code");
    // Assigned only after both reads succeed, so {"detail": "Busy", "code": 5} leaves both empty
    // and yields the general text.
    detail = std::move(readDetail);
    code = std::move(readCode);
  } catch (const json::DecodingError&) {
    // An unreadable failure body counts as absent.
  }
  // An empty detail counts as none: "" with code "expired_code" gives the expired-code text. This
  // must run before `code` is moved into the result below.
  std::string message = detail && !detail->empty() ? *detail : hostedFailureMessage(code);
  return HostedAccountFailure(statusCode, std::move(code), std::move(message));
}

HostedServiceFailure HostedServiceFailure::readLeniently(std::string_view body) {
  try {
    return HostedServiceFailure{json::optional<std::string>(json::parse(body), "detail")};
  } catch (const json::DecodingError&) {
    // With no detail, sendRequest falls back to its HTTP status text and authenticatedData to its
    // session-expired text.
    return HostedServiceFailure{};
  }
}

}  // namespace tavix
