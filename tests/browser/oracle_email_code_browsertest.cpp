// Tests of the inbox lookup of a mailed code (every family's code entry, the Oracle identity step's
// too) against a scripted local service: which replies give a code, how many lookups are sent, and
// the page guard around each lookup.
#include "browser/browser_test_support.h"
#include "browser/sign_in/oracle_entry_steps.h"
#include "browser/sign_in/sent_code_entry.h"
#include "platform/async/spawn.h"

namespace tavix::testing {
namespace {

constexpr const char* kCodePage =
    "https://eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/3001/apply/code";
constexpr const char* kOtherRequisitionPage =
    "https://eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/3002/apply/code";

class OracleEmailCodeTest : public BrowserFixture {
 protected:
  // Shows a page at `url` without loading anything from the network.
  void showAt(const std::string& url) {
    webkit_web_view_load_alternate_html(browser_->webView(), "<p>Enter the code</p>", url.c_str(), url.c_str());
    ASSERT_TRUE(waitUntil([&] {
      const char* uri = webkit_web_view_get_uri(browser_->webView());
      return uri && url == uri && !webkit_web_view_is_loading(browser_->webView());
    }));
  }
  OracleVerificationRequest request() {
    return *OracleVerificationRequest::make(kCodePage, " Ada@Example.org\n", sentAfter_);
  }
  std::vector<json> lookups() {
    std::vector<json> bodies;
    for (const auto& received : localService_.received()) {
      if (received.head.find("/api/gmail/verification/resolve") != std::string::npos) {
        bodies.push_back(json::parse(received.body));
      }
    }
    return bodies;
  }

  Date sentAfter_{std::chrono::milliseconds(1'765'703'520'000)};
};

// Tests which replies give a code: only a found six-digit code for the request's recipient; other
// replies are passed over until the service says a person must look.
TEST_F(OracleEmailCodeTest, TakesOnlyTheRecipientsSixDigitCode) {
  struct Case {
    const char* name;
    std::vector<const char*> replies;
    std::optional<std::string> code;
  };
  const std::vector<Case> cases = {
      {"another recipient, then the code",
       {R"({"found": true, "recipient": "bob@example.org", "code": "123456"})",
        R"({"found": true, "recipient": "ada@example.org", "code": "654321"})"},
       "654321"},
      {"five, seven and letter codes, then manual",
       {R"({"found": true, "recipient": "ada@example.org", "code": "12345"})",
        R"({"found": true, "recipient": "ada@example.org", "code": "1234567"})",
        R"({"found": true, "recipient": "ada@example.org", "code": "12a456"})",
        R"({"found": false, "requires_manual": true})"},
       std::nullopt},
      {"manual at once", {R"({"found": false, "requires_manual": true})"}, std::nullopt},
  };
  showAt(kCodePage);
  std::size_t before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* reply : c.replies) localService_.replyJson(200, reply);
    EXPECT_EQ(blockOn(resolveOracleEmailVerification(browser_, browser_, request())), c.code);
    const auto sent = lookups();
    ASSERT_EQ(sent.size() - before, c.replies.size());
    const json& last = sent.back();
    EXPECT_EQ(last.at("expected_url"), kCodePage);
    EXPECT_EQ(last.at("recipient"), "ada@example.org");
    EXPECT_EQ(last.at("requested_after"), 1'765'703'520.0);
    EXPECT_FALSE(last.contains("list_choices"));
    EXPECT_FALSE(last.contains("message_id"));
    before = sent.size();
  }
}

// Tests that a code entry that does not say how many digits it takes gets the recipient's code of
// four to ten digits, never a code mailed to another address or to an address the reply does not name.
TEST_F(OracleEmailCodeTest, AnyCodeEntryTakesOnlyTheRecipientsCode) {
  showAt(kCodePage);
  localService_.replyJson(200, R"({"found": true, "recipient": "bob@example.org", "code": "123456"})");
  localService_.replyJson(200, R"({"found": true, "code": "765432"})");
  localService_.replyJson(200, R"({"found": true, "recipient": "Ada@Example.org", "code": "4321"})");
  EXPECT_EQ(blockOn(lookUpMailedCode(browser_, browser_, "ada@example.org", 1'765'703'520.0, std::chrono::seconds(10))),
            "4321");
  EXPECT_EQ(lookups().size(), 3u);
}

// Tests that a page of another requisition sends no lookup, and that leaving the page while a
// lookup is in flight ends the lookup with a cancellation when its reply arrives.
TEST_F(OracleEmailCodeTest, StaysOnItsPage) {
  showAt(kOtherRequisitionPage);
  EXPECT_EQ(blockOn(resolveOracleEmailVerification(browser_, browser_, request())), std::nullopt);
  EXPECT_TRUE(lookups().empty());

  showAt(kCodePage);
  localService_.hold();
  localService_.replyJson(200, R"({"found": true, "recipient": "ada@example.org", "code": "654321"})");
  auto lookup = spawn(resolveOracleEmailVerification(browser_, browser_, request()));
  ASSERT_TRUE(waitUntil([&] { return lookups().size() == 1; }));
  showAt(std::string(kCodePage) + "?reloaded=1");
  localService_.release();
  EXPECT_THROW(blockOn(lookup.value()), CancellationError);
  EXPECT_EQ(lookups().size(), 1u);
}

}  // namespace
}  // namespace tavix::testing
