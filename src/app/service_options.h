// The options of the local service client as the application makes it.
#pragma once

#include "service/desktop_service.h"

namespace tavix {

// Reviewed answers are saved as the Context keeps them: a reviewed city choice also saves the
// residence choice and its county, so the location questions it settles are not asked again.
[[nodiscard]] DesktopServiceOptions applicationServiceOptions();

}  // namespace tavix
