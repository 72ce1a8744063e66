#pragma once

// The guided tour's overlay over the workspace's content, while the account asks for the tour and
// the local service is connected. It tells the tour's hook of the account's flag (once as the
// workspace first comes on screen, then on each change) and of each showing; the tour's card takes
// the keyboard and gives it back where it was when it goes, and Escape anywhere in the workspace
// ends the tour.
//
// Owner: the workspace's root, the overlay `host` the tour is laid over, which outlives it. Main
// thread only.

#include <gtkmm.h>

#include <memory>
#include <optional>

namespace tavix {

class PortalTourOverlay;
class WorkspaceCovers;
class WorkspaceTourHook;

class WorkspaceTourLayer {
 public:
  // `content` is what the tour points into; `covers` keep the toast above the tour.
  WorkspaceTourLayer(Gtk::Overlay& host, Gtk::Widget& content, WorkspaceCovers& covers, WorkspaceTourHook& hook);
  ~WorkspaceTourLayer();
  WorkspaceTourLayer(const WorkspaceTourLayer&) = delete;
  WorkspaceTourLayer& operator=(const WorkspaceTourLayer&) = delete;

  // The workspace came on screen for the first time: the hook sees the account's flag.
  void start();
  // Shows or drops the overlay for the account's flag and the service's connection.
  void render(bool serviceConnected);
  // The workspace's teardown: the overlay goes and nothing is given the keyboard back.
  void close();
  // The overlay while it is shown.
  [[nodiscard]] PortalTourOverlay* overlay() const { return overlay_.get(); }

 private:
  void forgetFocusBeforeTour();

  Gtk::Overlay& host_;
  Gtk::Widget& content_;
  WorkspaceCovers& covers_;
  WorkspaceTourHook& hook_;
  std::optional<bool> wanted_;  // the account's flag as the hook last saw it
  std::unique_ptr<PortalTourOverlay> overlay_;
  // Where the keyboard was when the tour's card took it, given back when the card goes (a weak
  // pointer: cleared if that widget goes first).
  GtkWidget* focusBeforeTour_ = nullptr;
  sigc::connection escape_;
};

}  // namespace tavix
