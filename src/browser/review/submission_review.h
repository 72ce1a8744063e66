// SubmissionReview: the review pass, the submit click, the confirmation watch and the record as applied.
// A component of the tab (browser_component.h).
#pragma once

#include "browser/browser_component.h"

namespace tavix {

class SubmissionReview : public BrowserComponent {
 public:
  SubmissionReview(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}
};

}  // namespace tavix
