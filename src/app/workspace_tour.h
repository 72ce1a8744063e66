#pragma once

// The guided tour's hook in the workspace. The tour's steps and the events that move them are the
// tour progress's (ui/tour/portal_tour_progress.h), its overlay is ui/tour/portal_tour_overlay.h;
// while a tour is wanted and the local service is connected, the workspace lays the overlay over
// its content.
//
// WorkspaceTourHook is the reaction to the account's "show the tour" flag: a run starts on the
// applications page and gives back the page that was shown before when it ends, without that
// page change counting as the user's.

#include <optional>
#include <string>

#include "platform/observation/published.h"
#include "ui/sidebar/workspace_page.h"
#include "ui/sidebar/workspace_shell.h"
#include "ui/tour/portal_tour_progress.h"
#include "ui/tour/portal_tour_step.h"

namespace tavix {

// What the tour's hook reaches of the workspace, which implements it and outlives the hook.
class WorkspaceTourDelegate {
 public:
  virtual ~WorkspaceTourDelegate() = default;

  // Remembers for the account that the tour was shown, so that it is not offered again.
  virtual void markPortalTourPresented() = 0;
};

class WorkspaceTourHook {
 public:
  WorkspaceTourHook(PortalTourProgress& progress, WorkspaceShell& shell, WorkspaceTourDelegate& workspace)
      : progress_(progress), shell_(shell), workspace_(workspace) {}

  // The reaction to the account's flag: call with its value when the workspace is first shown and
  // then on every change.
  void showPortalTourChanged(bool wanted);
  // The tour's overlay came on screen (`shown`) or left it: the account remembers each showing.
  void overlayShownChanged(bool shown);
  // The page-change reaction asks this first: true (and the flag is spent) when the change was the
  // end of a run giving the page back.
  [[nodiscard]] bool consumeRestoringPageChange();

  [[nodiscard]] const std::optional<WorkspacePage>& pageBeforeTour() const noexcept { return pageBeforeTour_; }
  [[nodiscard]] bool restoringTourPage() const noexcept { return restoringTourPage_; }
  // Names the current run; a new run gets a new one.
  [[nodiscard]] const std::string& tourSession() const noexcept { return tourSession_; }

  // The overlay is shown while a tour is wanted and the local service is connected.
  [[nodiscard]] static bool overlayShown(bool wanted, bool serviceConnected) { return wanted && serviceConnected; }

 private:
  PortalTourProgress& progress_;
  WorkspaceShell& shell_;
  WorkspaceTourDelegate& workspace_;
  std::optional<WorkspacePage> pageBeforeTour_;
  bool restoringTourPage_ = false;
  std::string tourSession_;
};

}  // namespace tavix
