#pragma once

// What the job-queue sidebar shows at each redraw: the jobs of the shown list under the shell's
// filters (the visible jobs followed first, debounced while a search text is typed), the queue of
// the page shown, and the highlighted row, the job of the tab shown (the LinkedIn browser's on the
// LinkedIn page once made, the main browser's otherwise). The first redraw that shows the connected
// queue's rows gives the start-up benchmark its second mark.
//
// Owner: the workspace's root, which outlives it and everything it reads. Main thread only.

#include "ui/sidebar/workspace_shell.h"

namespace tavix {

class DesktopService;
class Sidebar;
class WorkspaceBrowserPage;
class WorkspaceJobList;

class WorkspaceSidebarFeed {
 public:
  WorkspaceSidebarFeed(Sidebar& sidebar, const DesktopService& service, const WorkspaceShell& shell,
                       WorkspaceJobList& jobList, const WorkspaceBrowserPage& applications,
                       const WorkspaceBrowserPage& linkedIn)
      : sidebar_(sidebar),
        service_(service),
        shell_(shell),
        jobList_(jobList),
        applications_(applications),
        linkedIn_(linkedIn) {}

  void render();

 private:
  Sidebar& sidebar_;
  const DesktopService& service_;
  const WorkspaceShell& shell_;
  WorkspaceJobList& jobList_;
  const WorkspaceBrowserPage& applications_;
  const WorkspaceBrowserPage& linkedIn_;
  bool queueShownMarked_ = false;
};

}  // namespace tavix
