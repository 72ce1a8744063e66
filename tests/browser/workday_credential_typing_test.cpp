// Tests of the one place a Workday password is typed into a page: the login script is handed the
// credential with the operation, and whatever the page makes the script throw, no error leaves with
// the password in its message (a cancellation and an error without the password pass unchanged).
#include "browser/sign_in/workday_credential_typing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "platform/async/spawn.h"
#include "platform_ui/web/frame_info.h"

namespace tavix::sign_in_driver {
namespace {

constexpr const char* kPassword = "Avery-Quinn-2026!";

// A frame whose login script answers `answer`, or throws `error`; it keeps the arguments it was given.
class FakeLoginScriptFrame final : public LoginScriptFrame {
 public:
  Task<json::Json> runLoginScript(json::Json arguments) override {
    given = arguments;
    if (error) std::rethrow_exception(error);
    co_return answer;
  }

  std::exception_ptr error;
  json::Json answer = json::Json::object();
  std::optional<json::Json> given;
};

CredentialTypingRequest signInRequest() {
  return {"prepare-native-submit", "https://acme.wd5.myworkdayjobs.com", "https://acme.wd5.myworkdayjobs.com/login",
          "form-7", {}};
}

json::Json typeWith(FakeLoginScriptFrame& frame) {
  return blockOn(typeCredentialInto(frame, {"avery@example.com", kPassword}, signInRequest()));
}

TEST(WorkdayCredentialTypingTest, HandsTheScriptTheCredentialAndAnswersItsAnswer) {
  FakeLoginScriptFrame frame;
  frame.answer = {{"state", "native-ready"}, {"focused", true}};
  EXPECT_EQ(typeWith(frame), frame.answer);
  ASSERT_TRUE(frame.given);
  const json::Json expected = {{"operation", "prepare-native-submit"},
                               {"allowedOrigin", "https://acme.wd5.myworkdayjobs.com"},
                               {"expectedURL", "https://acme.wd5.myworkdayjobs.com/login"},
                               {"observationID", "form-7"},
                               {"username", "avery@example.com"},
                               {"password", kPassword},
                               {"approvedAgreements", json::Json::array()}};
  EXPECT_EQ(*frame.given, expected);
}

TEST(WorkdayCredentialTypingTest, AnErrorThatHoldsThePasswordLeavesWithItMasked) {
  struct Case {
    const char* name;
    std::exception_ptr error;
  };
  const std::string page = std::string("refused the value ") + kPassword + " (twice: " + kPassword + ")";
  const Case cases[] = {
      {"the script's error", std::make_exception_ptr(FrameCallError(FrameCallError::Kind::kScript, page))},
      {"any other error", std::make_exception_ptr(std::runtime_error(page))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLoginScriptFrame frame;
    frame.error = c.error;
    try {
      typeWith(frame);
      ADD_FAILURE() << "the typing did not fail";
    } catch (const DesktopServiceError& error) {
      EXPECT_EQ(error.kind(), DesktopServiceError::Kind::server);
      EXPECT_THAT(error.what(), ::testing::Not(::testing::HasSubstr(kPassword)));
      EXPECT_STREQ(error.what(), "refused the value •••• (twice: ••••)");
    }
  }
}

TEST(WorkdayCredentialTypingTest, OtherErrorsPassUnchanged) {
  FakeLoginScriptFrame frame;
  frame.error = std::make_exception_ptr(FrameCallError(FrameCallError::Kind::kDocumentChanged, "The page changed."));
  try {
    typeWith(frame);
    ADD_FAILURE() << "the typing did not fail";
  } catch (const FrameCallError& error) {
    EXPECT_EQ(error.kind(), FrameCallError::Kind::kDocumentChanged);
    EXPECT_STREQ(error.what(), "The page changed.");
  }
  frame.error = std::make_exception_ptr(CancellationError());
  EXPECT_THROW(typeWith(frame), CancellationError);
}

}  // namespace
}  // namespace tavix::sign_in_driver
