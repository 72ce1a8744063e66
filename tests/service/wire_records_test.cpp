// Tests of the JSON forms of the queue, review and agent records.
#include <gtest/gtest.h>

#include "model/wire_agent.h"
#include "model/wire_queue.h"
#include "model/wire_review.h"
#include "platform/json/decoding_error.h"
#include "service/desktop_service.h"
#include "service_test_support.h"

namespace tavix {
namespace {

using json::Json;

// A profile that decodes as it stands. Cases change one key of it, so a refusal can be put down to
// that key.
const Json kProfile = {{"name", "A"}, {"email_configured", true}, {"phone_configured", false}, {"resume_ready", true}};

// Only a DecodingError counts as a refusal; any other exception passes through and fails the test.
template <typename T>
bool decodes(const Json& value) {
  try {
    (void)json::decode<T>(value);
    return true;
  } catch (const json::DecodingError&) {
    return false;
  }
}

// Tests which bootstrap, profile, delete and score-batch replies decode.
TEST(WireQueue, RequiredAndOptionalKeys) {
  struct Case {
    const char* name;
    // Deferred so that the decoding runs inside the loop, where a failure is reported with the
    // case's name.
    std::function<bool()> decodesNow;
    bool expected;
  };
  // A discarded value is the marker for removing the key. Null cannot serve for that, because a
  // key holding null is a case of its own: location is tried both missing and null.
  auto profileWith = [](const char* key, Json value) {
    Json p = kProfile;
    if (value.is_discarded()) p.erase(key); else p[key] = value;
    return p;
  };
  // Booleans are strict: email_configured as 1 is refused. The two delete replies share the key
  // "deleted" but not its type: one job's reply takes a boolean and refuses 3, while the reply for
  // all jobs takes the count. In a score batch high_scores may be missing, but remaining may not.
  const std::vector<Case> cases = {
      {"stats with only total", [] { return decodes<BootstrapResponse>({{"profile", kProfile}, {"stats", {{"total", 3}}}, {"jobs", Json::array()}}); }, true},
      {"no profile", [] { return decodes<BootstrapResponse>({{"stats", {{"total", 3}}}, {"jobs", Json::array()}}); }, false},
      {"null profile", [] { return decodes<BootstrapResponse>({{"profile", nullptr}, {"stats", {{"total", 3}}}, {"jobs", Json::array()}}); }, false},
      {"profile without location", [&] { return decodes<ProfileSummary>(profileWith("location", Json::value_t::discarded)); }, true},
      {"profile with null location", [&] { return decodes<ProfileSummary>(profileWith("location", nullptr)); }, true},
      {"profile without resume_ready", [&] { return decodes<ProfileSummary>(profileWith("resume_ready", Json::value_t::discarded)); }, false},
      {"email_configured as 1", [&] { return decodes<ProfileSummary>(profileWith("email_configured", 1)); }, false},
      {"camel-case profile keys", [] { return decodes<ProfileSummary>({{"name", "A"}, {"emailConfigured", true}, {"phoneConfigured", true}, {"resumeReady", true}}); }, false},
      {"delete false", [] { return decodes<DeleteJobResponse>({{"deleted", false}}); }, true},
      {"delete count as one job", [] { return decodes<DeleteJobResponse>({{"deleted", 3}}); }, false},
      {"delete count", [] { return decodes<DeleteAllJobsResponse>({{"deleted", 3}}); }, true},
      {"score batch without high_scores", [] { return decodes<ScoreBatchResponse>({{"ok", true}, {"scored", 1}, {"remaining", 0}}); }, true},
      {"score batch without remaining", [] { return decodes<ScoreBatchResponse>({{"ok", true}, {"scored", 1}}); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.decodesNow(), c.expected);
  }
}

// Tests that a stats record writes only the counts it has, under snake-case keys.
TEST(WireQueue, StatsEncoding) {
  PipelineStats stats;
  stats.total = 4;
  // A count that was never set leaves no key at all, neither null nor zero.
  EXPECT_EQ(stats.toJson(), (Json{{"total", 4}}));
  stats.readyToApply = 1;
  EXPECT_EQ(stats.toJson(), (Json{{"total", 4}, {"ready_to_apply", 1}}));
  // The camel-case key is ignored, not refused: decoding succeeds and the count stays unset.
  EXPECT_EQ(PipelineStats::fromJson({{"total", 4}, {"readyToApply", 9}}).readyToApply, std::nullopt);
}

// Tests the review run's optional keys, its running rule and its key order when written.
TEST(WireReview, RunRecord) {
  Json job = {{"id", "j"}, {"url", "u"}, {"target_url", "t"}, {"company", "c"}, {"has_resume", false},
              {"has_cover_letter", false}, {"policy", {{"mode", "guided"}, {"reason", "r"}}}};
  // Holds both ways for an optional member to end up unset: "tabID" has a value under a key that
  // is not read, and "active" is null.
  Json run = {{"id", "r1"}, {"job", job}, {"state", "running"}, {"message", "m"}, {"turns", 0}, {"ready", false},
              {"url", "u"}, {"missing", Json::array()}, {"tabID", "T"}, {"active", nullptr}};
  const auto decoded = BrowserReviewRun::fromJson(run);
  EXPECT_FALSE(decoded.tabID);
  EXPECT_FALSE(decoded.active);
  // Compares text, not values, because two objects can be equal as values and still differ in key
  // order. The job is encoded separately, so this pins the order of the run's own keys, and it
  // shows that the unset members are not written.
  EXPECT_EQ(decoded.toJson().dump(), R"({"id":"r1","job":)" + json::encode(decoded.job).dump() +
                                         R"(,"state":"running","message":"m","turns":0,"ready":false,"url":"u","missing":[]})");
  struct Case {
    std::string state;
    std::optional<bool> active;
    bool running;
  };
  // Either sign is enough: the state "running" wins over an active flag of false, and a flag of
  // true makes a "ready" run count as running. The state is matched by case, so "Running" without
  // a flag does not count.
  for (const auto& c : std::vector<Case>{{"running", false, true}, {"ready", true, true}, {"Running", std::nullopt, false}}) {
    auto r = decoded;
    r.state = c.state;
    r.active = c.active;
    EXPECT_EQ(r.isRunning(), c.running) << c.state;
  }
  // Null does not stand for an empty list here, though it was accepted for "active" above.
  run["missing"] = nullptr;
  EXPECT_FALSE(decodes<BrowserReviewRun>(run));
  EXPECT_FALSE(decodes<BrowserReviewList>(Json::object()));
  EXPECT_TRUE(BrowserReviewList::fromJson(Json{{"reviews", Json::array()}}).reviews.empty());
}

// Tests the agent records: the decision's minimum, the snapshot's page-only member, absent lists.
TEST(WireAgent, DecisionAndSnapshot) {
  // The least that decodes: a turn count and an action with a kind. The two refusals below each
  // take one of these away.
  const auto decision = EmbeddedBrowserDecision::fromJson({{"turns", 3}, {"action", {{"kind", "wait"}}}});
  EXPECT_EQ(decision.action.kind, "wait");
  EXPECT_FALSE(decision.model);
  EXPECT_FALSE(decision.modelCalled);
  EXPECT_FALSE(decodes<EmbeddedBrowserDecision>({{"action", {{"kind", "wait"}}}}));
  EXPECT_FALSE(decodes<EmbeddedBrowserDecision>({{"turns", 1}, {"action", Json::object()}}));

  // These keys are camel-case, unlike the profile's. The extra braces around the control make
  // "controls" an array with one object in it.
  Json page = {{"id", "1-0.5"}, {"url", "u"}, {"title", "t"}, {"text", "x"},
               {"controls", {{{"id", "0"}, {"label", "Next"}, {"type", "button"}, {"final", false},
                              {"x", nullptr}, {"fieldID", "f"}}}},
               {"hasForm", true}, {"hasResume", false}, {"final", false}, {"blocked", ""},
               {"missing", Json::array()}, {"approved", Json::array()}, {"frame", false}, {"nativeReady", false},
               {"validationError", false}, {"applicationStep", "step"}, {"staleFieldIDs", Json::array()}};
  const auto snapshot = EmbeddedBrowserSnapshot::fromJson(page);
  // The page gives "step" here and "f" for the control's fieldID, yet both members stay unset: a
  // page cannot fill them through these keys.
  EXPECT_FALSE(snapshot.applicationStep);
  EXPECT_FALSE(snapshot.controls[0].x);
  EXPECT_FALSE(snapshot.controls[0].fieldID);
  const auto written = snapshot.toJson();
  EXPECT_FALSE(written.contains("applicationStep"));
  EXPECT_FALSE(written.contains("fieldLabels"));
  EXPECT_FALSE(written.contains("agentOnlyFilling"));
  // A list that was given but empty is written as an empty array, while the absent fieldLabels
  // above gets no key; the two states stay distinct through a round trip.
  EXPECT_EQ(written["staleFieldIDs"], Json::array());
  EXPECT_FALSE(written["controls"][0].contains("x"));
  // The value was false, and leaving it out is still refused: a missing flag is not read as false.
  page.erase("nativeReady");
  EXPECT_FALSE(decodes<EmbeddedBrowserSnapshot>(page));

  EmbeddedBrowserAction action;
  action.kind = "click";
  action.target = "4";
  action.message = "Open Workday before tailoring.";
  // The whole object is compared, so a key written for any member left unset would fail this.
  EXPECT_EQ(action.toJson(), (Json{{"kind", "click"}, {"target", "4"}, {"message", "Open Workday before tailoring."}}));
}

// Tests a new object, the connection state's equality and the attach initializer's address check.
TEST(DesktopServiceState, EqualityAndAttach) {
  using State = DesktopService::State;
  auto cloud = std::make_shared<FakeCloudAccount>();
  // Both services share one account, so the differing lifecycle IDs below cannot come from the
  // account.
  auto fresh = DesktopService::create({.cloud = cloud});
  auto other = DesktopService::create({.cloud = cloud});
  EXPECT_EQ(fresh->state.get(), State::starting());
  EXPECT_TRUE(fresh->jobs->empty());
  EXPECT_FALSE(fresh->baseURL());
  EXPECT_TRUE(DesktopServiceTestPeer::token(*fresh).empty());
  EXPECT_NE(fresh->lifecycleID(), other->lifecycleID());
  const auto attached = DesktopService::create("http://127.0.0.1:50000", "T", {.cloud = cloud});
  // The main loop has not run since create(), so the attached service is connected from the outset
  // and does not pass through starting() first.
  EXPECT_EQ(attached->state.get(), State::connected());
  // Failed states are compared by their message as well as by their kind.
  EXPECT_EQ(State::failed("a"), State::failed("a"));
  EXPECT_NE(State::failed("a"), State::failed("b"));
  EXPECT_NE(State::starting(), State::connected());
  for (const std::string url : {"http://localhost:5000", "https://127.0.0.1:5000", "http://10.0.0.1:5000",
                                "http://127.0.0.1:", "http://127.0.0.1:80/x"}) {
    EXPECT_THROW((void)DesktopService::create(url, "T", {.cloud = std::make_shared<FakeCloudAccount>()}),
                 std::invalid_argument)
        << url;
  }
}

}  // namespace
}  // namespace tavix
