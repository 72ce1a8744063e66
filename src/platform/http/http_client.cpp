#include "platform/http/http_client.h"

#include <libsoup/soup.h>

#include <strings.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/async/wait_ledger.h"
#include "platform/json/fast_json.h"

namespace tavix {
namespace {

// One request in flight, shared by the awaiting task, the request's own timer and libsoup's
// callback. Whichever settles `done` first wins: the timer resumes the task at its deadline with
// a time-out whatever libsoup is still doing, and libsoup's late result is then dropped.
struct Exchange {
  Continuation<std::string> done;
  GCancellable* cancellable = g_cancellable_new();
  MainTimer timer;

  Exchange() = default;
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() { g_object_unref(cancellable); }

  void startTimer(std::chrono::milliseconds timeout) {
    timer = MainTimer(timeout, [this] {
      done.fail(std::make_exception_ptr(HttpError(HttpError::Kind::timedOut, "The request timed out.")));
      g_cancellable_cancel(cancellable);
    });
  }
};

// Held by the sending task for as long as it runs: however it ends (response, failure, time-out,
// cancellation), the timer goes and libsoup's operation is cancelled if it still runs.
struct ExchangeScope {
  std::shared_ptr<Exchange> exchange = std::make_shared<Exchange>();

  ExchangeScope() = default;
  ExchangeScope(const ExchangeScope&) = delete;
  ExchangeScope& operator=(const ExchangeScope&) = delete;
  ~ExchangeScope() {
    exchange->timer.cancel();
    g_cancellable_cancel(exchange->cancellable);
  }
};

struct MessageUnref {
  void operator()(SoupMessage* message) const { g_object_unref(message); }
};

HttpHeaders collectHeaders(SoupMessageHeaders* headers) {
  HttpHeaders collected;
  soup_message_headers_foreach(
      headers,
      [](const char* name, const char* value, gpointer data) {
        static_cast<HttpHeaders*>(data)->emplace_back(name, value);
      },
      &collected);
  return collected;
}

// Reads a response body piece by piece up to a limit, for a request that sets one. Owns itself
// from the send until the body is read or refused.
struct BoundedRead {
  std::shared_ptr<Exchange> exchange;
  std::size_t limit;
  SoupMessage* message;  // a reference of its own
  GInputStream* stream = nullptr;
  std::string body;
  char buffer[16384];

  BoundedRead(std::shared_ptr<Exchange> held, std::size_t most, SoupMessage* sent)
      : exchange(std::move(held)), limit(most), message(SOUP_MESSAGE(g_object_ref(sent))) {}
  BoundedRead(const BoundedRead&) = delete;
  BoundedRead& operator=(const BoundedRead&) = delete;
  ~BoundedRead() {
    if (stream != nullptr) {
      // The rest of a refused body is never read: the connection is closed instead.
      g_input_stream_close_async(stream, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
      g_object_unref(stream);
    }
    g_object_unref(message);
  }

  void failTransport(GError* error) {
    HttpError failure(HttpError::Kind::transport, error != nullptr ? error->message : "The request failed.",
                      error != nullptr ? error->domain : 0, error != nullptr ? error->code : 0);
    if (error != nullptr) g_error_free(error);
    exchange->done.fail(std::make_exception_ptr(std::move(failure)));
  }
  void failTooLarge() {
    exchange->done.fail(std::make_exception_ptr(HttpError(
        HttpError::Kind::bodyTooLarge, "The response is larger than " + std::to_string(limit) + " bytes.")));
  }

  static void start(SoupSession* session, SoupMessage* message, std::shared_ptr<Exchange> exchange, std::size_t limit) {
    auto* read = new BoundedRead(exchange, limit, message);
    soup_session_send_async(session, message, G_PRIORITY_DEFAULT, exchange->cancellable, sent, read);
  }

  static void sent(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<BoundedRead> read(static_cast<BoundedRead*>(data));
    GError* error = nullptr;
    read->stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    if (read->stream == nullptr) return read->failTransport(error);
    SoupMessageHeaders* headers = soup_message_get_response_headers(read->message);
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers)) > read->limit) {
      return read->failTooLarge();
    }
    readNext(std::move(read));
  }

  static void readNext(std::unique_ptr<BoundedRead> read) {
    BoundedRead* self = read.release();
    g_input_stream_read_async(self->stream, self->buffer, sizeof self->buffer, G_PRIORITY_DEFAULT,
                              self->exchange->cancellable, received, self);
  }

  static void received(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<BoundedRead> read(static_cast<BoundedRead*>(data));
    GError* error = nullptr;
    const gssize count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
    if (count < 0) return read->failTransport(error);
    if (count == 0) return read->exchange->done.resume(std::move(read->body));
    if (read->body.size() + static_cast<std::size_t>(count) > read->limit) return read->failTooLarge();
    read->body.append(read->buffer, static_cast<std::size_t>(count));
    readNext(std::move(read));
  }
};

}  // namespace

bool HttpError::isMalformedResponse() const noexcept {
  if (kind_ != Kind::transport) return false;
  if (domain_ == SOUP_SESSION_ERROR) {
    return code_ == SOUP_SESSION_ERROR_PARSING || code_ == SOUP_SESSION_ERROR_ENCODING;
  }
  // A body that ends before its declared length.
  return domain_ == G_IO_ERROR && code_ == G_IO_ERROR_PARTIAL_INPUT;
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) {
      return value;
    }
  }
  return std::nullopt;
}

HttpClient::HttpClient(HttpConnectionLimits limits) : HttpClient(limits, 0) {}

HttpClient::HttpClient(HttpConnectionLimits limits, unsigned sessionTimeout)
    // libsoup's own defaults (a 60 s time-out, two connections per host) would cut long requests
    // short and queue a quick one behind two slow ones: every value is set here.
    : session_(soup_session_new_with_options("timeout", sessionTimeout, "idle-timeout", 0u, "max-conns",
                                             limits.total, "max-conns-per-host", limits.perHost, nullptr)) {}

HttpClient::~HttpClient() { g_object_unref(session_); }

// Lives as long as the process. The outside services take long requests from every worker at once
// (three workers' tailoring and résumé requests) beside the context, catalog and token requests.
HttpClient& HttpClient::shared() {
  static HttpClient* client = new HttpClient(HttpConnectionLimits{.total = 32, .perHost = 16});
  return *client;
}

// Lives as long as the process. The local service holds, at once, a decision and a plan request of
// each of three workers and of the main browser, the session hand-over, health checks and the
// queue and pipeline requests.
HttpClient& HttpClient::loopback() {
  static HttpClient* client = new HttpClient(HttpConnectionLimits{.total = 16, .perHost = 16});
  return *client;
}

Task<HttpResponse> HttpClient::send(HttpRequest request, wait_ledger::Where where) {
  const wait_ledger::Span waited(wait_ledger::Kind::request, where);
  GError* error = nullptr;
  GUri* uri = g_uri_parse(request.url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &error);
  if (uri == nullptr) {
    const std::string message = error->message;
    g_error_free(error);
    throw HttpError(HttpError::Kind::badRequest, "Invalid URL \"" + request.url + "\": " + message);
  }
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if ((g_ascii_strcasecmp(scheme, "http") != 0 && g_ascii_strcasecmp(scheme, "https") != 0) || host == nullptr ||
      *host == '\0') {
    g_uri_unref(uri);
    throw HttpError(HttpError::Kind::badRequest, "Unsupported URL \"" + request.url + "\"");
  }
  SoupMessage* raw = soup_message_new_from_uri(request.method.c_str(), uri);
  g_uri_unref(uri);
  if (raw == nullptr) {
    throw HttpError(HttpError::Kind::badRequest, "Could not build a " + request.method + " request");
  }
  std::unique_ptr<SoupMessage, MessageUnref> message(raw);

  SoupMessageHeaders* requestHeaders = soup_message_get_request_headers(message.get());
  std::optional<std::string> contentType;
  for (const auto& [name, value] : request.headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      contentType = value;
    } else {
      soup_message_headers_append(requestHeaders, name.c_str(), value.c_str());
    }
  }
  if (request.body) {
    GBytes* bytes = g_bytes_new(request.body->data(), request.body->size());
    soup_message_set_request_body_from_bytes(message.get(), contentType ? contentType->c_str() : nullptr, bytes);
    g_bytes_unref(bytes);
  } else if (contentType) {
    soup_message_headers_replace(requestHeaders, "Content-Type", contentType->c_str());
  }

  ExchangeScope scope;
  std::shared_ptr<Exchange> exchange = scope.exchange;
  exchange->startTimer(request.timeout);
  if (request.maximumBodyBytes) {
    BoundedRead::start(session_, message.get(), exchange, *request.maximumBodyBytes);
  } else {
    soup_session_send_and_read_async(
        session_, message.get(), G_PRIORITY_DEFAULT, exchange->cancellable,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<Exchange>> held(static_cast<std::shared_ptr<Exchange>*>(data));
          Exchange& exchange = **held;
          GError* error = nullptr;
          // Always finished, so libsoup releases what it holds, even when the result is dropped.
          GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
          if (bytes == nullptr) {
            HttpError failure(HttpError::Kind::transport, error != nullptr ? error->message : "The request failed.",
                              error != nullptr ? error->domain : 0, error != nullptr ? error->code : 0);
            if (error != nullptr) g_error_free(error);
            exchange.done.fail(std::make_exception_ptr(std::move(failure)));
            return;
          }
          gsize size = 0;
          const auto* bodyData = static_cast<const char*>(g_bytes_get_data(bytes, &size));
          // Room after the text lets the JSON reader parse it where it lies instead of copying it.
          std::string body;
          body.reserve(size + json::FastDocument::kPadding);
          body.assign(bodyData != nullptr ? bodyData : "", size);
          g_bytes_unref(bytes);
          exchange.done.resume(std::move(body));
        },
        new std::shared_ptr<Exchange>(exchange));
  }
  std::string body = co_await exchange->done;

  HttpResponse response;
  response.status = static_cast<int>(soup_message_get_status(message.get()));
  response.headers = collectHeaders(soup_message_get_response_headers(message.get()));
  response.body = std::move(body);
  char* finalUri = g_uri_to_string(soup_message_get_uri(message.get()));
  response.url = finalUri != nullptr ? finalUri : request.url;
  g_free(finalUri);
  co_return response;
}

}  // namespace tavix
