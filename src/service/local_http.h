#pragma once
// One HTTP exchange with the local service over the process's loopback HTTP client, with the
// local transport's error mapping: a reply that is not HTTP at all (unparseable head, or a body
// cut short) is DesktopServiceError::invalidResponse; other transport failures and time-outs pass
// through as HttpError; cancellation as CancellationError.

#include <chrono>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/http/http_client.h"

namespace tavix {

struct LocalHttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::optional<std::string> body;
  std::chrono::milliseconds timeout{30000};
};

struct LocalHttpReply {
  int status = 0;
  std::string body;
};

[[nodiscard]] Task<LocalHttpReply> sendLocalHttp(LocalHttpRequest request);

}  // namespace tavix
