// ApplicationForm: the form of the page: scan and plan, the assist state, answer drafts and the answer autosaver.
// A component of the tab (browser_component.h).
#pragma once

#include "browser/browser_component.h"

namespace tavix {

class ApplicationForm : public BrowserComponent {
 public:
  ApplicationForm(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}
};

}  // namespace tavix
