/*
 * Turns a workspace page into its title and symbol name, and finds a page again by comparing text
 * with those same titles.
 */
#include "ui/sidebar/workspace_page.h"

namespace tavix {

const char* workspacePageTitle(WorkspacePage page) {
  switch (page) {
    case WorkspacePage::applications: return "Applications";
    case WorkspacePage::linkedIn: return "LinkedIn";
    case WorkspacePage::companies: return "Companies";
  }
  // A value outside the enum falls back to applications.
  return "Applications";
}

const char* workspacePageIcon(WorkspacePage page) {
  switch (page) {
    case WorkspacePage::applications: return "rectangle.stack";
    case WorkspacePage::linkedIn: return "briefcase.fill";
    case WorkspacePage::companies: return "building.2";
  }
  return "rectangle.stack";
}

std::optional<WorkspacePage> workspacePageFromTitle(std::string_view title) {
  // A new page needs an entry here, or its title is never found.
  for (auto page : {WorkspacePage::applications, WorkspacePage::linkedIn, WorkspacePage::companies}) {
    if (title == workspacePageTitle(page)) return page;
  }
  return std::nullopt;
}

}  // namespace tavix
