#pragma once

// The application: one Gtk::Application per session (a second launch activates the first, which
// presents its window), the menus and their accelerators, the main window that hides instead of
// closing, and the settings window with the account view.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser/application_filling_preferences.h"

namespace tavix {

class AppUpdateModel;
class HostedAccountModel;
class UserDefaults;

// The Browser menu's commands; the browser column of the active window acts on them.
enum class WorkspaceBrowserCommand { openLocation, reload, goBack, goForward };

[[nodiscard]] const char* workspaceBrowserCommandRawValue(WorkspaceBrowserCommand command);
[[nodiscard]] std::optional<WorkspaceBrowserCommand> workspaceBrowserCommandFromRawValue(std::string_view raw);
// The process-wide notification "Tavix.WorkspaceBrowserCommand" (its object: the raw value).
[[nodiscard]] sigc::signal<void(const std::string&)>& workspaceBrowserCommandNotification();
void sendWorkspaceBrowserCommand(WorkspaceBrowserCommand command);

// The application's menus as the header bar shows them: the labelled menus after the window's
// start, the primary menu (an icon button) at its end.
struct HeaderMenus {
  std::vector<std::pair<std::string, Glib::RefPtr<Gio::MenuModel>>> labelled;
  Glib::RefPtr<Gio::MenuModel> primary;
};

// The sizes of the main window on a screen whose work area (the screen less the desktop's panels)
// is `workWidth` x `workHeight`, of which the header bar and the window's frame take `chromeWidth`
// x `chromeHeight`: the designed sizes where they fit, else as much as the work area leaves.
struct MainWindowFit {
  int minimumContentWidth = 0, minimumContentHeight = 0;  // the content's minimum
  int width = 0, height = 0;                              // the content's first size
  bool operator==(const MainWindowFit&) const = default;
};
[[nodiscard]] MainWindowFit mainWindowFit(int workWidth, int workHeight, int chromeWidth, int chromeHeight);

// Where the main window was, kept across runs as desktop applications keep it: the size it had
// when last neither maximized nor full screen, whether it was maximized, and its position where the
// platform tells one (X11; Wayland tells no application where its window is, nor lets it choose,
// so there the desktop places the window). Stored under `kKey` in the user's settings.
struct MainWindowPlacement {
  static constexpr const char* kKey = "MainWindowPlacement";
  int width = 0, height = 0;
  bool maximized = false;
  std::optional<std::pair<int, int>> position;
  bool operator==(const MainWindowPlacement&) const = default;
};
// The stored placement; none when nothing is stored or what is stored is not a placement.
[[nodiscard]] std::optional<MainWindowPlacement> storedMainWindowPlacement(const UserDefaults& defaults);
void storeMainWindowPlacement(UserDefaults& defaults, const MainWindowPlacement& placement);

// The main window: 1440 x 900, content never below 1180 x 720, centred; closing hides it. On a
// screen whose work area is smaller the window takes the work area and its content may be smaller
// (the columns scroll). The header bar holds the menus, so that the window needs no menu bar.
// It opens with the placement of the last run, kept within the work area, and keeps its own.
class MainWindow : public Gtk::ApplicationWindow {
 public:
  static constexpr int kWidth = 1440, kHeight = 900, kMinimumWidth = 1180, kMinimumHeight = 720;

  explicit MainWindow(Gtk::Widget& content, const HeaderMenus& menus = {});

  [[nodiscard]] Gtk::HeaderBar& headerBar() { return *header_; }
  // Sizes the window for the work area of `monitor` (see mainWindowFit).
  void fitToMonitor(const Glib::RefPtr<Gdk::Monitor>& monitor);

 private:
  void keepPlacement();

  Gtk::HeaderBar* header_ = nullptr;
  Gtk::Widget& content_;
  std::optional<MainWindowPlacement> restored_;  // the last run's, applied when the window opens
  MainWindowPlacement placement_;                // the window's own, stored as it changes

 protected:
  bool on_configure_event(GdkEventConfigure* event) override;
  bool on_window_state_event(GdkEventWindowState* event) override;
  bool on_delete_event(GdkEventAny* event) override;
  void on_realize() override;
};

class TavixApplication : public Gtk::Application {
 public:
  // The root view of the main window; by default the account gate over the shared account.
  using RootFactory = std::function<std::unique_ptr<Gtk::Widget>()>;

  // `updates` is the update check the menus offer and the window shows; the shared one when null.
  static Glib::RefPtr<TavixApplication> create(const std::string& id = "com.tavix.app",
                                               Gio::ApplicationFlags flags = Gio::APPLICATION_FLAGS_NONE,
                                               AppUpdateModel* updates = nullptr);

  void setRootFactory(RootFactory factory) { rootFactory_ = std::move(factory); }
  // Shows the main window, building it the first time; nothing under the test flag.
  void showMainWindowIfNeeded();

  [[nodiscard]] MainWindow* mainWindow() const { return window_.get(); }
  // The menus the main window's header bar shows (built at start-up).
  [[nodiscard]] const HeaderMenus& headerMenus() const { return menus_; }
  [[nodiscard]] Gtk::Window* settingsWindow() const { return settings_.get(); }
  void presentSettings();

 protected:
  TavixApplication(const std::string& id, Gio::ApplicationFlags flags, AppUpdateModel* updates);
  void on_startup() override;
  void on_activate() override;

 private:
  void installMenus();
  // The walkthrough item is enabled only for a connected account whose onboarding is done.
  void refreshWalkthroughAction(bool connected, bool needsOnboarding);
  // Start-up tracing only: marks "frame-bridge" once the saved session was checked.
  void probeFrameBridgeOnceSessionChecked();

  AppUpdateModel* updates_;  // null: the shared model, taken when first needed
  [[nodiscard]] AppUpdateModel& updates();
  RootFactory rootFactory_;
  std::unique_ptr<Gtk::Widget> root_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<Gtk::Window> settings_;
  Glib::RefPtr<Gio::SimpleAction> walkthrough_;
  Glib::RefPtr<Gio::SimpleAction> autofill_;
  HeaderMenus menus_;
  sigc::connection accountChanged_;
  sigc::connection onboardingChanged_;
  sigc::connection sessionCheckedForProbe_;
};

// The environment variable that marks a process run by the test suites: no window is built.
inline constexpr const char* kUnderTestVariable = "TAVIX_UNDER_TEST";

}  // namespace tavix
