// The fixture server on its own: what it serves, under which host, and what it refuses.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/browser/fixture_server.h"

namespace tavix::testing {
namespace {

struct ServedAnswer {
  std::string status;    // "HTTP/1.1 200"
  std::string location;  // the Location header, if any
};

// Sends one raw HTTP request to the server's port and returns the status line and the Location
// header. The request is sent from a thread while the main loop serves it.
ServedAnswer answerOf(FixtureServer& server, const std::string& requestLine, const std::string& host,
                      const std::string& referer = "") {
  ServedAnswer answer;
  std::atomic<bool> done = false;
  std::thread client([&] {
    GSocketClient* socketClient = g_socket_client_new();
    GSocketConnection* connection =
        g_socket_client_connect_to_host(socketClient, "127.0.0.1", static_cast<guint16>(server.port()), nullptr, nullptr);
    if (connection) {
      const std::string request = requestLine + "\r\nHost: " + host +
                                  (referer.empty() ? "" : "\r\nReferer: " + referer) + "\r\nConnection: close\r\n\r\n";
      GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
      g_output_stream_write_all(out, request.data(), request.size(), nullptr, nullptr, nullptr);
      GDataInputStream* in = g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection)));
      for (bool first = true;; first = false) {
        char* line = g_data_input_stream_read_line_utf8(in, nullptr, nullptr, nullptr);
        std::string text = line ? line : "";
        g_free(line);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (first) answer.status = text;
        if (text.empty()) break;  // the end of the headers
        if (g_ascii_strncasecmp(text.c_str(), "Location:", 9) == 0) answer.location = g_strstrip(text.data() + 9);
      }
      g_object_unref(in);
      g_object_unref(connection);
    }
    g_object_unref(socketClient);
    done = true;
  });
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done && g_get_monotonic_time() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  client.join();
  if (answer.status.size() > 12) answer.status = answer.status.substr(0, 12);
  return answer;
}

std::string statusOf(FixtureServer& server, const std::string& requestLine, const std::string& host) {
  return answerOf(server, requestLine, host).status;
}

// Tests that loopback requests see fixtures/, proxy requests for another host see only that
// host's folder, and no request reaches a file outside fixtures/.
TEST(FixtureServer, ServesFixturesAndRefusesEscapes) {
  struct Case {
    const char* name;
    const char* requestLine;
    const char* host;
    const char* status;
  };
  const Case cases[] = {
      {"loopback file", "GET /sites/engine/hello.html HTTP/1.1", "127.0.0.1", "HTTP/1.1 200"},
      {"missing file", "GET /sites/engine/none.html HTTP/1.1", "127.0.0.1", "HTTP/1.1 404"},
      {"proxied host", "GET http://tavix-test.wd5.myworkdayjobs.com/en-US/careers/job/fixture-1/ HTTP/1.1",
       "tavix-test.wd5.myworkdayjobs.com", "HTTP/1.1 200"},
      {"proxied host outside its folder", "GET http://tavix-test.wd5.myworkdayjobs.com/../engine/hello.html HTTP/1.1",
       "tavix-test.wd5.myworkdayjobs.com", "HTTP/1.1 40"},
      {"escape from fixtures", "GET /../CMakeLists.txt HTTP/1.1", "127.0.0.1", "HTTP/1.1 40"},
      {"encoded escape", "GET /%2e%2e/CMakeLists.txt HTTP/1.1", "127.0.0.1", "HTTP/1.1 40"},
      {"unknown host folder", "GET http://nothing-here.example/ HTTP/1.1", "nothing-here.example", "HTTP/1.1 404"},
      {"not a read", "POST /sites/engine/hello.html HTTP/1.1", "127.0.0.1", "HTTP/1.1 501"},
  };
  FixtureServer server;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(statusOf(server, c.requestLine, c.host).substr(0, std::string(c.status).size()), c.status);
  }
}

// Tests that a folder's page answers under both forms of its address, as a site's server does, and
// that a link the page writes relative to itself ("apply/"), resolved from the form without the
// slash, reaches the path under the folder; a request from elsewhere, or one that finds a page, is
// answered as it is.
TEST(FixtureServer, AFolderPageServesBothFormsOfItsAddressAndItsRelativeLinks) {
  const std::string host = "northwind.wd5.myworkdayjobs.com";
  const std::string posting = "/en-US/External/job/Boulder-CO/Platform-Engineer_R-10240";
  const std::string beside = "/en-US/External/job/Boulder-CO/apply/";
  struct Case {
    const char* name;
    std::string path;
    std::string referer;
    const char* status;
    std::string location;
  };
  const Case cases[] = {
      {"the posting without its slash", posting, "", "HTTP/1.1 200", ""},
      {"the posting with it", posting + "/", "", "HTTP/1.1 200", ""},
      {"its Apply link resolved beside it", beside, "https://" + host + posting, "HTTP/1.1 302", posting + "/apply/"},
      {"with the query", beside + "?back&h1", "https://" + host + posting, "HTTP/1.1 302", posting + "/apply/?back&h1"},
      {"from the posting with its slash", beside, "https://" + host + posting + "/", "HTTP/1.1 404", ""},
      {"from no page", beside, "", "HTTP/1.1 404", ""},
      {"from another site", beside, "https://elsewhere.example" + posting, "HTTP/1.1 404", ""},
      {"a path under the folder that is not there", "/en-US/External/job/Boulder-CO/nothing/",
       "https://" + host + posting, "HTTP/1.1 404", ""},
  };
  FixtureServer server;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ServedAnswer answer = answerOf(server, "GET http://" + host + c.path + " HTTP/1.1", host, c.referer);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.location, c.location);
  }
}

}  // namespace
}  // namespace tavix::testing
