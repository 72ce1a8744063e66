#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/async/task.h"
#include "platform/http/http_client.h"

namespace tavix {

// Builds clients with a session-wide time-out, which the app never sets.
struct HttpClientTestAccess {
  static std::unique_ptr<HttpClient> make(HttpConnectionLimits limits, unsigned sessionTimeoutSeconds) {
    return std::unique_ptr<HttpClient>(new HttpClient(limits, sessionTimeoutSeconds));
  }
};

namespace {

using namespace std::chrono_literals;

// A libsoup server on 127.0.0.1 in the test process; the main loop serves it while a test awaits.
//   /echo   answers 200 with the method, the "X-Probe" header, the content type and the body
//   /status answers with the status in the query (?code=404)
//   /count  counts its hits and allows caching for an hour
//   /slow   answers after 300 ms
//   /late   answers after kLateDelayMs (2.5 s)
//   /held   answers when the test releases it (releaseHeld)
//   /hang   never answers
class LoopbackServer {
 public:
  static constexpr guint kLateDelayMs = 2500;

  LoopbackServer() : server_(soup_server_new(nullptr, nullptr)) {
    soup_server_add_handler(server_, "/echo", &LoopbackServer::echo, this, nullptr);
    soup_server_add_handler(server_, "/status", &LoopbackServer::status, this, nullptr);
    soup_server_add_handler(server_, "/count", &LoopbackServer::count, this, nullptr);
    soup_server_add_handler(server_, "/slow", &LoopbackServer::slow, this, nullptr);
    soup_server_add_handler(server_, "/late", &LoopbackServer::late, this, nullptr);
    soup_server_add_handler(server_, "/held", &LoopbackServer::held, this, nullptr);
    soup_server_add_handler(server_, "/hang", &LoopbackServer::hang, this, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return;
    }
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~LoopbackServer() {
    for (guint source : timers_) {
      // A delayed answer's timer removes itself once it has fired.
      if (GSource* pending = g_main_context_find_source_by_id(nullptr, source)) g_source_destroy(pending);
    }
    for (SoupServerMessage* message : held_) g_object_unref(message);
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }
  int hits() const { return hits_; }
  // Requests of /held that arrived and wait for releaseHeld().
  std::size_t heldCount() const { return held_.size(); }
  void releaseHeld() {
    for (SoupServerMessage* message : std::exchange(held_, {})) {
      respond(message, 200, "released");
      soup_server_message_unpause(message);
      g_object_unref(message);
    }
  }

 private:
  static void respond(SoupServerMessage* message, guint code, const std::string& body) {
    soup_server_message_set_status(message, code, nullptr);
    soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, body.data(), body.size());
  }
  static void echo(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    const char* probe = soup_message_headers_get_one(headers, "X-Probe");
    const char* type = soup_message_headers_get_one(headers, "Content-Type");
    std::string reply = std::string(soup_server_message_get_method(message)) + "|" + (probe ? probe : "-") + "|" +
                        (type ? type : "-") + "|" + std::string(body->data ? body->data : "", body->length);
    respond(message, 200, reply);
    soup_message_headers_append(soup_server_message_get_response_headers(message), "X-Reply", "echoed");
  }
  static void status(SoupServer*, SoupServerMessage* message, const char*, GHashTable* query, gpointer) {
    const char* code = query ? static_cast<const char*>(g_hash_table_lookup(query, "code")) : nullptr;
    respond(message, code ? static_cast<guint>(std::stoi(code)) : 200, "status body");
  }
  static void count(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
    auto* self = static_cast<LoopbackServer*>(data);
    ++self->hits_;
    respond(message, 200, "hit " + std::to_string(self->hits_));
    soup_message_headers_append(soup_server_message_get_response_headers(message), "Cache-Control", "max-age=3600");
  }
  // Answers `message` with 200 and `body` once `delayMs` passed.
  void answerAfter(SoupServerMessage* message, guint delayMs, const char* body) {
    struct Delayed {
      SoupServerMessage* message;
      const char* body;
    };
    soup_server_message_pause(message);
    timers_.push_back(g_timeout_add_full(
        G_PRIORITY_DEFAULT, delayMs,
        [](gpointer data) -> gboolean {
          auto* delayed = static_cast<Delayed*>(data);
          respond(delayed->message, 200, delayed->body);
          soup_server_message_unpause(delayed->message);
          return G_SOURCE_REMOVE;
        },
        new Delayed{SOUP_SERVER_MESSAGE(g_object_ref(message)), body},
        [](gpointer data) {
          auto* delayed = static_cast<Delayed*>(data);
          g_object_unref(delayed->message);
          delete delayed;
        }));
  }
  static void slow(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
    static_cast<LoopbackServer*>(data)->answerAfter(message, 300, "late but here");
  }
  static void late(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
    static_cast<LoopbackServer*>(data)->answerAfter(message, kLateDelayMs, "late");
  }
  static void held(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
    soup_server_message_pause(message);
    static_cast<LoopbackServer*>(data)->held_.push_back(SOUP_SERVER_MESSAGE(g_object_ref(message)));
  }
  static void hang(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
    soup_server_message_pause(message);
  }

  SoupServer* server_;
  int port_ = 0;
  int hits_ = 0;
  std::vector<guint> timers_;
  std::vector<SoupServerMessage*> held_;
};

class HttpTest : public ::testing::Test {
 protected:
  HttpResponse send(HttpRequest request) { return blockOn(client_.send(std::move(request))); }
  HttpError::Kind failureOf(HttpRequest request) {
    try {
      (void)send(std::move(request));
    } catch (const HttpError& error) {
      return error.kind();
    }
    ADD_FAILURE() << "the request succeeded";
    return HttpError::Kind::badRequest;
  }

  LoopbackServer server_;
  HttpClient client_;
};

// Tests that method, headers and body reach the server and that status, headers and body come back.
TEST_F(HttpTest, SendsTheRequestAndReturnsTheResponse) {
  struct Case {
    std::string method;
    std::optional<std::string> body;
    std::string contentType;
    std::string expected;
  };
  const std::string binary("a\0b\xff", 4);
  const Case cases[] = {
      {"GET", std::nullopt, "", "GET|probe-value|-|"},
      {"POST", R"({"a":1})", "application/json", R"(POST|probe-value|application/json|{"a":1})"},
      {"PUT", binary, "application/octet-stream", "PUT|probe-value|application/octet-stream|" + binary},
      {"DELETE", std::nullopt, "", "DELETE|probe-value|-|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    HttpRequest request{c.method, server_.url("/echo"), {{"X-Probe", "probe-value"}}, c.body, 5s};
    if (!c.contentType.empty()) {
      request.headers.emplace_back("Content-Type", c.contentType);
    }
    const HttpResponse response = send(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, c.expected);
    EXPECT_EQ(response.header("x-reply"), "echoed");
    EXPECT_EQ(response.header("X-REPLY"), "echoed");
    EXPECT_EQ(response.header("X-Missing"), std::nullopt);
    EXPECT_EQ(response.url, server_.url("/echo"));
  }
}

// Tests that error statuses are responses, not failures.
TEST_F(HttpTest, ErrorStatusesAreResponses) {
  for (int code : {201, 304, 401, 404, 500, 503}) {
    SCOPED_TRACE(code);
    const HttpResponse response = send({"GET", server_.url("/status?code=" + std::to_string(code)), {}, {}, 5s});
    EXPECT_EQ(response.status, code);
  }
}

// Tests that nothing is cached: a response that allows caching is fetched again.
TEST_F(HttpTest, EveryRequestReachesTheServer) {
  EXPECT_EQ(send({"GET", server_.url("/count"), {}, {}, 5s}).body, "hit 1");
  EXPECT_EQ(send({"GET", server_.url("/count"), {}, {}, 5s}).body, "hit 2");
  EXPECT_EQ(server_.hits(), 2);
}

// Tests that a server that never answers ends in a time-out error, not a cancellation.
TEST_F(HttpTest, HangingServerTimesOut) {
  try {
    (void)send({"GET", server_.url("/hang"), {}, {}, 200ms});
    FAIL() << "the request finished";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), HttpError::Kind::timedOut);
  } catch (const CancellationError&) {
    FAIL() << "a time-out was reported as a cancellation";
  }
}

Task<std::string> outcomeOf(HttpClient& client, HttpRequest request) {
  try {
    const HttpResponse response = co_await client.send(std::move(request));
    co_return "response " + response.body;
  } catch (const HttpError& error) {
    co_return error.kind() == HttpError::Kind::timedOut ? "timed out" : "failed";
  }
}

Task<std::pair<std::string, std::string>> sendSideBySide(HttpClient& client, HttpRequest first, HttpRequest second) {
  auto a = spawn(outcomeOf(client, std::move(first)));
  auto b = spawn(outcomeOf(client, std::move(second)));
  std::string firstOutcome = co_await a.value();
  std::string secondOutcome = co_await b.value();
  co_return std::pair(firstOutcome, secondOutcome);
}

// Tests that the time-out belongs to its request: a short one expiring leaves a longer request on
// the same client to finish.
TEST_F(HttpTest, TimeOutIsPerRequest) {
  const auto [shortOne, longOne] =
      blockOn(sendSideBySide(client_, {"GET", server_.url("/hang"), {}, {}, 100ms},
                             {"GET", server_.url("/slow"), {}, {}, 5s}));
  EXPECT_EQ(shortOne, "timed out");
  EXPECT_EQ(longOne, "response late but here");
}

// Runs the main loop until `done` holds; false when `timeout` passed first.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A ticking source bounds each blocking iteration, so the deadline is noticed.
  const guint tick = g_timeout_add(5, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool reached = true;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      reached = false;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
  return reached;
}

// What soup_session_new() gives, with its 60 s session time-out at a 1 s scale: ten connections,
// two per host.
constexpr HttpConnectionLimits kLibsoupDefaultLimits{.total = 10, .perHost = 2};
constexpr unsigned kLibsoupDefaultTimeoutScaled = 1;

// Tests that a request answered later than a session-wide time-out would allow, but within its
// own time-out, gets its response from both of the app's clients. The session with libsoup's
// default time-out (scaled down like the answer's delay) shows that the answer does come too late
// for one.
TEST_F(HttpTest, LongRequestOutlastsTheSessionDefaultTimeOut) {
  const auto former = HttpClientTestAccess::make(kLibsoupDefaultLimits, kLibsoupDefaultTimeoutScaled);
  struct Case {
    const char* label;
    HttpClient* client;
    std::string outcome;
  };
  const Case cases[] = {
      {"libsoup's default session", former.get(), "failed"},
      {"the outside client", &HttpClient::shared(), "response late"},
      {"the loopback client", &HttpClient::loopback(), "response late"},
  };
  static_assert(LoopbackServer::kLateDelayMs > 2 * 1000 * kLibsoupDefaultTimeoutScaled);
  // Side by side, so the test waits for one late answer only.
  std::vector<TaskHandle<std::string>> outcomes;
  for (const Case& c : cases) outcomes.push_back(spawn(outcomeOf(*c.client, {"GET", server_.url("/late"), {}, {}, 60s})));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_EQ(blockOn(outcomes[i].value()), cases[i].outcome);
  }
}

// Tests that a quick request (a health check) is answered at once while slow requests to the same
// host hold their connections: as many as the app has in flight at once (a decision and a plan
// request of three workers and of the main browser, the session hand-over, a queue refresh). With
// libsoup's two connections per host, two slow requests keep the quick one queued until its own
// time-out, which then ends it while libsoup still holds it in its queue.
TEST_F(HttpTest, QuickRequestPassesSlowOnesToTheSameHost) {
  const auto former = HttpClientTestAccess::make(kLibsoupDefaultLimits, 0);
  struct Case {
    const char* label;
    HttpClient* client;
    std::size_t slow;
    std::chrono::milliseconds quickTimeout;
    std::string outcome;
  };
  const Case cases[] = {
      {"the outside client", &HttpClient::shared(), 10, 30s, "response GET|-|-|"},
      {"the loopback client", &HttpClient::loopback(), 10, 30s, "response GET|-|-|"},
      {"libsoup's default session", former.get(), 2, 500ms, "timed out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<TaskHandle<std::string>> slow;
    for (std::size_t i = 0; i < c.slow; ++i) {
      slow.push_back(spawn(outcomeOf(*c.client, {"GET", server_.url("/held"), {}, {}, 60s})));
    }
    ASSERT_TRUE(pumpUntil([&] { return server_.heldCount() == c.slow; }, 30s)) << server_.heldCount();

    EXPECT_EQ(blockOn(outcomeOf(*c.client, {"GET", server_.url("/echo"), {}, {}, c.quickTimeout})), c.outcome);
    EXPECT_EQ(server_.heldCount(), c.slow);  // every slow request was still waiting

    server_.releaseHeld();
    for (const auto& request : slow) EXPECT_EQ(blockOn(request.value()), "response released");
  }
}

Task<std::string> cancelAfter(HttpClient& client, std::string url, std::chrono::milliseconds delay) {
  auto request = spawn(outcomeOf(client, {"GET", std::move(url), {}, {}, 10s}));
  co_await sleepFor(delay);
  request.cancel();
  try {
    co_return co_await request.value();
  } catch (const CancellationError&) {
    co_return "cancelled";
  }
}

// Tests that cancelling the awaiting task ends the wait at once with a cancellation.
TEST_F(HttpTest, CancellationIsNotAnHttpError) {
  EXPECT_EQ(blockOn(cancelAfter(client_, server_.url("/hang"), 50ms)), "cancelled");
}

// Tests that requests that cannot reach a server, or cannot be made, fail with their own kinds.
TEST_F(HttpTest, FailuresHaveTheirKinds) {
  int closedPort = 0;
  {
    LoopbackServer gone;
    closedPort = gone.port();
  }
  struct Case {
    const char* label;
    std::string url;
    HttpError::Kind kind;
  };
  const Case cases[] = {
      {"connection refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/", HttpError::Kind::transport},
      {"not a URL", "not a url", HttpError::Kind::badRequest},
      {"no host", "http:///path", HttpError::Kind::badRequest},
      {"other scheme", "ftp://127.0.0.1/", HttpError::Kind::badRequest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(failureOf({"GET", c.url, {}, {}, 5s}), c.kind);
  }
}

// A server on 127.0.0.1 that answers each of `replies`' connections with its bytes as they stand
// and then closes it.
//
// With `holdOpen`, each connection stays open after its bytes until the server goes, so that a
// client reading on waits for more.
class RawServer {
 public:
  explicit RawServer(std::vector<std::string> replies, bool holdOpen = false)
      : listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no listening socket";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, holdOpen, replies = std::move(replies)] {
      for (const auto& reply : replies) {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        char request[4096];
        (void)::recv(client, request, sizeof request, 0);
        (void)::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        if (holdOpen) {
          held_.push_back(client);
          continue;
        }
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
      }
    });
  }
  ~RawServer() {
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    for (int client : held_) ::close(client);
    ::close(listener_);
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int listener_;
  int port_ = 0;
  std::thread thread_;
  std::vector<int> held_;  // written by the thread only, read once it has ended
};

// Tests that a reply which is not a complete HTTP response is told apart, by libsoup's error codes,
// from other failures, and that a well-formed error status is a response.
TEST_F(HttpTest, MalformedResponsesAreToldApart) {
  struct Case {
    const char* label;
    std::string reply;
  };
  const Case malformed[] = {
      {"not HTTP", "garbage that is not HTTP\r\n\r\n"},
      {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"ok\": tr"},
      {"unknown transfer encoding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: bogus\r\n\r\nbody"},
  };
  std::vector<std::string> replies;
  for (const auto& c : malformed) replies.push_back(c.reply);
  RawServer raw(replies);
  for (const auto& c : malformed) {
    SCOPED_TRACE(c.label);
    try {
      (void)send({"GET", raw.url(), {}, {}, 5s});
      ADD_FAILURE() << "the request succeeded";
    } catch (const HttpError& error) {
      EXPECT_EQ(error.kind(), HttpError::Kind::transport);
      EXPECT_TRUE(error.isMalformedResponse()) << error.what();
      EXPECT_NE(error.domain(), 0u);
    }
  }

  int closedPort = 0;
  {
    LoopbackServer gone;
    closedPort = gone.port();
  }
  for (const std::string& url : {"http://127.0.0.1:" + std::to_string(closedPort) + "/", server_.url("/hang")}) {
    SCOPED_TRACE(url);
    try {
      (void)send({"GET", url, {}, {}, 200ms});
      ADD_FAILURE() << "the request succeeded";
    } catch (const HttpError& error) {
      EXPECT_FALSE(error.isMalformedResponse()) << error.what();
    }
  }
}

// Tests the body limit of a request: a body that declares or reaches more than the limit is
// refused as too large without waiting for the rest (the server never sends it: without the limit
// such a request runs into its time-out), and a body of exactly the limit is read whole.
TEST_F(HttpTest, ABodyBeyondTheLimitIsRefusedBeforeItIsReadWhole) {
  constexpr std::size_t kLimit = 32768;
  const std::string within(kLimit, 'a');
  const auto chunk = [](const std::string& bytes) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
  };
  struct Case {
    const char* label;
    std::string reply;  // the connection then stays open, the body unfinished unless it says so
    std::optional<HttpError::Kind> failure;
  };
  const Case cases[] = {
      {"declares a longer body, sends a little of it",
       "HTTP/1.1 200 OK\r\nContent-Length: 50000000\r\n\r\n{\"version\":", HttpError::Kind::bodyTooLarge},
      {"declares one byte more than the limit and sends it all",
       "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kLimit + 1) + "\r\n\r\n" + within + "b",
       HttpError::Kind::bodyTooLarge},
      {"no length, streams past the limit",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(within) + chunk("more"),
       HttpError::Kind::bodyTooLarge},
      {"exactly the limit",
       "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(kLimit) + "\r\n\r\n" + within, std::nullopt},
      {"no length, exactly the limit and its end",
       "HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(within) + "0\r\n\r\n",
       std::nullopt},
  };
  std::vector<std::string> replies;
  for (const auto& c : cases) replies.push_back(c.reply);
  RawServer raw(replies, /*holdOpen=*/true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HttpRequest request{"GET", raw.url(), {}, {}, 20s};
    request.maximumBodyBytes = kLimit;
    if (!c.failure) {
      const HttpResponse response = send(request);
      EXPECT_EQ(response.status, 200);
      EXPECT_EQ(response.body, within);
      continue;
    }
    EXPECT_EQ(failureOf(request), *c.failure);
  }
}

}  // namespace
}  // namespace tavix
