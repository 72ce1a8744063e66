// The application's windows and screens, driven in-process under Xvfb by finding widgets by name.
// Every screen is saved as a PNG under build/screenshots/ for a person to look at.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "app/content_view.h"
#include "browser/browser_model.h"
#include "app/widget_test_support.h"
#include "app/launch_overlay.h"
#include "app/tavix_application.h"
#include "cloud/cloud_test_support.h"
#include "cloud/memory_refresh_token_store.h"
#include "cloud/hosted_account_model.h"
#include "model/wire_context.h"
#include "platform/async/spawn.h"
#include "platform/bundle/bundle.h"
#include "platform/settings/user_defaults.h"
#include "service/desktop_service.h"
#include "ui/theme/app_theme.h"
#include "ui/account/onboarding_controls.h"
#include "ui/account/onboarding_view.h"
#include "ui/sidebar/sidebar.h"
#include "ui/account/tavix_root_view.h"
#include "updates/app_update_model.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;
using namespace widget_test;

// The actions of every item of `model`, its sections and submenus included, in menu order.
void collectActions(const Glib::RefPtr<Gio::MenuModel>& model, std::vector<std::string>& actions) {
  for (int item = 0; item < model->get_n_items(); ++item) {
    const Glib::VariantBase action = model->get_item_attribute(item, Gio::MENU_ATTRIBUTE_ACTION, Glib::VARIANT_TYPE_STRING);
    if (action) actions.push_back(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(action).get());
    for (const Gio::MenuLink link : {Gio::MENU_LINK_SECTION, Gio::MENU_LINK_SUBMENU}) {
      if (auto inner = model->get_item_link(item, link)) collectActions(inner, actions);
    }
  }
}

// The header bar's menu buttons by name, with the actions of their menus.
std::map<std::string, std::vector<std::string>> headerMenus(Gtk::HeaderBar& header) {
  std::map<std::string, std::vector<std::string>> menus;
  for (auto* child : header.get_children()) {
    auto* button = dynamic_cast<Gtk::MenuButton*>(child);
    if (!button || !button->get_menu_model()) continue;
    collectActions(button->get_menu_model(), menus[button->get_name()]);
  }
  return menus;
}

// ---- Window lifecycle and menus ----

TEST(MainWindow, HidesOnCloseAndComesBackOnTheNextActivation) {
  UserDefaults::setStandard(UserDefaults::inMemory());
  auto application = TavixApplication::create("com.tavix.app.test.lifecycle", Gio::APPLICATION_NON_UNIQUE);
  application->setRootFactory([] { return std::make_unique<Gtk::Label>("root"); });
  ASSERT_TRUE(application->register_application());
  application->activate();
  settle();
  MainWindow* window = application->mainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->is_visible());
  EXPECT_EQ(std::string(window->get_title()), "Tavix");
  int width = 0, height = 0;
  window->get_default_size(width, height);
  EXPECT_EQ(width, 1440);
  EXPECT_EQ(height, 900);
  // The content cannot be made smaller than 1180 x 720, and at that size the whole window, header
  // bar included, fits a 1366 x 768 screen: the menus live in the header bar, with no menu bar.
  window->resize(600, 400);
  ASSERT_TRUE(runUntil([&] { return window->get_width() > 0; }));
  settle();
  ASSERT_NE(window->get_child(), nullptr);
  EXPECT_GE(window->get_child()->get_allocated_width(), 1180);
  EXPECT_GE(window->get_child()->get_allocated_height(), 720);
  EXPECT_FALSE(window->get_show_menubar());
  EXPECT_LE(window->get_window()->get_width(), 1366);
  // From the header bar's top to the content's bottom (the frame the desktop draws around a window,
  // its shadow, lies outside the screen space the window takes).
  int contentX = 0, contentTop = 0;
  ASSERT_TRUE(window->get_child()->translate_coordinates(window->headerBar(), 0, 0, contentX, contentTop));
  EXPECT_LE(contentTop + window->get_child()->get_allocated_height(), 768)
      << "header bar and menus take " << contentTop << " above the content";

  // Every command of the menus is in the header bar: the Browser and Auto Apply menus, and the
  // primary menu with the application's own commands; each names an action of the application.
  const auto menus = headerMenus(window->headerBar());
  using Actions = std::vector<std::string>;
  EXPECT_EQ(menus, (std::map<std::string, Actions>{
                       {"main.menu.Browser", {"app.open-location", "app.reload", "app.go-back", "app.go-forward"}},
                       {"main.menu.Auto Apply", {"app.use-autofill"}},
                       {"main.primaryMenu", {"app.check-for-updates", "app.preferences", "app.walkthrough", "app.quit"}}}));
  for (const auto& [button, actions] : menus) {
    EXPECT_TRUE(visible(find(window->headerBar(), button))) << button;
    for (const auto& action : actions) EXPECT_TRUE(application->lookup_action(action.substr(4))) << action;
  }
  EXPECT_EQ(application->get_accels_for_action("app.preferences"), std::vector<Glib::ustring>{"<Primary>comma"});
  EXPECT_EQ(application->get_accels_for_action("app.quit"), std::vector<Glib::ustring>{"<Primary>q"});
  EXPECT_EQ(application->get_accels_for_action("app.open-location"), std::vector<Glib::ustring>{"<Primary>l"});
  screenshot(*window, "main-window-minimum");

  window->close();
  settle();
  EXPECT_FALSE(window->is_visible());
  EXPECT_EQ(application->mainWindow(), window);
  application->activate();
  settle();
  EXPECT_EQ(application->mainWindow(), window);  // never a second window
  EXPECT_TRUE(window->is_visible());

  // Accelerators of the Browser menu.
  EXPECT_FALSE(application->get_accels_for_action("app.reload").empty());
  const auto back = application->get_accels_for_action("app.go-back");
  EXPECT_EQ(back.size(), 2u);
  // The Browser commands reach the browser column through the one notification.
  std::vector<std::string> commands;
  sigc::connection connection = workspaceBrowserCommandNotification().connect([&](const std::string& raw) { commands.push_back(raw); });
  application->activate_action("reload");
  application->activate_action("go-forward");
  connection.disconnect();
  EXPECT_EQ(commands, (std::vector<std::string>{"reload", "goForward"}));
  EXPECT_EQ(workspaceBrowserCommandFromRawValue("openLocation"), WorkspaceBrowserCommand::openLocation);
  EXPECT_FALSE(workspaceBrowserCommandFromRawValue("OpenLocation").has_value());

  // "Use Autofill": on while nothing is stored, off after one toggle, stored as a Boolean.
  EXPECT_TRUE(ApplicationFillingPreferences::usesAutofill());
  application->activate_action("use-autofill");
  EXPECT_FALSE(ApplicationFillingPreferences::usesAutofill());
  bool state = true;
  application->lookup_action("use-autofill")->get_state(state);
  EXPECT_FALSE(state);
  UserDefaults::standard().set(ApplicationFillingPreferences::kUseAutofillKey, std::string("no"));
  EXPECT_TRUE(ApplicationFillingPreferences::usesAutofill());  // not a Boolean: reads as true
  // The walkthrough is offered only to a connected account past its onboarding; it asks the
  // workspace for the tour.
  auto& account = HostedAccountModel::shared();
  const bool wasConnected = account.connected.get(), wasOnboarding = account.needsOnboarding.get();
  const auto walkthroughEnabled = [&] { return application->lookup_action("walkthrough")->get_enabled(); };
  account.showPortalTour = false;
  account.connected = false;
  account.needsOnboarding = false;
  EXPECT_FALSE(walkthroughEnabled());
  application->activate_action("walkthrough");
  EXPECT_FALSE(account.showPortalTour.get());
  account.connected = true;
  EXPECT_TRUE(walkthroughEnabled());
  account.needsOnboarding = true;
  EXPECT_FALSE(walkthroughEnabled());
  account.needsOnboarding = false;
  application->activate_action("walkthrough");
  EXPECT_TRUE(HostedAccountModel::shared().showPortalTour.get());
  HostedAccountModel::shared().showPortalTour = false;
  account.connected = wasConnected;
  account.needsOnboarding = wasOnboarding;
  application->quit();
}

// An update check that never reaches outside: these tests only look at what the menus offer.
class OfflineUpdateEnvironment final : public UpdateCheckEnvironment {
 public:
  Task<HttpResponse> fetch(HttpRequest) override { throw std::runtime_error("no network in this test"); }
  [[nodiscard]] std::chrono::nanoseconds now() const override { return {}; }
  void openURL(const std::string&) override {}
};

// Tests that "Check for Updates…" is missing when the update check is off: the primary menu lacks
// the item and the application has no such action. (With updates on, the item comes first: the
// window test above lists it.)
// Tests that the main window keeps its size and place across runs: a window resized and moved
// stores them, and the next run's window opens with them; a stored placement that is no placement
// (bad numbers or types) is ignored, and the maximized flag is kept. Under Xvfb there is no window
// manager to maximize a window, so the flag is checked in the store only.
TEST(MainWindow, KeepsItsSizeAndPlaceAcrossRuns) {
  UserDefaults::setStandard(UserDefaults::inMemory());
  initGtkmm();
  {
    Gtk::Label content("first run");
    MainWindow window(content);
    window.show_all();
    ASSERT_TRUE(runUntil([&] { return window.get_mapped(); }));
    window.resize(1300, 800);
    window.move(60, 50);
    ASSERT_TRUE(runUntil([&] {
      const auto stored = storedMainWindowPlacement(UserDefaults::standard());
      return stored && stored->width == 1300 && stored->height == 800 && stored->position == std::pair{60, 50};
    }, 10s));
    window.hide();
  }
  {
    Gtk::Label content("second run");
    MainWindow window(content);
    int width = 0, height = 0;
    window.get_default_size(width, height);
    EXPECT_EQ(width, 1300);
    EXPECT_EQ(height, 800);
    window.show_all();
    ASSERT_TRUE(runUntil([&] { return window.get_mapped(); }));
    int x = 0, y = 0;
    EXPECT_TRUE(runUntil([&] { window.get_position(x, y); return x == 60 && y == 50; }, 10s)) << x << ", " << y;
    window.hide();
  }

  struct Case {
    const char* name;
    DefaultsDictionary stored;
    std::optional<MainWindowPlacement> read;
  };
  const std::vector<Case> cases = {
      {"maximized, no position", {{"width", std::int64_t{1200}}, {"height", std::int64_t{760}}, {"maximized", true}},
       MainWindowPlacement{1200, 760, true, std::nullopt}},
      {"a size of text", {{"width", std::string("1200")}, {"height", std::int64_t{760}}}, std::nullopt},
      {"no height", {{"width", std::int64_t{1200}}}, std::nullopt},
      {"a negative width", {{"width", std::int64_t{-5}}, {"height", std::int64_t{760}}}, std::nullopt},
      {"half a position", {{"width", std::int64_t{1200}}, {"height", std::int64_t{760}}, {"x", std::int64_t{3}}},
       MainWindowPlacement{1200, 760, false, std::nullopt}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    UserDefaults::standard().set(MainWindowPlacement::kKey, each.stored);
    EXPECT_EQ(storedMainWindowPlacement(UserDefaults::standard()), each.read);
  }
  UserDefaults::standard().set(MainWindowPlacement::kKey, std::string("not a placement"));
  EXPECT_EQ(storedMainWindowPlacement(UserDefaults::standard()), std::nullopt);
}

TEST(MainWindow, OffersNoCheckForUpdatesWhileUpdatesAreOff) {
  UserDefaults::setStandard(UserDefaults::inMemory());
  UpdateChannel channel;
  channel.enabled = false;
  AppUpdateModel updates(channel, InstalledBuild{"100", "1.0"}, std::make_shared<OfflineUpdateEnvironment>());
  auto application = TavixApplication::create("com.tavix.app.test.updates-off", Gio::APPLICATION_NON_UNIQUE, &updates);
  application->setRootFactory([] { return std::make_unique<Gtk::Label>("root"); });
  ASSERT_TRUE(application->register_application());
  application->activate();
  settle();
  ASSERT_NE(application->mainWindow(), nullptr);
  const auto menus = headerMenus(application->mainWindow()->headerBar());
  ASSERT_TRUE(menus.count("main.primaryMenu"));
  EXPECT_EQ(menus.at("main.primaryMenu"), (std::vector<std::string>{"app.preferences", "app.walkthrough", "app.quit"}));
  EXPECT_FALSE(application->lookup_action("check-for-updates"));
  application->quit();
}

// Tests the settings window: signed in it shows the account's buttons without the signed-out hint
// (the window shows only what the view shows), signed out the other way round; Escape closes it.
TEST(SettingsWindow, ShowsWhatTheAccountStateSaysAndEscapeClosesIt) {
  initGtkmm();
  UserDefaults::setStandard(UserDefaults::inMemory());
  auto application = TavixApplication::create("com.tavix.app.test.settings", Gio::APPLICATION_NON_UNIQUE);
  ASSERT_TRUE(application->register_application());
  HostedAccountModel& account = HostedAccountModel::shared();
  const auto pressEscape = [](Gtk::Window& window) {
    GdkEvent* escape = gdk_event_new(GDK_KEY_PRESS);
    escape->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    escape->key.keyval = GDK_KEY_Escape;
    gtk_main_do_event(escape);
    gdk_event_free(escape);
  };

  account.connected = true;
  application->presentSettings();
  Gtk::Window* settings = application->settingsWindow();
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(runUntil([&] { return settings->get_mapped(); }));
  settle();
  EXPECT_TRUE(visible(find(*settings, "account.signOut")));
  EXPECT_TRUE(visible(find(*settings, "account.delete")));
  EXPECT_FALSE(visible(find(*settings, "account.signInHint"))) << "signed in: no sign-in hint";
  const auto statusIcon = [&] {
    return std::string(find<Gtk::Image>(*settings, "account.statusSymbol")->get_icon_name());
  };
  EXPECT_EQ(statusIcon(), "emblem-ok-symbolic");
  screenshot(*settings, "settings-signed-in");
  pressEscape(*settings);
  EXPECT_TRUE(runUntil([&] { return !settings->is_visible(); }, std::chrono::seconds(20))) << "Escape closes the window";

  account.connected = false;
  application->presentSettings();
  ASSERT_TRUE(runUntil([&] { return settings->get_mapped(); }));
  settle();
  EXPECT_TRUE(visible(find(*settings, "account.signInHint")));
  EXPECT_FALSE(visible(find(*settings, "account.signOut")));
  EXPECT_EQ(statusIcon(), "user-offline-symbolic") << "the person marked as not connected";
  screenshot(*settings, "settings-signed-out");
  pressEscape(*settings);
  EXPECT_TRUE(runUntil([&] { return !settings->is_visible(); }, std::chrono::seconds(20)));
  application->quit();
}

// Counts GTK's critical reports while it lives.
class GtkCriticals {
 public:
  GtkCriticals() {
    handler_ = g_log_set_handler("Gtk", G_LOG_LEVEL_CRITICAL, [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) {
      ++*static_cast<int*>(count);
    }, &count_);
  }
  ~GtkCriticals() { g_log_remove_handler("Gtk", handler_); }
  [[nodiscard]] int count() const { return count_; }

 private:
  int count_ = 0;
  guint handler_ = 0;
};

// Tests the mended fault: typing a path ("/" first) into the résumé's open panel made GTK report
// "gtk_widget_event: assertion 'WIDGET_REALIZED_FOR_EVENT (widget, event)' failed" and lose the
// keys typed next. The panel opens with its location field shown, and the typed path lands there.
TEST(ResumeFileChooser, ATypedPathLandsInTheLocationField) {
  initGtkmm();
  AppTheme::install();
  Gtk::Window window;
  Gtk::Button anchor("Choose PDF or DOCX");
  window.add(anchor);
  window.show_all();
  ASSERT_TRUE(runUntil([&] { return window.get_mapped(); }));
  GtkCriticals criticals;
  auto choosing = spawn(chooseResumeFile(anchor));
  GtkWindow* panel = nullptr;
  ASSERT_TRUE(runUntil([&] {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
      auto* shown = static_cast<GtkWindow*>(item->data);
      if (GTK_IS_FILE_CHOOSER_DIALOG(shown) && gtk_widget_get_mapped(GTK_WIDGET(shown))) panel = shown;
    }
    g_list_free(windows);
    return panel != nullptr;
  }));
  // The keys go in once the panel's own keyboard target is on screen.
  ASSERT_TRUE(runUntil([&] {
    GtkWidget* target = gtk_window_get_focus(panel);
    return target && gtk_widget_get_realized(target);
  }, 10s));
  Gtk::Window* dialog = Glib::wrap(panel);
  for (const guint key : {GDK_KEY_slash, GDK_KEY_t, GDK_KEY_m, GDK_KEY_p}) pressKey(*dialog, key);
  auto* focused = dynamic_cast<Gtk::Entry*>(dialog->get_focus());
  ASSERT_NE(focused, nullptr) << "the keyboard is not in the location field";
  EXPECT_EQ(std::string(focused->get_text()).substr(0, 4), "/tmp") << "typed keys were lost";
  EXPECT_EQ(criticals.count(), 0);
  gtk_dialog_response(GTK_DIALOG(panel), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(runUntil([&] { return choosing.isDone(); }));
}

TEST(MainWindow, UnderTheTestFlagNoWindowIsBuilt) {
  setenv(kUnderTestVariable, "1", 1);
  auto application = TavixApplication::create("com.tavix.app.test.flag", Gio::APPLICATION_NON_UNIQUE);
  bool built = false;
  application->setRootFactory([&] {
    built = true;
    return std::make_unique<Gtk::Label>("root");
  });
  ASSERT_TRUE(application->register_application());
  application->activate();
  settle();
  unsetenv(kUnderTestVariable);
  EXPECT_EQ(application->mainWindow(), nullptr);
  EXPECT_FALSE(built);
  application->quit();
}

// ---- Launch overlay ----

TEST(LaunchOverlay, StartingShowsProgressAndFailedOffersTryAgain) {
  initGtkmm();
  AppTheme::install();
  Gtk::Window window;
  window.set_default_size(1180, 720);
  Gtk::Overlay overlay;
  overlay.add(*Gtk::make_managed<Gtk::Label>("workspace"));
  window.add(overlay);
  window.get_style_context()->add_class("canvas");
  LaunchOverlay starting(LaunchOverlay::kStartingTitle, LaunchOverlay::kStartingDetail);
  overlay.add_overlay(starting);
  window.show_all();
  settle();
  EXPECT_EQ(labelText(starting, "launch.title"), "Starting the local workspace");
  EXPECT_EQ(labelText(starting, "launch.detail"), "Connecting your jobs, documents, and application memory…");
  EXPECT_NE(find(starting, "launch.progress"), nullptr);
  EXPECT_EQ(find(starting, "launch.retry"), nullptr);
  screenshot(window, "launch-starting");
  overlay.Gtk::Container::remove(starting);

  int retries = 0;
  const std::string message =
      "Tavix's local runtime is missing. Reinstall Tavix from the complete installer. This line is long enough to "
      "wrap onto a second centred line under the title.";
  LaunchOverlay failed(LaunchOverlay::kFailedTitle, message, [&] { ++retries; });
  overlay.add_overlay(failed);
  failed.show_all();
  settle();
  EXPECT_EQ(labelText(failed, "launch.title"), "Local service needs attention");
  EXPECT_EQ(labelText(failed, "launch.detail"), message);
  EXPECT_EQ(find(failed, "launch.progress"), nullptr);
  auto* retry = find<Gtk::Button>(failed, "launch.retry");
  ASSERT_NE(retry, nullptr);
  EXPECT_LE(find(failed, "launch.detail")->get_allocated_width(), 470);
  screenshot(window, "launch-failed");
  for (int press = 0; press < 3; ++press) retry->clicked();
  EXPECT_EQ(retries, 3);
}

// ---- The account gate against the cloud and Corvane stand-ins ----

struct AccountPath : ::testing::Test {
  test::CloudStandIn cloud;
  test::TempFolder bundleFolder;
  bool gtkmmReady = (initGtkmm(), true);
  Gtk::Window window;
  std::unique_ptr<TavixRootView> root;
  int workspacesBuilt = 0;

  void SetUp() override {
    {
      std::ofstream(bundleFolder.path() / "Info.json") << R"({"CFBundleIdentifier": "com.tavix.app"})";
      std::ofstream(bundleFolder.path() / "HostedConfiguration.json") << R"({"APIURL": ")" + cloud.api() + R"("})";
    }
    // A development bundle: the workspace runs the checkout's stand-in Corvane runtime.
    Bundle::setMain(std::make_shared<const Bundle>(bundleFolder.path(), true));
    AppTheme::install();
    window.set_default_size(1440, 900);
    root = std::make_unique<TavixRootView>(HostedAccountModel::shared(), [this] {
      ++workspacesBuilt;
      return std::make_unique<ContentView>([] { return DesktopService::create(); });
    });
    window.add(*root);
    window.show_all();
  }
  void TearDown() override {
    window.remove();
    root.reset();
    settle();
  }

  HostedAccountModel& account() { return HostedAccountModel::shared(); }
  Gtk::Widget& screen() { return *root; }

  void createAccount(const std::string& email, const std::string& password) {
    find<Gtk::Button>(screen(), "auth.mode.createAccount")->clicked();
    find<Gtk::Entry>(screen(), "auth.email")->set_text(email);
    find<Gtk::Entry>(screen(), "auth.password")->set_text(password);
    find<Gtk::Entry>(screen(), "auth.passwordConfirmation")->set_text(password);
    find<Gtk::Button>(screen(), "auth.submit")->clicked();
  }
  std::string outboxCode(const std::string& email) {
    return cloud.call("GET", "test/code?email=" + email).body.value("code", "");
  }
  OnboardingField& field(const std::string& identifier) {
    // A field's identifier names its text field, except the date of birth, named as a whole.
    auto* entry = find<Gtk::Entry>(screen(), identifier);
    return entry ? *dynamic_cast<OnboardingField*>(entry->get_parent()) : *find<OnboardingField>(screen(), identifier);
  }
  std::string footerMessage() { return visible(find(screen(), "onboarding.error")) ? labelText(screen(), "onboarding.error") : ""; }
  void walkOnboarding();
};

// The three onboarding steps as a user goes through them: validation, saves, the résumé, the finish.
void AccountPath::walkOnboarding() {
  auto* view = find<ApplicantOnboardingView>(screen(), "onboarding.screen");
  ASSERT_NE(view, nullptr);
  settle();
  EXPECT_EQ(labelText(screen(), "onboarding.title"), "Your essentials");
  EXPECT_EQ(labelText(screen(), "onboarding.counter"), "Step 1 of 3");
  EXPECT_EQ(field("onboarding.country").text(), "United States");
  EXPECT_EQ(field("onboarding.pageGrowth").text(), "0");
  EXPECT_EQ(field("onboarding.email").text(), "") << "the applicant's own e-mail, never the sign-in address";
  EXPECT_FALSE(visible(find(screen(), "onboarding.back")));
  EXPECT_TRUE(visible(find(screen(), "onboarding.logout")));
  screenshot(window, "onboarding-essentials");

  // Continuing with an empty form shows the messages under the fields and sends nothing.
  field("onboarding.email").setText("");
  field("onboarding.country").setText("");
  field("onboarding.dateOfBirth").setText("2000-02-30");
  EXPECT_EQ(view->fieldError("personal.email"), std::nullopt) << "no message before the first Continue";
  find<Gtk::Button>(screen(), "onboarding.continue")->clicked();
  ASSERT_TRUE(runUntil([&] { return view->flow().attemptedContinue.get() && !footerMessage().empty(); }));
  settle();
  EXPECT_EQ(view->fieldError("personal.email"), std::optional<std::string>("Enter your email address."));
  EXPECT_EQ(view->fieldError("personal.city"), std::nullopt) << "a key with no message of its own";
  EXPECT_EQ(footerMessage(), "Enter your full name.");
  EXPECT_EQ(field("onboarding.fullName").error(), "Enter your full name.");
  EXPECT_EQ(field("onboarding.email").error(), "Enter your email address.");
  EXPECT_EQ(field("onboarding.dateOfBirth").error(), "Date of birth must be a valid past date in YYYY-MM-DD format.");
  EXPECT_EQ(field("onboarding.country").error(), "Enter your country.");
  EXPECT_EQ(cloud.requests("POST v1/onboarding"), 0);
  screenshot(window, "onboarding-essentials-validation");

  // The messages follow the typing; a valid step saves and moves on.
  field("onboarding.fullName").setText("New User");
  field("onboarding.email").setText("new.user@example");
  settle();
  EXPECT_EQ(field("onboarding.fullName").error(), std::nullopt);
  EXPECT_EQ(field("onboarding.email").error(), "Enter a valid email address, such as you@example.com.");
  field("onboarding.email").setText(" new.user@example.com ");
  field("onboarding.dateOfBirth").setText("1990-04-12");
  field("onboarding.country").setText("Canada");
  find<Gtk::Button>(screen(), "onboarding.continue")->clicked();
  ASSERT_TRUE(runUntil([&] { return view->step() == 1 && !account().busy.get(); })) << footerMessage();
  settle();
  EXPECT_EQ(labelText(screen(), "onboarding.title"), "Work preferences");
  EXPECT_EQ(labelText(screen(), "onboarding.counter"), "Step 2 of 3");
  EXPECT_EQ(footerMessage(), "");
  EXPECT_TRUE(visible(find(screen(), "onboarding.back")));
  find<OnboardingChoice>(screen(), "onboarding.familyEmployed")->setSelection("No");
  screenshot(window, "onboarding-work");

  field("onboarding.pageGrowth").setText("250");
  find<Gtk::Button>(screen(), "onboarding.continue")->clicked();
  ASSERT_TRUE(runUntil([&] { return !footerMessage().empty(); }));
  EXPECT_EQ(footerMessage(), "Résumé length must be a whole number from 0 to 200. Use 0 for one page.");
  field("onboarding.pageGrowth").setText("50");
  find<Gtk::Button>(screen(), "onboarding.continue")->clicked();
  ASSERT_TRUE(runUntil([&] { return view->step() == 2 && !account().busy.get(); })) << footerMessage();
  settle();
  EXPECT_EQ(labelText(screen(), "onboarding.resumeTitle"), "Upload your résumé");
  EXPECT_TRUE(visible(find(screen(), "onboarding.finish")));
  EXPECT_FALSE(visible(find(screen(), "onboarding.continue")));
  screenshot(window, "onboarding-resume");

  // The saved facts, as typed.
  const auto& facts = account().onboardingContext.get()->profileFields;
  EXPECT_EQ(facts.size(), 21u);
  const auto valueOf = [&facts](const std::string& key) {
    for (const auto& fact : facts) {
      if (fact.key == key) return fact.value;
    }
    return std::string("(missing)");
  };
  EXPECT_EQ(valueOf("personal.email"), " new.user@example.com ");
  EXPECT_EQ(valueOf("personal.country"), "Canada");
  EXPECT_EQ(valueOf("employment_preferences.family_members_employed_any_company"), "No");
  EXPECT_EQ(valueOf("tailoring.page_growth_percent"), "50");
  EXPECT_NE(valueOf("personal.time_zone"), "");

  // Without a formatted résumé the workspace does not open yet.
  find<Gtk::Button>(screen(), "onboarding.finish")->clicked();
  ASSERT_TRUE(runUntil([&] { return !footerMessage().empty(); }));
  EXPECT_EQ(footerMessage(), "Upload a résumé PDF or DOCX and wait for formatting before continuing.");
  screenshot(window, "onboarding-resume-needed");

  // The résumé button, with the file the user picks in the open panel.
  const auto resume = bundleFolder.path() / "New User.pdf";
  std::ofstream(resume, std::ios::binary) << "%PDF-1.7\n1 0 obj\n<< /Length 27 >>\nstream\nBT (New User) Tj ET\nendstream\n";
  view->setResumeFileChooser([resume](Gtk::Widget&) -> Task<std::optional<std::string>> { co_return resume.string(); });
  find<Gtk::Button>(screen(), "onboarding.resumeUpload")->clicked();
  ASSERT_TRUE(runUntil([&] { return account().resumeSourceReady.get() && !account().busy.get(); })) << account().status.get();
  settle();
  EXPECT_EQ(footerMessage(), "");  // the upload cleared the message of the refused finish
  EXPECT_TRUE(visible(find(screen(), "onboarding.resumeShield")));
  EXPECT_EQ(labelText(screen(), "onboarding.resumeTitle"), "Résumé ready for tailoring");
  EXPECT_TRUE(visible(find(screen(), "onboarding.resumeFile"))) << "the step names the picked file";
  EXPECT_EQ(labelText(screen(), "onboarding.resumeFile"), "New User.pdf");
  screenshot(window, "onboarding-resume-ready");

  find<Gtk::Button>(screen(), "onboarding.finish")->clicked();
}

TEST_F(AccountPath, NewAccountConfirmsAndReachesTheWorkspaceThenSurvivesExpiry) {
  ASSERT_TRUE(runUntil([&] { return root->screen() == RootScreen::signIn; }));
  settle();
  // A first start has no saved session, which the account reports as its error: before the user
  // tried anything, the screen shows no error for it.
  EXPECT_EQ(account().errorMessage.get(), std::optional<std::string>("Sign in to connect to your account."));
  EXPECT_FALSE(visible(find(screen(), "auth.feedback"))) << labelText(screen(), "auth.feedback");
  // The keyboard starts in the e-mail field: what the user types lands there.
  EXPECT_TRUE(find<Gtk::Entry>(screen(), "auth.email")->is_focus());
  pressKey(window, GDK_KEY_a);
  EXPECT_EQ(std::string(find<Gtk::Entry>(screen(), "auth.email")->get_text()), "a");
  find<Gtk::Entry>(screen(), "auth.email")->set_text("");
  screenshot(window, "sign-in");

  // Validation happens before anything is sent.
  find<Gtk::Button>(screen(), "auth.mode.createAccount")->clicked();
  find<Gtk::Entry>(screen(), "auth.email")->set_text("new.user@example.com");
  find<Gtk::Entry>(screen(), "auth.password")->set_text("short");
  find<Gtk::Button>(screen(), "auth.submit")->clicked();
  EXPECT_EQ(labelText(screen(), "auth.feedback"), "Password must contain at least 12 characters.");
  screenshot(window, "create-account-validation");

  const std::string password = "Correct-Horse-42!";
  createAccount("new.user@example.com", password);
  ASSERT_TRUE(runUntil([&] { return visible(find(screen(), "auth.confirmationCode")); }));
  settle();
  EXPECT_EQ(labelText(screen(), "auth.confirmationFeedback"), account().status.get());
  // The confirmation screen starts in the code field (not on "Back"): typed digits land there.
  EXPECT_TRUE(find<Gtk::Entry>(screen(), "auth.confirmationCode")->is_focus());
  pressKey(window, GDK_KEY_4);
  EXPECT_EQ(std::string(find<Gtk::Entry>(screen(), "auth.confirmationCode")->get_text()), "4");
  auto* confirm = find<Gtk::Button>(screen(), "auth.confirm");
  find<Gtk::Entry>(screen(), "auth.confirmationCode")->set_text("12345");
  EXPECT_FALSE(confirm->get_sensitive());
  screenshot(window, "confirmation");

  const std::string code = outboxCode("new.user@example.com");
  ASSERT_EQ(code.size(), 6u);
  // Return in the code field confirms: a wrong code comes back as the account's error.
  std::string wrong = code;
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  auto* codeField = find<Gtk::Entry>(screen(), "auth.confirmationCode");
  codeField->set_text(wrong);
  codeField->activate();
  ASSERT_TRUE(runUntil([&] { return account().errorMessage.get().has_value() && !account().busy.get(); }))
      << "Return sent no confirmation";
  settle();
  EXPECT_TRUE(visible(find(screen(), "auth.confirmationFeedback")));
  EXPECT_EQ(labelText(screen(), "auth.confirmationFeedback"), *account().errorMessage.get());
  EXPECT_EQ(std::string(codeField->get_text()), wrong) << "the typed code stays";
  codeField->set_text(code);
  EXPECT_TRUE(confirm->get_sensitive());
  confirm->clicked();

  // A new account goes through the onboarding before the workspace.
  ASSERT_TRUE(runUntil([&] { return root->screen() == RootScreen::onboarding && !account().busy.get(); }))
      << account().status.get();
  EXPECT_EQ(workspacesBuilt, 0);
  ASSERT_NO_FATAL_FAILURE(walkOnboarding());
  ASSERT_TRUE(runUntil([&] { return root->screen() == RootScreen::workspaceWithIdentity && account().connected.get(); }));
  Gtk::Widget* workspace = root->workspace();
  ASSERT_NE(workspace, nullptr);
  EXPECT_EQ(workspacesBuilt, 1);
  EXPECT_TRUE(workspace->get_sensitive());
  settle();
  screenshot(window, "workspace-starting");

  // The workspace starts the Corvane stand-in; a new account's queue is its own and empty until the
  // user adds a job by its link.
  auto* content = dynamic_cast<ContentView*>(workspace);
  ASSERT_NE(content, nullptr);
  ASSERT_TRUE(runUntil([&] { return find(*workspace, "launch.overlay") == nullptr && content->service().stats.get().has_value(); }))
      << labelText(*workspace, "launch.detail");
  settle();
  EXPECT_TRUE(content->sidebar().rows().empty()) << "a new account starts with no job of another applicant";
  find<Gtk::Button>(*workspace, "sidebar.addJob")->clicked();
  ASSERT_TRUE(runUntil([&] { return content->presentations().addJobSheet() != nullptr; }));
  content->presentations().addJobSheet()->urlField().get_buffer()->set_text("https://boards.greenhouse.io/fabrikam/jobs/4012345");
  settle();
  find<Gtk::Button>(*content->presentations().addJobSheet(), "addJob.submit")->clicked();
  ASSERT_TRUE(runUntil([&] { return !content->sidebar().rows().empty(); })) << "the added job is not listed";
  settle();
  screenshot(window, "workspace");

  // Selecting a job opens it in a tab; the inspector beside the column shows it with its actions.
  content->sidebar().rows().front()->click();
  ASSERT_TRUE(runUntil([&] { return content->selection().selectionID() && !content->selection().detailLoading(); }));
  const auto shownJob = content->mainBrowser()->activeBrowser()->selectedJob.get();
  ASSERT_TRUE(shownJob);
  EXPECT_TRUE(runUntil([&] { return labelText(*workspace, "jobHeading.title") == shownJob->displayTitle(); }))
      << labelText(*workspace, "jobHeading.title");
  EXPECT_NE(find(*workspace, "actionStack.scan"), nullptr);
  settle();
  screenshot(window, "workspace-selected");

  // The session expires: the same workspace stays, disabled, under the sign-in screen.
  account().expireSession("Your session expired. Sign in again.", account().sessionRevision.get());
  ASSERT_TRUE(runUntil([&] { return !account().connected.get() && visible(find(*root, "auth.screen")); }));
  settle();
  EXPECT_EQ(root->workspace(), workspace);
  EXPECT_FALSE(workspace->get_sensitive());
  screenshot(window, "expired-sign-in-over-workspace");

  // Signing in again with the same account makes the same workspace usable again.
  find<Gtk::Entry>(screen(), "auth.email")->set_text("new.user@example.com");
  find<Gtk::Entry>(screen(), "auth.password")->set_text(password);
  find<Gtk::Button>(screen(), "auth.submit")->clicked();
  ASSERT_TRUE(runUntil([&] { return account().connected.get() && find(*root, "auth.screen") == nullptr; }));
  EXPECT_EQ(root->workspace(), workspace);
  EXPECT_TRUE(workspace->get_sensitive());
  EXPECT_EQ(workspacesBuilt, 1);  // the same workspace, not rebuilt

  // Another account after an expiry gets a new workspace; the old one's tabs stop their work.
  auto forever = []() -> Task<void> { co_await sleepFor(std::chrono::hours(1)); };
  const TaskHandle<void> oldTabWork = content->mainBrowser()->activeBrowser()->runInTab(forever());
  const TaskHandle<void> oldRootWork = content->mainBrowser()->runInTab(forever());
  cloud.configure({{"signup_session", true}, {"onboarding_complete", true}});
  const std::string other = "second.user@example.com";
  ASSERT_EQ(cloud.call("POST", "v1/auth/sign-up", {{"email", other}, {"password", password}}).status / 100, 2);
  account().expireSession("Your session expired. Sign in again.", account().sessionRevision.get());
  ASSERT_TRUE(runUntil([&] { return visible(find(*root, "auth.screen")); }));
  settle();
  find<Gtk::Entry>(screen(), "auth.email")->set_text(other);
  find<Gtk::Entry>(screen(), "auth.password")->set_text(password);
  find<Gtk::Button>(screen(), "auth.submit")->clicked();
  ASSERT_TRUE(runUntil([&] { return account().connected.get() && find(*root, "auth.screen") == nullptr; }))
      << account().status.get();
  settle();
  ASSERT_NE(root->workspace(), nullptr);
  EXPECT_EQ(workspacesBuilt, 2);
  EXPECT_TRUE(runUntil([&] { return oldTabWork.isDone() && oldRootWork.isDone(); }))
      << "the replaced workspace's browser drives no page for the next account";
  EXPECT_EQ(root->screen(), RootScreen::workspaceWithIdentity);
  EXPECT_TRUE(root->workspace()->get_sensitive());
}

// The same screens opened from the workspace to edit a completed profile.
TEST(OnboardingEditing, LoadsTheSavedValuesAndClosesAfterSaving) {
  initGtkmm();
  AppTheme::install();
  test::CloudStandIn cloud;
  cloud.createAccount("editor@example.com", "Correct-Horse-42!");
  HostedAccountModel account(HostedConnectionConfiguration(cloud.api()), std::make_shared<test::MemoryRefreshTokenStore>());
  ASSERT_TRUE(blockOn(account.signIn("editor@example.com", "Correct-Horse-42!"))) << account.status.get();
  ASSERT_TRUE(blockOn(account.saveOnboarding(
      {{{"id", "personal.full_name"}, {"key", "personal.full_name"}, {"value", "Edith Editor"}, {"kind", "text"}},
       {{"id", "work_authorization.require_sponsorship"}, {"key", "work_authorization.require_sponsorship"},
        {"value", "No"}, {"kind", "text"}}},
      true)));

  Gtk::Window sheet;
  sheet.set_default_size(1180, 720);
  int closes = 0;
  auto view = std::make_unique<ApplicantOnboardingView>(account, true, [&closes] { ++closes; });
  sheet.add(*view);
  sheet.show_all();
  ASSERT_TRUE(runUntil([&] { return view->get_mapped(); }));
  settle();
  EXPECT_EQ(labelText(*view, "onboarding.railHeading"), "Application Context");
  EXPECT_EQ(view->profile().fullName, "Edith Editor");
  EXPECT_EQ(view->profile().sponsorship, "No");
  EXPECT_EQ(view->profile().country, "United States");
  screenshot(sheet, "onboarding-editing");

  // "Close" closes without saving.
  const int saves = cloud.requests("POST v1/onboarding");
  find<Gtk::Button>(*view, "onboarding.close")->clicked();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(cloud.requests("POST v1/onboarding"), saves);

  // On the résumé step "Save and close" needs no résumé, saves, and closes.
  view->flow().step = 2;
  settle();
  auto* finish = find<Gtk::Button>(*view, "onboarding.finish");
  ASSERT_TRUE(visible(finish));
  EXPECT_EQ(finish->get_label(), "Save and close");
  finish->clicked();
  ASSERT_TRUE(runUntil([&] { return closes == 2; }));
  EXPECT_EQ(cloud.requests("POST v1/onboarding"), saves + 1);
  EXPECT_EQ(view->step(), 2);
  sheet.remove();
  view.reset();
}

}  // namespace
}  // namespace tavix
