// The fixture sites' own state: accounts with activation links, sign-in codes, steps, files and the
// final submit as the site records them, what it refuses, and the mail spool it writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/browser/fixture_places.h"
#include "support/browser/fixture_site_state.h"
#include "support/test_support/temporary_folder.h"

namespace tavix::testing {
namespace {

using nlohmann::json;

constexpr const char* kHost = "tavix-test.wd5.myworkdayjobs.com";
constexpr const char* kApply = "/en-US/careers/job/Remote/Platform-Engineer_R-20001/apply/";
const std::string kPassword = "Platform-Engineer-20001";

class FixtureSitesTest : public TemporaryFolderTest {
 protected:
  FixtureSitesTest() : TemporaryFolderTest("tavix-fixture-sites") {}
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    sites_.emplace(TAVIX_SOURCE_DIR "/fixtures/site-kit", root_ / "spool.jsonl");
  }

  FixtureSites::Response call(const std::string& method, const std::string& path, const json& body = json::object(),
                              const std::string& session = "", std::string host = kHost) {
    FixtureSites::Request request;
    request.host = host;
    request.origin = "https://" + host;
    request.method = method;
    const auto mark = path.find('?');
    request.path = path.substr(0, mark);
    if (mark != std::string::npos) {
      std::string query = path.substr(mark + 1);
      for (std::size_t start = 0; start < query.size();) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string item = query.substr(start, end - start);
        gchar* value = g_uri_unescape_string(item.substr(item.find('=') + 1).c_str(), nullptr);
        request.query[item.substr(0, item.find('='))] = value ? value : "";
        g_free(value);
        start = end + 1;
      }
    }
    request.body = body.is_string() ? body.get<std::string>() : body.dump();
    request.session = session;
    EXPECT_TRUE(sites_->handles(host, request.path)) << path;
    return sites_->handle(request);
  }
  static json data(const FixtureSites::Response& response) { return json::parse(response.body); }
  static std::string session(const FixtureSites::Response& response) {
    const std::string prefix = std::string(FixtureSites::kSessionCookie) + "=";
    EXPECT_TRUE(response.setCookie.starts_with(prefix)) << response.setCookie;
    return response.setCookie.substr(prefix.size(), response.setCookie.find(';') - prefix.size());
  }
  json record() { return sites_->record(kHost); }
  std::vector<json> spool() {
    std::vector<json> lines;
    std::ifstream in(root_ / "spool.jsonl");
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
  }
  // Creates an account and opens its activation link; returns the signed-in session.
  std::string verifiedAccount(const std::string& email) {
    EXPECT_EQ(call("POST", "/__fixture/accounts", {{"email", email}, {"password", kPassword}, {"terms", true}, {"return_to", kApply}}).status, 201);
    const std::string link = record()["mails"].back()["verification"]["url"];
    EXPECT_EQ(call("GET", link.substr(link.find("/en-US"))).status, 302);
    return session(call("POST", "/__fixture/sign-in", {{"email", email}, {"password", kPassword}}));
  }

  std::optional<FixtureSites> sites_;
};

// Tests an account's whole way: creation mails an activation link on the tenant (to the spool, as
// one line with the agreed keys), the link verifies the account and leads back to the application,
// and only then does the password sign in.
TEST_F(FixtureSitesTest, AnAccountIsActivatedByItsMailedLinkBeforeItSignsIn) {
  const auto created = call("POST", "/__fixture/accounts",
                            {{"email", " Ada@Example.org "}, {"password", kPassword}, {"password_confirmation", kPassword},
                             {"terms", true}, {"return_to", kApply}, {"from_name", "Tavix Test Careers"}});
  ASSERT_EQ(created.status, 201) << created.body;
  EXPECT_EQ(call("POST", "/__fixture/sign-in", {{"email", "ada@example.org"}, {"password", kPassword}}).status, 403);

  const std::vector<json> mails = spool();
  ASSERT_EQ(mails.size(), 1u);
  const json& mail = mails[0];
  EXPECT_EQ(mail, record()["mails"][0]);
  for (const char* key : {"id", "to", "from", "from_name", "subject", "text", "sent_at", "expires_at", "site", "job_url"}) {
    EXPECT_TRUE(mail.contains(key) && mail[key].is_string()) << key << " in " << mail.dump();
  }
  EXPECT_EQ(mail["to"], "Ada@Example.org");
  EXPECT_EQ(mail["site"], kHost);
  EXPECT_EQ(mail["job_url"], std::string("https://") + kHost + kApply);
  const std::string link = mail["verification"]["url"];
  EXPECT_TRUE(link.starts_with(std::string("https://") + kHost + "/en-US/careers/activate/")) << link;
  EXPECT_NE(mail["text"].get<std::string>().find(link), std::string::npos);
  EXPECT_EQ(record()["accounts"][0]["verified"], false);

  const auto opened = call("GET", link.substr(link.find("/en-US")));
  EXPECT_EQ(opened.status, 302);
  EXPECT_EQ(opened.location, std::string("https://") + kHost + kApply);
  EXPECT_EQ(record()["accounts"][0]["verified"], true);
  ASSERT_EQ(record()["verifications"].size(), 1u);

  const auto signedIn = call("POST", "/__fixture/sign-in", {{"email", "ADA@example.org"}, {"password", kPassword}});
  ASSERT_EQ(signedIn.status, 200) << signedIn.body;
  const auto who = call("GET", "/__fixture/session", json::object(), session(signedIn));
  EXPECT_EQ(data(who)["email"], "Ada@Example.org");
  EXPECT_EQ(record()["sign_ins"].size(), 1u);
  EXPECT_THAT(record().dump(), ::testing::Not(::testing::HasSubstr(kPassword))) << "the record never holds a password";
  EXPECT_THAT(spool()[0].dump(), ::testing::Not(::testing::HasSubstr(kPassword)));
}

TEST_F(FixtureSitesTest, AnExpiredLinkIsRefusedAndLeavesTheAccountUnverified) {
  ASSERT_EQ(call("POST", "/__fixture/accounts", {{"email", "ada@example.org"}, {"password", kPassword}, {"terms", true}, {"return_to", kApply}}).status, 201);
  const std::string link = record()["mails"][0]["verification"]["url"];
  sites_->advanceClock(FixtureSites::kLinkLifetime + std::chrono::minutes(1));
  EXPECT_EQ(call("GET", link.substr(link.find("/en-US"))).status, 410);
  EXPECT_EQ(record()["accounts"][0]["verified"], false);
  EXPECT_EQ(record()["refusals"].back()["action"], "activate");

  // A new link, sent on request, works.
  ASSERT_EQ(call("POST", "/__fixture/accounts/resend", {{"email", "ada@example.org"}, {"return_to", kApply}}).status, 200);
  const std::string fresh = record()["mails"][1]["verification"]["url"];
  EXPECT_NE(fresh, link);
  EXPECT_EQ(call("GET", fresh.substr(fresh.find("/en-US"))).status, 302);
  EXPECT_EQ(record()["accounts"][0]["verified"], true);
}

// Tests the e-mailed code: each send makes a new code, only the newest signs in, once, and not
// after it expired.
TEST_F(FixtureSitesTest, AMailedCodeSignsInOnceWhileItIsNew) {
  const auto code = [&](std::size_t mail) { return record()["mails"][mail]["verification"]["code"].get<std::string>(); };
  ASSERT_EQ(call("POST", "/__fixture/codes", {{"email", "ada@example.org"}}).status, 200);
  ASSERT_EQ(call("POST", "/__fixture/codes", {{"email", "ada@example.org"}}).status, 200);
  EXPECT_EQ(code(0).size(), 6u);
  EXPECT_EQ(spool().back()["verification"]["code"], code(1));
  if (code(0) != code(1)) {
    EXPECT_EQ(call("POST", "/__fixture/codes/check", {{"email", "ada@example.org"}, {"code", code(0)}}).status, 400);
  }
  const auto signedIn = call("POST", "/__fixture/codes/check", {{"email", "ada@example.org"}, {"code", code(1)}});
  EXPECT_EQ(signedIn.status, 200);
  EXPECT_EQ(record()["sign_ins"][0]["method"], "code");
  EXPECT_EQ(call("POST", "/__fixture/codes/check", {{"email", "ada@example.org"}, {"code", code(1)}}).status, 400);

  ASSERT_EQ(call("POST", "/__fixture/codes", {{"email", "ada@example.org"}}).status, 200);
  sites_->advanceClock(FixtureSites::kCodeLifetime + std::chrono::minutes(1));
  const auto late = call("POST", "/__fixture/codes/check", {{"email", "ada@example.org"}, {"code", code(2)}});
  EXPECT_EQ(late.status, 410);
  EXPECT_EQ(record()["sign_ins"].size(), 1u);
}

// Tests that steps, files and the submit are recorded with the signed-in account.
TEST_F(FixtureSitesTest, StepsFilesAndTheSubmitAreRecordedWithTheAccount) {
  const std::string ada = verifiedAccount("ada@example.org");
  ASSERT_EQ(call("POST", "/__fixture/steps", {{"application", "R-20001"}, {"step", "My Information"}, {"values", {{"city", "Denver"}}}, {"requires_sign_in", true}}, ada).status, 200);
  const std::string bytes = "%PDF-1.4 Ada's resume";
  ASSERT_EQ(call("POST", "/__fixture/files?application=R-20001&field=resume&name=resume.pdf", json(bytes), ada).status, 200);
  ASSERT_EQ(call("POST", "/__fixture/submit", {{"application", "R-20001"}, {"requires_sign_in", true}}, ada).status, 200);

  const json seen = record();
  ASSERT_EQ(seen["steps"].size(), 1u);
  EXPECT_EQ(seen["steps"][0]["account"], "ada@example.org");
  EXPECT_EQ(seen["steps"][0]["values"], json({{"city", "Denver"}}));
  ASSERT_EQ(seen["files"].size(), 1u);
  gchar* sum = g_compute_checksum_for_string(G_CHECKSUM_SHA256, bytes.c_str(), static_cast<gssize>(bytes.size()));
  EXPECT_EQ(seen["files"][0]["sha256"], sum);
  g_free(sum);
  EXPECT_EQ(seen["files"][0]["name"], "resume.pdf");
  EXPECT_EQ(seen["files"][0]["size"], bytes.size());
  ASSERT_EQ(seen["submissions"].size(), 1u);
  EXPECT_EQ(seen["submissions"][0]["account"], "ada@example.org");
  // Another host keeps its own record.
  EXPECT_TRUE(sites_->record("jobs.lever.co")["steps"].empty());
}

// Tests that a site given a state folder keeps its accounts as a real site does: after the sites are
// started again, the saved password signs in, an account still waiting for its link can ask for a
// new one, the address cannot be taken twice, and the record lists the accounts as they were made.
// The folder holds no password, only the digest, in a file of the user's alone.
TEST_F(FixtureSitesTest, AnAccountMadeBeforeARestartSignsInWithItsSavedPassword) {
  const std::filesystem::path state = root_ / "state";
  sites_.emplace(TAVIX_SOURCE_DIR "/fixtures/site-kit", root_ / "spool.jsonl", state);
  (void)verifiedAccount("Ada@Example.org");
  ASSERT_EQ(call("POST", "/__fixture/accounts", {{"email", "bo@example.org"}, {"password", kPassword}, {"terms", true}, {"return_to", kApply}}).status, 201);
  const json accountsBefore = record()["accounts"];

  sites_.reset();
  sites_.emplace(TAVIX_SOURCE_DIR "/fixtures/site-kit", root_ / "spool.jsonl", state);
  EXPECT_EQ(record()["accounts"], accountsBefore);
  EXPECT_TRUE(record()["sign_ins"].empty()) << "a new run of the sites has a record of its own";

  const auto signedIn = call("POST", "/__fixture/sign-in", {{"email", "ada@example.org"}, {"password", kPassword}});
  ASSERT_EQ(signedIn.status, 200) << signedIn.body;
  EXPECT_EQ(data(call("GET", "/__fixture/session", json::object(), session(signedIn)))["email"], "Ada@Example.org");
  ASSERT_EQ(record()["sign_ins"].size(), 1u);
  EXPECT_EQ(record()["sign_ins"][0]["method"], "password");
  EXPECT_EQ(call("POST", "/__fixture/sign-in", {{"email", "ada@example.org"}, {"password", kPassword + "x"}}).status, 401);
  EXPECT_EQ(call("POST", "/__fixture/sign-in", {{"email", "bo@example.org"}, {"password", kPassword}}).status, 403);
  EXPECT_EQ(call("POST", "/__fixture/accounts", {{"email", "ADA@example.org"}, {"password", kPassword}, {"terms", true}, {"return_to", kApply}}).status, 409);

  // The account still waiting is verified by a new link, and that too outlives the next restart.
  ASSERT_EQ(call("POST", "/__fixture/accounts/resend", {{"email", "bo@example.org"}, {"return_to", kApply}}).status, 200);
  const std::string link = record()["mails"].back()["verification"]["url"];
  ASSERT_EQ(call("GET", link.substr(link.find("/en-US"))).status, 302);
  sites_.reset();
  sites_.emplace(TAVIX_SOURCE_DIR "/fixtures/site-kit", root_ / "spool.jsonl", state);
  EXPECT_EQ(call("POST", "/__fixture/sign-in", {{"email", "bo@example.org"}, {"password", kPassword}}).status, 200);
  EXPECT_TRUE(sites_->record("jobs.lever.co")["accounts"].empty()) << "each host keeps its own accounts";

  const std::filesystem::path file = state / kHost / "accounts.json";
  std::ifstream in(file);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_THAT(kept, ::testing::HasSubstr("bo@example.org"));
  EXPECT_THAT(kept, ::testing::Not(::testing::HasSubstr(kPassword)));
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Tests that an account's application in progress is the account's own and outlives a restart of
// the sites, as a real site keeps a member's saved application: each step saved is answered to the
// signed-in account (the last save of a step wins), to no one else and to no one signed out, and the
// application is no longer in progress once submitted. A kept file the sites cannot read is set
// aside and the site starts with none.
TEST_F(FixtureSitesTest, AnApplicationInProgressIsKeptForItsAccountUntilItIsSubmitted) {
  const std::filesystem::path state = root_ / "state";
  sites_.emplace(TAVIX_SOURCE_DIR "/fixtures/site-kit", root_ / "spool.jsonl", state);
  const std::string ada = verifiedAccount("Ada@example.org");
  const std::string bo = verifiedAccount("bo@example.org");
  const auto save = [&](const std::string& session, const json& values, const char* step = "My Information") {
    return call("POST", "/__fixture/steps", {{"application", "R-20001"}, {"step", step}, {"values", values}, {"requires_sign_in", true}}, session).status;
  };
  const auto saved = [&](const std::string& session, const char* application = "R-20001") {
    return data(call("GET", std::string("/__fixture/saved?application=") + application, json::object(), session))["steps"];
  };
  ASSERT_EQ(save(ada, {{"city", "Denver"}, {"source", "LinkedIn"}}), 200);
  ASSERT_EQ(save(ada, {{"city", "Boise"}, {"source", "Job Board > Indeed"}}), 200);
  ASSERT_EQ(save(ada, {{"relocation", "No"}}, "Application Questions"), 200);
  const json adas = {{"My Information", {{"city", "Boise"}, {"source", "Job Board > Indeed"}}},
                     {"Application Questions", {{"relocation", "No"}}}};
  EXPECT_EQ(saved(ada), adas);
  EXPECT_EQ(saved(bo), json::object()) << "another account's application is not shown";
  EXPECT_EQ(saved(""), json::object()) << "nothing is shown to no one signed in";
  EXPECT_EQ(saved(ada, "R-99999"), json::object());

  sites_.reset();
  sites_.emplace(TAVIX_SOURCE_DIR "/fixtures/site-kit", root_ / "spool.jsonl", state);
  const std::string again = session(call("POST", "/__fixture/sign-in", {{"email", "ada@example.org"}, {"password", kPassword}}));
  EXPECT_EQ(saved(again), adas);
  EXPECT_EQ(std::filesystem::status(state / kHost / "applications.json").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_EQ(call("POST", "/__fixture/submit", {{"application", "R-20001"}, {"requires_sign_in", true}}, again).status, 200);
  EXPECT_EQ(saved(again), json::object());

  sites_.reset();
  std::ofstream(state / kHost / "applications.json") << R"({"ada@example.org": {"R-20001": ["My Information"]}})";
  sites_.emplace(TAVIX_SOURCE_DIR "/fixtures/site-kit", root_ / "spool.jsonl", state);
  const std::string third = session(call("POST", "/__fixture/sign-in", {{"email", "ada@example.org"}, {"password", kPassword}}));
  EXPECT_EQ(saved(third), json::object());
  bool setAside = false;
  for (const auto& entry : std::filesystem::directory_iterator(state / kHost)) {
    setAside = setAside || entry.path().filename().string().starts_with("applications.json.unreadable-");
  }
  EXPECT_TRUE(setAside);
}

// Tests that a kept accounts file the sites cannot read is set aside unchanged, beside itself, and the
// site starts without accounts, taking new ones.
TEST_F(FixtureSitesTest, AnUnreadableAccountsFileIsSetAsideAndTheSiteStartsWithoutAccounts) {
  const struct Case {
    const char* name;
    const char* contents;
  } cases[] = {{"not JSON", "[{\"email\": "},
               {"an object", "{\"email\": \"ada@example.org\"}"},
               {"an account without its digest", "[{\"email\": \"ada@example.org\", \"verified\": true, \"created_at\": \"x\"}]"},
               {"verified as text", "[{\"email\": \"ada@example.org\", \"password_sha256\": \"ab\", \"verified\": \"yes\", \"created_at\": \"x\"}]"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::filesystem::path state = root_ / test.name;
    std::filesystem::create_directories(state / kHost);
    std::ofstream(state / kHost / "accounts.json") << test.contents;
    sites_.emplace(TAVIX_SOURCE_DIR "/fixtures/site-kit", root_ / "spool.jsonl", state);
    EXPECT_TRUE(record()["accounts"].empty());
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(state / kHost)) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_THAT(aside[0].filename().string(), ::testing::StartsWith("accounts.json.unreadable-"));
    std::ifstream in(aside[0]);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), test.contents);
    (void)verifiedAccount("ada@example.org");
    EXPECT_EQ(record()["accounts"].size(), 1u);
  }
}

// Tests what the sites refuse and bad input: each answer is a 4xx with its message, and the
// record changes by at most the refusal it lists.
TEST_F(FixtureSitesTest, RefusalsAndBadInputChangeNothingButTheRefusalList) {
  struct Case {
    const char* name;
    const char* method;
    std::string path;
    json body;
    bool signedIn;
    int status;
    const char* error;  // part of the message
    bool listed;        // among the record's refusals
  };
  const json ok = {{"password", kPassword}, {"terms", true}, {"return_to", kApply}};
  const auto with = [](json body, const json& more) { body.update(more); return body; };
  const std::vector<Case> cases = {
      {"account exists", "POST", "/__fixture/accounts", with(ok, {{"email", "ADA@example.org"}}), false, 409, "already exists", true},
      {"weak password", "POST", "/__fixture/accounts", with(ok, {{"email", "bo@example.org"}, {"password", "platform1"}}), false, 400, "An uppercase character. A special character.", true},
      {"passwords differ", "POST", "/__fixture/accounts", with(ok, {{"email", "bo@example.org"}, {"password_confirmation", "Other-Password-1"}}), false, 400, "do not match", true},
      {"terms not accepted", "POST", "/__fixture/accounts", with(ok, {{"email", "bo@example.org"}, {"terms", false}}), false, 400, "terms", true},
      {"not an address", "POST", "/__fixture/accounts", with(ok, {{"email", "bo at example"}}), false, 400, "valid email", true},
      {"wrong password", "POST", "/__fixture/sign-in", {{"email", "ada@example.org"}, {"password", "Platform-Engineer-2000"}}, false, 401, "Wrong email address or password", true},
      {"unknown account", "POST", "/__fixture/sign-in", {{"email", "bo@example.org"}, {"password", kPassword}}, false, 401, "Wrong email address or password", true},
      {"resend for a verified account", "POST", "/__fixture/accounts/resend", {{"email", "ada@example.org"}, {"return_to", kApply}}, false, 409, "no account waiting", true},
      {"step without signing in", "POST", "/__fixture/steps", {{"application", "R-30000"}, {"step", "One"}, {"values", json::object()}, {"requires_sign_in", true}}, false, 401, "Sign in", true},
      {"step after the submit", "POST", "/__fixture/steps", {{"application", "R-20001"}, {"step", "One"}, {"values", json::object()}}, true, 409, "already been submitted", true},
      {"second submit", "POST", "/__fixture/submit", {{"application", "R-20001"}}, true, 409, "already been submitted", true},
      {"file after the submit", "POST", "/__fixture/files?application=R-20001&field=resume&name=late.pdf", json("%PDF"), true, 409, "already been submitted", true},
      {"empty file", "POST", "/__fixture/files?application=R-30000&field=resume&name=empty.pdf", json(""), true, 400, "empty", true},
      {"body not JSON", "POST", "/__fixture/steps", json("{application"), true, 400, "not a JSON object", false},
      {"values not an object", "POST", "/__fixture/steps", {{"application", "R-30000"}, {"step", "One"}, {"values", "x"}}, true, 400, "object of values", false},
      {"file without a name", "POST", "/__fixture/files?application=R-30000&field=resume", json("%PDF"), true, 400, "required", false},
      {"code without an address", "POST", "/__fixture/codes", json::object(), false, 400, "email is required", false},
      {"open redirect", "POST", "/__fixture/accounts", with(ok, {{"email", "bo@example.org"}, {"return_to", "//evil.example/"}}), false, 400, "return_to", false},
      {"unknown path", "POST", "/__fixture/nothing", json::object(), false, 404, "no such", false},
      {"other method", "PUT", "/__fixture/steps", json::object(), false, 405, "not allowed", false},
  };
  const std::string ada = verifiedAccount("ada@example.org");
  ASSERT_EQ(call("POST", "/__fixture/submit", {{"application", "R-20001"}}, ada).status, 200);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    json before = record();
    const std::size_t refusals = before["refusals"].size();
    const auto answer = call(test.method, test.path, test.body, test.signedIn ? ada : "");
    EXPECT_EQ(answer.status, test.status) << answer.body;
    EXPECT_THAT(data(answer)["error"].get<std::string>(), ::testing::HasSubstr(test.error)) << answer.body;
    json after = record();
    ASSERT_EQ(after["refusals"].size(), refusals + (test.listed ? 1 : 0));
    if (test.listed) {
      EXPECT_THAT(after["refusals"].back().dump(), ::testing::Not(::testing::HasSubstr(kPassword)));
    }
    after.erase("refusals");
    before.erase("refusals");
    EXPECT_EQ(after, before);
  }
  EXPECT_EQ(spool().size(), 1u) << "no refused request sent mail";
}

// Tests a page's own form sent natively: its fields become the step and the submit of the
// application in the record, the answer sends the page on with what was received, and a second
// send or a form without a site path to go on to is refused.
TEST_F(FixtureSitesTest, AFormSentByThePageIsRecordedWithItsSubmit) {
  const std::string form = "/__fixture/forms?application=4012345&then=/fabrikam/jobs/4012345/confirmation.html";
  const std::string fields = "first_name=Jordan&last_name=Ellis&phone=%2B1+614+555+0143&resume=Jordan_Ellis.pdf";
  const auto sent = call("POST", form, json(fields), "", "boards.greenhouse.io");
  EXPECT_EQ(sent.status, 303);
  EXPECT_EQ(sent.location, "https://boards.greenhouse.io/fabrikam/jobs/4012345/confirmation.html?" + fields);
  const json seen = sites_->record("boards.greenhouse.io");
  ASSERT_EQ(seen["steps"].size(), 1u);
  EXPECT_EQ(seen["steps"][0]["step"], "Application");
  EXPECT_EQ(seen["steps"][0]["values"], json({{"first_name", "Jordan"}, {"last_name", "Ellis"}, {"phone", "+1 614 555 0143"},
                                              {"resume", "Jordan_Ellis.pdf"}}));
  ASSERT_EQ(seen["submissions"].size(), 1u);
  EXPECT_EQ(seen["submissions"][0]["application"], "4012345");

  EXPECT_EQ(call("POST", form, json(fields), "", "boards.greenhouse.io").status, 409);
  EXPECT_EQ(call("POST", "/__fixture/forms?application=4012345&then=https://elsewhere.test/", json(fields), "",
                 "boards.greenhouse.io").status, 400);
  const json after = sites_->record("boards.greenhouse.io");
  EXPECT_EQ(after["steps"].size(), 1u);
  EXPECT_EQ(after["submissions"].size(), 1u);
  ASSERT_EQ(after["refusals"].size(), 1u);
  EXPECT_EQ(after["refusals"][0]["action"], "submit");
}

// Tests the sites' location catalogue: every US state, district and territory, the cities of a
// packaged data set under their state, and a query in any case offered in the place's own case.
TEST_F(FixtureSitesTest, TheLocationCatalogueKnowsEveryStateAndTheirCities) {
  const auto names = [&](const std::string& path) {
    std::vector<std::string> found;
    const auto answer = call("GET", path);
    EXPECT_EQ(answer.status, 200) << answer.body;
    const json places = data(answer)["places"];
    for (const auto& place : places) {
      found.push_back(place["name"].get<std::string>() +
                      (place.contains("region_code") ? ", " + place["region_code"].get<std::string>() : ""));
    }
    return found;
  };
  struct Case {
    const char* name;
    std::string path;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"a state typed in lower case", "/__fixture/places/regions?country=US&q=oh", {"Ohio"}},
      {"the states that share a word", "/__fixture/places/regions?country=United%20States&q=new",
       {"New Hampshire", "New Jersey", "New Mexico", "New York"}},
      {"a territory", "/__fixture/places/regions?country=US&q=pue", {"Puerto Rico"}},
      {"a city typed in lower case, in its state", "/__fixture/places/cities?country=US&region=OH&q=columbus",
       {"Columbus Grove, OH", "Columbus, OH"}},
      {"the cities of a state by their first letters", "/__fixture/places/cities?country=US&region=oh&q=to",
       {"Toledo, OH", "Toronto, OH"}},
      {"a territory's city", "/__fixture/places/cities?country=US&region=Puerto%20Rico&q=san%20ju", {"San Juan, PR"}},
      {"a city name of several states, each with its state", "/__fixture/places/cities?country=US&q=portland",
       {"Portland, CT", "Portland, IN", "Portland, ME", "Portland, MI", "Portland, NY", "Portland, OR", "Portland, TN",
        "Portland, TX", "Portland, WI"}},
      {"a city not in the state asked", "/__fixture/places/cities?country=US&region=CO&q=columbus", {}},
      {"a region the country does not have", "/__fixture/places/cities?country=US&region=Ontario&q=to", {}},
      {"a country that is none", "/__fixture/places/regions?country=Atlantis&q=", {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<std::string> found = names(test.path);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, test.expected);
  }
  // The real extent: 50 states, the District and the territories; cities by the ten thousand.
  EXPECT_EQ(data(call("GET", "/__fixture/places/regions?country=US&q=&limit=100"))["places"].size(), 57u);
  const auto& cities = FixturePlaces::installed().allCities();
  EXPECT_GT(std::count_if(cities.begin(), cities.end(), [](const auto& city) { return city.country == "US"; }), 17000);
  EXPECT_EQ(call("GET", "/__fixture/places/cities?q=col").status, 400);
}

// Tests the sites' ZIP codes: a town's own codes in every state, those around a town its codes do
// not name, the codes a typed start narrows to, and none for a town of another state or country.
TEST_F(FixtureSitesTest, TheZipCodesOfAnyTownOfEveryState) {
  const auto codes = [&](const std::string& path) {
    std::vector<std::string> found;
    const auto answer = call("GET", path);
    EXPECT_EQ(answer.status, 200) << answer.body;
    const json places = data(answer)["places"];
    for (const auto& place : places) found.push_back(place["postal_code"].get<std::string>());
    return found;
  };
  using ::testing::AllOf;
  using ::testing::Contains;
  using ::testing::Each;
  using ::testing::ElementsAre;
  using ::testing::IsEmpty;
  using ::testing::StartsWith;
  struct Case {
    const char* name;
    std::string path;
    ::testing::Matcher<std::vector<std::string>> expected;
  };
  const std::vector<Case> cases = {
      {"a New Mexico town, by its state's name", "/__fixture/places/postal-codes?country=US&region=New%20Mexico&city=Santa%20Fe&limit=100",
       AllOf(Contains("87501"), Contains("87505"), Each(StartsWith("875")))},
      {"an Arizona town", "/__fixture/places/postal-codes?country=US&region=AZ&city=Tucson&limit=100",
       AllOf(Contains("85701"), Contains("85745"), Each(StartsWith("85")))},
      {"a town in lower case, in a state far from there", "/__fixture/places/postal-codes?country=US&region=ME&city=portland",
       Contains("04101")},
      {"a suburb its codes do not name", "/__fixture/places/postal-codes?country=US&region=AL&city=Hoover&limit=100",
       AllOf(Contains("35216"), Contains("35226"), Each(StartsWith("35")))},
      {"a typed start", "/__fixture/places/postal-codes?country=US&region=NM&city=Albuquerque&q=8710",
       ElementsAre("87101", "87102", "87103", "87104", "87105", "87106", "87107", "87108", "87109")},
      {"a territory's town", "/__fixture/places/postal-codes?country=US&region=PR&city=San%20Juan&limit=100",
       Contains("00901")},
      {"a town of another state", "/__fixture/places/postal-codes?country=US&region=AZ&city=Santa%20Fe", IsEmpty()},
      {"a town without its state", "/__fixture/places/postal-codes?country=US&city=Santa%20Fe", IsEmpty()},
      {"another country", "/__fixture/places/postal-codes?country=Canada&region=ON&city=Toronto", IsEmpty()},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_THAT(codes(test.path), test.expected);
  }
  // Each of the fifty states and the District has its codes.
  const auto& known = FixturePlaces::installed();
  for (const auto& region : known.allRegions()) {
    if (region.country != "US" || region.outlying) continue;
    SCOPED_TRACE(region.name);
    EXPECT_FALSE(known.postalCodes("US", region.code, "", "", 1)["places"].empty());
  }
  EXPECT_EQ(call("GET", "/__fixture/places/postal-codes?region=NM").status, 400);
}

}  // namespace
}  // namespace tavix::testing
