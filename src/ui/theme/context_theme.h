#pragma once

// The stylesheet part of the applicant Context and Gmail inbox panels.

#include <string>

namespace tavix {

[[nodiscard]] std::string contextPanelCss();

}  // namespace tavix
