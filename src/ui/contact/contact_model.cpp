/*
 * Checks one contact message, sends it through an injected function and publishes the outcome.
 * submit() trims the input, stops with an error text when it is not valid, and otherwise awaits
 * send_, which for a live() model posts to the cloud account. Callers follow along through the
 * published busy, sent and error.
 */
#include "ui/contact/contact_model.h"

#include "cloud/desktop_service_error.h"
#include "cloud/hosted_account_model.h"
#include "platform/async/cancellation.h"
#include "platform/bundle/bundle.h"
#include "platform/crypto/random.h"
#include "platform/text/regex.h"
#include "platform/text/text.h"

namespace tavix {

FeedbackReceipt FeedbackReceipt::fromJson(const json::Json& object) {
  return {json::required<bool>(object, "saved"), json::required<std::string>(object, "id")};
}

ContactModel::ContactModel(Send send) : send_(std::move(send)), requestID_(crypto::randomUuid()) {}

std::shared_ptr<ContactModel> ContactModel::live() {
  return std::make_shared<ContactModel>([](std::string message, std::string email,
                                           std::string requestID) -> Task<FeedbackReceipt> {
    auto& account = HostedAccountModel::shared();
    const std::string revision = account.sessionRevision.get();
    json::Json body = {{"message", message},
                       {"reply_email", email},
                       {"request_id", requestID},
                       {"platform", "linux"},
                       {"app_version", Bundle::main().shortVersionString().value_or("unknown")}};
    FeedbackReceipt receipt = co_await account.request<FeedbackReceipt>("v1/feedback", "POST", std::move(body));
    // A reply that belongs to an earlier session is dropped.
    if (!account.connected.get() || account.sessionRevision.get() != revision) throw CancellationError();
    co_return receipt;
  });
}

Task<void> ContactModel::submit() {
  if (busy.get() || sent.get()) co_return;
  error = std::nullopt;
  const std::string trimmedMessage = text::trimWhitespaceAndNewlines(message.get());
  const std::string trimmedEmail = text::trimWhitespaceAndNewlines(replyEmail.get());
  // The limit counts the text before trimming: 4,999 letters followed by two newlines make 5,001
  // and are refused.
  if (trimmedMessage.empty() || text::graphemeCount(message.get()) > ContactTexts::kMessageLimit) {
    error = std::string(ContactTexts::kMessageError);
    co_return;
  }
  static const text::Regex emailPattern(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
  if (text::graphemeCount(trimmedEmail) > ContactTexts::kEmailLimit ||
      (!trimmedEmail.empty() && !emailPattern.search(trimmedEmail))) {
    error = std::string(ContactTexts::kEmailError);
    co_return;
  }
  // The null separator keeps "ab" + "c" apart from "a" + "bc". It also makes the joined text
  // non-empty, so the first valid submit always differs from the initial previousInput_ and takes
  // a fresh id.
  const std::string input = trimmedMessage + '\0' + trimmedEmail;
  if (input != previousInput_) {
    requestID_ = crypto::randomUuid();
    previousInput_ = input;
  }
  busy = true;
  std::optional<std::string> failure;
  try {
    const FeedbackReceipt receipt = co_await send_(trimmedMessage, trimmedEmail, requestID_);
    // An unsaved receipt joins the thrown errors, so sent stays false and the user can submit
    // again under the same id.
    if (!receipt.saved) throw DesktopServiceError::server(ContactTexts::kNotSaved);
    sent = true;
  } catch (const std::exception& caught) {  // the cancellation error of a changed session too
    failure = caught.what();
  }
  if (failure) error = failure;
  busy = false;
}

}  // namespace tavix
