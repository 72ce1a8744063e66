// Tests of the preparation-run, review and assist calls against a scripted server.
#include <gtest/gtest.h>

#include <fstream>

#include "cloud/desktop_service_error.h"
#include "platform/bundle/bundle.h"
#include "platform/json/decoding_error.h"
#include "service_test_support.h"

namespace tavix {
namespace {

using Kind = DesktopServiceError::Kind;

json::Json jobJson(const std::string& url, std::optional<std::string> strategy = std::nullopt) {
  json::Json job = {{"id", "id-" + url},         {"url", url},           {"target_url", url + "/apply"},
                    {"company", "Example"},      {"has_resume", false},  {"has_cover_letter", false},
                    {"policy", {{"mode", "guided"}, {"reason", "ok"}}}};
  // Without a strategy the key is absent, not null.
  if (strategy) job["strategy"] = *strategy;
  return job;
}

// Decodes jobJson instead of filling a Job by hand, so a job passed as an argument agrees with the
// job in a scripted reply for the same address.
Job job(const std::string& url, std::optional<std::string> strategy = std::nullopt) {
  return Job::fromJson(jobJson(url, std::move(strategy)));
}

// "read_only" is written only when given. ReviewListOrder depends on this: a run without the key
// must count as editable.
json::Json runJson(const std::string& id, const std::string& url, std::optional<bool> readOnly = std::nullopt) {
  json::Json run = {{"id", id},   {"job", jobJson(url)}, {"state", "needs_user"}, {"message", "m"}, {"turns", 2},
                    {"ready", false}, {"url", url},       {"missing", json::Json::array()}};
  if (readOnly) run["read_only"] = *readOnly;
  return run;
}

// Replaces the main bundle for one test.
class ScopedBundle {
 public:
  // previous_ is filled in the initializer list, before setMain below replaces the bundle it has
  // to remember.
  explicit ScopedBundle(const std::string& info) : previous_(Bundle::mainShared()) {
    // mkdtemp writes the generated name into its argument, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/tavix-bundle-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // Bundle is made from the folder.
    std::ofstream(folder_ / "Info.json") << info;
    Bundle::setMain(std::make_shared<const Bundle>(folder_, false));
  }
  // Puts the old bundle back before deleting the folder, so the main bundle does not refer to a
  // removed folder. Being a destructor, it also runs when a fatal assertion or an exception leaves
  // the test early.
  ~ScopedBundle() {
    Bundle::setMain(previous_);
    std::filesystem::remove_all(folder_);
  }

 private:
  std::shared_ptr<const Bundle> previous_;
  std::filesystem::path folder_;
};

// GoogleTest builds a new fixture for each test, so the server's received() list starts empty and
// tests can address requests by index, starting at 0.
class RunsAndAssist : public ::testing::Test {
 protected:
  // The service gets the same account object that cloud_ points to. Tests therefore sign in, sign
  // out or change the revision by setting fields on cloud_ after the service exists.
  void SetUp() override {
    cloud_ = std::make_shared<FakeCloudAccount>();
    DesktopService::Options options;
    options.cloud = cloud_;
    service_ = DesktopService::create(server_.url(), "TOKEN", options);
  }
  // EventAndStopNeverFail has already stopped the service when this runs, so stop() has to accept
  // a second call.
  void TearDown() override { service_->stop(); }
  // Needs at least one received request, since back() on an empty list is undefined.
  json::Json lastBody() { return json::parse(server_.received().back().body); }
  // Returns the request line, the part of the head before the first line break, such as "POST
  // /api/automation/embedded/start HTTP/1.1". Like lastBody, it needs a request to have arrived.
  std::string lastLine() {
    const auto head = server_.received().back().head;
    return head.substr(0, head.find("\r\n"));
  }

  // Members are destroyed in reverse order, so the server declared first outlasts the fixture's
  // hold on the service that talks to it.
  ScriptedServer server_;
  std::shared_ptr<FakeCloudAccount> cloud_;
  std::shared_ptr<DesktopService> service_;
};

// Tests the start body: batch identifier only when given, and the decision model rules.
TEST_F(RunsAndAssist, StartBodyAndDecisionModel) {
  const std::string target = "http://a.example/1/apply";
  struct Case {
    const char* name;
    std::string info;
    std::optional<std::string> strategy;
    std::optional<std::string> batch;
    std::optional<std::string> model;  // nullopt: no key
    // When set, the call must throw before anything is sent, and the model field is not looked at.
    bool refused = false;
  };
  // With no table, gpt_web brings its own default model and "ats" brings none. A usable entry for
  // the target replaces the default. The last two cases pass no strategy, so they show only that a
  // value of the wrong type, or an entry for another address, adds no model by itself.
  const std::vector<Case> cases = {
      {"no Info key, gpt_web strategy", "{}", "gpt_web", std::nullopt, "orrin-6.1"},
      {"no Info key, other strategy", "{}", "ats", "B-1", std::nullopt},
      {"entry for the target wins", R"({"TavixAutoApplyDecisionModels": {"TARGET": "pesk-6"}})", "gpt_web",
       std::nullopt, "pesk-6"},
      {"entry of another letter case refuses", R"({"TavixAutoApplyDecisionModels": {"TARGET": "PESK-6"}})",
       std::nullopt, std::nullopt, std::nullopt, true},
      {"not a dictionary of strings", R"({"TavixAutoApplyDecisionModels": {"TARGET": 6}})", std::nullopt,
       std::nullopt, std::nullopt},
      {"no entry for this target", R"({"TavixAutoApplyDecisionModels": {"http://other": "pesk-6"}})",
       std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string info = c.info;
    // The table holds a placeholder because the real address is a variable; 6 is the length of
    // "TARGET". Infos without it stay as they are.
    if (auto at = info.find("TARGET"); at != std::string::npos) info.replace(at, 6, target);
    // Must exist before the call that reads the Info key. It goes out of scope at the end of each
    // pass, so one case's table cannot reach the next.
    ScopedBundle bundle(info);
    // The server is shared by all the cases and its list keeps growing, so a refused case compares
    // against the count at its own start.
    const auto before = server_.received().size();
    server_.replyJson(200, runJson("run-1", "http://a.example/1").dump());
    if (c.refused) {
      // Written as try and catch because EXPECT_THROW would check the type but not the kind.
      // FAIL() returns from the test, so a wrongly accepted model also ends the remaining cases.
      try {
        (void)blockOn(service_->startEmbeddedPreparation(job("http://a.example/1", c.strategy), "TAB", c.batch));
        FAIL() << "an unknown model was accepted";
      } catch (const DesktopServiceError& error) {
        EXPECT_EQ(error.kind(), Kind::invalidResponse);
      }
      // Has to come before the health request below, which adds one to the list. That request
      // takes the reply queued for this case; left in the queue, it would answer the next case's
      // call.
      EXPECT_EQ(server_.received().size(), before) << "nothing may be sent";
      (void)blockOn(DesktopServiceTestPeer::request<json::Json>(*service_, "/api/health"));  // use the reply
      continue;
    }
    const auto run = blockOn(service_->startEmbeddedPreparation(job("http://a.example/1", c.strategy), "TAB", c.batch));
    EXPECT_EQ(run.id, "run-1");
    EXPECT_EQ(lastLine(), "POST /api/automation/embedded/start HTTP/1.1");
    const auto body = lastBody();
    EXPECT_EQ(body["tab_id"], "TAB");
    EXPECT_EQ(body["job"]["target_url"], target);
    // Comparing presence in both directions catches a key sent as null when no batch was given, as
    // well as a key that is missing when one was.
    EXPECT_EQ(body.contains("parallel_batch_id"), c.batch.has_value());
    if (c.batch) {
      EXPECT_EQ(body["parallel_batch_id"], *c.batch);
    }
    EXPECT_EQ(body.contains("decision_model"), c.model.has_value());
    if (c.model) {
      EXPECT_EQ(body["decision_model"], *c.model);
    }
  }
}

// Tests the order of the published reviews: last first, editable before read-only, one per job.
TEST_F(RunsAndAssist, ReviewListOrder) {
  struct Case {
    const char* name;
    json::Json reviews;
    std::vector<std::string> expected;
  };
  // In the first case the reply order is A, B, C. C is last and so comes first; B is newer than A,
  // but both belong to job "x" and A is editable, so A stands for that job. In the second case
  // neither run is editable, so the newer B wins.
  const std::vector<Case> cases = {
      {"editable wins, newest first",
       {runJson("A", "x"), runJson("B", "x", true), runJson("C", "y", false)},
       {"C", "A"}},
      {"two read-only of one job", {runJson("A", "x", true), runJson("B", "x", true)}, {"B"}},
      {"empty", json::Json::array(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.replyJson(200, json::Json{{"reviews", c.reviews}}.dump());
    blockOn(service_->refreshApplicationReviews());
    std::vector<std::string> ids;
    for (const auto& run : service_->applicationReviews.get()) ids.push_back(run.id);
    EXPECT_EQ(ids, c.expected);
  }
}

// Tests that a reply arriving after the session changed is dropped with a cancellation.
TEST_F(RunsAndAssist, ReviewsOfAnOlderSessionAreDropped) {
  // connected_ stays false, so no session is handed over and both queued replies go to the review
  // requests.
  cloud_->configured_ = true;
  server_.replyJson(200, json::Json{{"reviews", {runJson("A", "x")}}}.dump());
  blockOn(service_->refreshApplicationReviews());
  int reads = 0;
  // Each read yields a new value, "R1", then "R2" and so on, so the revision noted before the
  // request can never equal the one read after the reply.
  cloud_->revisionSource = [&reads] { return "R" + std::to_string(++reads); };
  // This list is empty on purpose: had it been published, the size checked below would be 0 and
  // not 1.
  server_.replyJson(200, json::Json{{"reviews", json::Json::array()}}.dump());
  EXPECT_THROW(blockOn(service_->refreshApplicationReviews()), CancellationError);
  ASSERT_EQ(service_->applicationReviews->size(), 1u);
}

// Tests that a finish or park that succeeded is reported as such even when the review list
// cannot be reloaded afterwards; the published list stays as it was.
TEST_F(RunsAndAssist, FinishAndParkSucceedWhenOnlyTheReloadFails) {
  server_.replyJson(200, runJson("run-9", "http://a.example/9").dump());
  // Replies are used in the order they were queued: the first answers the finish, this one the
  // reload that follows it.
  server_.replyJson(500, R"({"error": "reviews unavailable"})");
  const auto run = blockOn(service_->finishEmbeddedPreparation("run-9", "TAB", "http://a.example/9/review", true,
                                                               "Ready.", {"Q1"}));
  EXPECT_EQ(run.id, "run-9");
  const auto received = server_.received();
  ASSERT_EQ(received.size(), 2u);
  // Compares the whole body, so an unexpected extra key fails as well as a missing one.
  EXPECT_EQ(json::parse(received[0].body),
            (json::Json{{"id", "run-9"}, {"tab_id", "TAB"}, {"url", "http://a.example/9/review"}, {"ready", true},
                        {"message", "Ready."}, {"missing", {"Q1"}}}));
  EXPECT_TRUE(received[1].head.starts_with("GET /api/automation/reviews"));
  EXPECT_TRUE(service_->applicationReviews->empty());

  server_.replyJson(200, runJson("run-10", "http://a.example/10").dump());
  server_.replyJson(500, R"({"error": "reviews unavailable"})");
  // Passes no tab but an address of its own, which differs from the job's. The checks below expect
  // the tab key to be left out and this address to be sent.
  EXPECT_NO_THROW(blockOn(service_->parkApplicationReview(job("http://a.example/10"), "Parked.", std::nullopt,
                                                          std::string("http://a.example/10/x"))));
  // Index 2 follows the finish and its failed reload. The park's own reload comes after it, so
  // lastBody() would read the wrong request here.
  const auto park = json::parse(server_.received()[2].body);
  EXPECT_EQ(park["engine"], "embedded");
  EXPECT_FALSE(park.contains("tab_id"));
  EXPECT_EQ(park["url"], "http://a.example/10/x");
}

// Tests that the account's reviews and a park hand the signed-in session to the local service
// first when that copy of the service has not had it: the workspace is usable as soon as the
// account connects, before the hand-over that follows the connection, and a batch started then
// found its reviews refused. Once handed over, the session is not sent again until it changes.
TEST_F(RunsAndAssist, ReviewsAndParksHandTheSessionOverOncePerSession) {
  cloud_->configured_ = true;
  cloud_->connected_ = true;
  const std::string noReviews = json::Json{{"reviews", json::Json::array()}}.dump();
  // Cuts each head at " HTTP/", leaving method and full path. A query string would remain and
  // break the exact comparison.
  const auto requestLines = [&] {
    std::vector<std::string> lines;
    for (const auto& each : server_.received()) lines.push_back(each.head.substr(0, each.head.find(" HTTP/")));
    return lines;
  };
  // One reply for the hand-over, then one list for each refresh. If the second refresh handed the
  // session over again, it would use up a list reply and the request lines would no longer match.
  server_.replyJson(200, R"({"ok": true})");
  server_.replyJson(200, noReviews);
  server_.replyJson(200, noReviews);
  blockOn(service_->refreshApplicationReviews());
  blockOn(service_->refreshApplicationReviews());
  server_.replyJson(200, runJson("run-1", "http://a.example/1").dump());
  server_.replyJson(200, noReviews);
  blockOn(service_->parkApplicationReview(job("http://a.example/1"), "Parked.", std::nullopt, std::nullopt));
  EXPECT_EQ(requestLines(), (std::vector<std::string>{"POST /api/cloud/session", "GET /api/automation/reviews",
                                                      "GET /api/automation/reviews", "POST /api/automation/park-review",
                                                      "GET /api/automation/reviews"}));
  EXPECT_EQ(json::parse(server_.received()[0].body)["access_token"], "ACCESS");

  // A new session (another sign-in) is handed over again; a signed-out account hands over nothing.
  cloud_->revision_ = "R2";
  server_.replyJson(200, R"({"ok": true})");
  server_.replyJson(200, noReviews);
  blockOn(service_->refreshApplicationReviews());
  // The service now goes straight to the reviews, so a single reply is queued.
  cloud_->connected_ = false;
  server_.replyJson(200, noReviews);
  blockOn(service_->refreshApplicationReviews());
  const auto lines = requestLines();
  // Skips the five requests already compared above.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()),
            (std::vector<std::string>{"POST /api/cloud/session", "GET /api/automation/reviews",
                                      "GET /api/automation/reviews"}));
}

// Tests that a park whose reply is not a review run fails and does not reload the list.
TEST_F(RunsAndAssist, ParkWithAnInvalidReplyFails) {
  // Valid JSON with status 200, so the failure comes from decoding the run and not from the
  // transfer.
  server_.replyJson(200, R"({"ok": true})");
  EXPECT_THROW(blockOn(service_->parkApplicationReview(job("http://a.example/1"), "m", std::nullopt, std::nullopt)),
               json::DecodingError);
  // A count of 1 is the park alone. No second reply is queued, because a reload must not be
  // attempted.
  EXPECT_EQ(server_.received().size(), 1u);
}

// Tests that the event and the stop never fail, even with no service, and that the event's body
// carries the action only when given.
TEST_F(RunsAndAssist, EventAndStopNeverFail) {
  server_.replyJson(500, R"({"error": "down"})");
  EmbeddedBrowserAction action;
  action.kind = "click";
  action.target = "3";
  // Only kind and target are set on the action, and the exact comparison below shows that nothing
  // else is written for it.
  EXPECT_NO_THROW(blockOn(service_->recordEmbeddedEvent("run", "clicked", {{"ok", true}}, action)));
  EXPECT_EQ(lastBody(), (json::Json{{"id", "run"},
                                    {"event", "clicked"},
                                    {"result", {{"ok", true}}},
                                    {"action", {{"kind", "click"}, {"target", "3"}}}}));
  // A reply that is valid JSON but not an object must not make the event fail either.
  server_.replyJson(200, "null");
  EXPECT_NO_THROW(blockOn(service_->recordEmbeddedEvent("run", "observed", json::Json::object(), std::nullopt)));
  EXPECT_FALSE(lastBody().contains("action"));
  // From here no replies are queued: both calls must return normally on a stopped service.
  service_->stop();
  EXPECT_NO_THROW(blockOn(service_->recordEmbeddedEvent("run", "e", json::Json::object(), std::nullopt)));
  EXPECT_NO_THROW(blockOn(service_->stopBrowserPreparation("run")));
}

// Tests that the retired automation entries fail with their message and send nothing.
TEST_F(RunsAndAssist, RetiredEntriesFail) {
  const std::string message =
      "Application preparation stays inside Tavix. Open the application in Tavix's browser and retry.";
  try {
    (void)blockOn(service_->startPlaywrightPreparation(job("http://a.example/1"), "r", std::nullopt));
    FAIL();
  } catch (const DesktopServiceError& error) {
    // The kind is "server" although no request was made; the final check confirms that nothing was
    // received.
    EXPECT_EQ(error.kind(), Kind::server);
    EXPECT_EQ(error.what(), message);
  }
  EXPECT_THROW((void)blockOn(service_->resumePlaywrightPreparation("x")), DesktopServiceError);
  EXPECT_THROW(blockOn(service_->openPlaywrightReview("x")), DesktopServiceError);
  EXPECT_TRUE(server_.received().empty());
}

// Tests the plan body's keys, and that a connected account is handed over first.
TEST_F(RunsAndAssist, PlanBody) {
  // The smallest plan this test needs, with empty lists and zero counts, as it is the request that
  // is examined.
  const json::Json planReply = {
      {"policy", {{"mode", "guided"}, {"reason", "ok"}}},
      {"plan", {{"planned", json::Json::array()}, {"manual", json::Json::array()}, {"ignored", json::Json::array()},
                {"summary", {{"safe", 0}, {"manual", 0}, {"ignored", 0}}}}}};
  FormField field;
  field.id = "f1";
  field.label = "Email";
  field.type = "email";
  struct Case {
    bool contextOnly, reuse;
    std::optional<std::string> application;
    std::vector<FormField> fields;
  };
  // The first case leaves out what can be left out, the second gives everything. "context_only" is
  // sent either way, while "reuse_context" appears only when true and is never sent as false.
  for (const auto& c : std::vector<Case>{{false, false, std::nullopt, {}}, {true, true, "app-1", {field}}}) {
    server_.replyJson(200, planReply.dump());
    (void)blockOn(service_->plan("http://a.example/form", c.fields, c.contextOnly, c.reuse, c.application));
    const auto body = lastBody();
    EXPECT_EQ(body["url"], "http://a.example/form");
    EXPECT_EQ(body["context_only"], c.contextOnly);
    EXPECT_EQ(body.contains("reuse_context"), c.reuse);
    if (c.reuse) {
      EXPECT_EQ(body["reuse_context"], true);
    }
    EXPECT_EQ(body.contains("application_id"), c.application.has_value());
    // In the first case there are no fields, and the key must still hold an empty array, not null.
    EXPECT_TRUE(body["fields"].is_array());
    EXPECT_EQ(body["fields"].size(), c.fields.size());
  }
  EXPECT_EQ(server_.received().size(), 2u) << "no hand-over while the account is not connected";

  cloud_->connected_ = true;
  // Queued first because the hand-over comes before the plan request. The two land at indexes 2
  // and 3, after the two plans sent by the loop.
  server_.replyJson(200, R"({"ok": true})");
  server_.replyJson(200, planReply.dump());
  (void)blockOn(service_->plan("http://a.example/form", {}));
  const auto received = server_.received();
  EXPECT_TRUE(received[2].head.starts_with("POST /api/cloud/session"));
  EXPECT_EQ(json::parse(received[2].body)["access_token"], "ACCESS");
  EXPECT_TRUE(received[3].head.starts_with("POST /api/assist/plan"));
}

// Tests the résumé upload choice for a string, a null and a missing "field_id".
TEST_F(RunsAndAssist, ResumeUploadChoice) {
  struct Case {
    std::string reply;
    std::optional<std::string> expected;
  };
  // A null and a missing "field_id" both mean that no field was chosen; neither is an error.
  for (const auto& c : std::vector<Case>{{R"({"field_id": "upload-2"})", "upload-2"},
                                         {R"({"field_id": null})", std::nullopt},
                                         {"{}", std::nullopt}}) {
    SCOPED_TRACE(c.reply);
    server_.replyJson(200, c.reply);
    EXPECT_EQ(blockOn(service_->chooseResumeUpload({{{"id", "upload-2"}, {"label", "Resume"}}})), c.expected);
  }
  EXPECT_EQ(lastBody(), (json::Json{{"fields", {{{"id", "upload-2"}, {"label", "Resume"}}}}}));
}

// Tests the two roads of the visual proposal and the sign-in refusal.
TEST_F(RunsAndAssist, VisualProposalRoads) {
  const json::Json proposal = {{"output", "click(1,2)"}, {"model", "m"}, {"thinking_level", "low"}};
  server_.replyJson(200, proposal.dump());
  // The three bytes FF D8 FF are not valid text, so they have to travel as base64. Split into four
  // groups of six bits they are 63, 61, 35 and 63, which gives "/9j/" with no padding.
  const auto local = blockOn(service_->visualProposal("Where?", std::string("\xff\xd8\xff", 3)));
  EXPECT_EQ(local.thinkingLevel, "low");
  EXPECT_EQ(lastBody(), (json::Json{{"prompt", "Where?"}, {"image_base64", "/9j/"}}));

  // Configured but not connected: the call is refused and does not fall back to the local service.
  cloud_->configured_ = true;
  try {
    (void)blockOn(service_->visualProposal("Where?", "x"));
    FAIL();
  } catch (const DesktopServiceError& error) {
    EXPECT_EQ(error.kind(), Kind::server);
    EXPECT_STREQ(error.what(), "Sign in to Tavix Cloud to use Vellom.");
  }
  cloud_->connected_ = true;
  cloud_->reply = [&](const FakeCloudAccount::Call&) { return proposal; };
  (void)blockOn(service_->visualProposal("Where?", "x"));
  // Exactly one call shows that the refused proposal did not reach the account. ASSERT stops the
  // test before calls[0] is read from an empty list.
  ASSERT_EQ(cloud_->calls.size(), 1u);
  EXPECT_EQ(cloud_->calls[0].path, "v1/visual-proposal");
  EXPECT_EQ(server_.received().size(), 1u) << "the local service is not asked";

  // Leaves out "thinking_level", which is required: the reply is rejected and not filled with a
  // default.
  cloud_->reply = [](const FakeCloudAccount::Call&) { return json::Json{{"output", "x"}, {"model", "m"}}; };
  EXPECT_THROW((void)blockOn(service_->visualProposal("Where?", "x")), json::DecodingError);
}

}  // namespace
}  // namespace tavix

namespace tavix {
namespace {

// Tests marking a job applied: the request, the queue entries of the same address or target
// replaced by the returned job at the end, and a refused mark that leaves the queue alone.
TEST_F(RunsAndAssist, MarkAppliedReplacesTheQueueEntriesOfTheJob) {
  const Job marked = job("http://a.example/1");
  Job sameTarget = job("http://a.example/1?ref=mail");
  // The job's own address has a query, so its derived target would differ too. Copying the target
  // makes it match by target alone, not by url.
  sameTarget.targetURL = marked.targetURL;
  service_->jobs = std::vector<Job>{marked, job("http://b.example/2"), sameTarget};
  // Read after the queue is filled, so the later comparison counts only what markApplied does.
  const std::int64_t revision = service_->jobsRevision.get();

  // The refusal comes first, while the queue is still complete, to show that neither the jobs nor
  // the revision moves on failure.
  server_.replyJson(500, R"({"error": "The queue file is locked."})");
  EXPECT_THROW(blockOn(service_->markApplied(marked)), DesktopServiceError);
  EXPECT_EQ(service_->jobs.get().size(), 3u);
  EXPECT_EQ(service_->jobsRevision.get(), revision);

  json::Json applied = jobJson("http://a.example/1");
  applied["state"] = "applied";
  server_.replyJson(200, json::Json{{"job", applied}}.dump());
  const Job updated = blockOn(service_->markApplied(marked));
  EXPECT_EQ(updated.state, std::optional<std::string>("applied"));
  // Index 0 is the refused attempt.
  const auto sent = server_.received().at(1);
  EXPECT_EQ(sent.head.substr(0, sent.head.find("\r\n")), "POST /api/jobs/mark-applied HTTP/1.1");
  EXPECT_EQ(json::parse(sent.body), json::Json({{"url", "http://a.example/1"}}));
  // Three entries, minus the two matched by url or target, plus the returned job make two. The
  // untouched job moves to the front and the returned one is last.
  ASSERT_EQ(service_->jobs.get().size(), 2u);
  EXPECT_EQ(service_->jobs.get()[0].url, "http://b.example/2");
  EXPECT_EQ(service_->jobs.get()[1], updated);
  // Removing two entries and adding one counts as a single change of the queue.
  EXPECT_EQ(service_->jobsRevision.get(), revision + 1);
}

}  // namespace
}  // namespace tavix
