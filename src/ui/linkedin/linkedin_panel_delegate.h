#pragma once

// What the LinkedIn inspector and its cards read and call outside themselves, in one interface that
// the workspace implements: the LinkedIn session of the LinkedIn page's browser (its active tab),
// the Easy Apply discovery running in it, the learning store of its visual model and the teaching
// click, the LinkedIn queue's run, and the workspace's two LinkedIn operations and toast.
//
// The views keep no copy of any of it: they read it afresh on every rendering, which `changed()`
// asks for. Every call is made on the main thread. The asynchronous calls are awaited in tasks the
// views start and never keep; their outcome shows through what the delegate publishes afterwards.

#include <sigc++/sigc++.h>

#include <cstddef>
#include <memory>
#include <string>

#include "platform/async/task.h"
#include "queue/auto_apply_queue.h"

namespace tavix {

class BrowserLearningStore;

// The LinkedIn session of one browser as the inspector shows it: the kind, and for
// `verificationRequired` and `failed` the message to show.
struct LinkedInSessionView {
  enum class Kind { unknown, checking, signedOut, signedIn, verificationRequired, failed };
  Kind kind = Kind::unknown;
  std::string message;

  bool operator==(const LinkedInSessionView&) const = default;
};

class LinkedInInspectorDelegate {
 public:
  virtual ~LinkedInInspectorDelegate() = default;

  // ---- The LinkedIn session of the browser shown ----
  [[nodiscard]] virtual LinkedInSessionView linkedInSession() const = 0;
  // True from the moment the sign-in page script runs until the sign-in call ends.
  [[nodiscard]] virtual bool isSigningIntoLinkedIn() const = 0;
  // Probes the session of the page shown; true when it is signed in.
  virtual Task<bool> refreshLinkedInSession() = 0;
  // Opens LinkedIn's jobs page unless a LinkedIn page is shown, waits for it and probes the session.
  virtual Task<bool> openLinkedInWorkspace() = 0;
  // Signs in with the e-mail as typed and the password; throws with the message to show.
  virtual Task<bool> signInToLinkedIn(std::string email, std::string password) = 0;

  // ---- The Easy Apply search running in the browser ----
  [[nodiscard]] virtual bool isDiscoveringLinkedInJobs() const = 0;
  [[nodiscard]] virtual std::string linkedInDiscoveryMessage() const = 0;

  // ---- Learning mode ----
  // The learning store of the browser's visual model; none while the browser has none.
  [[nodiscard]] virtual std::shared_ptr<BrowserLearningStore> learningStore() const = 0;
  // Arms the correction of the proposal waiting for a verdict with `note` and the capture of the
  // user's next click in the page; does nothing when no proposal waits. Never throws.
  virtual Task<void> teachNextBrowserClick(std::string note) = 0;

  // ---- The LinkedIn queue ----
  [[nodiscard]] virtual AutoApplyQueue::State queueState() const = 0;
  [[nodiscard]] virtual bool queueCanRetry() const = 0;
  [[nodiscard]] virtual std::string queueMessage() const = 0;
  [[nodiscard]] virtual std::size_t queuedJobCount() const = 0;
  virtual void retryQueue() = 0;
  virtual void skipQueuedJob() = 0;
  virtual void stopQueue() = 0;
  // Checks the application prepared in the browser shown, without submitting it.
  virtual Task<void> reviewApplication() = 0;

  // ---- The workspace ----
  // Starts the LinkedIn queue's run (after opening LinkedIn when the session is not signed in).
  virtual void startLinkedInAutoApply() = 0;
  // Searches LinkedIn for recent Easy Apply jobs; the role and location exactly as typed.
  virtual void searchLinkedInEasyApply(const std::string& role, const std::string& location) = 0;
  virtual void showToast(const std::string& message) = 0;

  // Emitted whenever anything above may read differently.
  [[nodiscard]] virtual sigc::signal<void()>& changed() = 0;
};

}  // namespace tavix
