// The Workday account scripts on fixture sign-in, account-creation and verification pages: the
// states they read, the forms they fill only as observed, and the native-click helpers.
#include <gtest/gtest.h>

#include <string>

#include "scripts/workday_login.h"
#include "scripts/agent_page_support.h"

namespace tavix::scripts::testing {
namespace {

constexpr const char* kOrigin = "http://acme.wd5.myworkdayjobs.com";
constexpr const char* kSignIn = "acme.wd5.myworkdayjobs.com/en-US/External/signin-sign-in.html";
constexpr const char* kCreate = "acme.wd5.myworkdayjobs.com/en-US/External/signin-create-account.html";
constexpr const char* kVerify = "acme.wd5.myworkdayjobs.com/en-US/External/signin-verify-notice.html";
constexpr const char* kBlank = "acme.wd5.myworkdayjobs.com/en-US/External/signin-blank.html";
constexpr const char* kApplyStep =
    "acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/upload-existing-attachment.html";
constexpr const char* kCollapsedStep =
    "acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/experience-collapsed.html";
constexpr const char* kTermsLabel = "Yes, I have read and consent to the Terms and Conditions";

json login(ScriptPage& page, const std::string& operation, const json& observation = json::object(), json extra = json::object()) {
  json arguments = {{"operation", operation},
                    {"allowedOrigin", kOrigin},
                    {"expectedURL", observation.value("url", "")},
                    {"observationID", observation.value("id", "")},
                    {"username", ""},
                    {"password", ""},
                    {"approvedAgreements", json::array()}};
  arguments.update(extra);
  return page.run(workdayLoginScript(), arguments);
}
std::string loginRefusal(ScriptPage& page, const std::string& operation, const json& observation, json extra = json::object()) {
  json arguments = {{"operation", operation}, {"allowedOrigin", kOrigin}, {"expectedURL", observation.value("url", "")},
                    {"observationID", observation.value("id", "")}, {"username", ""}, {"password", ""},
                    {"approvedAgreements", json::array()}};
  arguments.update(extra);
  return refusal(page, workdayLoginScript(), arguments);
}
const json kCredentials = {{"username", "ada@example.org"}, {"password", "Analytical-Engine-1843"}};

TEST(WorkdaySignIn, ReadsTheSignInFormAndKeepsItsObservationWhileUnchanged) {
  ScriptPage page;
  page.open(kSignIn);
  const json first = login(page, "inspect");
  EXPECT_EQ(first.at("state"), "credentials") << first.dump(1);
  EXPECT_EQ(first.at("canCreateAccount"), true);
  EXPECT_EQ(first.at("canSignIn"), false);
  EXPECT_EQ(first.at("url"), std::string("http://") + kSignIn);
  EXPECT_FALSE(first.at("id").get<std::string>().empty());
  EXPECT_EQ(login(page, "inspect").at("id"), first.at("id"));

  page.run("window.rerender();");
  const json redrawn = login(page, "inspect");
  EXPECT_NE(redrawn.at("id"), first.at("id"));
  // Acting on the older observation is refused and fills nothing.
  EXPECT_EQ(loginRefusal(page, "submit", first, kCredentials), "The Workday account form changed.");
  EXPECT_EQ(page.run("return [document.getElementById('input-4').value, window.signInSubmits];"), json::array({"", 0}));

  // Another site is never signed in to.
  EXPECT_EQ(refusal(page, workdayLoginScript(), {{"operation", "inspect"}, {"allowedOrigin", "https://other.wd1.myworkdayjobs.com"},
                                                 {"expectedURL", ""}, {"observationID", ""}, {"username", ""},
                                                 {"password", ""}, {"approvedAgreements", json::array()}}),
            "The Workday account site changed.");
}

TEST(WorkdaySignIn, SubmitsTheObservedFormAndReportsASignInError) {
  ScriptPage page;
  page.open(kSignIn);
  page.run("window.failSignIn = true;");
  const json observed = login(page, "inspect");
  const json attempted = login(page, "submit", observed, kCredentials);
  EXPECT_EQ(attempted.at("state"), "attempted");
  EXPECT_EQ(page.run("return [document.getElementById('input-4').value, document.getElementById('input-5').value, window.signInSubmits];"),
            json::array({"ada@example.org", "Analytical-Engine-1843", 1}));
  EXPECT_EQ(login(page, "inspect").at("state"), "error");

  // The refusal still on the page when the next credential goes in is no answer to it: the page
  // reads as the sign-in form until the site answers, and its answer counts even in the same words.
  page.run("window.failSignIn = false;");
  const json again = login(page, "submit", login(page, "inspect"), kCredentials);
  EXPECT_EQ(again.at("state"), "attempted");
  EXPECT_EQ(page.run("return window.signInSubmits;"), 2);
  EXPECT_EQ(login(page, "inspect").at("state"), "credentials");
  page.run("document.getElementById('error').innerHTML = '<p role=\"alert\">Wrong email or password.</p>';");
  const json answered = login(page, "inspect");
  EXPECT_EQ(answered.at("state"), "error");
  EXPECT_EQ(answered.at("credentialsRefused"), true);
}

// Tests the outcome watch's wait on the page: it answers at once for a change made since the
// signature it is given, once the page changes during the wait (the site's answer a moment after
// the call), for a refusal written anew in the same words, and at its limit unchanged otherwise.
TEST(WorkdaySignIn, ThePageChangeWaitAnswersTheSitesOwnChange) {
  ScriptPage page;
  page.open(kSignIn);
  const auto change = [&](const json& since, int limit) {
    return page.run(workdaySignInPageChangeScript(), {{"since", since}, {"waitLimit", limit}});
  };
  const json first = change("", 0);
  EXPECT_EQ(first.at("changed"), false);
  const json quiet = change(first.at("signature"), 300);
  EXPECT_EQ(quiet, first) << "a page that does not change answers at the limit as it is";

  page.run("document.getElementById('input-4').value = 'ada@example.org';");
  const json typed = change(first.at("signature"), 5000);
  EXPECT_EQ(typed.at("changed"), true) << "the change made since the former signature";

  page.run("setTimeout(() => { document.getElementById('error').innerHTML ="
           " '<p role=\"alert\">Wrong email or password.</p>'; }, 400);");
  const json refused = change(typed.at("signature"), 5000);
  EXPECT_EQ(refused.at("changed"), true) << "the site's answer during the wait";
  EXPECT_EQ(change(refused.at("signature"), 0).at("changed"), false);

  // The refusal answered by the next credential, then written anew in the same words.
  login(page, "submit", login(page, "inspect"), kCredentials);
  const json answered = change("", 0);
  page.run("document.getElementById('error').innerHTML = '<p role=\"alert\">Wrong email or password.</p>';");
  EXPECT_EQ(change(answered.at("signature"), 5000).at("changed"), true);
}

TEST(WorkdaySignIn, PreparesANativeSubmitAndOffersOnePointerRetry) {
  ScriptPage page;
  page.open(kSignIn);
  const json observed = login(page, "inspect");
  const json ready = login(page, "prepare-native-submit", observed, kCredentials);
  ASSERT_EQ(ready.at("state"), "native-ready") << ready.dump(1);
  EXPECT_EQ(ready.at("focused"), true);
  page.browser().clickAt({ready.at("x").get<double>(), ready.at("y").get<double>()});
  page.browser().waitUntil([&] { return page.run("return window.__tavixAuthDiagnostics.click;") == true; });
  EXPECT_EQ(page.run("const d = window.__tavixAuthDiagnostics; return [d.click, d.clickTrusted, d.submit, d.hasForm];"),
            json::array({true, true, true, true}));

  const json retry = {{"origin", kOrigin}, {"expectedURL", observed.at("url")}, {"observationID", observed.at("id")},
                      {"username", "ada@example.org"}};
  const json point = page.run(workdayNativeSignInPointerRetryScript(), retry);
  ASSERT_TRUE(point.is_object()) << point.dump();
  EXPECT_EQ(page.run("return window.__tavixAuthDiagnostics.pointerRetried;"), true);
  EXPECT_EQ(page.run(workdayNativeSignInPointerRetryScript(), retry), nullptr);  // only one retry per record
}

TEST(WorkdaySignIn, SwitchesToAccountCreation) {
  ScriptPage page;
  page.open(kSignIn);
  const json observed = login(page, "inspect");
  EXPECT_EQ(login(page, "switch-mode", observed).at("state"), "opening");
  EXPECT_EQ(page.run("return [window.createLinkClicks, window.__tavixWorkdayLogin === undefined];"), json::array({1, true}));
}

TEST(WorkdaySignIn, CreatesAnAccountOnlyWithTheApprovedAgreements) {
  ScriptPage page;
  page.open(kCreate);
  const json observed = login(page, "inspect");
  EXPECT_EQ(observed.at("state"), "registration") << observed.dump(1);  // policy help is no error
  EXPECT_EQ(observed.at("canSignIn"), true);
  EXPECT_EQ(observed.at("agreements"), json::array({kTermsLabel}));
  EXPECT_NE(observed.at("passwordRequirements").get<std::string>().find("Minimum of 8 characters"), std::string::npos);
  EXPECT_NE(observed.at("agreementContext").get<std::string>().find("Privacy Policy"), std::string::npos);

  // The consent text changed after the user approved the old one: nothing is filled.
  json changed = kCredentials;
  changed["approvedAgreements"] = json::array({"I agree to the Terms"});
  EXPECT_EQ(loginRefusal(page, "create-account", observed, changed), "The Workday account form changed.");
  EXPECT_EQ(page.run("return [document.getElementById('pw').value, document.getElementById('terms').checked, window.createClicks];"),
            json::array({"", false, 0}));
  // Signing in on a creation form is refused.
  EXPECT_EQ(loginRefusal(page, "submit", observed, kCredentials), "The Workday account form changed.");

  json approved = kCredentials;
  approved["approvedAgreements"] = json::array({kTermsLabel});
  EXPECT_EQ(login(page, "create-account", observed, approved).at("state"), "attempted");
  EXPECT_EQ(page.run("return [document.getElementById('pw').value === document.getElementById('pw2').value,"
                     " document.getElementById('terms').checked, window.createClicks];"),
            json::array({true, true, 1}));
}

TEST(WorkdaySignIn, ReadsTheVerificationNoticeAndPreparesTheResendClick) {
  ScriptPage page;
  page.open(kVerify);
  const json notice = login(page, "inspect");
  EXPECT_EQ(notice.at("state"), "verification");
  EXPECT_EQ(notice.at("username"), "ada@example.org");
  const json other = login(page, "resend-verification", notice, {{"username", "grace@example.org"}});
  EXPECT_EQ(other.at("state"), "verification");  // not this account's notice
  const json resend = login(page, "resend-verification", notice, {{"username", "Ada@Example.org"}});
  ASSERT_EQ(resend.at("state"), "native-ready") << resend.dump(1);
  const json centre = page.run("const r = document.getElementById('resend').getBoundingClientRect();"
                               "return [r.left + r.width / 2, r.top + r.height / 2];");
  EXPECT_DOUBLE_EQ(resend.at("x").get<double>(), centre[0].get<double>());
  EXPECT_DOUBLE_EQ(resend.at("y").get<double>(), centre[1].get<double>());
  EXPECT_EQ(page.run("return window.resendClicks;"), 0);  // the flow clicks natively
}

TEST(WorkdaySignIn, PagesWithoutAPasswordForm) {
  struct Case {
    const char* name;
    const char* url;
    const char* html;
    const char* username;
    const char* state;
    bool applicationReady;
  };
  const Case cases[] = {
      {"posting warning about one-time codes", kBlank,
       "<h2>Software Engineer</h2><p>We will never ask you for a one-time code or a verification code by text.</p>"
       "<button>Apply</button>",
       "", "none", false},
      {"captcha frame", kBlank, "<h2>Sign In</h2><iframe title='reCAPTCHA' src='about:blank' width=300 height=80></iframe>", "",
       "challenge", false},
      {"error page with this account's menu", kBlank,
       "<button aria-haspopup=true>ada@example.org</button><p>Something went wrong. Error code: VPS|abc-123</p>",
       "ada@example.org", "authenticated-error", false},
      {"error page without the account menu", kBlank, "<p>Something went wrong. Error code: VPS|abc-123</p>", "ada@example.org",
       "page-error", false},
      {"loading", kBlank, "<div role=progressbar aria-label=Loading></div>", "", "pending", false},
      {"an account said not to be active yet, its link in a message", kBlank,
       "<h2>Create Account</h2><div role=status><p>Your account for ada@example.org has been created, but it is not active"
       " yet.</p><p>Open the link in the message from Acme Careers to activate it, then sign in.</p></div>"
       "<button>Sign In</button>",
       "", "verification", false},
      {"a link to follow in the email before signing in", kBlank,
       "<p>Almost done! Click the link in the email we just wrote to confirm your address.</p><a href='#'>Sign In</a>", "",
       "verification", false},
      {"a posting that will send a confirmation later", kBlank,
       "<h2>Software Engineer</h2><p>After you apply, a confirmation will be sent by email.</p><button>Apply</button>", "",
       "none", false},
      {"experience step of pickers only", kApplyStep,
       "<div data-automation-id='formField-degree'><label>Degree</label><button aria-haspopup=listbox>Select One</button></div>", "",
       "none", true},
      {"experience step of its uploaded résumé only", kApplyStep, "", "", "none", true},
      {"experience step of its sections' Add buttons only", kCollapsedStep, "", "", "none", true},
      {"Add buttons outside an application step", kBlank,
       "<h2>My Experience</h2><button data-automation-id='add-button'>Add</button><button>Save and Continue</button>", "",
       "none", false},
  };
  ScriptPage page;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page.open(c.url);
    page.run("(document.getElementById('content') || document.querySelector('main')).insertAdjacentHTML('beforeend', html);",
             {{"html", c.html}});
    const json result = login(page, "inspect", json::object(), {{"username", c.username}});
    EXPECT_EQ(result.at("state"), c.state) << result.dump(1);
    EXPECT_EQ(result.at("applicationReady"), c.applicationReady);
  }
}

// A form at work on the credential it was given is no answer yet: its button switched off, with
// its own caption or one saying what it does meanwhile ("Signing In…"); a form whose button is off
// before anything was typed is no form at work.
TEST(WorkdaySignIn, AFormAtWorkOnItsAnswerIsPending) {
  const struct {
    const char* name;
    const char* button;
    bool typed;
    const char* state;
  } cases[] = {
      {"its button switched off", "<button type=submit disabled>Sign In</button>", true, "pending"},
      {"its caption saying it signs in", "<button type=submit disabled>Signing In…</button>", true, "pending"},
      {"a button marked off that asks to wait", "<div role=button aria-disabled=true>Please wait...</div>", true, "pending"},
      {"nothing typed yet", "<button type=submit disabled>Signing In…</button>", false, "unsupported"},
  };
  ScriptPage page;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page.open(kBlank);
    page.run("document.getElementById('content').insertAdjacentHTML('beforeend', html);"
             "if (typed) document.getElementById('p').value = 'Analytical-Engine-1843';",
             {{"html", std::string("<form><label for=e>Email</label><input id=e type=email value=ada@example.org>"
                                   "<label for=p>Password</label><input id=p type=password>") + c.button + "</form>"},
              {"typed", c.typed}});
    EXPECT_EQ(login(page, "inspect").at("state"), c.state);
  }
}

TEST(WorkdaySignIn, FormVariantsOfOtherTenants) {
  struct Case {
    const char* name;
    const char* html;
    const char* state;
    bool canCreateAccount;
    bool canSignIn;
  };
  const Case cases[] = {
      {"submit input under a single Sign In heading",
       "<h2>Sign In</h2><form><label for=e>Email</label><input id=e type=email>"
       "<label for=p>Password</label><input id=p type=password><input type=submit value=Submit></form>"
       "<button type=button>Create Account</button>",
       "credentials", true, false},
      {"inline sign-up whose only Sign In link is in the header",
       "<header><nav><a href='#signin' role=button>Sign In</a></nav></header>"
       "<form><label for=e>Email Address</label><input id=e type=email>"
       "<label for=p>Password</label><input id=p type=password><label for=q>Verify New Password</label><input id=q type=password>"
       "<button type=submit>Create Account</button></form>",
       "registration", false, true},
      {"a required question the script cannot account for",
       "<form><label for=e>Email</label><input id=e type=email><label for=p>Password</label><input id=p type=password>"
       "<label for=n>Employee number</label><input id=n required><button type=submit>Sign In</button></form>",
       "unsupported", false, false},
      {"a CAPTCHA frame inside the sign-in form",
       "<form><label for=e>Email</label><input id=e type=email><label for=p>Password</label><input id=p type=password>"
       "<iframe title='reCAPTCHA' src='about:blank' width=300 height=80></iframe><button type=submit>Sign In</button></form>",
       "challenge", false, false},
  };
  ScriptPage page;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page.open(kBlank);
    page.run("document.getElementById('content').insertAdjacentHTML('beforeend', html);", {{"html", c.html}});
    const json result = login(page, "inspect");
    EXPECT_EQ(result.at("state"), c.state) << result.dump(1);
    EXPECT_EQ(result.at("canCreateAccount"), c.canCreateAccount);
    EXPECT_EQ(result.at("canSignIn"), c.canSignIn);
    if (std::string(c.state) == "unsupported") {
      EXPECT_EQ(result.at("diagnostics").at("unknownRequired"), true);
      // An acting call on a form with an unaccounted question is refused, whatever it claims to be.
      EXPECT_EQ(loginRefusal(page, "submit", result, kCredentials), "The Workday account form changed.");
      EXPECT_EQ(page.run("return document.getElementById('p').value;"), "");
    }
  }
}

}  // namespace
}  // namespace tavix::scripts::testing
