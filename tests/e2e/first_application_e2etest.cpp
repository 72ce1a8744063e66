// A user's first application, end to end: the real application (its window, account gate and
// workspace) against the cloud stand-in and the Corvane stand-in it launches itself, with the demo
// queue's job sites served by the fixture server through its proxy. The test finds controls as a
// user does, by their visible titles and accessibility names, and checks at each step what the
// user sees: labels, the toast, and the values the page itself holds. Screens are saved under
// build/screenshots/e2e-*.png.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "app/content_view.h"
#include "app/development_proxy.h"
#include "app/tavix_application.h"
#include "app/widget_test_support.h"
#include "browser/browser_model.h"
#include "cloud/cloud_test_support.h"
#include "platform/async/spawn.h"
#include "platform/bundle/bundle.h"
#include "platform/files/files.h"
#include "service/desktop_service.h"
#include "support/browser/fixture_server.h"
#include "ui/plan_metric.h"
#include "ui/queue_views.h"
#include "ui/sidebar.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;
using namespace widget_test;
using json = nlohmann::json;

constexpr const char* kEmail = "avery.quinn@example.com";
constexpr const char* kPassword = "Correct-Horse-42!";
constexpr const char* kApplicationAddress = "http://boards.greenhouse.io/fabrikam/jobs/4012345#app";
constexpr const char* kEditedPhone = "+1 720 555 0199";
// The base résumé the Corvane stand-in hands out with the demo job's documents.
constexpr const char* kResumeName = "Avery-Quinn-Resume.pdf";
constexpr const char* kRecorded = "Application recorded and moved to Applied.";
constexpr const char* kFilled = "Filled approved fields and attached the résumé. Review the application before applying.";
// ---- Finding things as a user sees them ----

void walk(Gtk::Widget& root, const std::function<void(Gtk::Widget&)>& visit) {
  visit(root);
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (auto* child : container->get_children()) walk(*child, visit);
  }
}

bool shown(Gtk::Widget& widget) { return widget.is_visible() && widget.get_mapped(); }

// The texts of the labels under `root` that are on screen, in tree order.
std::vector<std::string> shownTexts(Gtk::Widget& root) {
  std::vector<std::string> texts;
  walk(root, [&](Gtk::Widget& widget) {
    auto* label = dynamic_cast<Gtk::Label*>(&widget);
    if (label && shown(*label) && !label->get_text().empty()) texts.push_back(label->get_text());
  });
  return texts;
}

bool showsText(Gtk::Widget& root, const std::string& text) {
  const auto texts = shownTexts(root);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Every window on screen: the main window and the sheets and dialogs over it.
std::vector<Gtk::Window*> windowsOnScreen() {
  std::vector<Gtk::Window*> windows;
  for (auto* window : Gtk::Window::list_toplevels()) {
    if (shown(*window)) windows.push_back(window);
  }
  return windows;
}

// The on-screen button, in any window, whose own label or one of whose labels reads `title`.
Gtk::Button* buttonTitled(const std::string& title) {
  Gtk::Button* found = nullptr;
  for (auto* window : windowsOnScreen()) {
    walk(*window, [&](Gtk::Widget& widget) {
      auto* button = dynamic_cast<Gtk::Button*>(&widget);
      if (found || !button || !shown(*button)) return;
      if (button->get_label() == title || showsText(*button, title)) found = button;
    });
  }
  return found;
}

// Whether any window on screen shows a label reading `text`.
bool onScreen(const std::string& text) {
  for (auto* window : windowsOnScreen()) {
    if (showsText(*window, text)) return true;
  }
  return false;
}

// The on-screen widget whose accessibility name is `name`.
template <class W = Gtk::Widget>
W* accessibleNamed(Gtk::Widget& root, const std::string& name) {
  W* found = nullptr;
  walk(root, [&](Gtk::Widget& widget) {
    if (found || !shown(widget)) return;
    auto accessible = widget.get_accessible();
    if (accessible && accessible->get_name() == name) found = dynamic_cast<W*>(&widget);
  });
  return found;
}

// Presses a button the way a click does: only an enabled button reacts.
void press(Gtk::Button* button, const std::string& title) {
  ASSERT_NE(button, nullptr) << "no button \"" << title << "\" on screen";
  ASSERT_TRUE(button->get_sensitive()) << "\"" << title << "\" is disabled";
  button->clicked();
}

struct FirstApplication : ::testing::Test {
  static void SetUpTestSuite() {
    const std::string setup = std::string(TAVIX_SOURCE_DIR) + "/standins/corvane-runtime/setup";
    ASSERT_EQ(std::system(setup.c_str()), 0);
  }

  test::CloudStandIn cloud;
  test::TempFolder home;
  testing::FixtureServer sites;
  Glib::RefPtr<TavixApplication> application;

  void SetUp() override {
    initGtkmm();
    // The account exists and has finished its onboarding; the user only signs in.
    cloud.configure({{"onboarding_complete", true}});
    cloud.createAccount(kEmail, kPassword);
    // A development bundle: the application reaches the cloud stand-in and runs the checkout's
    // Corvane stand-in, whose queue starts as the demo queue in a folder of this run. Its web views
    // reach the job-site hosts through the fixture proxy that the bundle names, as under tools/run.
    json info = {{"CFBundleIdentifier", "com.tavix.app"}, {development_proxy::kInfoKey, sites.proxyUri()}};
    std::ofstream(home.path() / "Info.json") << info.dump();
    std::ofstream(home.path() / "HostedConfiguration.json") << R"({"APIURL": ")" + cloud.api() + R"("})";
    Bundle::setMain(std::make_shared<const Bundle>(home.path(), true));
    setenv("CORVANE_DIR", (home.path() / "corvane").c_str(), 1);
    setenv("TAVIX_REVIEW_DIRECTORY", (home.path() / "reviews").c_str(), 1);

    application = TavixApplication::create("com.tavix.app.test.e2e", Gio::APPLICATION_NON_UNIQUE);
    ASSERT_TRUE(application->register_application());
    application->activate();
    ASSERT_TRUE(runUntil([&] { return application->mainWindow() && application->mainWindow()->get_mapped(); }));
  }
  void TearDown() override {
    if (application) application->quit();
    settle();
  }

  Gtk::Window& window() { return *application->mainWindow(); }
  ContentView* workspace() { return find<ContentView>(window(), "workspace"); }
  std::string toast() {
    auto* label = find<Gtk::Label>(window(), "workspace.toast");
    auto* revealer = label ? dynamic_cast<Gtk::Revealer*>(label->get_parent()) : nullptr;
    return revealer && revealer->get_reveal_child() ? std::string(label->get_text()) : "";
  }
  void snap(const std::string& name) { screenshot(window(), "e2e-" + name); }

  // The answer-review card's status note as the user reads it, and whether it is a warning;
  // empty while the card shows none (while it works it shows a progress line instead).
  struct CardNote {
    std::string text;
    bool warning = false;
  };
  CardNote cardNote() {
    CardNote note;
    walk(*find(window(), "workspace.detail"), [&](Gtk::Widget& widget) {
      auto* shownNote = dynamic_cast<StatusNote*>(&widget);
      if (!note.text.empty() || !shownNote || !shown(*shownNote) || !shownNote->get_parent() ||
          shownNote->get_parent()->get_name() != "planCard.status") {
        return;
      }
      note = {shownNote->message().get_text(), shownNote->icon() == "exclamationmark.triangle.fill"};
    });
    return note;
  }
  // What the user reads when a step does not come: the card's note and the toast.
  std::string seen() { return "card: \"" + cardNote().text + "\", toast: \"" + toast() + "\""; }

  // The active tab of the main browser: the tab the user looks at.
  std::shared_ptr<BrowserModel> shownTab() { return workspace()->mainBrowser()->activeBrowser(); }
  // Runs `body` in the page the user looks at and answers its result.
  json page(const std::string& body) { return blockOn(shownTab()->callInMainFrame(body)); }
  std::string pageValue(const std::string& selector) {
    return page("return document.querySelector('" + selector + "').value;").get<std::string>();
  }

  // The text of the answer-review card's editor whose question reads `question`.
  static Gtk::TextView* answerEditor(Gtk::Widget& card, const std::string& question) {
    Gtk::TextView* found = nullptr;
    walk(card, [&](Gtk::Widget& widget) {
      if (found || widget.get_name() != "answerEditor" || !shown(widget)) return;
      if (labelText(widget, "answerEditor.question") == question) found = find<Gtk::TextView>(widget, "answerEditor.text");
    });
    return found;
  }

  // The queue card whose title reads `title`.
  JobRow* card(const std::string& title) {
    for (auto* row : workspace()->sidebar().rows()) {
      if (showsText(*row, title)) return row;
    }
    return nullptr;
  }
};

TEST_F(FirstApplication, SignInSelectScanEditFillReviewApplyAndSeeItApplied) {
  // ---- Sign in ----
  ASSERT_TRUE(runUntil([&] { return buttonTitled("Sign in to Tavix") != nullptr; }));
  snap("sign-in");
  find<Gtk::Entry>(window(), "auth.email")->set_text(kEmail);
  find<Gtk::Entry>(window(), "auth.password")->set_text(kPassword);
  press(buttonTitled("Sign in to Tavix"), "Sign in to Tavix");

  // ---- The workspace opens and shows the demo queue ----
  ASSERT_TRUE(runUntil([&] {
    return workspace() && find(*workspace(), "launch.overlay") == nullptr && card("Backend Engineer") != nullptr;
  })) << (workspace() ? labelText(*workspace(), "launch.detail") : "no workspace");
  settle();
  EXPECT_TRUE(showsText(*card("Backend Engineer"), "FABRIKAM"));
  EXPECT_NE(card("Data Analyst"), nullptr);
  snap("queue");

  // ---- Select the job: its application opens in a tab of the main browser ----
  card("Backend Engineer")->click();
  // The tab is there, the page has stopped loading (the control reads "Reload page", not "Stop
  // loading") and its scripts are ready, which no widget shows.
  ASSERT_TRUE(runUntil([&] {
    auto* select = accessibleNamed<Gtk::Button>(window(), "Select tab: Backend Engineer");
    auto tab = shownTab();
    return select && accessibleNamed(window(), "Reload page") && tab->applicationPageLoaded &&
           tab->title.get() == "Job Application for Backend Engineer at Fabrikam";
  })) << shownTab()->address.get();
  settle();
  EXPECT_EQ(std::string(accessibleNamed<Gtk::Entry>(window(), "Web address")->get_text()), kApplicationAddress);
  EXPECT_EQ(page("return document.querySelector('h1').textContent;"), "Backend Engineer");
  EXPECT_EQ(pageValue("#first_name"), "");
  snap("application-page");
  auto tab = shownTab();

  // The inspector beside the page shows the job.
  auto& inspector = *find(window(), "workspace.detail");
  EXPECT_TRUE(showsText(inspector, "Backend Engineer"));

  // ---- Scan: the plan answers the form from the applicant's Context ----
  press(buttonTitled("Scan application fields"), "Scan application fields");
  // The card lists the planned answers and the scan row offers to scan again.
  Gtk::TextView* phone = nullptr;
  ASSERT_TRUE(runUntil([&] {
    return cardNote().warning || ((phone = answerEditor(inspector, "Phone")) != nullptr && buttonTitled("Scan again"));
  })) << seen();
  ASSERT_NE(phone, nullptr) << seen();
  EXPECT_TRUE(showsText(*find(inspector, "planCard.metrics"), "READY"));
  snap("planned");

  // ---- Read and edit one planned answer: the card shows Phone from Context; the user types anew ----
  EXPECT_EQ(std::string(phone->get_buffer()->get_text()), "+1 303 555 0142");
  phone->get_buffer()->set_text(kEditedPhone);
  settle();
  EXPECT_EQ(std::string(answerEditor(inspector, "Phone")->get_buffer()->get_text()), kEditedPhone);

  // ---- Fill: the page holds the planned answers, the edited one as edited, and the résumé ----
  ASSERT_TRUE(runUntil([&] { return buttonTitled("Scan again") != nullptr; }));
  press(buttonTitled("Fill fields + attach résumé"), "Fill fields + attach résumé");
  // The fill rescans and fills until the form stops changing (the card notes each pass), then says so.
  ASSERT_TRUE(runUntil([&] { return cardNote().text == kFilled || cardNote().warning; })) << seen();
  EXPECT_EQ(cardNote().text, kFilled) << seen();
  EXPECT_EQ(pageValue("#first_name"), "Avery");
  EXPECT_EQ(pageValue("#last_name"), "Quinn");
  EXPECT_EQ(pageValue("#email"), kEmail);
  EXPECT_EQ(pageValue("#phone"), kEditedPhone);
  EXPECT_EQ(pageValue("#current_company"), "Adventure Works");
  EXPECT_EQ(page("return document.querySelector('#resume').files[0]?.name || '';"), kResumeName);
  snap("filled");

  // ---- Review: the panel says nothing is missing ----
  ASSERT_TRUE(runUntil([&] { return buttonTitled("Review & apply") != nullptr; }));
  press(buttonTitled("Review & apply"), "Review & apply");
  // While the review runs its button reads "Checking…"; then "Apply".
  ASSERT_TRUE(runUntil([&] { return onScreen("Application ready") && buttonTitled("Apply"); })) << [&] {
    std::string texts;
    for (auto* sheet : windowsOnScreen()) {
      if (sheet->get_name() == "review.window") texts = ::testing::PrintToString(shownTexts(*sheet));
    }
    return texts + " " + seen();
  }();
  settle();
  EXPECT_TRUE(onScreen("Backend Engineer · Fabrikam"));
  EXPECT_TRUE(onScreen("Required fields and the tailored résumé were detected. Review your answers on the page. "
                       "Apply will submit this application."));
  for (auto* sheet : windowsOnScreen()) {
    if (sheet->get_name() == "review.window") screenshot(*sheet, "e2e-review");
  }

  // ---- Apply: the site's submit control sends the form once; the employer confirms ----
  press(buttonTitled("Apply"), "Apply");
  ASSERT_TRUE(runUntil([&] { return cardNote().text == kRecorded || cardNote().warning; }))
      << seen() << " at " << webkit_web_view_get_uri(tab->webView());
  EXPECT_EQ(cardNote().text, kRecorded);
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(page("return document.querySelector('h1').textContent;"), "Thank you for applying.");
  EXPECT_EQ(page("return document.querySelector('#sent_phone').textContent;"), std::string("Phone: ") + kEditedPhone);
  snap("confirmation");

  // ---- The job leaves the queue and is listed under Applied ----
  auto& sidebar = workspace()->sidebar();
  ASSERT_TRUE(runUntil([&] { return onScreen("Applied today 1") && showsText(inspector, "APPLIED"); }));
  EXPECT_EQ(card("Backend Engineer"), nullptr);
  press(buttonTitled("Applied"), "Applied");
  ASSERT_TRUE(runUntil([&] { return workspace()->filters().selectedFilter == "Applied" && card("Backend Engineer"); }));
  settle();
  EXPECT_EQ(sidebar.rows().size(), 1u);
  EXPECT_EQ(labelText(*card("Backend Engineer"), "job.facts").rfind("applied", 0), 0u)
      << labelText(*card("Backend Engineer"), "job.facts");
  snap("applied");
}

}  // namespace
}  // namespace tavix
