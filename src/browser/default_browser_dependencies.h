// The dependencies the workspace hands a browser. Answer memory and the answer overrides are the
// answers subsystem's: the consent-checkbox preference and policy, Context's reviewed catalog
// questions, the popup and stored answers of the selected job laid over its plans, history-row
// answers and the choices read in the page (the saved residence is laid over by the site flows
// once they provide it). The others: the local service's documents, the model's own résumé upload,
// the native file dialog, the model's confirmation check, verification prompt and diagnostics file
// and the LinkedIn session check of the tab; the tour and teaching leave everything as it is.
#pragma once

#include "browser/browser_dependencies.h"

namespace tavix {

// `answerStore` keeps the popup answers on disk; without one they live in memory only.
[[nodiscard]] BrowserDependencies defaultBrowserDependencies(std::shared_ptr<ApplicationAnswerStore> answerStore = nullptr);

}  // namespace tavix
