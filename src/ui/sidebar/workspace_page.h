#pragma once
// The three pages of the workspace, with their titles and symbols.

#include <optional>
#include <string_view>

namespace tavix {

enum class WorkspacePage { applications, linkedIn, companies };

// The page's title ("Applications", "LinkedIn", "Companies") and system symbol name.
[[nodiscard]] const char* workspacePageTitle(WorkspacePage page);
[[nodiscard]] const char* workspacePageIcon(WorkspacePage page);
// The page for one of the three titles, exactly as written; nothing for any other text.
[[nodiscard]] std::optional<WorkspacePage> workspacePageFromTitle(std::string_view title);

}  // namespace tavix
