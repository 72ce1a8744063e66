#include "service/local_http.h"

#include <array>
#include <string_view>

#include "cloud/desktop_service_error.h"

namespace tavix {

bool isMalformedReply(const HttpError& error) {
  if (error.kind() != HttpError::Kind::transport) return false;
  // libsoup's messages for a head it cannot parse and for a body that ends before its length.
  static constexpr std::array<std::string_view, 4> kMarkers = {
      "Could not parse HTTP response", "Unrecognized HTTP response encoding", "Connection terminated unexpectedly",
      "partial input"};
  const std::string_view message = error.what();
  for (const auto marker : kMarkers) {
    if (message.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

Task<LocalHttpReply> sendLocalHttp(LocalHttpRequest request) {
  HttpRequest http;
  http.method = std::move(request.method);
  http.url = std::move(request.url);
  http.headers = std::move(request.headers);
  http.body = std::move(request.body);
  http.timeout = request.timeout;
  HttpResponse response;
  try {
    response = co_await HttpClient::shared().send(std::move(http));
  } catch (const HttpError& error) {
    if (isMalformedReply(error)) throw DesktopServiceError::invalidResponse();
    throw;
  }
  co_return LocalHttpReply{response.status, std::move(response.body)};
}

}  // namespace tavix
