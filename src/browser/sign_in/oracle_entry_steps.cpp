#include "browser/sign_in/oracle_entry_steps.h"

#include <chrono>

#include "browser/answer_memory.h"
#include "browser/browser_model.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/sign_in/oracle_entry_page.h"
#include "browser/sign_in/sent_code_entry.h"
#include "browser/sign_in/workday_sign_in.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long a submitted step may still show before the entry gives up or asks again.
constexpr auto kEmailSettling = 20s;
constexpr auto kCodeSettling = 12s;
constexpr auto kCodeSettlingAfterError = 2s;
constexpr int kCodeAttempts = 3;
// The inbox lookup: a request every 2 s for 48 s, 25 requests at most.
constexpr auto kEntryInboxDeadline = 48s;
// The site mails six digits.
constexpr std::size_t kEntryCodeDigits = 6;

std::optional<std::string> entryPageAddress(const BrowserModel& tab) {
  const char* uri = webkit_web_view_get_uri(tab.webView());
  if (uri == nullptr || *uri == '\0') return std::nullopt;
  return std::string(uri);
}

void setMessage(BrowserModel& browser, const char* message) { browser.preparation().preparationMessage = message; }

// The e-mail step: the approved address is given once, then the step has its settling window
// before the user is asked to look at it.
Task<OracleEntryOutcome> submitEntryEmail(BrowserModel& receiver, BrowserModel& worker, const OracleEntryState& state,
                                          const std::optional<std::string>& approvedEmail,
                                          OracleEntryProgress& progress, const std::function<void()>& check) {
  const std::string email = text::trimWhitespaceAndNewlines(approvedEmail.value_or(""));
  if (email.empty()) co_return OracleEntryOutcome::unhandled();
  const std::string key = state.url + "|email";
  if (const auto submitted = progress.attemptTimes.find(key); submitted != progress.attemptTimes.end()) {
    if (Clock::now() - submitted->second < kEmailSettling) co_return OracleEntryOutcome::advanced();
    co_return OracleEntryOutcome::needsUser(kOracleEmailStepStuck);
  }
  const bool allowTerms = OracleApplicationEntry::mayAcceptEmailTerms(
      state.url, receiver.dependencies().answerMemory->automaticCheckboxesEnabled());
  const Date sentAfter = currentDate();
  const bool submitted = co_await OracleApplicationEntry::advance(worker.webFrames(), state, email, allowTerms,
                                                                  std::nullopt, worker.applicationFrame);
  check();
  if (!submitted) {
    // Terms the consent rule leaves to the user are named, so they know what to accept on the page.
    if (!allowTerms && !state.terms.empty()) co_return OracleEntryOutcome::needsUser(oracleTermsRefused(state.terms));
    co_return OracleEntryOutcome::needsUser(kOracleEmailStepRefused);
  }
  progress.attemptTimes[key] = Clock::now();
  progress.verificationRequest = OracleVerificationRequest::make(state.url, email, sentAfter);
  co_return OracleEntryOutcome::advanced();
}

// The code step's first try, once per preparation, when the page is the requisition whose e-mail
// was sent: the code from the inbox. No outcome when the user is to be asked instead.
Task<std::optional<OracleEntryOutcome>> enterInboxCode(std::shared_ptr<BrowserModel> receiver,
                                                       std::shared_ptr<BrowserModel> worker,
                                                       const OracleEntryState& state,
                                                       const std::optional<std::string>& address,
                                                       OracleEntryProgress& progress,
                                                       const std::function<void()>& check) {
  const auto& sent = progress.verificationRequest;
  if (progress.codeAttempts != 0 || !sent || !sent->matches(state.url)) co_return std::nullopt;
  progress.codeAttempts = 1;
  setMessage(*receiver, kOracleFindingEmail);
  std::optional<std::string> code;
  bool pageMoved = false;
  try {
    code = co_await resolveOracleEmailVerification(receiver, worker, *progress.verificationRequest);
  } catch (const CancellationError&) {
    // The lookup ends when its page is left; the page that moved on is looked at by the next pass.
    if (entryPageAddress(*worker) == address) throw;
    pageMoved = true;
  } catch (const std::exception&) {
    code = std::nullopt;  // the user is asked instead
  }
  check();
  if (pageMoved) co_return OracleEntryOutcome::advanced();
  if (!code) co_return std::nullopt;
  const OracleEntryState current = co_await OracleApplicationEntry::inspect(worker->webFrames(), worker->applicationFrame);
  check();
  if (current.url != state.url) co_return OracleEntryOutcome::advanced();  // the next pass looks at the new page
  if (current.stage != "code") co_return OracleEntryOutcome::advanced();
  const bool entered = co_await OracleApplicationEntry::advance(worker->webFrames(), current, "", false, *code,
                                                                worker->applicationFrame);
  if (!entered) co_return std::nullopt;
  progress.attemptTimes[state.url + "|code"] = Clock::now();
  co_return OracleEntryOutcome::advanced();
}

// The code step asked of the user: after the last code's settling window, within the attempts, on
// the page the code was asked for.
Task<OracleEntryOutcome> enterUserCode(BrowserModel& receiver, BrowserModel& worker, const OracleEntryState& state,
                                       const std::optional<std::string>& address, OracleEntryProgress& progress,
                                       const std::function<void()>& check) {
  const std::string codeKey = state.url + "|code";
  if (const auto submitted = progress.attemptTimes.find(codeKey); submitted != progress.attemptTimes.end()) {
    const auto window = state.error.empty() ? std::chrono::steady_clock::duration(kCodeSettling)
                                            : std::chrono::steady_clock::duration(kCodeSettlingAfterError);
    if (Clock::now() - submitted->second < window) co_return OracleEntryOutcome::advanced();
  }
  if (receiver.signIn().defersAutoApplyPrompts) co_return OracleEntryOutcome::needsUser(kOracleCodeDeferred);
  if (progress.codeAttempts >= kCodeAttempts) co_return OracleEntryOutcome::needsUser(kOracleCodeAttemptsUsed);

  setMessage(receiver, kOracleWaitingForCode);
  setMessage(worker, kOracleWaitingForCode);
  const auto& job = worker.selectedJob.get();
  auto request = ApplicationVerificationRequest::make(job ? job->company : std::string("Employer"),
                                                      sentCodePromptOrigin(state.url),
                                                      state.error.empty() ? kOracleCodePromptMessage : state.error);
  request.pageRevision = worker.pageRevision;
  const ApplicationVerificationResponse answer =
      co_await receiver.prompts().requestApplicationVerification(std::move(request));
  check();
  switch (answer.kind) {
    case ApplicationVerificationResponse::Case::skip: co_return OracleEntryOutcome::needsUser(kOracleCodeSkipped);
    case ApplicationVerificationResponse::Case::cancelled:
      // A new page takes the prompt down with the page it was asked for: the next pass looks at it.
      if (entryPageAddress(worker) != address) co_return OracleEntryOutcome::advanced();
      throw CancellationError();
    case ApplicationVerificationResponse::Case::code: break;
  }
  const OracleEntryState current = co_await OracleApplicationEntry::inspect(worker.webFrames(), worker.applicationFrame);
  check();
  if (current.stage != "code") co_return OracleEntryOutcome::advanced();
  // Another code page than the one the code was asked for: the next pass asks for its own.
  if (current.url != state.url) co_return OracleEntryOutcome::advanced();
  const bool entered = co_await OracleApplicationEntry::advance(worker.webFrames(), current, "", false, answer.code,
                                                                worker.applicationFrame);
  check();
  if (!entered) co_return OracleEntryOutcome::needsUser(kOracleCodeRefused);
  progress.codeAttempts += 1;
  progress.attemptTimes[codeKey] = Clock::now();
  co_return OracleEntryOutcome::advanced();
}

}  // namespace

Task<OracleEntryOutcome> handleOracleApplicationEntry(std::shared_ptr<BrowserModel> receiver,
                                                      std::shared_ptr<BrowserModel> worker,
                                                      std::optional<std::string> approvedEmail,
                                                      OracleEntryProgress& progress, std::function<void()> check) {
  const auto address = entryPageAddress(*worker);
  if (!address || !OracleApplicationEntry::supports(*address)) co_return OracleEntryOutcome::unhandled();
  check();
  const bool dismissed = co_await OracleApplicationEntry::dismissCookieNotice(worker->webFrames(), worker->applicationFrame);
  if (dismissed) {
    check();
    co_return OracleEntryOutcome::advanced();
  }
  const OracleEntryState state = co_await OracleApplicationEntry::inspect(worker->webFrames(), worker->applicationFrame);
  check();
  if (state.stage == "email") {
    co_return co_await submitEntryEmail(*receiver, *worker, state, approvedEmail, progress, check);
  }
  if (state.stage != "code") co_return OracleEntryOutcome::unhandled();
  if (auto fromInbox = co_await enterInboxCode(receiver, worker, state, address, progress, check)) co_return *fromInbox;
  co_return co_await enterUserCode(*receiver, *worker, state, address, progress, check);
}

Task<std::optional<std::string>> resolveOracleEmailVerification(std::shared_ptr<BrowserModel> receiver,
                                                                 std::shared_ptr<BrowserModel> worker,
                                                                 OracleVerificationRequest request) {
  const auto page = entryPageAddress(*worker);
  if (!page || !request.matches(*page)) co_return std::nullopt;
  const double requestedAfter = std::chrono::duration<double>(request.sentAfter().time_since_epoch()).count();
  co_return co_await lookUpMailedCode(std::move(receiver), std::move(worker), request.recipient(), requestedAfter,
                                      kEntryInboxDeadline, kEntryCodeDigits);
}

}  // namespace tavix
