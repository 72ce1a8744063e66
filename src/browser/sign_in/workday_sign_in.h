// WorkdaySignIn: the tab's Workday account pages: the login inspection, the sign-in origin of an
// address, the mailbox Workday sends verification e-mails to, and the e-mail verification through
// the applicant's Gmail inbox: the resolution of a verification link (found through the local
// service, checked against the page's tenant, opened in the tab and followed back to the sign-in
// form or the application), and the verification the Inbox panel completes for the active tab.
// A component of the tab (browser_component.h); main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "browser/browser_component.h"
#include "model/date.h"
#include "platform/async/task.h"
#include "sites/workday_email_verification.h"
#include "sites/workday_step_reports.h"

namespace tavix {

// What the Inbox panel's verification says when it cannot go on.
inline constexpr const char* kOpenWorkdayVerificationPage = "Open the employer’s Workday verification page in Tavix first.";
inline constexpr const char* kOpenMatchingVerificationPage =
    "Open the matching employer verification page in Tavix, then retry.";
inline constexpr const char* kEnterVerificationAddress =
    "Enter the email address on the employer’s verification page, then try again.";
inline constexpr const char* kWaitForPreparation = "Wait for the current application preparation to finish.";
inline constexpr const char* kVerificationEmailGone =
    "This verification email is no longer available. Find verification emails again.";
inline constexpr const char* kVerificationDestinationChanged =
    "The verification destination changed. Check the employer page.";

class WorkdaySignIn : public BrowserComponent {
 public:
  WorkdaySignIn(BrowserModel& browser, ObservableObject& tabChanges) : BrowserComponent(browser, tabChanges) {}

  // ---- The sign-in state of the tab ----
  // The sign-in prompt and its answers, the saved sign-ins and the employer sites given up live in
  // the prompts (BrowserPrompts: `workdaySignIn`, `unavailableWorkdaySites`, `savedWorkdaySites`,
  // `sharedWorkdayEmail`, `workdayCredentialMessage`); the vault, the account-terms receipts and
  // the prompt handler are the tab's dependencies (`workdayCredentials`, `workdayAccountTerms`,
  // `workdaySignInHandler`), which a worker shares with its owner.

  // True for a batch's hidden worker: a job that needs the user is parked instead of showing a
  // prompt. False when the tab is made; the batch side switches it.
  bool defersAutoApplyPrompts = false;

  // When true the sign-in never creates an employer account by itself: read anew at every call, it
  // is true only while the bundle's Info key TavixRequireInteractiveTermsApproval is the Boolean true.
  [[nodiscard]] bool requiresInteractiveAccountCreation() const;

  // ---- The sign-in driver (workday_sign_in_driver.cpp) ----
  // Signs the page `worker` shows in to the employer's Workday account when it asks for one: with
  // the employer's saved sign-in or the shared one, by creating the account, or with what the user
  // gives in the sign-in prompt (on this browser, the one preparing the job); completes the e-mail
  // verification through the applicant's Gmail inbox. None: the preparation goes on (signed in, or
  // no sign-in needed); a message: the job stays in Review with it. `attempted` is the caller's
  // memory of one preparation (the employers tried), changed in place; `check` is its stop test,
  // called after every wait. Throws CancellationError when the preparation is cancelled, and what
  // the page scripts, native input and `check` throw.
  Task<std::optional<std::string>> signInToWorkdayIfNeeded(std::shared_ptr<BrowserModel> worker,
                                                           std::set<std::string>& attempted,
                                                           std::function<void()> check);

  // Whether this tab's page is a Workday account step (a sign-in or account-creation form, the
  // e-mail sign-in choice or the verification notice). False without inspecting when the page is
  // not on an employer's Workday site; the inspection's errors pass through.
  Task<bool> hasNativeWorkdayAccountStep();

  // "https://" and the lower-cased host of an employer's Workday job-site address; none otherwise.
  [[nodiscard]] std::optional<std::string> workdaySignInOrigin(const std::string& url) const;

  // Reads the account step this tab's page shows (the login script's "inspect", in the application
  // frame or the main frame). Throws when the page is not on `origin`, the script fails or its
  // answer lacks a required member.
  Task<WorkdayLoginInspection> inspectWorkdayLogin(std::string origin, std::string username = "");

  // The address Workday verification e-mails go to, trimmed and lower-cased: the shared sign-in's
  // e-mail, else the Context's "personal.email"; none when both are blank.
  [[nodiscard]] std::optional<std::string> workdayVerificationMailbox();

  // Finds the verification e-mail for the Workday page `worker` shows (the chosen `messageID`, or
  // the inbox asked up to `attempts` times, 2 s apart, within 60 s), opens its activation link in
  // `worker` once it fits the page's tenant and the page still waits for `recipient`, and follows
  // the site back to the sign-in form or the application. True when the tab ended there. Throws
  // CancellationError when the tab, the page, the account (or, with a `messageID`, the active tab
  // or a started preparation) changed; WorkdayGmailVerificationError::ambiguous when the service
  // asks the user to choose; the destination message when the link led off the site.
  Task<bool> resolveWorkdayEmailVerification(std::shared_ptr<BrowserModel> worker, std::string recipient,
                                             std::optional<std::string> messageID, std::optional<Date> requestedAfter,
                                             int attempts = 20);

  // The Inbox panel's Workday verification, called on the root browser for its active tab.
  // The active tab's page when it is on an employer's Workday site, with the cloud account then.
  [[nodiscard]] std::optional<WorkdayVerificationPage> activeWorkdayVerificationPage();
  // The inbox's verification e-mails for the address the active page waits for.
  Task<WorkdayVerificationSelection> findActiveWorkdayVerificationEmails();
  // Opens the chosen e-mail's link in the active tab; CancellationError when the choice, the page
  // or its address no longer fit the selection, or a preparation runs.
  Task<void> completeActiveGmailVerification(std::string messageID, WorkdayVerificationSelection selection);

 private:
  Task<std::string> activeWorkdayVerificationRecipient(WorkdayVerificationPage page);
};

}  // namespace tavix
