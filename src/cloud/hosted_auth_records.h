#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/json/json.h"

namespace tavix {

// The token reply of sign-in, e-mail confirmation and refresh (keys snake_case). Read only, never
// written. Its refresh token is a secret: it goes to the refresh-token store and nowhere else.
struct HostedAuthTokens {
  struct User {
    std::string id;
    std::string email;
    std::string role;
    bool operator==(const User&) const = default;
    static User fromJson(const json::Json& value);
  };

  std::string accessToken;
  std::optional<std::string> refreshToken;
  std::int64_t expiresIn = 0;  // seconds, counted from receipt
  std::string tokenType;
  std::optional<User> user;

  bool operator==(const HostedAuthTokens&) const = default;
  static HostedAuthTokens fromJson(const json::Json& value);
};

// The reply of sign-up: either a request to confirm the e-mail address, or a session at once.
struct HostedSignUpResult {
  bool verificationRequired = false;
  std::optional<std::string> destination;  // where the service says it sent the code
  std::optional<HostedAuthTokens> session;

  bool operator==(const HostedSignUpResult&) const = default;
  static HostedSignUpResult fromJson(const json::Json& value);
};

struct HostedResendResult {
  bool sent = false;
  std::optional<std::string> destination;

  bool operator==(const HostedResendResult&) const = default;
  static HostedResendResult fromJson(const json::Json& value);
};

struct HostedDeleteResult {
  bool deleted = false;
  std::int64_t deletedAt = 0;  // as the service reports it

  bool operator==(const HostedDeleteResult&) const = default;
  static HostedDeleteResult fromJson(const json::Json& value);
};

// A refused cloud account request: the HTTP status, the service's machine code as received, and
// the message shown to the user (also what()). A 401 that reaches the account object ends the
// session.
class HostedAccountFailure : public std::runtime_error {
 public:
  HostedAccountFailure(int statusCode, std::optional<std::string> code, std::string message)
      : std::runtime_error(message), statusCode_(statusCode), code_(std::move(code)), message_(std::move(message)) {}

  [[nodiscard]] int statusCode() const noexcept { return statusCode_; }
  [[nodiscard]] const std::optional<std::string>& code() const noexcept { return code_; }
  [[nodiscard]] const std::string& message() const noexcept { return message_; }

  // The failure of a refused reply: the message is the body's non-empty "detail", else the text
  // for its "code", else the general text. A body that is not a JSON object with string members
  // counts as absent (no code).
  [[nodiscard]] static HostedAccountFailure fromReply(int statusCode, std::string_view body);

 private:
  int statusCode_;
  std::optional<std::string> code_;
  std::string message_;
};

// The user's text for a failure code of the account service, compared exactly (case-sensitive).
// Unknown codes and none give "Account request failed. Try again.".
[[nodiscard]] std::string hostedFailureMessage(const std::optional<std::string>& code);

// The error body of an authenticated cloud request, read leniently: anything but a JSON object
// with a string "detail" counts as no detail.
struct HostedServiceFailure {
  std::optional<std::string> detail;
  [[nodiscard]] static HostedServiceFailure readLeniently(std::string_view body);
};

}  // namespace tavix
