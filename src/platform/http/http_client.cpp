#include "platform/http/http_client.h"

#include <libsoup/soup.h>

#include <strings.h>

#include <memory>

namespace tavix {
namespace {

// The per-request timer: when it fires first it marks the request as timed out and cancels the
// libsoup operation through the awaiter's cancellable.
struct RequestTimer {
  bool fired = false;
  guint source = 0;
  GCancellable* cancellable = nullptr;

  ~RequestTimer() { stop(); }

  void start(GCancellable* target, std::chrono::milliseconds timeout) {
    cancellable = G_CANCELLABLE(g_object_ref(target));
    const auto ms = timeout.count() < 0 ? 0 : static_cast<guint>(timeout.count());
    source = g_timeout_add(ms, &RequestTimer::onTimeout, this);
  }
  void stop() {
    if (source != 0) {
      g_source_remove(source);
      source = 0;
    }
    g_clear_object(&cancellable);
  }
  static gboolean onTimeout(gpointer data) {
    auto* self = static_cast<RequestTimer*>(data);
    self->source = 0;
    self->fired = true;
    g_cancellable_cancel(self->cancellable);
    return G_SOURCE_REMOVE;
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

HttpClient::HttpClient() : session_(soup_session_new()) {}

HttpClient::~HttpClient() { g_object_unref(session_); }

HttpClient& HttpClient::shared() {
  static HttpClient* client = new HttpClient();  // lives as long as the process
  return *client;
}

Task<HttpResponse> HttpClient::send(HttpRequest request) {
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

  RequestTimer timer;
  std::string body;
  try {
    body = co_await awaitGio<std::string>(
        [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
          timer.start(cancellable, request.timeout);
          soup_session_send_and_read_async(session_, message.get(), G_PRIORITY_DEFAULT, cancellable, callback, data);
        },
        [](GObject* source, GAsyncResult* result, GError** failure) -> std::string {
          GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, failure);
          if (bytes == nullptr) {
            return {};
          }
          gsize size = 0;
          const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
          std::string copy(data != nullptr ? data : "", size);
          g_bytes_unref(bytes);
          return copy;
        });
  } catch (const GioError& failure) {
    if (timer.fired) {
      throw HttpError(HttpError::Kind::timedOut, "The request timed out.");
    }
    throw HttpError(HttpError::Kind::transport, failure.what(), failure.domain(), failure.code());
  }
  timer.stop();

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
