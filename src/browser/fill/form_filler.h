// FormFiller: the fill run, its outcome and counts, safe-field filling and its native phases.
// A component of the tab (browser_component.h).
#pragma once

#include "browser/browser_component.h"

namespace tavix {

class FormFiller : public BrowserComponent {
 public:
  FormFiller(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}
};

}  // namespace tavix
