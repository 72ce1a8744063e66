#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glib.h>

#include "platform/async/task.h"

typedef struct _SoupSession SoupSession;

namespace tavix {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  // Sent as is; its type comes from a "Content-Type" entry in `headers`, when there is one.
  std::optional<std::string> body;
  // For this request only, from the start of the send to the end of the response body.
  std::chrono::milliseconds timeout{60000};
  // The most bytes of response body to read: a response that declares a longer body is refused
  // before any of it is read, and one that turns out longer is refused once the limit is passed,
  // in both cases with HttpError::Kind::bodyTooLarge. None: read whatever comes.
  std::optional<std::size_t> maximumBodyBytes;
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;  // in the order received
  std::string body;     // raw bytes
  std::string url;      // the address finally answered, after redirects

  // The first header of that name (compared without case), or nullopt.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

// A request that got no HTTP response. Cancellation of the awaiting task is not an HttpError: it
// arrives as CancellationError.
class HttpError : public std::runtime_error {
 public:
  enum class Kind {
    timedOut,    // the request's own time-out passed first
    transport,   // no connection, TLS failure, reset, malformed response, …
    badRequest,  // the URL or method could not be used
    bodyTooLarge,  // the response body is longer than the request allows
  };
  HttpError(Kind kind, const std::string& message, GQuark domain = 0, int code = 0)
      : std::runtime_error(message), kind_(kind), domain_(domain), code_(code) {}
  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  // The GIO or libsoup error behind a transport failure (0 when there is none).
  [[nodiscard]] GQuark domain() const noexcept { return domain_; }
  [[nodiscard]] int code() const noexcept { return code_; }
  // Whether the server answered with something that is not a complete HTTP response: a head that
  // cannot be parsed, an unknown transfer encoding, or a body cut short. Decided by error codes, so
  // it holds whatever language libsoup's messages are in.
  [[nodiscard]] bool isMalformedResponse() const noexcept;

 private:
  Kind kind_;
  GQuark domain_;
  int code_;
};

// How many connections a client's session keeps open at once; a request beyond them waits for a
// free connection, and its own time-out keeps running while it waits.
struct HttpConnectionLimits {
  int total = 32;
  int perHost = 16;
};

// HTTP over one libsoup session, on the main context. Any status code is a response, not an error.
// No HTTP cache is installed, so every request reaches the server. Redirects are followed. The
// session has no time-out of its own: each request has one, however long.
class HttpClient {
 public:
  explicit HttpClient(HttpConnectionLimits limits = {});
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  ~HttpClient();

  // The process's client for outside services.
  [[nodiscard]] static HttpClient& shared();
  // The process's client for services on this machine's loopback interface: a session of its
  // own, so requests to outside hosts never take the connections a local request needs.
  [[nodiscard]] static HttpClient& loopback();

  // Sends `request` and reads the whole response. Throws HttpError, or CancellationError when the
  // awaiting task is cancelled (at once, even if the server never answers).
  // Summed in the wait ledger under `where`, the line that sent it.
  [[nodiscard]] Task<HttpResponse> send(HttpRequest request,
                                        wait_ledger::Where where = wait_ledger::Where::here());

 private:
  friend struct HttpClientTestAccess;
  // `sessionTimeout`: libsoup's own I/O time-out for the whole session, in seconds (0: none).
  // Only tests set one, to show what it would do to requests that outlast it.
  HttpClient(HttpConnectionLimits limits, unsigned sessionTimeout);

  SoupSession* session_;
};

}  // namespace tavix
