// Tests of the applicant context client: the shared load, the drafts and their merge, the save of
// edited drafts (including items the service skipped), the quick add and the import of older answers.
#include <gtest/gtest.h>

#include "platform/async/spawn.h"
#include "service/context_draft_merger.h"
#include "cloud/desktop_service_error.h"
#include "service_test_support.h"

namespace tavix {
namespace {

using json::Json;

Json contextJson(const std::string& email, const std::string& answer, bool withCity = true) {
  Json fields = Json::array({{{"id", "p1"}, {"key", "personal.email"}, {"label", "E-mail"}, {"value", email},
                              {"kind", "text"}}});
  if (withCity) {
    fields.push_back({{"id", "p2"}, {"key", "personal.city"}, {"label", "City"}, {"value", "Oslo"}, {"kind", "text"}});
  }
  return {{"profile_fields", fields},
          {"answers", Json::array({{{"id", 7}, {"question", "Why us?"}, {"answer", answer}, {"source", "human"},
                                    {"outcome", "ok"}, {"field_type", "textarea"}},
                                   {{"id", 8}, {"question", "Country"}, {"answer", "Norway"}, {"source", "human popup"},
                                    {"outcome", "ok"}, {"field_type", "catalog-combobox"},
                                    {"options", Json::array({{{"label", "Norway"}, {"value", "NO"}}})}}})},
          {"summary", {{"profile_fields", 2}, {"saved_answers", 2}}},
          {"resume_ready", true}};
}

Json saveReply(int profileSaved, int saved, const Json& context, int skipped = 0) {
  return {{"saved", saved}, {"skipped", skipped}, {"profile_saved", profileSaved}, {"profile_skipped", 0},
          {"context", context}};
}

class ContextClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = std::make_shared<FakeCloudAccount>();
    cloud_->configured_ = true;
    cloud_->connected_ = true;
    cloud_->url_ = "https://cloud.example/";
    DesktopService::Options options;
    options.cloud = cloud_;
    service_ = DesktopService::create(options);
  }
  void TearDown() override { service_->stop(); }

  void load(const Json& context) {
    cloud_->reply = [context](const FakeCloudAccount::Call&) { return context; };
    blockOn(service_->refreshContext());
  }
  const ContextAnswer& answer(std::size_t index) const { return service_->context.get()->answers.at(index); }
  const ContextProfileField& field(std::size_t index) const { return service_->context.get()->profileFields.at(index); }

  std::shared_ptr<FakeCloudAccount> cloud_;
  std::shared_ptr<DesktopService> service_;
};

// Tests the merge rule of drafts row by row.
TEST(ContextDraftMergerTest, Table) {
  const std::map<std::string, std::string> previous{{"a", "X"}, {"b", "X"}, {"c", "X"}};
  const std::map<std::string, std::string> drafts{{"a", "X"}, {"b", "Z"}, {"c", "Z"}, {"d", "Z"}};
  const std::map<std::string, std::string> incoming{{"a", "Y"}, {"b", "Y"}, {"d", "Y"}, {"e", "Y"}};
  EXPECT_EQ(ContextDraftMerger::merge(previous, drafts, incoming),
            (std::map<std::string, std::string>{{"a", "Y"}, {"b", "Z"}, {"d", "Z"}, {"e", "Y"}}));
}

// Tests that two loads at once send one request, and that a reload keeps edits of items still there.
TEST_F(ContextClientTest, SharedLoadKeepsEdits) {
  cloud_->reply = [](const FakeCloudAccount::Call&) { return contextJson("a@example.com", "Because"); };
  auto first = spawn(service_->refreshContext());
  auto second = spawn(service_->refreshContext());
  blockOn(first.value());
  blockOn(second.value());
  EXPECT_EQ(cloud_->calls.size(), 1u);
  EXPECT_EQ(cloud_->calls.at(0).path, "v1/context");
  EXPECT_FALSE(service_->isContextLoading.get());

  service_->updateContextDraft("Because of you", answer(0));
  service_->updateProfileDraft("Oslo ", field(1));  // a trailing space is an edit
  EXPECT_TRUE(service_->contextHasChanges());
  load(contextJson("b@example.com", "Because", /*withCity=*/false));
  EXPECT_EQ(service_->contextDraft(answer(0)), "Because of you");
  EXPECT_EQ(service_->profileDraft(field(0)), "b@example.com");
  EXPECT_FALSE(service_->contextProfileDrafts.get().contains("p2"));

  service_->resetContextDraft(answer(0));
  EXPECT_FALSE(service_->contextAnswerWasEdited(answer(0)));
  EXPECT_TRUE(service_->contextAnswerDrafts.get().contains(7));
}

// Tests that a load during a context write sends nothing, and a failed load keeps the context.
TEST_F(ContextClientTest, LoadWhileSavingAndFailedLoad) {
  load(contextJson("a@example.com", "Because"));
  service_->isSavingContext = true;
  blockOn(service_->refreshContext());
  EXPECT_EQ(cloud_->calls.size(), 1u);
  service_->isSavingContext = false;
  cloud_->reply = [](const FakeCloudAccount::Call&) -> Json { throw DesktopServiceError::server("Cloud down."); };
  blockOn(service_->refreshContext());
  EXPECT_EQ(service_->contextMessage.get(), std::optional<std::string>("Cloud down."));
  EXPECT_TRUE(service_->context.get());
}

// Tests the save body, its path for a reviewed choice and the count in the message.
TEST_F(ContextClientTest, SaveSendsEditedItemsToTheReviewedChoicePath) {
  load(contextJson("a@example.com", "Because"));
  service_->updateContextDraft("Because of you", answer(0));
  service_->updateContextDraft("NO", answer(1));
  service_->updateProfileDraft("b@example.com", field(0));
  cloud_->reply = [](const FakeCloudAccount::Call&) { return saveReply(1, 2, contextJson("b@example.com", "Because of you")); };
  // The stored reviewed choice reads "NO" now.
  cloud_->reply = [](const FakeCloudAccount::Call&) {
    Json context = contextJson("b@example.com", "Because of you");
    context["answers"][1]["answer"] = "NO";
    return saveReply(1, 2, context);
  };
  blockOn(service_->saveContextChanges());
  const auto& call = cloud_->calls.back();
  EXPECT_EQ(call.path, "v1/context/reviewed-choices/save");
  EXPECT_EQ(call.body->at("answers"),
            json::parse(R"([{"label":"Why us?","value":"Because of you","type":"textarea","options":[]},
              {"label":"Country","value":"NO","type":"catalog-combobox","options":[{"label":"Norway","value":"NO"}]}])"));
  EXPECT_EQ(call.body->at("profile_fields"),
            json::parse(R"([{"id":"p1","key":"personal.email","value":"b@example.com","kind":"text"}])"));
  EXPECT_EQ(service_->contextMessage.get(), std::optional<std::string>("Saved 3 Context changes."));
  EXPECT_FALSE(service_->contextHasChanges());
  EXPECT_FALSE(service_->isSavingContext.get());

  blockOn(service_->saveContextChanges());
  EXPECT_EQ(service_->contextMessage.get(), std::optional<std::string>("No context changes to save."));
}

// Tests that an edit the service skipped keeps its draft and the message reports a partial save
// without the success prefix.
TEST_F(ContextClientTest, SkippedEditKeepsItsDraft) {
  load(contextJson("a@example.com", "Because"));
  service_->updateContextDraft("Because of you", answer(0));
  service_->updateProfileDraft("b@example.com", field(0));
  cloud_->reply = [](const FakeCloudAccount::Call&) { return saveReply(1, 0, contextJson("b@example.com", "Because"), 1); };
  blockOn(service_->saveContextChanges());
  EXPECT_EQ(service_->contextDraft(answer(0)), "Because of you");
  EXPECT_TRUE(service_->contextAnswerWasEdited(answer(0)));
  EXPECT_FALSE(service_->contextProfileWasEdited(field(0)));
  const std::string message = service_->contextMessage.get().value_or("");
  EXPECT_NE(message.rfind("Saved", 0), 0u) << message;
  EXPECT_EQ(message, "1 of 2 Context changes saved. The others are still in the editor; review them and save again.");
}

// Tests that text typed while the save runs survives the reply, and a failed save keeps every edit.
TEST_F(ContextClientTest, TypingDuringSaveAndFailedSave) {
  load(contextJson("a@example.com", "Because"));
  service_->updateProfileDraft("b@example.com", field(0));
  cloud_->reply = [this](const FakeCloudAccount::Call&) {
    service_->updateContextDraft("typed meanwhile", answer(0));
    return saveReply(1, 0, contextJson("b@example.com", "Because"));
  };
  blockOn(service_->saveContextChanges());
  EXPECT_EQ(service_->contextMessage.get(), std::optional<std::string>("Saved 1 Context change."));
  EXPECT_EQ(service_->contextDraft(answer(0)), "typed meanwhile");

  cloud_->reply = [](const FakeCloudAccount::Call&) -> Json { throw DesktopServiceError::server("Nope."); };
  blockOn(service_->saveContextChanges());
  EXPECT_EQ(service_->contextMessage.get(), std::optional<std::string>("Nope."));
  EXPECT_EQ(service_->contextDraft(answer(0)), "typed meanwhile");
}

// Tests the quick add: trimmed texts, the refusal of blank ones and a reply that saved nothing.
TEST_F(ContextClientTest, QuickAdd) {
  EXPECT_FALSE(blockOn(service_->addContextAnswer("  ", "Yes")));
  EXPECT_EQ(service_->contextMessage.get(), std::optional<std::string>("Enter both a question and an answer."));
  EXPECT_TRUE(cloud_->calls.empty());

  cloud_->reply = [](const FakeCloudAccount::Call&) { return saveReply(0, 1, contextJson("a@example.com", "Because")); };
  EXPECT_TRUE(blockOn(service_->addContextAnswer("\nRelocate?\n", " Yes ")));
  EXPECT_EQ(cloud_->calls.back().path, "v1/context/answers/save");
  EXPECT_EQ(*cloud_->calls.back().body,
            json::parse(R"({"answers":[{"label":"Relocate?","value":"Yes","type":"text","options":[]}],"profile_fields":[]})"));
  EXPECT_EQ(service_->contextMessage.get(), std::optional<std::string>("Saved 1 answer to Context."));

  cloud_->reply = [](const FakeCloudAccount::Call&) { return saveReply(0, 0, contextJson("a@example.com", "Because")); };
  EXPECT_FALSE(blockOn(service_->addContextAnswer("Relocate?", "Yes")));
  EXPECT_EQ(service_->contextMessage.get(),
            std::optional<std::string>("That answer was not saved. Review the question and answer, then try again."));
}

// Tests the import's ownership refusal, its batches and its message.
TEST_F(ContextClientTest, LegacyImportBatches) {
  ScriptedServer local;
  DesktopService::Options options;
  options.cloud = cloud_;
  auto service = DesktopService::create(local.url(), "TOKEN", options);
  cloud_->reply = [](const FakeCloudAccount::Call& call) -> Json {
    if (call.path == "v1/me") return {{"email", "ada@example.com"}};
    if (call.path == "v1/context") return contextJson("ada@example.com", "Because");
    return {{"saved", static_cast<int>(call.body->at("answers").size())}, {"skipped", 0}};
  };
  local.replyJson(200, R"({"owner_matches": false, "answers": []})");
  blockOn(service->importLegacyReviewedAnswers());
  EXPECT_EQ(service->contextMessage.get(),
            std::optional<std::string>("Sign in with the email on this computer\u2019s original profile to import its saved answers."));
  EXPECT_EQ(json::parse(local.received().at(0).body), (Json{{"account_email", "ada@example.com"}}));

  Json answers = Json::array();
  for (int i = 0; i < 250; ++i) {
    answers.push_back({{"label", "Q" + std::to_string(i)}, {"value", "A"}, {"type", "text"}, {"options", Json::array()}});
  }
  local.replyJson(200, Json{{"owner_matches", true}, {"answers", answers}}.dump());
  cloud_->calls.clear();
  blockOn(service->importLegacyReviewedAnswers());
  std::vector<std::size_t> sizes;
  for (const auto& call : cloud_->calls) {
    if (call.path == "v1/context/answers/import") sizes.push_back(call.body->at("answers").size());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 100, 50}));
  EXPECT_EQ(cloud_->calls.back().path, "v1/context");
  EXPECT_EQ(service->contextMessage.get(), std::optional<std::string>("Saved 250 answers from this computer to your account."));
  EXPECT_FALSE(service->isSavingContext.get());

  // Answers of 60,000 bytes: two to a batch.
  answers = Json::array();
  for (int i = 0; i < 3; ++i) {
    answers.push_back({{"label", std::string(59'950, 'q')}, {"value", "A"}, {"type", "text"}, {"options", Json::array()}});
  }
  local.replyJson(200, Json{{"owner_matches", true}, {"answers", answers}}.dump());
  cloud_->calls.clear();
  blockOn(service->importLegacyReviewedAnswers());
  sizes.clear();
  for (const auto& call : cloud_->calls) {
    if (call.path == "v1/context/answers/import") sizes.push_back(call.body->at("answers").size());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 1}));
  service->stop();
}

}  // namespace
}  // namespace tavix
