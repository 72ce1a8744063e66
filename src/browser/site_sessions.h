// SiteSessions: what the tab's pages mean to the sites' sessions: the finished-page follow-ups
// (the submission's confirmation, the LinkedIn session check) and the end of a pending
// application-verification prompt when its page goes.
//
// Owner: the workspace makes one and hands it to the root browser, which hands it on to every tab
// it makes; a tab keeps it for its lifetime. Main thread only.
#pragma once

#include "platform/async/task.h"

namespace tavix {

class BrowserModel;

class SiteSessions {
 public:
  virtual ~SiteSessions() = default;

  // After every page the tab finished loading.
  virtual Task<void> detectConfirmedSubmission(BrowserModel& model) = 0;
  // After every LinkedIn page the tab finished loading.
  virtual Task<void> refreshLinkedInSession(BrowserModel& model) = 0;
  // Answers the pending verification prompt of `prompter` (the root browser) with "cancelled".
  virtual void cancelApplicationVerification(BrowserModel& prompter) = 0;
};

}  // namespace tavix
