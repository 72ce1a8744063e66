// What the end-to-end journeys share: finding controls as a user does (by their visible titles and
// accessibility names), and the application itself started against the cloud stand-in, the
// Corvane stand-in it launches and the demo queue's job sites behind the fixture proxy.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "app/content_view.h"
#include "app/development_proxy.h"
#include "app/workspace_presentations.h"
#include "app/tavix_application.h"
#include "app/widget_test_support.h"
#include "browser/browser_model.h"
#include "browser/fill/form_filler.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "cloud/cloud_test_support.h"
#include "cloud/hosted_account_model.h"
#include "platform/async/spawn.h"
#include "platform/bundle/bundle.h"
#include "platform/files/files.h"
#include "service/desktop_service.h"
#include "support/browser/fixture_server.h"
#include "ui/copilot/plan_metric.h"
#include "ui/sidebar/queue_views.h"
#include "ui/sidebar/sidebar.h"

namespace tavix::e2e {

using namespace std::chrono_literals;
using namespace widget_test;
using json = nlohmann::json;

// The password the journeys' accounts are created with.
inline constexpr const char* kPassword = "Correct-Horse-42!";
// The Workday fixture's "My Experience" step, a posting the journeys add by its link.
inline constexpr const char* kWorkdayPosting =
    "http://acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/"
    "native-widgets.html";

// ---- Finding things as a user sees them ----

// A one-page PDF whose text is `lines`, one a line: the résumé a journey's applicant uploads.
inline std::string textPdf(const std::vector<std::string>& lines) {
  std::string text = "BT";
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? " T* (" : " (") + lines[i] + ") Tj";
  text += " ET\n";
  return "%PDF-1.4\n1 0 obj\n<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text +
         "endstream\nendobj\n%%EOF\n";
}

inline void walk(Gtk::Widget& root, const std::function<void(Gtk::Widget&)>& visit) {
  visit(root);
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (auto* child : container->get_children()) walk(*child, visit);
  }
}

inline bool shown(Gtk::Widget& widget) { return widget.is_visible() && widget.get_mapped(); }

// The texts of the labels under `root` that are on screen, in tree order.
inline std::vector<std::string> shownTexts(Gtk::Widget& root) {
  std::vector<std::string> texts;
  walk(root, [&](Gtk::Widget& widget) {
    auto* label = dynamic_cast<Gtk::Label*>(&widget);
    if (label && shown(*label) && !label->get_text().empty()) texts.push_back(label->get_text());
  });
  return texts;
}

inline bool showsText(Gtk::Widget& root, const std::string& text) {
  const auto texts = shownTexts(root);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Every window on screen: the main window and the sheets and dialogs over it.
inline std::vector<Gtk::Window*> windowsOnScreen() {
  std::vector<Gtk::Window*> windows;
  for (auto* window : Gtk::Window::list_toplevels()) {
    if (shown(*window)) windows.push_back(window);
  }
  return windows;
}

// The on-screen button, in any window, whose own label or one of whose labels reads `title`.
inline Gtk::Button* buttonTitled(const std::string& title) {
  Gtk::Button* found = nullptr;
  for (auto* window : windowsOnScreen()) {
    walk(*window, [&](Gtk::Widget& widget) {
      auto* button = dynamic_cast<Gtk::Button*>(&widget);
      if (found || !button || !shown(*button)) return;
      if (button->get_label().raw() == title || showsText(*button, title)) found = button;
    });
  }
  return found;
}

// Whether any window on screen shows a label reading `text`.
inline bool onScreen(const std::string& text) {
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
    if (accessible && accessible->get_name().raw() == name) found = dynamic_cast<W*>(&widget);
  });
  return found;
}

// Presses a button the way a click does: only an enabled button reacts.
inline void press(Gtk::Button* button, const std::string& title) {
  ASSERT_NE(button, nullptr) << "no button \"" << title << "\" on screen";
  ASSERT_TRUE(button->get_sensitive()) << "\"" << title << "\" is disabled";
  button->clicked();
}

// ---- The application against the stand-ins ----

struct Journey : ::testing::Test {
  static void SetUpTestSuite() {
    const std::string setup = std::string(TAVIX_SOURCE_DIR) + "/standins/corvane-runtime/setup";
    ASSERT_EQ(std::system(setup.c_str()), 0);
  }

  test::CloudStandIn cloud;
  test::TempFolder home;
  // The sites' mail goes to a spool the Corvane stand-in reads as the applicant's Gmail inbox.
  testing::FixtureServer sites{{}, home.path() / "mail-spool.jsonl"};
  Glib::RefPtr<TavixApplication> application;

  // Opens the application's window. A development bundle: the application reaches the cloud
  // stand-in and runs the checkout's Corvane stand-in, whose queue starts as the demo queue in a
  // folder of this run. Its web views reach the job-site hosts through the fixture proxy that the
  // bundle names, as under tools/run, over https too with the proxy's certificate.
  // The fixture sites' certificate in a PEM file of this run, written on first use.
  std::filesystem::path sitesCertificate() {
    const std::filesystem::path file = home.path() / "sites-certificate.pem";
    if (std::filesystem::exists(file)) return file;
    gchar* pem = nullptr;
    g_object_get(sites.tlsCertificate(), "certificate-pem", &pem, nullptr);
    std::ofstream(file) << (pem ? pem : "");
    g_free(pem);
    return file;
  }

  void launch() {
    initGtkmm();
    // Without animations: the runs' spinners and progress lines would redraw the window every
    // frame for as long as a run goes on, and no journey checks motion; the application takes its
    // reduced-motion ways (the tour's tips and the copilot's scroll placed at once).
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    json info = {{"CFBundleIdentifier", "com.tavix.app"},
                 {development_proxy::kInfoKey, sites.proxyUri()},
                 {development_proxy::kCertificateKey, sitesCertificate().string()},
                 // The Phenom fixture's fields keep only a person's typing; as under tools/run, its
                 // host is named the Phenom careers site, whose fields the app types into natively.
                 {"TavixPhenomCareersHost", "careers.tavix-test-phenom.test"}};
    std::ofstream(home.path() / "Info.json") << info.dump();
    std::ofstream(home.path() / "HostedConfiguration.json") << R"({"APIURL": ")" + cloud.api() + R"("})";
    Bundle::setMain(std::make_shared<const Bundle>(home.path(), true));
    setenv("CORVANE_DIR", (home.path() / "corvane").c_str(), 1);
    setenv("TAVIX_FIXTURE_MAIL_SPOOL", sites.sites().mailSpool().c_str(), 1);
    setenv("TAVIX_REVIEW_DIRECTORY", (home.path() / "reviews").c_str(), 1);
    // The Corvane stand-in reads the postings of jobs added by their address through the same proxy.
    setenv("TAVIX_FIXTURE_SITES_PROXY", sites.proxyUri().c_str(), 1);
    setenv("TAVIX_FIXTURE_SITES_CA", sitesCertificate().c_str(), 1);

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
          shownNote->get_parent()->get_name().raw() != "planCard.status") {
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

  // The answer-review card's editor (the whole row) whose question reads `question`.
  static Gtk::Widget* answerRow(Gtk::Widget& card, const std::string& question) {
    Gtk::Widget* found = nullptr;
    walk(card, [&](Gtk::Widget& widget) {
      if (found || widget.get_name().raw() != "answerEditor" || !shown(widget)) return;
      if (labelText(widget, "answerEditor.question") == question) found = &widget;
    });
    return found;
  }
  // The text of the answer-review card's editor whose question reads `question`.
  static Gtk::TextView* answerEditor(Gtk::Widget& card, const std::string& question) {
    Gtk::Widget* row = answerRow(card, question);
    return row ? find<Gtk::TextView>(*row, "answerEditor.text") : nullptr;
  }

  // The queue card whose title reads `title`.
  JobRow* card(const std::string& title) {
    for (auto* row : workspace()->sidebar().rows()) {
      if (showsText(*row, title)) return row;
    }
    return nullptr;
  }

  // Waits for the workspace, its launch over and `shows` on screen (the queue loaded as the journey
  // expects it), then leaves the guided tour.
  void waitForWorkspace(const std::function<bool()>& shows) {
    ASSERT_TRUE(runUntil([&] { return workspace() && find(*workspace(), "launch.overlay") == nullptr && shows(); }))
        << (workspace() ? labelText(*workspace(), "launch.detail") + " applicant \"" +
                              labelText(window(), "sidebar.applicantName") + "\""
                        : "no workspace");
    settle();
    ASSERT_NO_FATAL_FAILURE(leaveGuidedTour());
  }

  // Waits for the workspace with the demo queue on screen: a demo account's.
  void waitForDemoQueue() {
    ASSERT_NO_FATAL_FAILURE(waitForWorkspace([&] { return card("Backend Engineer") != nullptr; }));
  }

  // A new account is offered the guided tour over the workspace; these journeys leave it as a
  // user who knows the way does, with "Exit guide", so its card covers no part of the page.
  void leaveGuidedTour() {
    if (!HostedAccountModel::shared().showPortalTour.get()) return;
    Gtk::Button* exit = nullptr;
    ASSERT_TRUE(runUntil([&] { return (exit = find<Gtk::Button>(*workspace(), "portalTour.skip")) != nullptr; }));
    press(exit, "Exit guide");
    ASSERT_TRUE(runUntil([&] { return find(*workspace(), "portalTour.card") == nullptr; }));
    settle();
  }

  // Signs in to an existing account from the account gate.
  void signIn(const std::string& email) {
    ASSERT_TRUE(runUntil([&] { return buttonTitled("Sign in to Tavix") != nullptr; }));
    snap("sign-in");
    find<Gtk::Entry>(window(), "auth.email")->set_text(email);
    find<Gtk::Entry>(window(), "auth.password")->set_text(kPassword);
    press(buttonTitled("Sign in to Tavix"), "Sign in to Tavix");
  }

  // Waits for the demo queue, then opens the Backend Engineer application in a tab of the main
  // browser and waits until its page has loaded and its scripts are ready.
  void openBackendEngineer() {
    ASSERT_NO_FATAL_FAILURE(waitForDemoQueue());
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
  }

  // Adds a posting by its link through "Add a job URL" and waits until the main browser shows its
  // page, loaded.
  void addJobByLink(const std::string& link) {
    press(find<Gtk::Button>(window(), "sidebar.addJob"), "Add a job URL");
    auto& presented = workspace()->presentations();
    ASSERT_TRUE(runUntil([&] { return presented.addJobWindow() && shown(*presented.addJobWindow()); }));
    presented.addJobSheet()->urlField().get_buffer()->set_text(link);
    settle();
    press(find<Gtk::Button>(*presented.addJobWindow(), "addJob.submit"), "Add");
    ASSERT_TRUE(runUntil([&] {
      const char* address = webkit_web_view_get_uri(shownTab()->webView());
      return address && std::string(address) == link && shownTab()->applicationPageLoaded &&
             !shownTab()->isLoading.get();
    })) << shownTab()->address.get() << " " << seen();
    settle();
  }

  // The on-screen sheet whose content carries `name`, or none. A sheet is a window over another
  // (transient for it); the main window under it, whose tree is the largest, is not looked into, as
  // the runs' waits ask for their sheets between every turn of the main loop.
  static Gtk::Window* sheetShowing(const std::string& name) {
    for (auto* sheet : windowsOnScreen()) {
      if (sheet->get_transient_for() != nullptr && find(*sheet, name)) return sheet;
    }
    return nullptr;
  }

  // Answers the employer's account sheet while it shows: `password` typed (and confirmed where the
  // sheet asks) and sent with Return, as the user does.
  void answerWorkdayAccount(const std::string& password) {
    Gtk::Window* account = sheetShowing("workday.signIn");
    if (!account) return;
    find<Gtk::Entry>(*account, "workday.password")->set_text(password);
    auto* confirmation = find<Gtk::Entry>(*account, "workday.confirmPassword");
    Gtk::Entry* last = confirmation && shown(*confirmation) ? confirmation : find<Gtk::Entry>(*account, "workday.password");
    if (last == confirmation) confirmation->set_text(password);
    last->grab_focus();
    settle();
    pressKey(*last, GDK_KEY_Return);
    ASSERT_TRUE(runUntil([] { return sheetShowing("workday.signIn") == nullptr; }));
  }

  // Opens the review of the filled application ("Review & apply") and waits for its verdict
  // "Application ready" with the Apply button (while the review runs, the button reads "Checking…").
  void openReadyReview() {
    ASSERT_TRUE(runUntil([&] {
      auto* review = buttonTitled("Review & apply");
      return review && review->get_sensitive();
    })) << seen() << " preparing " << shownTab()->preparation().isPreparingApplication.get() << " reviewing "
        << shownTab()->review().isReviewingApplication.get() << " filling " << shownTab()->fill().isFillingSafeFields.get();
    press(buttonTitled("Review & apply"), "Review & apply");
    ASSERT_TRUE(runUntil([&] { return onScreen("Application ready") && buttonTitled("Apply"); })) << [&] {
      std::string texts;
      for (auto* sheet : windowsOnScreen()) {
        if (sheet->get_name() == "review.window") texts = ::testing::PrintToString(shownTexts(*sheet));
      }
      return texts + " " + seen();
    }();
    settle();
  }
};

}  // namespace tavix::e2e
