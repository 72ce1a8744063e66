#pragma once
// The contact form's model: the message and optional reply address as typed, their validation, the
// request id that identifies one message to the cloud (kept while the same content is sent again,
// renewed when it changes), and the send through the signed-in cloud account.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/json/json.h"
#include "platform/observation/published.h"

namespace tavix {

struct FeedbackReceipt {
  bool saved = false;
  std::string id;
  static FeedbackReceipt fromJson(const json::Json& object);
};

namespace ContactTexts {
inline constexpr const char* kMessageError = "Enter a message (up to 5,000 characters).";
inline constexpr const char* kEmailError = "Enter a valid reply email or leave it blank.";
inline constexpr const char* kNotSaved = "Your feedback could not be saved. Please try again.";
inline constexpr std::size_t kMessageLimit = 5000;
inline constexpr std::size_t kEmailLimit = 254;
}  // namespace ContactTexts

class ContactModel : public ObservableObject, public std::enable_shared_from_this<ContactModel> {
 public:
  // Sends (trimmed message, trimmed reply address, request id).
  using Send = std::function<Task<FeedbackReceipt>(std::string, std::string, std::string)>;

  explicit ContactModel(Send send);
  // A model whose messages go to the cloud's "v1/feedback" as the signed-in account.
  [[nodiscard]] static std::shared_ptr<ContactModel> live();

  Published<std::string> message{*this};
  Published<std::string> replyEmail{*this};
  Published<bool> busy{*this, false};
  Published<bool> sent{*this, false};
  Published<std::optional<std::string>> error{*this};

  [[nodiscard]] const std::string& requestID() const noexcept { return requestID_; }
  // Validates and sends the current input; never throws.
  [[nodiscard]] Task<void> submit();

 private:
  Send send_;
  std::string requestID_;
  std::string previousInput_;
};

}  // namespace tavix
