// Tests of the message a failed Workday e-mail verification ends the sign-in with: a cancellation
// stays a cancellation, an ambiguous inbox says how to choose, verification switched off points to
// its switch, and any other error is named in its own words rather than hidden behind the Gmail
// message.
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "browser/sign_in/workday_sign_in_run.h"
#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "sites/workday_email_verification.h"

namespace tavix {
namespace {

using sign_in_driver::verificationFailure;

TEST(WorkdayVerificationFailureTest, NamesTheErrorThatEndedTheVerification) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    bool verificationOff;
    std::string message;
  };
  const Case cases[] = {
      {"ambiguous inbox", std::make_exception_ptr(WorkdayGmailVerificationError::ambiguous()), false,
       "Multiple Workday verification emails match. Open Inbox and choose Find verification emails. Saved in Review."},
      {"verification switched off", std::make_exception_ptr(std::runtime_error("The page changed.")), true,
       sign_in_driver::kGmailVerificationOff},
      {"the site's error, in its words",
       std::make_exception_ptr(DesktopServiceError::server("The Workday verification destination changed.")), false,
       "Employer email verification stopped: The Workday verification destination changed. Check this application in "
       "Review."},
      {"words without a full stop", std::make_exception_ptr(std::runtime_error(" The Workday account form changed \n")),
       false, "Employer email verification stopped: The Workday account form changed. Check this application in Review."},
      {"an error without words", std::make_exception_ptr(std::runtime_error("  ")), false,
       sign_in_driver::kGmailUnavailable},
      {"not an exception", std::make_exception_ptr(42), false, sign_in_driver::kGmailUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verificationFailure(c.error, c.verificationOff), c.message);
  }
  EXPECT_THROW((void)verificationFailure(std::make_exception_ptr(CancellationError()), false), CancellationError);
}

}  // namespace
}  // namespace tavix
