#pragma once

// The workspace's shell: the page shown, the toast and the job-queue sidebar's filters. Every part
// of the workspace (the sidebar, the job operations, the reactions, the tour's hook, each page's
// selection) reaches these through it. The workspace's root implements it and outlives every part.
// Main thread only.

#include <string>

#include "ui/sidebar/queue_filter_rules.h"
#include "ui/sidebar/workspace_page.h"

namespace tavix {

class WorkspaceShell {
 public:
  virtual ~WorkspaceShell() = default;

  [[nodiscard]] virtual WorkspacePage page() const = 0;
  virtual void setPage(WorkspacePage page) = 0;
  virtual void showToast(const std::string& message) = 0;
  [[nodiscard]] virtual const QueueFilters& filters() const = 0;
  virtual void setFilters(const QueueFilters& filters) = 0;
};

}  // namespace tavix
