// The Oracle identity step's page script on fixture pages shown under their https addresses: the
// e-mail step with its terms checkbox, the code step with one field and with one field per digit,
// and an entry whose page was reloaded after the inspection.
#include <gtest/gtest.h>

#include "browser/sign_in/oracle_entry_page.h"
#include "platform/async/task.h"
#include "platform_ui/web/frame_info.h"
#include "sites/oracle_application_entry.h"
#include "support/browser/browser_harness.h"

namespace tavix::testing {
namespace {

using nlohmann::json;

constexpr const char* kSite = "eeho.fa.us2.oraclecloud.com";
constexpr const char* kRequisition = "/hcmUI/CandidateExperience/en/sites/CX_1/job/3001";

class OracleEntryPage : public ::testing::Test {
 protected:
  // Shows the fixture `page` (under the requisition's apply folder) at https://<site><requisition>/apply/<page>.
  void show(const std::string& page) {
    const std::string fixture = std::string("/sites/") + kSite + kRequisition + "/apply/" + page + "/index.html";
    browser_.load(browser_.server().url("/sites/engine/hello.html"));
    const std::string html =
        browser_.run("return await (await fetch(path)).text();", {{"path", fixture}}).get<std::string>();
    address_ = std::string("https://") + kSite + kRequisition + "/apply/" + page;
    webkit_web_view_load_html(browser_.view(), html.c_str(), address_.c_str());
    ASSERT_TRUE(browser_.waitUntil([&] {
      return !webkit_web_view_is_loading(browser_.view()) &&
             browser_.run("return location.href + document.readyState;") == json(address_ + "complete");
    }, 10s));
  }
  OracleEntryState inspect() { return blockOn(OracleApplicationEntry::inspect(browser_.webFrames(), std::nullopt)); }
  bool advance(const OracleEntryState& state, const std::string& email, bool terms, std::optional<std::string> code) {
    return blockOn(OracleApplicationEntry::advance(browser_.webFrames(), state, email, terms, std::move(code),
                                                   std::nullopt));
  }
  std::string failure(const OracleEntryState& state, const std::string& email, std::optional<std::string> code) {
    try {
      advance(state, email, true, std::move(code));
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  }
  json run(const std::string& body) { return browser_.run(body); }

  BrowserHarness browser_;
  std::string address_;
};

// Tests the e-mail step: the terms rule refuses without clicking, the approved address and the
// ticked terms click Next once, and a bad address or an older inspection fail with their messages.
TEST_F(OracleEntryPage, EmailStepWithTerms) {
  show("email");
  const OracleEntryState state = inspect();
  EXPECT_EQ(state.stage, "email");
  EXPECT_EQ(state.url, address_);
  EXPECT_EQ(state.id.size(), 36u);
  EXPECT_EQ(state.error, "");

  EXPECT_FALSE(advance(state, "jane@example.com", /*terms=*/false, std::nullopt));
  EXPECT_EQ(run("return [window.nextClicks, document.getElementById('terms').checked];"), json::array({0, false}));
  EXPECT_EQ(failure(state, "not-an-address", std::nullopt), "An approved email is required.");
  EXPECT_NE(failure(state, "jane@example.com", std::string()), "") << "an empty code runs the code operation";

  EXPECT_TRUE(advance(state, "jane@example.com", /*terms=*/true, std::nullopt));
  EXPECT_EQ(run("return [window.nextClicks, document.getElementById('terms').checked, "
                "document.getElementById('email').value];"),
            json::array({1, true, "jane@example.com"}));

  const OracleEntryState newer = inspect();
  EXPECT_NE(newer.id, state.id);
  EXPECT_EQ(failure(state, "jane@example.com", std::nullopt), "The verification page changed. Please retry.");
}

// Tests an inspection made before a reload: the reloaded page holds no receipt, so the advance fails.
TEST_F(OracleEntryPage, ReloadedEntryRefusesTheOlderInspection) {
  show("email");
  const OracleEntryState state = inspect();
  ASSERT_EQ(state.stage, "email");
  show("email");
  EXPECT_EQ(failure(state, "jane@example.com", std::nullopt), "The verification page changed. Please retry.");
  EXPECT_EQ(run("return window.nextClicks;"), 0);
  EXPECT_EQ(inspect().stage, "email");
}

// Tests the code step with one field: a disabled Verify still makes the stage, a malformed code
// fails, and six digits enable Verify, which is clicked.
TEST_F(OracleEntryPage, CodeStepWithOneField) {
  show("code");
  const OracleEntryState state = inspect();
  EXPECT_EQ(state.stage, "code");
  EXPECT_EQ(failure(state, "", std::string("12a4")), "The verification code field changed.");
  EXPECT_FALSE(advance(state, "", false, std::string("1234"))) << "Verify stays disabled";
  EXPECT_TRUE(advance(state, "", false, std::string("123456")));
  EXPECT_EQ(run("return [window.verifyClicks, document.getElementById('pin').value];"), json::array({1, "123456"}));
  EXPECT_EQ(failure(state, "", std::nullopt), "An approved email is required.");

  run("document.getElementById('alert').textContent = 'The code is incorrect. Try again.';");
  EXPECT_EQ(inspect().error, "The code is incorrect. Try again.");
}

// Tests the code step with one field per digit: a code of another length fails, six digits go one
// per field, and a page that moves on during the wait counts as done without a click.
TEST_F(OracleEntryPage, CodeStepWithOneFieldPerDigit) {
  show("code-digits");
  const OracleEntryState state = inspect();
  ASSERT_EQ(state.stage, "code");
  EXPECT_EQ(failure(state, "", std::string("1234")), "The verification code length does not match.");
  EXPECT_TRUE(advance(state, "", false, std::string("654321")));
  EXPECT_EQ(run("return [window.continueClicks, [...document.querySelectorAll('.digits input')].map(i => i.value).join('')];"),
            json::array({1, "654321"}));

  const OracleEntryState again = inspect();
  run("document.querySelector('.digits input').addEventListener('change', () => history.pushState({}, '', 'section/1'));");
  EXPECT_TRUE(advance(again, "", false, std::string("111111")));
  EXPECT_EQ(run("return window.continueClicks;"), 1) << "the page moved on: nothing clicked";
}

// An identity step whose first page asks for the e-mail address, drawn as other tenants draw it: the
// code field drawn from the start below the address, or the step under its own heading on one route.
// The address goes first (typed, the terms ticked, the step's one button pressed), and the code
// step is seen only once the page asks for the code.
struct EmailFirstCase {
  std::string label;
  std::string page;
};

class OracleEmailFirst : public OracleEntryPage, public ::testing::WithParamInterface<EmailFirstCase> {};

TEST_P(OracleEmailFirst, TheAddressGoesFirstAndTheCodeOnlyWhenAsked) {
  show(GetParam().page);
  const OracleEntryState first = inspect();
  EXPECT_EQ(first.stage, "email") << "no code was asked for yet";
  EXPECT_FALSE(advance(first, "jane@example.com", /*terms=*/false, std::nullopt)) << "the terms are the user's";
  EXPECT_EQ(run("return [document.getElementById('email').value, window.codesRequested.length];"),
            json::array({"jane@example.com", 0}));
  const OracleEntryState state = inspect();
  EXPECT_EQ(state.stage, "email") << "an address typed is not a code sent (the page's scripts speak of one)";
  ASSERT_TRUE(advance(state, "jane@example.com", /*terms=*/true, std::nullopt));
  EXPECT_EQ(run("return window.codesRequested;"), json::array({"jane@example.com"}));
  EXPECT_EQ(run("return document.getElementById('email') ? document.getElementById('email').value : 'drawn over';"),
            GetParam().page == "email-and-code" ? json("jane@example.com") : json("drawn over"));
  EXPECT_EQ(inspect().stage, "code") << "the page now asks for the code";
}

INSTANTIATE_TEST_SUITE_P(Tenants, OracleEmailFirst,
                         ::testing::Values(EmailFirstCase{"CodeFieldDrawnFromTheStart", "email-and-code"},
                                           EmailFirstCase{"OwnHeadingOneRoute", "email-then-digits"}),
                         [](const auto& info) { return info.param.label; });

// Tests a code asked in a modal dialog over the e-mail step, on the same route: the code goes into the
// dialog's box and its Verify is pressed, never the step's Next behind it, and while the site checks
// the code (Verify reading "Verifying...") the page asks for no code.
TEST_F(OracleEntryPage, CodeAskedInADialogOverTheEmailStep) {
  show("email-then-dialog");
  const OracleEntryState first = inspect();
  ASSERT_EQ(first.stage, "email");
  ASSERT_TRUE(advance(first, "jane@example.com", /*terms=*/true, std::nullopt));
  EXPECT_EQ(run("return window.codesRequested;"), json::array({"jane@example.com"}));

  const OracleEntryState code = inspect();
  ASSERT_EQ(code.stage, "code") << "the dialog asks for the code";
  EXPECT_TRUE(advance(code, "", false, std::string("470981")));
  EXPECT_EQ(run("return [window.verifyClicks, window.nextClicks, document.getElementById('verification-code').value];"),
            json::array({1, 1, "470981"}));

  EXPECT_NE(inspect().stage, "code") << "the code is being checked";
  EXPECT_EQ(run("return window.nextClicks;"), 1);
}

// Tests the pages the step does not act on: an http page and a page asking for a human check.
TEST_F(OracleEntryPage, NoStageWithoutASupportedPage) {
  show("email");
  run("document.querySelector('main').insertAdjacentHTML('beforeend', '<p>Complete the CAPTCHA to continue.</p>');");
  EXPECT_EQ(inspect().stage, "none");
  browser_.load(browser_.server().url("/sites/engine/hello.html"));
  const OracleEntryState unsupported = inspect();
  EXPECT_EQ(unsupported.stage, "none");
  EXPECT_EQ(unsupported.id, "");
}

}  // namespace
}  // namespace tavix::testing
