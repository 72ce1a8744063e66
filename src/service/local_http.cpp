/*
 * Moves a request into the loopback client, awaits the reply and passes on only its status and
 * body, so the response headers end here and judging the status is left to the caller.
 */
#include "service/local_http.h"

#include "cloud/desktop_service_error.h"

namespace tavix {

Task<LocalHttpReply> sendLocalHttp(LocalHttpRequest request) {
  HttpRequest http;
  http.method = std::move(request.method);
  http.url = std::move(request.url);
  http.headers = std::move(request.headers);
  http.body = std::move(request.body);
  http.timeout = request.timeout;
  HttpResponse response;
  try {
    response = co_await HttpClient::loopback().send(std::move(http));
  } catch (const HttpError& error) {
    if (error.isMalformedResponse()) throw DesktopServiceError::invalidResponse();
    throw;
  }
  co_return LocalHttpReply{response.status, std::move(response.body)};
}

}  // namespace tavix
