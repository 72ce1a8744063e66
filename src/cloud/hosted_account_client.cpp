/*
 * Sends each account operation as one JSON request and decodes the answer into a typed record. The
 * operations build a payload, pass it through the shared call, which sorts out refusals and
 * unreadable bodies, and hand the parsed JSON to decodeReply. Account deletion alone adjusts its
 * request before sending. Nothing is kept between calls except the pointer to the HTTP client,
 * which must outlive this object.
 */
#include "cloud/hosted_account_client.h"

#include "cloud/desktop_service_error.h"

namespace tavix {
namespace {

// Decodes a 2xx reply into its record; anything that does not decode is an invalid response.
template <class T>
T decodeReply(const json::Json& body) {
  try {
    return T::fromJson(body);
  } catch (const json::DecodingError&) {
    // Gives the same error as a body that is not JSON, so callers see one message for both.
    // Exceptions other than a decoding error pass through.
    throw DesktopServiceError::server(HostedAccountClient::kInvalidResponseMessage);
  }
}

}  // namespace

std::string appendingPath(const std::string& base, std::string_view path) {
  std::string url = base;
  // Base "a/b" with path "/v1/x" and base "a/b/" with path "v1/x" both give "a/b/v1/x". All
  // leading slashes of the path are dropped, but the end of the base is never trimmed.
  if (url.empty() || url.back() != '/') url += '/';
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  url += path;
  return url;
}

HttpRequest HostedAccountClient::request(const std::string& path, const Payload& payload, const std::string& api) {
  json::Json body = json::Json::object();
  for (const auto& [key, value] : payload) body[key] = value;
  HttpRequest request;
  request.method = "POST";
  request.url = appendingPath(api, path);
  request.headers = {{"Content-Type", "application/json"}};
  request.body = body.dump();
  request.timeout = kTimeout;
  return request;
}

Task<json::Json> HostedAccountClient::call(HttpRequest request) {
  const HttpResponse response = co_await session_->send(std::move(request));
  // The status is tested before any parsing, so a refusal whose body is not JSON still becomes a
  // HostedAccountFailure. A redirect status that reaches this point counts as a refusal too.
  if (response.status < 200 || response.status > 299) {
    throw HostedAccountFailure::fromReply(response.status, response.body);
  }
  try {
    co_return json::parse(response.body);
  } catch (const json::DecodingError&) {
    throw DesktopServiceError::server(kInvalidResponseMessage);
  }
}

Task<json::Json> HostedAccountClient::call(const std::string& path, const Payload& payload, const std::string& api) {
  // This overload is no coroutine: the request is built at once, so the returned task holds its
  // own copy and does not depend on the references passed in.
  return call(request(path, payload, api));
}

// The strings are taken by value here and in the other operations, so they live in the coroutine's
// frame while the request is under way.
Task<HostedAuthTokens> HostedAccountClient::signIn(std::string email, std::string password, std::string api) {
  const Payload payload{{"email", email}, {"password", password}};
  co_return decodeReply<HostedAuthTokens>(co_await call("v1/auth/sign-in", payload, api));
}

Task<HostedSignUpResult> HostedAccountClient::signUp(std::string email, std::string password, std::string api) {
  const Payload payload{{"email", email}, {"password", password}};
  co_return decodeReply<HostedSignUpResult>(co_await call("v1/auth/sign-up", payload, api));
}

Task<HostedAuthTokens> HostedAccountClient::verify(std::string email, std::string code, std::string api) {
  const Payload payload{{"email", email}, {"code", code}};
  co_return decodeReply<HostedAuthTokens>(co_await call("v1/auth/verify-email", payload, api));
}

Task<HostedResendResult> HostedAccountClient::resendCode(std::string email, std::string api) {
  const Payload payload{{"email", email}};
  co_return decodeReply<HostedResendResult>(co_await call("v1/auth/resend-verification", payload, api));
}

Task<HostedAuthTokens> HostedAccountClient::refresh(std::string token, std::string api) {
  const Payload payload{{"refresh_token", token}};
  co_return decodeReply<HostedAuthTokens>(co_await call("v1/auth/refresh", payload, api));
}

Task<void> HostedAccountClient::signOut(std::string token, std::string api) {
  const Payload payload{{"refresh_token", token}};
  const json::Json reply = co_await call("v1/auth/sign-out", payload, api);
  // A local record lets this reply take the same decoding path as the others: a signed_out that
  // does not decode is an invalid response, while a plain false gives the sign-out message.
  struct Response {
    bool signedOut;
    static Response fromJson(const json::Json& value) { return Response{json::required<bool>(value, "signed_out")}; }
  };
  if (!decodeReply<Response>(reply).signedOut) throw DesktopServiceError::server(kSignOutFailedMessage);
}

Task<HostedDeleteResult> HostedAccountClient::deleteAccount(std::string password, std::string accessToken,
                                                            std::string api) {
  const Payload payload{{"password", password}};
  // Built by hand because the shorter call overload always sends a POST without authorization. The
  // password goes in the body and the access token in the header.
  HttpRequest built = request("v1/auth/account", payload, api);
  built.method = "DELETE";
  built.headers.emplace_back("Authorization", "Bearer " + accessToken);
  co_return decodeReply<HostedDeleteResult>(co_await call(std::move(built)));
}

}  // namespace tavix
