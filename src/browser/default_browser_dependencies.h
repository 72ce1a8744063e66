// What the browser does for the subsystems it depends on that are not built yet: the workspace
// hands these in until the real ones exist. Each does what the tab did on its own before the
// subsystem was handed in: the local service's documents, the model's own résumé upload, the
// native file dialog, the model's confirmation check, verification prompt and diagnostics file,
// the stored checkbox preference; answer overrides, the tour, teaching and the LinkedIn session
// check leave everything as it is.
#pragma once

#include "browser/browser_dependencies.h"

namespace tavix {

[[nodiscard]] BrowserDependencies defaultBrowserDependencies();

}  // namespace tavix
