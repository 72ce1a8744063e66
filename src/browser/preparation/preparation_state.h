// PreparationState: where a preparation run on this tab stands: its task, messages, run identifiers and the page it prepared.
// A component of the tab (browser_component.h).
#pragma once

#include "browser/browser_component.h"

namespace tavix {

class PreparationState : public BrowserComponent {
 public:
  PreparationState(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}
};

}  // namespace tavix
