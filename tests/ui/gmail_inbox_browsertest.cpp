// Tests of the Gmail inbox panel in-process over the local service client, with a scripted local
// service: the inbox's cards, counters and expansion, the message box,
// the scan button's states, and the employer e-mail verification switch, whose toast shows only
// when the service's reply reports the requested state.
#include "ui/copilot/gmail_inbox_panel.h"

#include "app/widget_test_support.h"
#include "browser/browser_model.h"
#include "browser/fake_browser_dependencies.h"
#include "browser/sign_in/workday_sign_in.h"
#include "platform/settings/user_defaults.h"
#include "service/service_test_support.h"
#include "ui/copilot/gmail_cards.h"
#include "ui/copilot/inbox_rules.h"
#include "ui/theme/app_theme.h"

namespace tavix {
namespace {

using json::Json;
using widget_test::runUntil;

// Builds the same inbox each time except for verification_available. Its gaps are what the card
// tests rely on: m1 has no sender and a blank due date, m2 has an empty summary and action, the
// summary counts no interviews, and the last scan keeps its outer spaces. A change to these values
// changes the expected texts.
Json inboxJson(bool verificationAvailable) {
  return json::parse(R"({"connection":{"readonly":true,"configured":true,"client_configured":true,
    "token_configured":true,"verification_available":)" +
                     std::string(verificationAvailable ? "true" : "false") + R"(},
    "summary":{"total":7,"classifications":{"offer":1},"last_scanned_at":" after lunch "},
    "messages":[{"id":"m1","company":"Acme","subject":"Your offer","snippet":"","body":"Full offer text","classification":"offer",
      "summary":"An offer","action":"Reply","action_due":"  ","job_url":"https://acme.example/1"},
     {"id":"m2","company":"Globex","subject":"Next steps","snippet":"","body":"Let us talk","classification":"follow_up",
      "summary":"","action":"","job_url":"https://globex.example/2","sender":"hr@globex.example"}]})");
}

// The service's reply when the Context is read. Its personal.email value is the address that the
// request to turn verification on must then carry as recipient.
const char* kContext = R"({"profile_fields":[{"id":"p1","key":"personal.email","label":"E-mail",
  "value":"ada@example.com","kind":"text"}],"answers":[],"summary":{"profile_fields":1,"saved_answers":0},
  "resume_ready":true})";

// The constructor starts only the service; the browser and the panel exist after show(), which
// each test must call before it looks for a widget.
class GmailInboxPanelTest : public ::testing::Test {
 protected:
  // Runs before the first fixture is built. It has to, because the fixture holds a Gtk::Window as
  // a member and gtkmm must be initialized before any widget is constructed.
  static void SetUpTestSuite() { widget_test::initGtkmm(); }
  GmailInboxPanelTest() {
    AppTheme::install();
    cloud_ = std::make_shared<FakeCloudAccount>();
    DesktopService::Options options;
    options.cloud = cloud_;
    options.defaults = UserDefaults::inMemory();
    service_ = DesktopService::create(server_.url(), "TOKEN", options);
  }
  ~GmailInboxPanelTest() override {
    // The window only refers to the panel, which panel_ owns. The panel is therefore taken out
    // first, then destroyed, and the service is stopped last, when no panel uses it any more.
    window_.remove();
    panel_.reset();
    service_->stop();
  }

  void show() {
    // The browser gets fake dependencies and a data store that keeps nothing on disk, so no
    // cookies or site data pass from one test to another.
    browser_ = BrowserModel::create(service_, fakes_->dependencies(), WebsiteDataStore::nonPersistent());
    panel_ = std::make_unique<GmailInboxPanel>(service_, browser_,
                                               [this](const std::string& toast) { toasts_.push_back(toast); });
    window_.set_default_size(330, 900);
    window_.add(*panel_);
    window_.show_all();
    // Widgets are mapped by the main loop, not by show_all() itself, so the tests start only once
    // the panel is really on screen.
    ASSERT_TRUE(runUntil([&] { return panel_->get_mapped(); }));
  }
  static void redraw() {
    // Handles the events that are already due and returns; FALSE keeps it from blocking when none
    // are left. Tests call it after changing the service's state and before reading widgets, so
    // that updates queued on the main loop have been made.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  // Searches below the panel and gives null when there is no such widget, which the tests use to
  // check that something is not shown.
  template <class W = Gtk::Widget>
  W* find(const std::string& name) {
    return widget_test::find<W>(*panel_, name);
  }
  std::string text(Gtk::Widget& root, const std::string& name) { return widget_test::labelText(root, name); }

  // Declared first and so destroyed last: the service that was given its address is gone by then.
  ScriptedServer server_;
  std::shared_ptr<FakeCloudAccount> cloud_;
  std::shared_ptr<DesktopService> service_;
  std::shared_ptr<testing::FakeBrowserDependencies> fakes_ = testing::FakeBrowserDependencies::make();
  std::shared_ptr<BrowserModel> browser_;
  Gtk::Window window_;
  std::unique_ptr<GmailInboxPanel> panel_;
  // Holds the toasts in the order shown, so a test can also check that there was none.
  std::vector<std::string> toasts_;
};

// Tests the loaded inbox: the connection card, the counters, the two message cards with their
// derived texts, the expansion that survives a reload, and the message box's precedence.
TEST_F(GmailInboxPanelTest, InboxCardsCountersAndExpansion) {
  show();
  // The loading flag is set directly on the service, so no reply has to be scripted for this part.
  service_->isGmailLoading = true;
  redraw();
  EXPECT_NE(find("gmailInbox.loading"), nullptr);
  service_->isGmailLoading = false;
  service_->gmailInbox = GmailInbox::fromJson(inboxJson(false));
  redraw();
  EXPECT_EQ(find("gmailInbox.loading"), nullptr);
  auto* connection = find("gmailConnection");
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(text(*connection, "gmailConnection.title"), "Gmail connected");
  EXPECT_EQ(text(*connection, "gmailConnection.lastScan"), "Last message scanned:  after lunch ");
  EXPECT_EQ(text(*connection, "gmailConnection.badge"), "READ ONLY");
  // Collected in the order of the box's children, so the comparison below checks the order of the
  // counters as well as their values.
  std::vector<std::pair<std::string, std::string>> counters;
  for (auto* counter : find<Gtk::Box>("gmailInbox.counters")->get_children()) {
    counters.emplace_back(text(*counter, "gmailInbox.counter.value"), text(*counter, "gmailInbox.counter.label"));
  }
  // The 7 is the summary's total, not the number of listed messages, which is two. INTERVIEWS
  // reads 0 because the classifications name only "offer".
  EXPECT_EQ(counters, (std::vector<std::pair<std::string, std::string>>{
                          {"7", "MESSAGES"}, {"0", "INTERVIEWS"}, {"1", "OFFERS"}}));

  auto* offer = find("gmailMessage.m1");
  auto* followUp = find("gmailMessage.m2");
  // Both cards are dereferenced from here on, so the test has to stop if either is missing.
  ASSERT_NE(offer, nullptr);
  ASSERT_NE(followUp, nullptr);
  EXPECT_EQ(text(*offer, "gmailMessage.classification"), "OFFER");
  EXPECT_EQ(text(*offer, "gmailMessage.company"), "ACME");
  EXPECT_EQ(text(*offer, "gmailMessage.sender"), "Unknown sender");
  EXPECT_EQ(text(*offer, "gmailMessage.preview"), "An offer");
  EXPECT_EQ(text(*offer, "gmailMessage.action"), "Reply");
  EXPECT_EQ(widget_test::find(*offer, "gmailMessage.due"), nullptr) << "a blank due date has no line";
  EXPECT_EQ(widget_test::find(*offer, "gmailMessage.body"), nullptr) << "collapsed cards hide the full text";
  EXPECT_EQ(text(*followUp, "gmailMessage.classification"), "FOLLOW UP");
  EXPECT_EQ(text(*followUp, "gmailMessage.sender"), "hr@globex.example");
  EXPECT_EQ(text(*followUp, "gmailMessage.preview"), "Let us talk") << "the body stands in for a blank summary";
  EXPECT_EQ(widget_test::find(*followUp, "gmailMessage.actionBox"), nullptr);

  widget_test::find<Gtk::Button>(*offer, "gmailMessage.toggle")->clicked();
  redraw();
  // Looked up again after the redraw, so the test does not depend on the panel keeping the same
  // card widget when it expands. The older followUp pointer is not used after this point either.
  offer = find("gmailMessage.m1");
  EXPECT_EQ(text(*offer, "gmailMessage.body"), "Full offer text");
  EXPECT_EQ(text(*offer, "gmailMessage.toggle.label"), "Show less");
  // This message has no summary, so its preview is already the body "Let us talk"; expanding it
  // must not add a second copy below a dividing line.
  widget_test::find<Gtk::Button>(*find("gmailMessage.m2"), "gmailMessage.toggle")->clicked();
  redraw();
  EXPECT_EQ(widget_test::find(*find("gmailMessage.m2"), "gmailMessage.hairline"), nullptr)
      << "a body that is the preview shows once";
  // A new inbox parsed from the same text. It carries no expansion state of its own, so the panel
  // must have remembered that the message m1 was open.
  service_->gmailInbox = GmailInbox::fromJson(inboxJson(false));
  redraw();
  EXPECT_EQ(text(*find("gmailMessage.m1"), "gmailMessage.body"), "Full offer text") << "expansion survives a reload";

  EXPECT_EQ(panel_->shownMessage(), std::nullopt);
  service_->gmailMessage = std::string("Gmail could not be read.");
  redraw();
  EXPECT_EQ(panel_->shownMessage(), std::optional<std::string>("Gmail could not be read."));
}

// Tests the scan button: a running "track" run shows the spinner and disables it; a run of another
// action only disables it.
TEST_F(GmailInboxPanelTest, ScanButtonFollowsThePipeline) {
  show();
  EXPECT_TRUE(panel_->scanButton().get_sensitive());
  PipelineRun run;
  run.state = "running";
  // Any running action disables the scan, even one that is not the scan itself; the spinner stays
  // hidden because this run is a different action.
  run.action = "discover";
  service_->pipeline = run;
  redraw();
  EXPECT_FALSE(panel_->scanButton().get_sensitive());
  EXPECT_FALSE(panel_->scanSpinner().get_visible());
  // Only the state changes while the action stays "discover", so it is the end of the run that
  // enables the button again.
  run.state = "finished";
  service_->pipeline = run;
  redraw();
  EXPECT_TRUE(panel_->scanButton().get_sensitive());
}

// One use of the switch. Each case expects either one toast or one message, never both: a toast
// when the reply reports the state asked for, a message when it does not.
struct VerificationCase {
  const char* name;
  bool initiallyOn;
  // The body returned for the switch request; its verification_available decides the outcome and
  // the button's next title.
  const char* reply;
  std::vector<std::string> toasts;
  std::optional<std::string> message;
  const char* titleAfter;
};

void PrintTo(const VerificationCase& c, std::ostream* out) { *out << c.name; }

// Takes WithParamInterface instead of TestWithParam because the fixture already derives from
// ::testing::Test, which TestWithParam would bring in a second time.
class GmailVerificationTest : public GmailInboxPanelTest, public ::testing::WithParamInterface<VerificationCase> {};

// Tests the switch end to end: the Context's e-mail is sent, and the toast or the panel's message
// follows the state the service replied with, not the one asked for.
TEST_P(GmailVerificationTest, ToastOnlyForTheRequestedState) {
  const VerificationCase& c = GetParam();
  show();
  service_->gmailInbox = GmailInbox::fromJson(inboxJson(c.initiallyOn));
  redraw();
  auto* toggle = find<Gtk::Button>("gmail.verificationSettings");
  ASSERT_NE(toggle, nullptr);
  // Turning verification on reads the Context first, for its e-mail.
  if (!c.initiallyOn) server_.replyJson(200, kContext);
  // Replies are used up in the order they are scripted, so this one must come after the Context's.
  // When turning off, no Context is read and this is the only reply.
  server_.replyJson(200, c.reply);
  toggle->clicked();
  // Checked before the main loop runs again: the saving state is set by the click itself. Without
  // it the wait below could end before the request had even begun.
  EXPECT_TRUE(panel_->isSavingVerification());
  ASSERT_TRUE(runUntil([&] { return !panel_->isSavingVerification(); }));
  redraw();
  EXPECT_EQ(toasts_, c.toasts);
  EXPECT_EQ(panel_->shownMessage(), c.message);
  const auto received = server_.received();
  // Two requests when turning on, the Context and then the switch; one when turning off. The
  // switch request is last in both cases, and the check also guards back() against an empty list.
  ASSERT_EQ(received.size(), c.initiallyOn ? 1u : 2u);
  const auto sent = json::parse(received.back().body);
  // The click asks for the opposite of the state the inbox showed.
  EXPECT_EQ(sent.at("enabled"), !c.initiallyOn);
  EXPECT_EQ(sent.at("recipient"), c.initiallyOn ? "" : "ada@example.com")
      << "turning on refreshes the Context for its e-mail; turning off sends what is loaded";
  // The title follows the reply: after a refused enable it still offers to enable, and after a
  // refused turn-off it still offers to turn off.
  EXPECT_EQ(find<Gtk::Button>("gmail.verificationSettings")->get_label(), c.titleAfter);
}

// A Workday verification notice waiting for ada@example.org, as the tab shows it at `url`.
const char* kWorkdayNotice = R"(<main><div role="status"><p>An email has been sent to you. Please click the link in
  that email to verify your account before you sign in.</p></div><label for="email">Email Address</label>
  <input type="text" id="email" value="ada@example.org"></main>)";
constexpr const char* kWorkdayPage = "https://acme.wd5.myworkdayjobs.com/en-US/External/login";

// Tests the Workday verification section: shown only while verification is on and the active tab
// shows an employer's Workday page; the lookup lists the e-mails by the time received, or says that
// none matched; the choices hide when the tab shows another page and come back with that page; a
// choice whose e-mail is gone keeps the choices and says so.
TEST_F(GmailInboxPanelTest, WorkdayVerificationSection) {
  show();
  const auto load = [&](const std::string& url) {
    // Shows the notice under the given address without fetching anything from it, so the tab
    // appears to be on an employer's Workday page while the test stays local.
    webkit_web_view_load_alternate_html(browser_->webView(), kWorkdayNotice, url.c_str(), url.c_str());
    // Waits for the address, the end of loading and the browser's main frame, since the page can
    // be read only when all three are there. The address is checked for null first because WebKit
    // gives none before a page is loaded.
    ASSERT_TRUE(runUntil([&] {
      const char* uri = webkit_web_view_get_uri(browser_->webView());
      return uri && url == uri && !webkit_web_view_is_loading(browser_->webView()) &&
             browser_->webFrames().mainFrame();
    }));
    redraw();
  };
  // The Workday page is loaded while verification is off, so the switch alone explains why the
  // section is missing, and turning it on brings the section up without a new load.
  service_->gmailInbox = GmailInbox::fromJson(inboxJson(false));
  load(kWorkdayPage);
  EXPECT_EQ(find("gmail.workdayVerification"), nullptr) << "verification is off";
  service_->gmailInbox = GmailInbox::fromJson(inboxJson(true));
  redraw();
  ASSERT_NE(find("gmail.workdayVerification"), nullptr);
  auto* findButton = find<Gtk::Button>("gmail.findVerificationEmails");
  EXPECT_EQ(findButton->get_label(), "Find verification emails");

  server_.replyJson(200, R"({"found": false, "recipient": "ada@example.org", "choices": []})");
  findButton->clicked();
  // Read right after the click, before the main loop runs, so it shows that the lookup marks
  // itself as running at once and changes the button's label.
  EXPECT_TRUE(panel_->isCheckingVerification());
  EXPECT_EQ(find<Gtk::Button>("gmail.findVerificationEmails")->get_label(), "Checking Gmail…");
  ASSERT_TRUE(runUntil([&] { return !panel_->isCheckingVerification(); }));
  redraw();
  EXPECT_EQ(panel_->shownMessage(), std::optional<std::string>("No recent verification emails matched this Workday page."));

  // The id becomes the end of the choice's widget name. The time is in seconds since the epoch,
  // and the expected text uses the same receivedTime(), so the test does not depend on the
  // machine's time zone.
  server_.replyJson(200, R"({"found": true, "recipient": "ada@example.org",
    "choices": [{"id": "m-1", "received_at": 1765703520}]})");
  find<Gtk::Button>("gmail.findVerificationEmails")->clicked();
  ASSERT_TRUE(runUntil([&] { return !panel_->isCheckingVerification(); }));
  redraw();
  // A lookup that finds something also clears the message left by the one before.
  EXPECT_EQ(panel_->shownMessage(), std::nullopt);
  auto* choice = find<Gtk::Button>("gmail.verificationChoice.m-1");
  ASSERT_NE(choice, nullptr);
  // Beside counters that count application e-mails only, the choice names what it is.
  EXPECT_EQ(widget_test::labelText(*choice, "gmail.verificationChoiceText"),
            "Verification email received " + inbox_rules::receivedTime(Date{std::chrono::seconds(1765703520)}));

  // Only the query differs, which is enough to hide the choices: they belong to the full address,
  // not to the host. The section stays, as this is still a Workday page.
  load(std::string(kWorkdayPage) + "?step=2");
  EXPECT_NE(find("gmail.workdayVerification"), nullptr);
  EXPECT_EQ(find("gmail.verificationChoice.m-1"), nullptr) << "another page of the tab";
  // No reply is scripted for this step, so the choice must come from what the panel kept for this
  // address.
  load(kWorkdayPage);
  ASSERT_NE(find("gmail.verificationChoice.m-1"), nullptr) << "the same page again, without a new lookup";

  // Opening a choice asks the service again, and this time the e-mail is not found. The reply also
  // leaves out the list of choices, which must not empty the one on show.
  server_.replyJson(200, R"({"found": false, "recipient": "ada@example.org"})");
  find<Gtk::Button>("gmail.verificationChoice.m-1")->clicked();
  ASSERT_TRUE(runUntil([&] { return !panel_->isCheckingVerification(); }));
  redraw();
  EXPECT_EQ(panel_->shownMessage(), std::optional<std::string>(kVerificationEmailGone));
  EXPECT_NE(find("gmail.verificationChoice.m-1"), nullptr) << "the choices stay for another try";
  EXPECT_TRUE(toasts_.empty());

  // Loaded directly because the helper always shows the Workday notice. The wait is for the
  // section to go, which happens on the main loop after the page has changed.
  webkit_web_view_load_html(browser_->webView(), "<p>Elsewhere</p>", "http://example.test/");
  EXPECT_TRUE(runUntil([&] { return find("gmail.workdayVerification") == nullptr; })) << "not a Workday page";
  EXPECT_FALSE(browser_->signIn().activeWorkdayVerificationPage());
}

// Both directions, each with a reply that agrees with the request and one that does not. The body
// with verification_available true is a success when turning on and a refusal when turning off, so
// the same reply leads to a toast in one case and a message in the other.
INSTANTIATE_TEST_SUITE_P(
    Gmail, GmailVerificationTest,
    ::testing::Values(
        VerificationCase{"enabled", false, R"({"verification_available":true})",
                         {"Employer email verification enabled"}, std::nullopt, "Turn off employer email verification"},
        VerificationCase{"enable_refused", false, R"({"verification_available":false})", {},
                         std::string("Employer email verification is not available. Check that Gmail is connected and "
                                     "that your Gmail address matches the application email in Context."),
                         "Enable employer email verification"},
        VerificationCase{"turned_off", true, R"({"verification_available":false})",
                         {"Employer email verification turned off"}, std::nullopt,
                         "Enable employer email verification"},
        VerificationCase{"turn_off_refused", true, R"({"verification_available":true})", {},
                         std::string("Employer email verification is still on; the local service did not turn it off."),
                         "Turn off employer email verification"}),
    [](const ::testing::TestParamInfo<VerificationCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavix
