#include "browser/sign_in/sent_code_entry.h"

#include "browser/agent/workday_native_input.h"
#include "browser/browser_model.h"
#include "browser/page_calls.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "browser/widgets/widget_page.h"
#include "browser/sign_in/workday_sign_in.h"
#include "platform/text/text.h"
#include "scripts/sent_code_entry.h"
#include "service/desktop_service.h"
#include "sites/oracle_application_entry.h"
#include "sites/site_urls.h"
#include "sites/workday_email_verification.h"

namespace tavix {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long the inbox is looked in for the code, and how long a code that went in may still leave
// the entry on the page before the site's silence counts as a refusal.
constexpr auto kInboxDeadline = 40s;
constexpr auto kInboxPause = 2s;
constexpr auto kCodeSettling = 8s;
// How long the page may take to draw the code's entry once asked to send the code.
constexpr std::chrono::milliseconds kRequestAnswer = 10s;

std::optional<std::string> pageAddress(const BrowserModel& tab) {
  const char* uri = webkit_web_view_get_uri(tab.webView());
  if (uri == nullptr || *uri == '\0') return std::nullopt;
  return std::string(uri);
}

std::optional<std::string> accountSubject(const BrowserModel& browser) {
  const auto service = browser.service();
  if (!service || !service->cloudAccount()) return std::nullopt;
  return service->cloudAccount()->accountSubject();
}

// The entry's page script with `operation` (and the box `index`) in the worker's application frame.
Task<json::Json> entryCall(BrowserModel& worker, const char* operation, int index = 0) {
  json::Json arguments = json::Json::object();
  arguments["operation"] = std::string(operation);
  arguments["index"] = index;
  json::Json reply =
      co_await site_pages::call(worker.webFrames(), worker.applicationFrame, scripts::sentCodeEntryScript(), std::move(arguments));
  co_return reply.is_object() ? reply : json::Json::object();
}

int boxesOf(const json::Json& reply) {
  const auto found = reply.find("boxes");
  return found != reply.end() && found->is_number_integer() ? found->get<int>() : 0;
}

std::string textOf(const json::Json& reply, const char* key) {
  const auto found = reply.find(key);
  return found != reply.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool flagOf(const json::Json& reply, const char* key) {
  const auto found = reply.find(key);
  return found != reply.end() && found->is_boolean() && found->get<bool>();
}

// Types `code` into the page's entry by real keys: each box focused by the page, then its digit's
// key (the one box takes every digit), then the entry's own continuation pressed. False when the
// entry does not hold the code afterwards or shows no continuation and stays.
Task<bool> typeCode(BrowserModel& worker, const std::string& code, int boxes, const std::function<void()>& check) {
  if (!widgets::inWindow(worker.webView()) || !WorkdayNativeInput::focus(worker.webView())) co_return false;
  const WorkdayNativeInput::KeySender keys(worker.webView(), check);
  for (std::size_t position = 0; position < code.size(); ++position) {
    const int box = boxes == 1 ? 0 : static_cast<int>(position);
    if (boxes == 1 && position > 0) {
      // The one box keeps the focus between its digits.
    } else if (!flagOf(co_await entryCall(worker, "focus", box), "focused")) {
      co_return false;
    }
    check();
    const auto key = WorkdayNativeInput::typedKey(static_cast<char32_t>(code[position]));
    if (!key) co_return false;
    keys.send(*key);
    // The page takes each key in its own time: the next box is readied once this one holds its digit.
    if (boxesOf(co_await entryCall(worker, "typed", static_cast<int>(position) + 1)) == 0) co_return true;
    check();
  }
  const json::Json after = co_await entryCall(worker, "inspect");
  if (boxesOf(after) == 0) co_return true;  // the site took the code as its last digit went in
  if (textOf(after, "value") != code) co_return false;
  co_return flagOf(co_await entryCall(worker, "continue"), "pressed");
}

// Asks the page for its code: the approved address typed by real keys into the request's e-mail box
// (replacing what it held), then the request's own action pressed. False when the box does not take
// the address or the action is gone.
Task<bool> requestCode(BrowserModel& worker, const std::string& email, const std::function<void()>& check) {
  if (!widgets::inWindow(worker.webView()) || !WorkdayNativeInput::focus(worker.webView())) co_return false;
  if (!flagOf(co_await entryCall(worker, "focus-address"), "focused")) co_return false;
  check();
  const WorkdayNativeInput::KeySender keys(worker.webView(), check);
  std::size_t at = 0;
  while (at < email.size()) {
    // The address is plain text: one key a character.
    const gunichar character = g_utf8_get_char_validated(email.c_str() + at, static_cast<gssize>(email.size() - at));
    if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) co_return false;
    const auto key = WorkdayNativeInput::typedKey(static_cast<char32_t>(character));
    if (!key) co_return false;
    keys.send(*key);
    at = static_cast<std::size_t>(g_utf8_next_char(email.c_str() + at) - email.c_str());
  }
  check();
  if (textOf(co_await entryCall(worker, "read-address", static_cast<int>(email.size())), "value") != email) co_return false;
  check();
  co_return flagOf(co_await entryCall(worker, "request", static_cast<int>(kRequestAnswer.count())), "pressed");
}

// The code typed and continued, and its moment kept; false when `boxes` digit boxes cannot take it.
Task<bool> enterCode(BrowserModel& worker, std::string code, int boxes, SentCodeProgress& progress,
                     std::function<void()> check) {
  if (boxes > 1 && static_cast<int>(code.size()) != boxes) co_return false;
  const bool entered = co_await typeCode(worker, code, boxes, check);
  check();
  if (entered) progress.enteredAt = Clock::now();
  co_return entered;
}

}  // namespace

std::string sentCodePromptOrigin(const std::string& url) {
  const auto uri = site_urls::parse(url);
  const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
  if (host == nullptr || *host == '\0') return "Employer application";
  return std::string("https://") + host;
}

Task<std::optional<std::string>> lookUpMailedCode(std::shared_ptr<BrowserModel> receiver,
                                                  std::shared_ptr<BrowserModel> worker, std::string recipient,
                                                  double requestedAfter, std::chrono::seconds deadline,
                                                  std::optional<std::size_t> digits) {
  const auto page = pageAddress(*worker);
  const auto service = receiver->service();
  if (!page || !service) co_return std::nullopt;
  const auto account = accountSubject(*receiver);
  const auto until = Clock::now() + deadline;
  const auto guard = [&] {
    if (accountSubject(*receiver) != account || pageAddress(*worker) != page) throw CancellationError();
  };
  while (true) {
    co_await checkCancellation();
    guard();
    std::string expected = *page;
    std::string to = recipient;
    const json::Json reply =
        co_await service->resolveGmailVerification(std::move(expected), std::move(to), std::nullopt, requestedAfter);
    co_await checkCancellation();
    guard();
    const auto resolution = GmailVerificationResolution::fromJson(reply);
    // A code is the recipient's only when the reply names the recipient it was mailed to.
    const bool forRecipient =
        resolution.recipient && text::lowercased(text::trimWhitespaceAndNewlines(*resolution.recipient)) ==
                                     text::lowercased(text::trimWhitespaceAndNewlines(recipient));
    if (resolution.found && resolution.code && forRecipient) {
      auto code = OracleApplicationEntry::validCode(*resolution.code);
      if (code && (!digits || code->size() == *digits)) co_return code;
    }
    if (resolution.requiresManual.value_or(false) || Clock::now() >= until) co_return std::nullopt;
    co_await sleepFor(kInboxPause);
  }
}

Task<OracleEntryOutcome> enterSentCode(std::shared_ptr<BrowserModel> receiver, std::shared_ptr<BrowserModel> worker,
                                       std::optional<std::string> recipient, SentCodeProgress& progress,
                                       std::function<void()> check) {
  const auto address = pageAddress(*worker);
  if (!address) co_return OracleEntryOutcome::unhandled();
  const json::Json entry = co_await entryCall(*worker, "inspect");
  check();
  const int boxes = boxesOf(entry);
  if (boxes == 0) {
    // A sign-in by code that asks first where to send it: asked once, with the applicant's approved
    // address; the next pass finds the code's entry. Without that address the page is a form like
    // any other.
    const std::string address = text::trimWhitespaceAndNewlines(recipient.value_or(""));
    if (!flagOf(entry, "request") || address.empty()) co_return OracleEntryOutcome::unhandled();
    if (progress.codeRequested) co_return OracleEntryOutcome::needsUser(kSentCodeNotSent);
    progress.codeRequested = true;
    if (!co_await requestCode(*worker, address, check)) co_return OracleEntryOutcome::needsUser(kSentCodeNotSent);
    co_return OracleEntryOutcome::advanced();
  }
  const std::string refusal = textOf(entry, "error");
  // The last code's answer: the entry may stay a while the site checks it. The page says when it has
  // (the entry gone, a refusal shown, another address), and the next pass looks at what it shows.
  if (progress.enteredAt && refusal.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kCodeSettling - (Clock::now() - *progress.enteredAt));
    if (left > 0ms) {
      try {
        (void)co_await entryCall(*worker, "settled", static_cast<int>(left.count()));
      } catch (const CancellationError&) {
        if (pageAddress(*worker) == address) throw;
      } catch (const std::exception&) {
        // The page went on under the look (a new document answers no call): the next pass sees it.
      }
      check();
      co_return OracleEntryOutcome::advanced();
    }
  }

  const std::string email = text::trimWhitespaceAndNewlines(recipient.value_or(""));
  if (!progress.inboxTried && !email.empty()) {
    progress.inboxTried = true;
    receiver->preparation().preparationMessage = kOracleFindingEmail;
    std::optional<std::string> code;
    try {
      code = co_await lookUpMailedCode(receiver, worker, email, progress.requestedAfter, kInboxDeadline);
    } catch (const CancellationError&) {
      if (pageAddress(*worker) == address) throw;
      co_return OracleEntryOutcome::advanced();  // the page moved on: the next pass looks at it
    } catch (const std::exception&) {
      code = std::nullopt;  // the user is asked instead
    }
    check();
    if (code && co_await enterCode(*worker, *code, boxes, progress, check)) co_return OracleEntryOutcome::advanced();
  }
  if (progress.userAsked) co_return OracleEntryOutcome::needsUser(progress.enteredAt ? kSentCodeRefused : kSentCodeAsked);
  if (receiver->signIn().defersAutoApplyPrompts) co_return OracleEntryOutcome::needsUser(kSentCodeDeferred);
  progress.userAsked = true;
  receiver->preparation().preparationMessage = kOracleWaitingForCode;
  worker->preparation().preparationMessage = kOracleWaitingForCode;
  const auto& job = worker->selectedJob.get();
  auto request = ApplicationVerificationRequest::make(job ? job->company : std::string("Employer"),
                                                      sentCodePromptOrigin(*address),
                                                      refusal.empty() ? kSentCodePromptMessage : refusal);
  request.pageRevision = worker->pageRevision;
  const ApplicationVerificationResponse answer =
      co_await receiver->prompts().requestApplicationVerification(std::move(request));
  check();
  switch (answer.kind) {
    case ApplicationVerificationResponse::Case::skip: co_return OracleEntryOutcome::needsUser(kSentCodeSkipped);
    case ApplicationVerificationResponse::Case::cancelled:
      if (pageAddress(*worker) != address) co_return OracleEntryOutcome::advanced();
      throw CancellationError();
    case ApplicationVerificationResponse::Case::code: break;
  }
  const auto code = OracleApplicationEntry::validCode(answer.code);
  if (!code || !co_await enterCode(*worker, *code, boxes, progress, check)) co_return OracleEntryOutcome::needsUser(kSentCodeRefused);
  co_return OracleEntryOutcome::advanced();
}

}  // namespace tavix
