// The code a site mailed, on any family's page that asks for it (the page library's one-time code
// entry: one box, or one box a digit): read from the applicant's connected inbox through the local
// service, else asked of the user once through the verification-code prompt; typed by real keys,
// box by box, and continued with the entry's own button. The Oracle identity step keeps its own
// e-mail step and code records (oracle_entry_steps.h) and looks in the inbox through this one.
//
// `receiver` is the browser that runs the preparation; `worker` the tab whose page asks. Main
// thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "browser/sign_in/oracle_entry_steps.h"
#include "platform/async/task.h"

namespace tavix {

class BrowserModel;

// What a preparation run keeps across its passes over code entries.
struct SentCodeProgress {
  // The mail sought was sent after this moment (seconds since the epoch): when the run began.
  double requestedAfter = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  bool inboxTried = false;
  bool codeRequested = false;  // the page's request for a code was answered with the approved address
  bool userAsked = false;
  // When the last code went in, and the page's refusal shown then.
  std::optional<std::chrono::steady_clock::time_point> enteredAt;
};

inline constexpr const char* kSentCodeAsked =
    "This page asks for the code the site sent you. Enter it on the page, then continue.";
inline constexpr const char* kSentCodeRefused =
    "The site did not take the code it sent. Enter the code on the page, then continue.";
inline constexpr const char* kSentCodeNotSent =
    "This page sends a code to your email to sign you in. Ask for it on the page, enter it, then continue.";
inline constexpr const char* kSentCodeDeferred =
    "This page asks for the code the site sent you. Saved in Review; continuing with the other jobs.";
inline constexpr const char* kSentCodeSkipped = "This page is waiting for the code the site sent you. Saved in Review.";
inline constexpr const char* kSentCodePromptMessage =
    "Enter the code the employer sent to your email. Tavix will enter it and continue this application.";

// One move on a page whose observation asks for a code: asks the site for it where the page first
// wants the address it goes to (once, with `recipient`), enters the inbox's code (the first time),
// else the user's (once), or waits for the site's answer to the last one (advanced); needsUser when
// neither gives a code the site takes. `recipient` is the applicant's approved address.
Task<OracleEntryOutcome> enterSentCode(std::shared_ptr<BrowserModel> receiver, std::shared_ptr<BrowserModel> worker,
                                       std::optional<std::string> recipient, SentCodeProgress& progress,
                                       std::function<void()> check);

// The newest code mailed to `recipient` by the site of the worker's page after `requestedAfter`
// (seconds since the epoch): 4 to 10 digits, or exactly `digits` when the site says how many;
// a code the service names another recipient for is passed over. Asked of the local service every
// 2 s until `deadline` passes; none when none arrives, the service says a person must look or the
// receiver has no service. Throws CancellationError when the worker leaves the page or the cloud
// account changes. The one inbox lookup of every family's code entry, the Oracle identity step's too.
Task<std::optional<std::string>> lookUpMailedCode(std::shared_ptr<BrowserModel> receiver,
                                                  std::shared_ptr<BrowserModel> worker, std::string recipient,
                                                  double requestedAfter, std::chrono::seconds deadline,
                                                  std::optional<std::size_t> digits = std::nullopt);

// "https://<host>" of `url`, the origin a code prompt names, or "Employer application" without a host.
[[nodiscard]] std::string sentCodePromptOrigin(const std::string& url);

}  // namespace tavix
