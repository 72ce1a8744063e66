// BrowserPrompts: the popups the tab asks the user through: the end-of-batch questions, the Workday sign-in and the verification code.
// A component of the tab (browser_component.h).
#pragma once

#include "browser/browser_component.h"

namespace tavix {

class BrowserPrompts : public BrowserComponent {
 public:
  BrowserPrompts(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}
};

}  // namespace tavix
