// Tests of the local request transport and the cloud-session hand-over against a scripted server.
#include <gtest/gtest.h>

#include "cloud/desktop_service_error.h"
#include "platform/json/decoding_error.h"
#include "service/local_request_rules.h"
#include "service_test_support.h"

namespace tavix {
namespace {

using Kind = DesktopServiceError::Kind;
constexpr const char* kToken = "TOKEN-FOR-THIS-LAUNCH";

// Stands in for the pause between two hand-overs: each pause lasts until the test ends it.
class ManualPause {
 public:
  std::function<Task<void>()> function() {
    return [this] { return wait(this); };
  }
  // Ends the pauses under way.
  void end() {
    for (auto& pause : std::exchange(pending_, {})) pause.resume();
  }
  int started = 0;  // pauses begun so far
  int waiting = 0;  // pauses not yet over (ended or cancelled)

 private:
  static Task<void> wait(ManualPause* self) {
    struct Count {
      int& waiting;
      ~Count() { --waiting; }
    } count{++self->waiting};
    ++self->started;
    Continuation<void> pause;
    self->pending_.push_back(pause);
    co_await pause;
  }
  std::vector<Continuation<void>> pending_;
};

class Transport : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = std::make_shared<FakeCloudAccount>();
    DesktopService::Options options;
    options.cloud = cloud_;
    options.cloudSessionSyncPause = pause_.function();
    service_ = DesktopService::create(server_.url(), kToken, options);
  }
  void TearDown() override { service_->stop(); }

  json::Json get(const std::string& path) {
    return blockOn(DesktopServiceTestPeer::request<json::Json>(*service_, path));
  }

  // Runs the main loop until `done` holds; fails after a deadline that no busy machine reaches.
  static void pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(done());
  }
  // Runs the work already queued on the main context (its queue is first in, first out), such as
  // the start of a task spawned just now.
  static void runQueuedWork() {
    blockOn([]() -> Task<void> { co_return; }());
  }

  ManualPause pause_;
  ScriptedServer server_;
  std::shared_ptr<FakeCloudAccount> cloud_;
  std::shared_ptr<DesktopService> service_;
};

// Tests that a refusal's message reaches the caller exactly, or the generic one with the status.
TEST_F(Transport, RefusalsCarryTheServiceMessage) {
  struct Case {
    int status;
    std::string body;
    std::string message;
  };
  const std::vector<Case> cases = {
      {500, R"({"error": "The run was not found."})", "The run was not found."},
      {500, R"({"error": ""})", ""},
      {500, "", "Local service error 500"},
      {422, R"({"detail": "x"})", "Local service error 422"},
      {503, "<html>busy</html>", "Local service error 503"},
      {400, R"({"error": 5})", "Local service error 400"},
      {401, R"(["error"])", "Local service error 401"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server_.replyJson(c.status, c.body);
    try {
      (void)get("/api/automation/reviews");
      FAIL() << "a refusal was accepted";
    } catch (const DesktopServiceError& error) {
      EXPECT_EQ(error.kind(), Kind::server);
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// Tests that replies that are not HTTP, or are cut short, are invalid responses, and that a 2xx
// body that is not JSON fails with the decoder's error; none of them crashes.
TEST_F(Transport, MalformedRepliesAreErrorsNotCrashes) {
  server_.reply("garbage that is not HTTP\r\n\r\n");
  try {
    (void)get("/api/health");
    FAIL();
  } catch (const DesktopServiceError& error) {
    EXPECT_EQ(error.kind(), Kind::invalidResponse);
    EXPECT_STREQ(error.what(), "The local service returned an invalid response.");
  }
  server_.reply("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"ok\": tr");
  try {
    (void)get("/api/health");
    FAIL();
  } catch (const DesktopServiceError& error) {
    EXPECT_EQ(error.kind(), Kind::invalidResponse);
  }
  for (const std::string body : {"", "not json", "{\"ok\": tr"}) {
    SCOPED_TRACE(body);
    server_.replyJson(200, body);
    EXPECT_THROW((void)get("/api/health"), json::DecodingError);
  }
}

// Tests the request's line and headers: bearer token and JSON type on every request, the compact
// query on GET /api/bootstrap only.
TEST_F(Transport, RequestShape) {
  server_.replyJson(200, "{}");
  server_.replyJson(200, "{}");
  server_.replyJson(200, "{}");
  (void)get("/api/bootstrap");
  (void)blockOn(DesktopServiceTestPeer::request<json::Json>(*service_, "/api/bootstrap", "POST", json::Json::object()));
  (void)get("/api/automation/reviews");
  const auto received = server_.received();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_TRUE(received[0].head.starts_with("GET /api/bootstrap?compact=1 HTTP/1.1")) << received[0].head;
  EXPECT_TRUE(received[1].head.starts_with("POST /api/bootstrap HTTP/1.1")) << received[1].head;
  EXPECT_EQ(received[1].body, "{}");
  EXPECT_TRUE(received[2].head.starts_with("GET /api/automation/reviews HTTP/1.1")) << received[2].head;
  for (const auto& request : received) {
    EXPECT_NE(request.head.find(std::string("Authorization: Bearer ") + kToken), std::string::npos) << request.head;
    EXPECT_NE(request.head.find("Content-Type: application/json"), std::string::npos) << request.head;
  }
}

// Tests that after stop() a request fails at once and sends nothing.
TEST_F(Transport, RequestAfterStopIsNotConnected) {
  service_->stop();
  try {
    (void)get("/api/health");
    FAIL();
  } catch (const DesktopServiceError& error) {
    EXPECT_EQ(error.kind(), Kind::backendUnavailable);
    EXPECT_STREQ(error.what(), "Local service is not connected.");
  }
  EXPECT_TRUE(server_.received().empty());
}

// Tests which context paths go to the cloud, and only when the cloud is configured.
TEST_F(Transport, ContextPathsGoToTheCloudWhenConfigured) {
  struct Case {
    std::string path;
    bool configured;
    std::optional<std::string> cloudPath;  // nullopt: the local service answers
  };
  const std::vector<Case> cases = {
      {"/api/context", true, "v1/context"},
      {"/api/context/answers/save", true, "v1/context/answers/save"},
      {"/api/context/reviewed-choices/save", true, "v1/context/reviewed-choices/save"},
      {"/api/context/legacy-reviewed", true, std::nullopt},
      {"/api/context/answers/save", false, std::nullopt},
  };
  cloud_->reply = [](const FakeCloudAccount::Call&) { return json::Json{{"from", "cloud"}}; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + (c.configured ? " configured" : " not configured"));
    cloud_->configured_ = c.configured;
    cloud_->calls.clear();
    const auto before = server_.received().size();
    server_.replyJson(200, R"({"from": "local"})");
    const json::Json body = {{"answers", json::Json::array()}};
    const auto reply = blockOn(DesktopServiceTestPeer::request<json::Json>(*service_, c.path, "POST", body));
    if (c.cloudPath) {
      EXPECT_EQ(reply["from"], "cloud");
      ASSERT_EQ(cloud_->calls.size(), 1u);
      EXPECT_EQ(cloud_->calls[0].path, *c.cloudPath);
      EXPECT_EQ(cloud_->calls[0].method, "POST");
      EXPECT_EQ(cloud_->calls[0].body, body);
      EXPECT_TRUE(cloud_->calls[0].query.empty());
      EXPECT_EQ(server_.received().size(), before);
      (void)get("/api/health");  // consume the unused local reply
    } else {
      EXPECT_EQ(reply["from"], "local");
      EXPECT_TRUE(cloud_->calls.empty());
    }
  }
  // Routed calls need no running local service.
  cloud_->configured_ = true;
  service_->stop();
  EXPECT_EQ(blockOn(DesktopServiceTestPeer::request<json::Json>(*service_, "/api/context"))["from"], "cloud");
}

// Tests the time-out chosen by path and by the plan body's "reuse_context".
TEST(LocalRequestRules, TimeoutByPath) {
  using std::chrono::seconds;
  struct Case {
    std::string path;
    json::Json body;
    seconds expected;
  };
  const std::vector<Case> cases = {
      {"/api/automation/embedded/decide", nullptr, seconds(660)},
      {"/api/assist/plan", json::Json::object(), seconds(180)},
      {"/api/assist/plan", {{"reuse_context", true}}, seconds(45)},
      {"/api/assist/plan", {{"reuse_context", false}}, seconds(180)},
      {"/api/assist/plan", {{"reuse_context", 1}}, seconds(180)},
      {"/api/assist/plan", {{"reuse_context", "true"}}, seconds(180)},
      {"/api/assist/visual-proposal", nullptr, seconds(180)},
      {"/api/jobs/gpt-search", nullptr, seconds(160)},
      {"/api/companies", nullptr, seconds(60)},
      {"/api/companies/", nullptr, seconds(30)},
      {"/api/bootstrap", nullptr, seconds(30)},
      {"/api/automation/embedded/decide/", nullptr, seconds(30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.body.dump());
    EXPECT_EQ(localRequestTimeout(c.path, c.body.is_null() ? nullptr : &c.body), c.expected);
  }
}

// Tests the hand-over's body and acceptance, and its repetition: one repeating task, which hands
// the token over after each pause only while the account is connected, and ends with stop().
TEST_F(Transport, CloudSessionHandOver) {
  // Not connected: an empty token; {"ok": false} still counts as accepted.
  server_.replyJson(200, R"({"ok": false})");
  blockOn(DesktopServiceTestPeer::syncCloudSession(*service_));
  EXPECT_EQ(json::parse(server_.received().back().body), (json::Json{{"access_token", ""}}));
  EXPECT_EQ(cloud_->tokenRequests, 0);
  EXPECT_TRUE(DesktopServiceTestPeer::hasCloudSessionRefreshTask(*service_));
  pumpUntil([&] { return pause_.started == 1; });

  // A pause ends while the account is not connected: the task pauses again and sends nothing.
  pause_.end();
  pumpUntil([&] { return pause_.started == 2; });
  EXPECT_EQ(server_.received().size(), 1u);
  EXPECT_EQ(cloud_->tokenRequests, 0);

  // Connected: each pause's end hands the account's token over once, then the task pauses again.
  cloud_->connected_ = true;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    server_.replyJson(200, R"({"ok": true})");
    pause_.end();
    pumpUntil([&] { return pause_.started == 2 + round; });
    runQueuedWork();
    EXPECT_EQ(pause_.started, 2 + round) << "more than one repeating task";
    EXPECT_EQ(pause_.waiting, 1);
    const auto received = server_.received();
    ASSERT_EQ(received.size(), 1u + round);
    EXPECT_EQ(json::parse(received.back().body), (json::Json{{"access_token", "ACCESS"}}));
    EXPECT_EQ(cloud_->tokenRequests, round);
  }
  // A hand-over made by another path while the task runs starts no second task.
  server_.replyJson(200, R"({"ok": true})");
  blockOn(DesktopServiceTestPeer::syncCloudSession(*service_));
  runQueuedWork();
  EXPECT_EQ(pause_.started, 4);
  EXPECT_EQ(pause_.waiting, 1);

  // stop() cancels the pause under way and ends the repetition.
  service_->stop();
  EXPECT_FALSE(DesktopServiceTestPeer::hasCloudSessionRefreshTask(*service_));
  pumpUntil([&] { return pause_.waiting == 0; });
  EXPECT_EQ(pause_.started, 4) << "the task paused again after stop()";
  EXPECT_EQ(server_.received().size(), 4u);
}

// Tests that a hand-over whose reply lacks "ok" fails with the decoder's error and starts no task.
TEST_F(Transport, HandOverWithoutAcknowledgementFails) {
  server_.replyJson(200, "{}");
  EXPECT_THROW(blockOn(DesktopServiceTestPeer::syncCloudSession(*service_)), json::DecodingError);
  EXPECT_FALSE(DesktopServiceTestPeer::hasCloudSessionRefreshTask(*service_));
}

// Tests the descriptions of the plain failure error.
TEST(DesktopServiceErrorTest, Descriptions) {
  EXPECT_STREQ(DesktopServiceError::server("").what(), "");
  EXPECT_STREQ(DesktopServiceError::invalidResponse().what(), "The local service returned an invalid response.");
  EXPECT_STREQ(DesktopServiceError::backendUnavailable("Local service is not connected.").what(),
               "Local service is not connected.");
}

}  // namespace
}  // namespace tavix
