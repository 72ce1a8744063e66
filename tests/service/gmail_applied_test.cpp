// Tests of the Gmail client, the applied history with its pending list, and the reviewed-answers
// save with its confirmation of an expanded city choice.
#include <gtest/gtest.h>

#include "platform/async/spawn.h"
#include "platform/settings/user_defaults.h"
#include "cloud/desktop_service_error.h"
#include "service_test_support.h"

namespace tavix {
namespace {

using json::Json;

// The connection starts with verification_available false and there is exactly one message, so the
// tests below can tell a changed flag and a kept inbox from the starting state.
const char* kInbox = R"({"connection":{"readonly":true,"configured":true,"client_configured":true,
  "token_configured":true,"verification_available":false},"summary":{"total":1,"classifications":{"offer":1}},
  "messages":[{"id":"m1","company":"Acme","subject":"Offer","snippet":"s","body":"b","classification":"offer",
  "summary":"An offer","action":"Reply","job_url":"https://acme.example/1"}]})";

// Each test gets its own scripted server, fake cloud and in-memory defaults. The test keeps the
// same cloud and defaults objects it hands to the service, so it can switch the account's state
// between calls and read or rewrite what the service stored.
class LocalClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = std::make_shared<FakeCloudAccount>();
    defaults_ = UserDefaults::inMemory();
    DesktopService::Options options;
    options.cloud = cloud_;
    options.defaults = defaults_;
    service_ = DesktopService::create(server_.url(), "TOKEN", options);
  }
  void TearDown() override { service_->stop(); }
  // Gives the request line of the request at this index, without its headers. The index counts
  // from 0 in order of arrival, and at() throws if fewer requests came in.
  std::string line(std::size_t index) {
    const auto head = server_.received().at(index).head;
    return head.substr(0, head.find("\r\n"));
  }

  // Declared first and so destroyed last: the server is still there when the service, the last
  // member, is released.
  ScriptedServer server_;
  std::shared_ptr<FakeCloudAccount> cloud_;
  std::shared_ptr<UserDefaults> defaults_;
  std::shared_ptr<DesktopService> service_;
};

// Tests one load at a time, a failed load that keeps the inbox, and the next success clearing it.
TEST_F(LocalClientTest, InboxLoads) {
  // Holding the reply keeps the first load running while the second is asked for; with an
  // immediate reply the two could simply run one after the other.
  server_.hold();
  server_.replyJson(200, kInbox);
  auto first = spawn(service_->refreshGmailInbox());
  blockOn(service_->refreshGmailInbox());  // returns at once
  // The flag belongs to the first load, so the second call must leave it set when it returns
  // early.
  EXPECT_TRUE(service_->isGmailLoading.get());
  server_.release();
  blockOn(first.value());
  EXPECT_EQ(server_.received().size(), 1u);
  EXPECT_EQ(line(0), "GET /api/gmail/inbox HTTP/1.1");
  ASSERT_TRUE(service_->gmailInbox.get());
  EXPECT_FALSE(service_->isGmailLoading.get());

  // The error text of the reply body becomes the message, while the inbox of the earlier load
  // stays published with its one message.
  server_.replyJson(500, R"({"error":"Gmail is not connected."})");
  blockOn(service_->refreshGmailInbox());
  EXPECT_EQ(service_->gmailMessage.get(), std::optional<std::string>("Gmail is not connected."));
  EXPECT_EQ(service_->gmailInbox.get()->messages.size(), 1u);
  server_.replyJson(200, kInbox);
  blockOn(service_->refreshGmailInbox());
  EXPECT_FALSE(service_->gmailMessage.get());
}

// Tests the verification switch: nothing published without an inbox, only the flag changed with one.
TEST_F(LocalClientTest, VerificationSwitch) {
  // No inbox has been loaded yet, so the flag in the reply has nothing to be written into, and the
  // service must not publish an otherwise empty inbox to carry it.
  server_.replyJson(200, R"({"verification_available":true})");
  blockOn(service_->setGmailVerification(true, "ada@example.com"));
  EXPECT_EQ(json::parse(server_.received().at(0).body), (Json{{"enabled", true}, {"recipient", "ada@example.com"}}));
  EXPECT_FALSE(service_->gmailInbox.get());

  server_.replyJson(200, kInbox);
  blockOn(service_->refreshGmailInbox());
  const GmailInbox before = *service_->gmailInbox.get();
  // The request asks for false but the reply says true. The inbox must end up with true, which
  // shows that the published flag comes from the reply and not from the argument.
  server_.replyJson(200, R"({"verification_available":true})");
  blockOn(service_->setGmailVerification(false, "ada@example.com"));
  GmailInbox expected = before;
  expected.connection.verificationAvailable = true;
  EXPECT_EQ(*service_->gmailInbox.get(), expected);

  // A reply without verification_available fails to decode, and the inbox must stay exactly as the
  // previous call left it.
  server_.replyJson(200, R"({})");
  EXPECT_THROW(blockOn(service_->setGmailVerification(true, "ada@example.com")), json::DecodingError);
  EXPECT_EQ(*service_->gmailInbox.get(), expected);
}

// Tests the keys of the resolution request with and without its optional arguments.
TEST_F(LocalClientTest, ResolutionBody) {
  server_.replyJson(200, R"({"found":false})");
  server_.replyJson(200, R"({"found":true,"code":"123456"})");
  // Arguments that are nullopt leave their keys out of the body altogether, and so does the
  // list_choices argument when it is not passed.
  blockOn(service_->resolveGmailVerification("https://acme.example/login", "ada@example.com", std::nullopt,
                                             std::nullopt));
  // An empty message id is still a value, so it is sent as "" rather than dropped, and the
  // requested time keeps its half second.
  const Json resolved = blockOn(service_->resolveGmailVerification("https://acme.example/login", "ada@example.com",
                                                                   "", 1700000000.5, true));
  EXPECT_EQ(resolved.at("code"), "123456");
  EXPECT_EQ(json::parse(server_.received().at(0).body),
            (Json{{"expected_url", "https://acme.example/login"}, {"recipient", "ada@example.com"}}));
  EXPECT_EQ(json::parse(server_.received().at(1).body),
            (Json{{"expected_url", "https://acme.example/login"}, {"recipient", "ada@example.com"}, {"message_id", ""},
                  {"requested_after", 1700000000.5}, {"list_choices", true}}));
}

// The target is given apart from the URL so that two different jobs can share one application
// page. The job carries no posting date or fit score.
Job listedJob(const std::string& url, const std::string& target) {
  return Job::fromJson({{"id", "id-" + url}, {"url", url}, {"target_url", target}, {"company", "Acme"},
                        {"has_resume", true}, {"has_cover_letter", false},
                        {"policy", {{"mode", "guided"}, {"reason", "ok"}}}});
}

// Tests the pending record of a mark, the queue update and a sync that keeps the refused record.
TEST_F(LocalClientTest, AppliedHistoryPendingList) {
  // The first two jobs share an application target and the third has its own. Marking the first
  // takes the queue from three entries to two, with the marked job last.
  service_->jobs = {listedJob("https://a.example/1", "https://a.example/apply"),
                    listedJob("https://b.example/2", "https://a.example/apply"),
                    listedJob("https://c.example/3", "https://c.example/apply")};
  Json returned = listedJob("https://a.example/1", "https://a.example/apply").toJson();
  returned["state"] = "applied";
  returned["applied_at"] = "2026-12-15T09:00:00Z";
  server_.replyJson(200, Json{{"job", returned}}.dump());
  // With the account disconnected the record stays in the pending list, where its contents can be
  // read below.
  cloud_->connected_ = false;  // no sync yet
  const Job marked = blockOn(service_->markApplied(listedJob("https://a.example/1", "https://a.example/apply")));
  EXPECT_EQ(marked.state, std::optional<std::string>("applied"));
  // Waiting for the second request keeps this reload from still being due when the replies for the
  // next mark are scripted.
  for (int i = 0; i < 400 && server_.received().size() < 2; ++i) pump(5);  // the reviews reload it started
  ASSERT_EQ(service_->jobs.get().size(), 2u);
  EXPECT_EQ(service_->jobs.get().back().url, "https://a.example/1");
  // The key ends in the account's subject, and each record inside is filed under its job's URL.
  const auto pending = defaults_->dictionary("jobs.pendingApplied.subject-1");
  ASSERT_TRUE(pending.hasValue());
  const auto* record = pending->at("https://a.example/1").as<DefaultsDictionary>();
  ASSERT_NE(record, nullptr);
  // The job has no posting date and no score; the record holds "" and 0 for them instead of
  // lacking the keys.
  EXPECT_EQ(*record->at("posted_at").as<std::string>(), "");
  EXPECT_EQ(*record->at("fit_score").as<std::int64_t>(), 0);
  EXPECT_EQ(*record->at("application_url").as<std::string>(), "https://a.example/apply");
  EXPECT_EQ(*record->at("applied_at").as<std::string>(), "2026-12-15T09:00:00Z");

  // Three pending records; the cloud refuses the second one it is sent.
  DefaultsDictionary list = *pending;
  // Both copies keep the first job's values, so the refusal below can only match if the URL sent
  // to the cloud comes from the dictionary key.
  list["https://x.example/2"] = list.at("https://a.example/1");
  list["https://y.example/3"] = list.at("https://a.example/1");
  defaults_->set("jobs.pendingApplied.subject-1", list);
  cloud_->connected_ = true;
  cloud_->reply = [&](const FakeCloudAccount::Call& call) -> Json {
    if (call.body->at("url") == "https://x.example/2") throw DesktopServiceError::server("Cloud request failed (HTTP 500).");
    return {{"job", returned}};
  };
  server_.replyJson(200, Json{{"job", returned}}.dump());  // the mark that starts the sync
  server_.replyJson(200, R"({"runs":[]})");
  // This mark files its record under a key that is already there, so the list still has three
  // entries when the sync starts.
  blockOn(service_->markApplied(listedJob("https://a.example/1", "https://a.example/apply")));
  for (int i = 0; i < 200 && service_->syncingAppliedHistory; ++i) pump(5);
  // Runs the loop a little longer so that a repeated send would show up in the count below.
  pump(20);
  std::vector<std::string> sent;
  for (const auto& call : cloud_->calls) sent.push_back(call.body->at("url"));
  // One call per record: the refusal neither stops the sync before the remaining record nor causes
  // a second try within it.
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_EQ(cloud_->calls.at(0).body->at("applied_at"), "2026-12-15T09:00:00Z");
  const auto left = defaults_->dictionary("jobs.pendingApplied.subject-1");
  ASSERT_TRUE(left.hasValue());
  // Accepted records leave the list one by one, and the refused one stays pending.
  EXPECT_EQ(left->size(), 1u);
  EXPECT_TRUE(left->contains("https://x.example/2"));
}

// Tests the marking without an account subject: the queue changes, nothing is stored.
TEST_F(LocalClientTest, MarkWithoutSubjectStoresNothing) {
  // The pending list is stored under the account's subject, so without one there is no key to file
  // the record under.
  cloud_->subject_ = std::nullopt;
  server_.replyJson(200, Json{{"job", listedJob("https://a.example/1", "https://a.example/apply").toJson()}}.dump());
  server_.replyJson(200, R"({"runs":[]})");
  blockOn(service_->markApplied(listedJob("https://a.example/1", "https://a.example/apply")));
  EXPECT_TRUE(defaults_->dictionaryRepresentation().empty());
  // The queue was not filled beforehand, so the marked job is added even though it was not listed.
  EXPECT_EQ(service_->jobs.get().size(), 1u);
}

PlannedField plannedField(const std::string& id, const std::string& type, const std::string& value) {
  return PlannedField::fromJson({{"id", id}, {"label", "Label " + id}, {"type", type}, {"value", value}});
}

// Tests the destination of the reviewed-answers save and the confirmation of an expanded city choice.
TEST(ReviewedAnswersSave, DestinationAndCityConfirmation) {
  auto cloud = std::make_shared<FakeCloudAccount>();
  cloud->configured_ = true;
  DesktopService::Options options;
  options.cloud = cloud;
  // A city answer becomes three entries, as the location rules expand it.
  options.reviewedFields = [](std::vector<PlannedField> fields) {
    // The expansion goes by the field id. The answers city and a become city, city-residence,
    // city-county and a, which makes four entries to save.
    std::vector<PlannedField> expanded;
    for (const auto& field : fields) {
      expanded.push_back(field);
      if (field.id == "city") {
        expanded.push_back(plannedField("city-residence", "text", "Oslo, Oslo"));
        expanded.push_back(plannedField("city-county", "text", "Oslo"));
      }
    }
    return expanded;
  };
  auto service = DesktopService::create(options);
  struct Case {
    const char* label;
    std::vector<PlannedField> answers;
    Json reply;
    std::string path;
    std::optional<std::pair<std::int64_t, std::int64_t>> result;  // none: the city/county error
  };
  // One catalog-select among the answers sends the whole set to the reviewed-choices path. Plain
  // answers pass the cloud's counts through, even with one skipped. With a city, two answers
  // expand to four entries: saved 4 and skipped 0 is reported as 2 saved, the number of answers
  // given, while saved 3, or any skipped entry, is an error.
  const Case cases[] = {
      {"plain answers", {plannedField("a", "text", "x")}, {{"saved", 1}, {"skipped", 1}}, "v1/context/answers/save",
       std::make_pair(1, 1)},
      {"a reviewed choice", {plannedField("a", "text", "x"), plannedField("b", "catalog-select", "y")},
       {{"saved", 2}, {"skipped", 0}}, "v1/context/reviewed-choices/save", std::make_pair(2, 0)},
      {"a city confirmed", {plannedField("city", "text", "Oslo"), plannedField("a", "text", "x")},
       {{"saved", 4}, {"skipped", 0}}, "v1/context/answers/save", std::make_pair(2, 0)},
      {"a city short", {plannedField("city", "text", "Oslo"), plannedField("a", "text", "x")},
       {{"saved", 3}, {"skipped", 0}}, "v1/context/answers/save", std::nullopt},
      {"a city skipped", {plannedField("city", "text", "Oslo"), plannedField("a", "text", "x")},
       {{"saved", 4}, {"skipped", 1}}, "v1/context/answers/save", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Dropping the previous case's calls makes index 0 the save of this case.
    cloud->calls.clear();
    cloud->reply = [&](const FakeCloudAccount::Call& call) -> Json {
      if (call.path == "v1/context") return nullptr;  // the reload after the save
      return c.reply;
    };
    // Stays empty when the save throws, which is how the error cases are told apart below.
    std::optional<SavedAnswersResponse> reply;
    try {
      reply = blockOn(service->saveReviewedAnswers("https://acme.example/apply", c.answers));
    } catch (const DesktopServiceError& error) {
      EXPECT_STREQ(error.what(), "The city/county choice was not fully saved. Retry before continuing.");
    }
    // The save and the reload must both have been made by now, also when the save ended in the
    // error, since the cloud may have stored part of the answers.
    ASSERT_GE(cloud->calls.size(), 2u);
    EXPECT_EQ(cloud->calls.at(0).path, c.path);
    EXPECT_EQ(cloud->calls.at(0).body->at("job_id"), "https://acme.example/apply");
    EXPECT_EQ(cloud->calls.at(0).body->at("profile_fields"), Json::array());
    EXPECT_EQ(cloud->calls.at(1).path, "v1/context");  // reloaded in every case
    ASSERT_EQ(reply.has_value(), c.result.has_value());
    if (reply) {
      EXPECT_EQ(std::make_pair(reply->saved, reply->skipped), *c.result);
    }
  }
  service->stop();
}

}  // namespace
}  // namespace tavix
