// The authenticated cloud request of the account object: token, retry after a 401, expiry.
#include "cloud/desktop_service_error.h"
#include "cloud/hosted_account_model.h"
#include "platform/text/text.h"

namespace tavix {
namespace {

constexpr const char* kExpiredMessage = "Session expired. Sign in again.";

// Percent-encodes every byte outside `allowed` (and outside the unreserved set).
std::string percentEncoded(std::string_view text, std::string_view allowed) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    const bool unreserved = g_ascii_isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved || (c < 0x80 && allowed.find(static_cast<char>(c)) != std::string_view::npos)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

void setHeader(HttpHeaders& headers, const std::string& name, std::string value) {
  std::erase_if(headers, [&](const auto& header) { return g_ascii_strcasecmp(header.first.c_str(), name.c_str()) == 0; });
  headers.emplace_back(name, std::move(value));
}

}  // namespace

std::string HostedAccountModel::requestURL(const std::string& api, const std::string& path, const QueryItems& queryItems) {
  std::string url = appendingPath(api, percentEncoded(path, "!$&'()*+,;=:@/"));
  if (queryItems.empty()) return url;
  // The query items' usual encoding leaves "+" as it is, which servers read as a space; it is
  // sent as "%2B" instead.
  static constexpr std::string_view kQueryAllowed = "!$'()*,/:;?@";
  std::string query;
  for (const auto& [name, value] : queryItems) {
    if (!query.empty()) query += '&';
    query += percentEncoded(name, kQueryAllowed) + "=" + percentEncoded(value, kQueryAllowed);
  }
  return url + "?" + query;
}

std::chrono::milliseconds HostedAccountModel::requestTimeout(const std::string& path) {
  if (path == "v1/jobs/tailor") return std::chrono::seconds(660);
  if (path.starts_with("v1/context/resume/")) return std::chrono::seconds(360);
  return std::chrono::seconds(180);
}

Task<HttpResponse> HostedAccountModel::sendRequest(std::string path, std::string method, std::optional<json::Json> body,
                                                   QueryItems queryItems) {
  if (!configuration_ || !tokens_) throw DesktopServiceError::backendUnavailable("Cloud service is not configured.");
  const std::string revision = sessionRevision.get();
  HttpRequest request;
  request.url = requestURL(configuration_->api(), path, queryItems);
  request.method = std::move(method);
  request.headers = {{"Content-Type", "application/json"}};  // also without a body
  if (body) request.body = body->dump();                     // a serialisation error propagates
  request.timeout = requestTimeout(path);

  HttpResponse response = co_await authenticatedData(std::move(request));
  if (sessionRevision.get() != revision) throw CancellationError();
  if (response.status != 200) {
    const auto detail = text::nilIfBlank(HostedServiceFailure::readLeniently(response.body).detail);
    throw DesktopServiceError::server(detail ? *detail
                                             : "Cloud request failed (HTTP " + std::to_string(response.status) + ").");
  }
  co_return response;
}

Task<HttpResponse> HostedAccountModel::authenticatedData(HttpRequest request) {
  const std::string revision = sessionRevision.get();
  std::string token = co_await authenticatedToken();
  for (int attempt = 0;; ++attempt) {
    if (sessionRevision.get() != revision) throw CancellationError();
    HttpRequest signed_ = request;
    setHeader(signed_.headers, "Authorization", "Bearer " + token);
    HttpResponse response = co_await httpSession_->send(std::move(signed_));
    if (sessionRevision.get() != revision) throw CancellationError();
    if (response.status != 401) co_return response;
    if (attempt == 0) {
      token = co_await authenticatedToken(token, 60);
      continue;
    }
    const auto detail = text::nilIfBlank(HostedServiceFailure::readLeniently(response.body).detail);
    HostedAccountFailure failure(401, "session_expired", detail ? *detail : kExpiredMessage);
    expireSession(failure.message(), revision);
    throw failure;
  }
}

Task<std::string> HostedAccountModel::authenticatedToken(std::optional<std::string> rejecting, double minimumValidity) {
  if (!configuration_ || !tokens_) throw DesktopServiceError::server("Sign in to connect your account.");
  const std::string revision = sessionRevision.get();
  auto tokens = tokens_;
  // The refresh goes to the address configured now, through a copy of the client, so the renewal
  // owns everything it uses.
  HostedTokenSession::RefreshFunction refresh = [client = accountClient_, api = configuration_->api()](
                                                    std::string refreshToken) mutable {
    return client.refresh(std::move(refreshToken), api);
  };
  std::optional<HostedAccountFailure> refused;
  std::string token;
  try {
    token = co_await tokens->token(std::move(rejecting), minimumValidity, refresh);
  } catch (const HostedAccountFailure& failure) {
    // A failure of a session that a sign-out or sign-in has replaced meanwhile is not shown: the
    // renewal may have been refused only because the sign-out ended it at the service.
    if (sessionRevision.get() != revision) throw CancellationError();
    if (failure.statusCode() != 401) throw;
    refused = failure;
  }
  if (refused) {
    // No saved session, or the service refused the refresh: the session is over.
    expireSession(refused->message(), revision);
    throw *refused;
  }
  if (sessionRevision.get() != revision) throw CancellationError();
  co_return token;
}

Task<std::string> HostedAccountModel::accessTokenForLocalService() {
  if (!configuration_ || !tokens_ || !connected.get()) {
    throw DesktopServiceError::server("Sign in to Tavix Cloud to use Vellom.");
  }
  co_return co_await authenticatedToken(std::nullopt, 660);
}

}  // namespace tavix
