#include "ui/contact/contact_model.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "cloud/desktop_service_error.h"
#include "platform/async/spawn.h"

namespace tavix {
namespace {

struct SentMessage {
  std::string message, email, requestID;
};

// A model whose sends are recorded and answered from a queue (a failure when it is empty).
struct ContactFixture {
  std::vector<SentMessage> sent;
  std::deque<FeedbackReceipt> receipts;
  std::shared_ptr<ContactModel> model = std::make_shared<ContactModel>(
      [this](std::string message, std::string email, std::string id) -> Task<FeedbackReceipt> {
        sent.push_back({message, email, id});
        if (receipts.empty()) throw DesktopServiceError::server("Cloud request failed (HTTP 503).");
        auto receipt = receipts.front();
        receipts.pop_front();
        co_return receipt;
      });

  void submit(std::string message, std::string email = "") {
    model->message = std::move(message);
    model->replyEmail = std::move(email);
    blockOn(model->submit());
  }
};

// Tests the validation of both fields: what is refused with which message, and that nothing is sent.
TEST(ContactModel, ValidatesMessageAndReplyAddress) {
  struct Case {
    const char* name;
    std::string message;
    std::string email;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"blank", " \n\t ", "", ContactTexts::kMessageError},
      {"5,000 characters", std::string(5000, 'm'), "", std::nullopt},
      {"5,001 characters", std::string(5001, 'm'), "", ContactTexts::kMessageError},
      {"blanks count as typed", std::string(4999, 'm') + "\n\n", "", ContactTexts::kMessageError},
      {"emoji count once", [] {
         std::string text;
         for (int i = 0; i < 5000; ++i) text += "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // thumbs up, skin tone
         return text;
       }(), "", std::nullopt},
      {"address trimmed", "Hi", "  ada@example.com ", std::nullopt},
      {"inner space", "Hi", "ada @example.com", ContactTexts::kEmailError},
      {"no at sign", "Hi", "ada.example.com", ContactTexts::kEmailError},
      {"no dot after the at", "Hi", "ada@example", ContactTexts::kEmailError},
      {"255 characters", "Hi", std::string(243, 'a') + "@example.com", ContactTexts::kEmailError},
      {"254 characters", "Hi", std::string(242, 'a') + "@example.com", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ContactFixture f;
    f.receipts.push_back({true, "F-1"});
    f.submit(c.message, c.email);
    EXPECT_EQ(f.model->error.get(), c.error);
    EXPECT_EQ(f.sent.size(), c.error ? 0u : 1u);
    EXPECT_EQ(f.model->sent.get(), !c.error);
  }
}

// Tests what is sent: the trimmed texts, and a request id that stays for the same content after a
// failure and changes with any edit, and never with a refused input.
TEST(ContactModel, RequestIdFollowsTheContent) {
  ContactFixture f;
  f.submit("  It crashed \n", " bo@example.com ");
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(f.sent[0].message, "It crashed");
  EXPECT_EQ(f.sent[0].email, "bo@example.com");
  EXPECT_EQ(f.sent[0].requestID.size(), 36u);
  EXPECT_EQ(f.model->error.get(), "Cloud request failed (HTTP 503).");
  EXPECT_FALSE(f.model->busy.get());

  f.submit("It crashed", "bo@example.com");  // the same content, trimmed
  ASSERT_EQ(f.sent.size(), 2u);
  EXPECT_EQ(f.sent[1].requestID, f.sent[0].requestID);

  const std::string before = f.model->requestID();
  f.submit("", "bo@example.com");
  EXPECT_EQ(f.model->requestID(), before);

  f.submit("It crashed!", "bo@example.com");
  ASSERT_EQ(f.sent.size(), 3u);
  EXPECT_NE(f.sent[2].requestID, f.sent[1].requestID);
}

// Tests a receipt that was not saved, then the thank-you state, after which nothing more is sent.
TEST(ContactModel, UnsavedReceiptFailsAndSentStops) {
  ContactFixture f;
  f.receipts.push_back({false, "F-0"});
  f.receipts.push_back({true, "F-1"});
  f.submit("Hello");
  EXPECT_EQ(f.model->error.get(), ContactTexts::kNotSaved);
  EXPECT_FALSE(f.model->sent.get());
  EXPECT_EQ(f.model->message.get(), "Hello");
  blockOn(f.model->submit());
  EXPECT_TRUE(f.model->sent.get());
  EXPECT_EQ(f.model->error.get(), std::nullopt);
  blockOn(f.model->submit());
  EXPECT_EQ(f.sent.size(), 2u);
}

}  // namespace
}  // namespace tavix
