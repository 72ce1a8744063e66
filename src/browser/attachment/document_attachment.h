// DocumentAttachment: résumé availability and upload, the upload receipts and the hand-off of documents to the page's own file chooser.
// A component of the tab (browser_component.h).
#pragma once

#include "browser/browser_component.h"

namespace tavix {

class DocumentAttachment : public BrowserComponent {
 public:
  DocumentAttachment(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}
};

}  // namespace tavix
