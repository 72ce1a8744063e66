#pragma once

// A workspace shell for the app tests: the page shown, the toasts and the filters are plain fields
// a test sets and reads (a fixture may name them with references of its own).

#include <string>
#include <vector>

#include "ui/sidebar/workspace_shell.h"

namespace tavix::test {

struct FakeWorkspaceShell final : WorkspaceShell {
  WorkspacePage shownPage = WorkspacePage::applications;
  std::vector<std::string> toasts;
  QueueFilters shownFilters;

  [[nodiscard]] WorkspacePage page() const override { return shownPage; }
  void setPage(WorkspacePage page) override { shownPage = page; }
  void showToast(const std::string& message) override { toasts.push_back(message); }
  [[nodiscard]] const QueueFilters& filters() const override { return shownFilters; }
  void setFilters(const QueueFilters& filters) override { shownFilters = filters; }
};

}  // namespace tavix::test
