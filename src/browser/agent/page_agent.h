// PageAgent: the agent's page layer: observation, screenshots, readiness waits and the agent's actions.
// A component of the tab (browser_component.h).
#pragma once

#include "browser/browser_component.h"

namespace tavix {

class PageAgent : public BrowserComponent {
 public:
  PageAgent(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}
};

}  // namespace tavix
