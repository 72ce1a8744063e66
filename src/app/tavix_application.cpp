#include "app/tavix_application.h"

#include <algorithm>
#include <cstdlib>

#include "app/content_view.h"
#include "app/development_proxy.h"
#include "app/portal_tour_reporter.h"
#include "app/service_options.h"
#include "app/startup_trace.h"
#include "browser/website_data_store.h"
#include "cloud/hosted_account_model.h"
#include "platform/bundle/bundle.h"
#include "platform/settings/user_defaults.h"
#include "queue/auto_apply_background_activity.h"
#include "service/desktop_service.h"
#include "ui/account/hosted_account_view.h"
#include "ui/account/tavix_root_view.h"
#include "ui/theme/app_theme.h"
#include "updates/app_update_model.h"

namespace tavix {

// ---- Browser commands ----

const char* workspaceBrowserCommandRawValue(WorkspaceBrowserCommand command) {
  switch (command) {
    case WorkspaceBrowserCommand::openLocation: return "openLocation";
    case WorkspaceBrowserCommand::reload: return "reload";
    case WorkspaceBrowserCommand::goBack: return "goBack";
    case WorkspaceBrowserCommand::goForward: return "goForward";
  }
  return "";
}

std::optional<WorkspaceBrowserCommand> workspaceBrowserCommandFromRawValue(std::string_view raw) {
  for (auto command : {WorkspaceBrowserCommand::openLocation, WorkspaceBrowserCommand::reload,
                       WorkspaceBrowserCommand::goBack, WorkspaceBrowserCommand::goForward}) {
    if (raw == workspaceBrowserCommandRawValue(command)) return command;
  }
  return std::nullopt;
}

sigc::signal<void(const std::string&)>& workspaceBrowserCommandNotification() {
  static sigc::signal<void(const std::string&)> notification;
  return notification;
}

void sendWorkspaceBrowserCommand(WorkspaceBrowserCommand command) {
  workspaceBrowserCommandNotification().emit(workspaceBrowserCommandRawValue(command));
}

// ---- Main window ----

MainWindowFit mainWindowFit(int workWidth, int workHeight, int chromeWidth, int chromeHeight) {
  // Below these the views cannot be used at all; a smaller screen gets a window larger than it.
  constexpr int kSmallestWidth = 800, kSmallestHeight = 480;
  const int roomWidth = std::max(kSmallestWidth, workWidth - chromeWidth);
  const int roomHeight = std::max(kSmallestHeight, workHeight - chromeHeight);
  MainWindowFit fit;
  fit.minimumContentWidth = std::min(MainWindow::kMinimumWidth, roomWidth);
  fit.minimumContentHeight = std::min(MainWindow::kMinimumHeight, roomHeight);
  fit.width = std::min(MainWindow::kWidth, roomWidth);
  fit.height = std::min(MainWindow::kHeight, roomHeight);
  return fit;
}

namespace {

// A stored size or position outside these is no placement of a window.
constexpr std::int64_t kLargestExtent = 100'000;

std::optional<int> storedNumber(const DefaultsDictionary& entry, const char* key, std::int64_t least) {
  const auto found = entry.find(key);
  const std::int64_t* value = found == entry.end() ? nullptr : found->second.as<std::int64_t>();
  if (!value || *value < least || *value > kLargestExtent) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

std::optional<MainWindowPlacement> storedMainWindowPlacement(const UserDefaults& defaults) {
  const auto entry = defaults.dictionary(MainWindowPlacement::kKey);
  if (!entry) return std::nullopt;
  const auto width = storedNumber(*entry, "width", 1);
  const auto height = storedNumber(*entry, "height", 1);
  if (!width || !height) return std::nullopt;
  MainWindowPlacement placement;
  placement.width = *width;
  placement.height = *height;
  if (const auto found = entry->find("maximized"); found != entry->end()) {
    if (const bool* maximized = found->second.as<bool>()) placement.maximized = *maximized;
  }
  const auto x = storedNumber(*entry, "x", -kLargestExtent);
  const auto y = storedNumber(*entry, "y", -kLargestExtent);
  if (x && y) placement.position = std::pair{*x, *y};
  return placement;
}

void storeMainWindowPlacement(UserDefaults& defaults, const MainWindowPlacement& placement) {
  DefaultsDictionary entry{{"width", static_cast<std::int64_t>(placement.width)},
                           {"height", static_cast<std::int64_t>(placement.height)},
                           {"maximized", placement.maximized}};
  if (placement.position) {
    entry["x"] = static_cast<std::int64_t>(placement.position->first);
    entry["y"] = static_cast<std::int64_t>(placement.position->second);
  }
  defaults.set(MainWindowPlacement::kKey, std::move(entry));
}

MainWindow::MainWindow(Gtk::Widget& content, const HeaderMenus& menus) : content_(content) {
  set_name("main.window");
  // An untitled header bar: the title stays the window's name but is not displayed. It carries the
  // application's menus, so the window has no menu bar below it.
  header_ = Gtk::make_managed<Gtk::HeaderBar>();
  header_->set_name("main.headerBar");
  header_->set_show_close_button(true);
  header_->set_custom_title(*Gtk::make_managed<Gtk::Box>());
  for (const auto& [title, model] : menus.labelled) {
    auto* button = Gtk::make_managed<Gtk::MenuButton>();
    button->set_name("main.menu." + title);
    button->set_label(title);
    button->set_menu_model(model);
    button->set_use_popover(true);
    header_->pack_start(*button);
  }
  if (menus.primary) {
    auto* primary = Gtk::make_managed<Gtk::MenuButton>();
    primary->set_name("main.primaryMenu");
    primary->set_image_from_icon_name("open-menu-symbolic", Gtk::ICON_SIZE_BUTTON);
    primary->set_tooltip_text("Main Menu");
    primary->get_accessible()->set_name("Main Menu");
    primary->set_menu_model(menus.primary);
    primary->set_use_popover(true);
    header_->pack_end(*primary);
  }
  set_titlebar(*header_);
  set_title("Tavix");
  set_default_size(kWidth, kHeight);
  // The minimum is the content's own: with a header bar as the title bar, a window's size hints
  // would also count the header bar and the frame drawn around it.
  content.set_size_request(kMinimumWidth, kMinimumHeight);
  set_position(Gtk::WIN_POS_CENTER);
  set_show_menubar(false);
  add(content);
  header_->show_all();
  restored_ = storedMainWindowPlacement(UserDefaults::standard());
  if (restored_) placement_ = *restored_;
  if (auto display = Gdk::Display::get_default()) {
    auto monitor = display->get_primary_monitor();
    if (!monitor && display->get_n_monitors() > 0) monitor = display->get_monitor(0);
    if (monitor) fitToMonitor(monitor);
  }
  if (restored_) {
    // A position is the platform's to give: kept where it told one, and only where it lies on a
    // monitor now (a monitor unplugged since would leave the window out of sight).
    if (restored_->position) {
      const auto [x, y] = *restored_->position;
      auto display = Gdk::Display::get_default();
      if (display && display->get_monitor_at_point(x + 40, y + 20)) {
        Gdk::Rectangle area;
        display->get_monitor_at_point(x + 40, y + 20)->get_workarea(area);
        if (x + 40 >= area.get_x() && y + 20 >= area.get_y() && x + 40 < area.get_x() + area.get_width() &&
            y + 20 < area.get_y() + area.get_height()) {
          set_position(Gtk::WIN_POS_NONE);
          move(x, y);
        }
      }
    }
    if (restored_->maximized) maximize();
  }
}

void MainWindow::keepPlacement() {
  if (restored_ && placement_ == *restored_) return;
  restored_ = placement_;
  storeMainWindowPlacement(UserDefaults::standard(), placement_);
}

bool MainWindow::on_configure_event(GdkEventConfigure* event) {
  const bool handled = Gtk::ApplicationWindow::on_configure_event(event);
  // The size and place to come back to are those of the window in its normal state.
  const auto state = get_window() ? get_window()->get_state() : Gdk::WindowState(0);
  if (get_visible() && !(state & (Gdk::WINDOW_STATE_MAXIMIZED | Gdk::WINDOW_STATE_FULLSCREEN |
                                  Gdk::WINDOW_STATE_ICONIFIED | Gdk::WINDOW_STATE_TILED))) {
    int width = 0, height = 0;
    get_size(width, height);
    placement_.width = width;
    placement_.height = height;
    // Only X11 tells a window's position; elsewhere it reads 0, 0 and is not kept.
    auto display = get_display();
    if (display && std::string(G_OBJECT_TYPE_NAME(display->gobj())).find("X11") != std::string::npos) {
      int x = 0, y = 0;
      get_position(x, y);
      placement_.position = std::pair{x, y};
    } else {
      placement_.position.reset();
    }
    keepPlacement();
  }
  return handled;
}

bool MainWindow::on_window_state_event(GdkEventWindowState* event) {
  const bool handled = Gtk::ApplicationWindow::on_window_state_event(event);
  if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
    placement_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    if (placement_.width > 0) keepPlacement();
  }
  return handled;
}

void MainWindow::fitToMonitor(const Glib::RefPtr<Gdk::Monitor>& monitor) {
  Gdk::Rectangle work;
  monitor->get_workarea(work);
  int minimum = 0, natural = 0;
  header_->get_preferred_height(minimum, natural);
  // The frame a desktop draws around a window with a header bar, on each side.
  constexpr int kFrame = 5;
  const MainWindowFit fit = mainWindowFit(work.get_width(), work.get_height(), 2 * kFrame, natural + 2 * kFrame);
  content_.set_size_request(fit.minimumContentWidth, fit.minimumContentHeight);
  // With a header bar the window's default size is that of the content and the header bar's width.
  // The last run's size, where it fits the work area; the content's minimum always holds.
  if (restored_) {
    const int roomWidth = work.get_width() - 2 * kFrame, roomHeight = work.get_height() - natural - 2 * kFrame;
    set_default_size(std::max(fit.minimumContentWidth, std::min(restored_->width, roomWidth)),
                     std::max(fit.minimumContentHeight, std::min(restored_->height, roomHeight)));
  } else {
    set_default_size(fit.width, fit.height);
  }
}

// The monitor the window opens on may not be the primary one.
void MainWindow::on_realize() {
  Gtk::ApplicationWindow::on_realize();
  if (auto display = get_display(); display && get_window()) {
    if (auto monitor = display->get_monitor_at_window(get_window())) fitToMonitor(monitor);
  }
}

bool MainWindow::on_delete_event(GdkEventAny*) {
  // Closing only hides the window: the workspace inside keeps its state and running work.
  hide();
  return true;
}

// ---- Application ----

namespace {

// While an Auto Apply run is active the queue holds one inhibition of suspend through the running
// application (none when no application is running).
class ApplicationSuspendInhibitor final : public ActivityInhibitor {
 public:
  std::uint32_t inhibit(const std::string& reason) override {
    auto* application = dynamic_cast<Gtk::Application*>(Gio::Application::get_default().get());
    if (!application) return 0;
    Gtk::Window* window = application->get_active_window();
    return gtk_application_inhibit(application->gobj(), window ? window->gobj() : nullptr,
                                   GTK_APPLICATION_INHIBIT_SUSPEND, reason.c_str());
  }
  void uninhibit(std::uint32_t cookie) override {
    auto* application = dynamic_cast<Gtk::Application*>(Gio::Application::get_default().get());
    if (application && cookie) application->uninhibit(cookie);
  }
};

}  // namespace

Glib::RefPtr<TavixApplication> TavixApplication::create(const std::string& id, Gio::ApplicationFlags flags,
                                                         AppUpdateModel* updates) {
  return Glib::RefPtr<TavixApplication>(new TavixApplication(id, flags, updates));
}

TavixApplication::TavixApplication(const std::string& id, Gio::ApplicationFlags flags, AppUpdateModel* updates)
    : Gtk::Application(id, flags), updates_(updates) {
  Glib::set_application_name("Tavix");
}

AppUpdateModel& TavixApplication::updates() { return updates_ ? *updates_ : AppUpdateModel::shared(); }

void TavixApplication::on_startup() {
  Gtk::Application::on_startup();
  AppTheme::install();
  // Before any web view exists: a development run's job sites are reached through its proxy.
  development_proxy::apply(Bundle::main());
  AutoApplyBackgroundActivity::setProcessInhibitor(std::make_shared<ApplicationSuspendInhibitor>());
  installMenus();
  // The window lives for the whole process, also while hidden.
  hold();
}

void TavixApplication::on_activate() { showMainWindowIfNeeded(); }

void TavixApplication::showMainWindowIfNeeded() {
  if (const char* flag = std::getenv(kUnderTestVariable); flag && *flag) return;
  if (window_) {
    window_->deiconify();
    window_->present(GDK_CURRENT_TIME);
    return;
  }
  if (!rootFactory_) {
    rootFactory_ = [&updates = updates()] {
      return std::make_unique<TavixRootView>(HostedAccountModel::shared(), [] {
        return std::make_unique<ContentView>([] {
          // The service tells the guided tour of the searches and the tailoring it completes.
          DesktopService::Options options = applicationServiceOptions();
          options.tourEvents = std::make_shared<PortalTourReporter>();
          return DesktopService::create(std::move(options));
        });
      }, &updates);
    };
  }
  root_ = rootFactory_();
  window_ = std::make_unique<MainWindow>(*root_, menus_);
  add_window(*window_);
  root_->show();
  // The start-up benchmark's first mark: the window's first drawn frame.
  startupMarkOnNextDraw(*window_, "first-frame");
  probeFrameBridgeOnceSessionChecked();
  window_->show();
  window_->present(GDK_CURRENT_TIME);
}

void TavixApplication::probeFrameBridgeOnceSessionChecked() {
  if (!startupTracing()) return;
  // The probe's web view comes after what the user waits for, so that a traced start does the same
  // work before its marks as an untraced one: after the workspace's queue is shown when the saved
  // session opens the workspace, else after the first frame.
  const auto probe = [] {
    auto& account = HostedAccountModel::shared();
    const bool workspace = account.connected.get() && !account.needsOnboarding.get();
    startupMarkFrameBridge([] { return WebsiteDataStore::defaultStore()->context(); },
                           workspace ? "workspace-queue" : "first-frame");
  };
  auto& account = HostedAccountModel::shared();
  if (!account.configured.get() || account.sessionChecked.get()) {
    probe();
    return;
  }
  sessionCheckedForProbe_ = account.sessionChecked.willChange().connect([this, probe](bool checked) {
    if (!checked) return;
    sessionCheckedForProbe_.disconnect();
    probe();
  });
}

void TavixApplication::presentSettings() {
  if (!settings_) {
    settings_ = std::make_unique<Gtk::Window>();
    settings_->set_name("settings.window");
    settings_->set_title("Settings");
    settings_->set_resizable(false);
    settings_->set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    // The view shows its own parts as the account's state says: the window only shows the view.
    auto* view = Gtk::make_managed<HostedAccountView>(HostedAccountModel::shared());
    settings_->add(*view);
    view->show();
    settings_->signal_delete_event().connect([this](GdkEventAny*) {
      settings_->hide();
      return true;
    });
    // Escape closes the window, as it closes every dialog of the desktop.
    settings_->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
          if (event->keyval != GDK_KEY_Escape) return false;
          settings_->hide();
          return true;
        },
        false);
    add_window(*settings_);
  }
  if (window_ && window_->get_visible()) settings_->set_transient_for(*window_);
  settings_->show();
  settings_->present();
}

void TavixApplication::refreshWalkthroughAction(bool connected, bool needsOnboarding) {
  walkthrough_->set_enabled(connected && !needsOnboarding);
}

void TavixApplication::installMenus() {
  add_action("preferences", [this] { presentSettings(); });
  add_action("quit", [this] {
    for (auto* window : get_windows()) window->hide();
    release();
    quit();
  });
  const std::pair<const char*, WorkspaceBrowserCommand> browserActions[] = {
      {"open-location", WorkspaceBrowserCommand::openLocation},
      {"reload", WorkspaceBrowserCommand::reload},
      {"go-back", WorkspaceBrowserCommand::goBack},
      {"go-forward", WorkspaceBrowserCommand::goForward},
  };
  for (const auto& [name, command] : browserActions) {
    add_action(name, [command = command] { sendWorkspaceBrowserCommand(command); });
  }
  autofill_ = add_action_bool("use-autofill", [this] {
    const bool next = !ApplicationFillingPreferences::usesAutofill();
    UserDefaults::standard().set(ApplicationFillingPreferences::kUseAutofillKey, next);
    autofill_->change_state(next);
  }, ApplicationFillingPreferences::usesAutofill());
  // Opens the update screen and checks; offered only while the update check is switched on.
  const bool updatesEnabled = updates().isEnabled();
  if (updatesEnabled) add_action("check-for-updates", [&model = updates()] { model.present(); });
  // Asks the workspace for the guided tour.
  walkthrough_ = add_action("walkthrough", [] { HostedAccountModel::shared().showPortalTour = true; });
  auto& account = HostedAccountModel::shared();
  refreshWalkthroughAction(account.connected.get(), account.needsOnboarding.get());
  accountChanged_ = account.connected.willChange().connect(
      [this](bool connected) { refreshWalkthroughAction(connected, HostedAccountModel::shared().needsOnboarding.get()); });
  onboardingChanged_ = account.needsOnboarding.willChange().connect(
      [this](bool needsOnboarding) { refreshWalkthroughAction(HostedAccountModel::shared().connected.get(), needsOnboarding); });

  set_accel_for_action("app.preferences", "<Control>comma");
  set_accel_for_action("app.quit", "<Control>q");
  set_accels_for_action("app.open-location", {"<Control>l"});
  set_accels_for_action("app.reload", {"<Control>r"});
  set_accels_for_action("app.go-back", {"<Alt>Left", "<Control>bracketleft"});
  set_accels_for_action("app.go-forward", {"<Alt>Right", "<Control>bracketright"});

  // The primary menu: the application's own commands, as the Tavix and Help menus held them.
  auto primary = Gio::Menu::create();
  auto application = Gio::Menu::create();
  if (updatesEnabled) application->append("Check for Updates…", "app.check-for-updates");
  application->append("Settings…", "app.preferences");
  application->append("Show Tavix walkthrough", "app.walkthrough");
  primary->append_section(application);
  auto quitting = Gio::Menu::create();
  quitting->append("Quit Tavix", "app.quit");
  primary->append_section(quitting);

  auto browser = Gio::Menu::create();
  auto navigation = Gio::Menu::create();
  navigation->append("Open Location…", "app.open-location");
  navigation->append("Reload Page", "app.reload");
  auto history = Gio::Menu::create();
  history->append("Go Back", "app.go-back");
  history->append("Go Forward", "app.go-forward");
  browser->append_section(navigation);
  browser->append_section(history);

  auto autoApply = Gio::Menu::create();
  autoApply->append("Use Autofill", "app.use-autofill");

  menus_.labelled = {{"Browser", browser}, {"Auto Apply", autoApply}};
  menus_.primary = primary;
}

}  // namespace tavix
