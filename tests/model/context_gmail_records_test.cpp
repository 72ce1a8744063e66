// Tests of the applicant context, its save and onboarding replies, and the Gmail inbox records.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "model/wire_context.h"
#include "model/wire_gmail.h"

namespace tavix {
namespace {

using json::DecodingError;
using json::Json;

// The summary says four profile fields while the profile_fields list is empty, so a test that
// reads 4 shows that the count comes from the summary and not from the length of the list.
const char* kContext = R"({"answers":[],"summary":{"profile_fields":4,"saved_answers":2},
  "profile_fields":[],"resume_ready":true})";

// Adds the shared context under "context", so a test's text names only the reply's own members.
// The result is a fresh value on each call, which a test may alter without touching the next one.
Json withContext(const char* text) {
  Json reply = json::parse(text);
  reply["context"] = json::parse(kContext);
  return reply;
}

// Tests the save reply's required counts and the context embedded in it.
TEST(ContextSaveResponseJson, RequiredCountsAndContext) {
  const ContextSaveResponse saved =
      ContextSaveResponse::fromJson(withContext(R"({"saved":1,"skipped":0,"profile_saved":2,"profile_skipped":0})"));
  // 1 + 2 = 3. Both skipped counts are 0, so reading one of them in place of a saved count would
  // change the sum.
  EXPECT_EQ(saved.saved + saved.profileSaved, 3);
  EXPECT_EQ(saved.context.summary.profileFields, 4);
  EXPECT_THROW(ContextSaveResponse::fromJson(withContext(R"({"saved":1,"skipped":0,"profile_skipped":0})")),
               DecodingError);
  // A null count is refused just like a missing one; it is not read as 0.
  EXPECT_THROW(ContextSaveResponse::fromJson(
                   withContext(R"({"saved":1,"skipped":0,"profile_saved":0,"profile_skipped":null})")),
               DecodingError);
  // The reply's own members are complete here, so once the summary is erased only the embedded
  // context can cause the failure.
  Json noSummary = withContext(R"({"saved":1,"skipped":0,"profile_saved":0,"profile_skipped":0})");
  noSummary["context"].erase("summary");
  EXPECT_THROW(ContextSaveResponse::fromJson(noSummary), DecodingError);
}

// Tests the onboarding reply's optional members, kept empty text, and its strict flag.
TEST(OnboardingResponseJson, OptionalMembers) {
  const OnboardingResponse bare = OnboardingResponse::fromJson(withContext(R"({"completed":true,"resume_source_ready":false})"));
  // The test asks whether the optionals hold a value, so a count decoded as a present 0 would fail
  // it too.
  EXPECT_FALSE(bare.resumeSourceFilename || bare.profileSaved || bare.profileSkipped);
  const Json written = bare.toJson();
  // Absent members are left out of the encoded form and not written as null.
  EXPECT_FALSE(written.contains("resume_source_filename") || written.contains("profile_saved"));
  EXPECT_EQ(OnboardingResponse::fromJson(written).context, bare.context);
  const OnboardingResponse empty = OnboardingResponse::fromJson(
      withContext(R"({"completed":false,"resume_source_ready":true,"resume_source_filename":""})"));
  // An empty filename stays present and is not turned into an absent one.
  EXPECT_EQ(empty.resumeSourceFilename, std::optional<std::string>(""));
  EXPECT_THROW(OnboardingResponse::fromJson(withContext(R"({"completed":"true","resume_source_ready":true})")),
               DecodingError);
}

// Tests the reviewed-choice prefix test and the difference between no options and empty options.
TEST(ContextAnswerJson, ReviewedChoiceAndOptions) {
  const Json text = json::parse(R"({"id":12,"question":"Q","answer":"A","source":"s","outcome":"o",
    "field_type":"catalog-combobox"})");
  ContextAnswer answer = ContextAnswer::fromJson(text);
  EXPECT_TRUE(answer.isReviewedChoice());
  EXPECT_FALSE(answer.toJson().contains("options"));
  // The prefix alone is enough; nothing has to follow the hyphen.
  for (const char* type : {"catalog-", "catalog-combobox"}) {
    answer.fieldType = type;
    EXPECT_TRUE(answer.isReviewedChoice()) << type;
  }
  // The prefix must stand at the very start, in lower case and with its hyphen: "catalog" fails
  // for want of the hyphen, " catalog-x" for the leading space.
  for (const char* type : {"Catalog-combobox", " catalog-x", "catalog", "combobox"}) {
    answer.fieldType = type;
    EXPECT_FALSE(answer.isReviewedChoice()) << type;
  }
  // Both copies carry the field type left by the loop, so the options are their only difference.
  // Equality and hash must both tell a present empty list from an absent one.
  ContextAnswer withEmpty = answer;
  withEmpty.options = std::vector<FormOption>{};
  EXPECT_NE(withEmpty, answer);
  EXPECT_NE(std::hash<ContextAnswer>{}(withEmpty), std::hash<ContextAnswer>{}(answer));
  Json textID = text;
  textID["id"] = "12";
  EXPECT_THROW(ContextAnswer::fromJson(textID), DecodingError);
}

// The first message has no sender members at all. The second has a name of three spaces, an empty
// summary and a snippet of one newline, so the fallbacks for sender and preview have to treat
// blank text as missing.
const char* kInbox = R"({"connection":{"readonly":true,"configured":true,"client_configured":true,
  "token_configured":true},"summary":{"total":2,"classifications":{"interview":1},"last_scanned_at":null},
  "messages":[{"id":"m1","company":"Acme","subject":"Interview","snippet":"s","body":"b",
    "classification":"interview","summary":"Pick a slot","action":"Reply","job_url":"https://acme.example/1"},
   {"id":"m2","company":"Beta","subject":"Update","snippet":"\n","body":"Body text","classification":"ghosted",
    "summary":"","action":"None","job_url":"https://beta.example/2","sender":"hr@beta.example",
    "sender_name":"   "}]})";

// Tests decoding of the inbox, its optional members, unknown classes and order-sensitive equality.
TEST(GmailInboxJson, DecodesAndCompares) {
  const GmailInbox inbox = GmailInbox::fromJson(json::parse(kInbox));
  EXPECT_FALSE(inbox.connection.verificationAvailable);
  EXPECT_FALSE(inbox.toJson()["connection"].contains("verification_available"));
  EXPECT_FALSE(inbox.summary.lastScannedAt);
  // A class that the summary does not count is kept as its plain text instead of failing the
  // decoding.
  EXPECT_EQ(inbox.messages.at(1).classification, "ghosted");
  EXPECT_EQ(GmailInbox::fromJson(inbox.toJson()), inbox);
  GmailInbox reversed = inbox;
  std::swap(reversed.messages[0], reversed.messages[1]);
  EXPECT_NE(reversed, inbox);
  // The set relies on both the hash and the equality of messages; two different messages must stay
  // two entries.
  std::unordered_set<GmailMessage> distinct(inbox.messages.begin(), inbox.messages.end());
  EXPECT_EQ(distinct.size(), 2u);

  // Each broken reply starts from a fresh parse, so it has one defect. A bad message fails the
  // whole inbox and is not skipped.
  Json missingURL = json::parse(kInbox);
  missingURL["messages"][0].erase("job_url");
  EXPECT_THROW(GmailInbox::fromJson(missingURL), DecodingError);
  Json nullCompany = json::parse(kInbox);
  nullCompany["messages"][1]["company"] = nullptr;
  EXPECT_THROW(GmailInbox::fromJson(nullCompany), DecodingError);
  // Empty classes and messages are valid, and last_scanned_at may be missing as well as null.
  EXPECT_NO_THROW(GmailInbox::fromJson(json::parse(R"({"connection":{"readonly":false,"configured":false,
    "client_configured":false,"token_configured":false},"summary":{"total":0,"classifications":{}},"messages":[]})")));
}

// Tests the sender shown and the preview of a message.
TEST(GmailMessage, DisplaySenderAndPreview) {
  const GmailInbox inbox = GmailInbox::fromJson(json::parse(kInbox));
  GmailMessage first = inbox.messages[0];
  GmailMessage second = inbox.messages[1];
  EXPECT_EQ(first.displaySender(), "Unknown sender");
  EXPECT_EQ(second.displaySender(), "hr@beta.example");
  // A name that is not blank wins over the address and comes back with its outer spaces.
  second.senderName = " Pat Doe ";
  EXPECT_EQ(second.displaySender(), " Pat Doe ");
  // The summary wins although the snippet "s" is there too; the order is summary, snippet, body.
  EXPECT_EQ(first.preview(), "Pick a slot");
  EXPECT_EQ(second.preview(), "Body text");
  second.snippet = "Snippet";
  EXPECT_EQ(second.preview(), "Snippet");
  // A default message with a blank summary has nothing to show at any step, which leads to the
  // fixed text.
  second = GmailMessage{};
  second.summary = " ";
  EXPECT_EQ(second.preview(), "No preview available.");
}

}  // namespace
}  // namespace tavix
