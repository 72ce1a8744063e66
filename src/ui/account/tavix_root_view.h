#pragma once

// The whole content of the main window: from the account object it chooses the loading view, the
// sign-in screen, the onboarding or the workspace, and keeps the workspace of one account subject
// (disabled under the sign-in screen while that session is not connected). With an update model it
// checks for updates while it is on screen (at once, then every six hours) and lays the update
// screen over the whole window, the workspace disabled beneath, while the model asks for it.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/spawn.h"
#include "ui/account/account_rules.h"

namespace tavix {

class AppUpdateModel;
class AppUpdateView;
class HostedAccountModel;

class TavixRootView : public Gtk::Overlay {
 public:
  // Builds a new workspace; the root owns it until the account's subject changes or it is left.
  using WorkspaceFactory = std::function<std::unique_ptr<Gtk::Widget>()>;

  // Without an update model (`updates` null) no update check runs.
  TavixRootView(HostedAccountModel& account, WorkspaceFactory makeWorkspace, AppUpdateModel* updates = nullptr);
  ~TavixRootView() override;

  [[nodiscard]] RootScreen screen() const noexcept { return screen_; }
  // The workspace shown (or kept under the sign-in screen), if any.
  [[nodiscard]] Gtk::Widget* workspace() const noexcept { return workspace_.get(); }
  // The update screen while it is shown.
  [[nodiscard]] AppUpdateView* updateScreen() const noexcept { return updateView_.get(); }

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  void render();
  void scheduleRender();
  void showAlone(std::unique_ptr<Gtk::Widget> widget, RootScreen screen);
  void dropWorkspace();
  void dropCover();
  void renderUpdateScreen();

  HostedAccountModel& account_;
  WorkspaceFactory makeWorkspace_;
  Gtk::Box base_;
  Gtk::Box cover_;
  RootScreen screen_ = RootScreen::restoring;
  bool rendered_ = false;
  std::unique_ptr<Gtk::Widget> alone_;      // the loading view, sign-in or onboarding shown alone
  std::unique_ptr<Gtk::Widget> workspace_;  // the workspace
  std::optional<std::string> workspaceIdentity_;
  std::unique_ptr<Gtk::Widget> coverView_;  // the sign-in screen over the disabled workspace
  std::optional<TaskHandle<void>> restoreTask_;
  AppUpdateModel* updates_ = nullptr;
  Gtk::Box updateCover_;
  std::unique_ptr<AppUpdateView> updateView_;
  std::optional<TaskHandle<void>> updateChecks_;
  sigc::connection updatesChanged_;
  sigc::connection pendingUpdateRender_;
  sigc::connection accountChanged_;
  sigc::connection pendingRender_;
};

}  // namespace tavix
