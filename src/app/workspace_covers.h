#pragma once

// The layers the workspace lays over its content, below the guided tour's: the launch cover while
// the local service starts or after its start failed (with "Try again"), and the toast, the
// topmost layer, which lets clicks through its empty area. Each follows its model when drawn.
//
// Owner: the workspace's root, the overlay `host` they are laid over, which outlives them. Main
// thread only.

#include <gtkmm.h>

#include <memory>
#include <string>

namespace tavix {

class DesktopService;
class WorkspaceToast;

class WorkspaceCovers {
 public:
  WorkspaceCovers(Gtk::Overlay& host, std::shared_ptr<DesktopService> service, std::shared_ptr<WorkspaceToast> toast);
  WorkspaceCovers(const WorkspaceCovers&) = delete;
  WorkspaceCovers& operator=(const WorkspaceCovers&) = delete;

  // Shows the cover for the service's state (none once connected) and the toast's message.
  void render();
  // Puts the toast back on top after another layer was laid over the host.
  void keepToastOnTop();

 private:
  void renderLaunchCover();
  void renderToast();

  Gtk::Overlay& host_;
  std::shared_ptr<DesktopService> service_;
  std::shared_ptr<WorkspaceToast> toast_;
  std::unique_ptr<Gtk::Widget> launchOverlay_;
  int overlayKind_ = -1;  // the service state the cover shows
  std::string overlayMessage_;
  Gtk::Revealer toastRevealer_;
  Gtk::Label toastLabel_;
};

}  // namespace tavix
