// PreparationDiagnostics: native preparation diagnostics recorded to the run's file.
// A component of the tab (browser_component.h).
#pragma once

#include "browser/browser_component.h"

namespace tavix {

class PreparationDiagnostics : public BrowserComponent {
 public:
  PreparationDiagnostics(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}
};

}  // namespace tavix
