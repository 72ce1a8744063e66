// WorkdaySignInHandling: a delegate that answers the Workday sign-in prompts of a browser instead of
// the user. The application hands none in; a browser with one never shows the sign-in popup.
#pragma once

#include "platform/async/task.h"
#include "sites/prompt_requests.h"

namespace tavix {

class WorkdaySignInHandling {
 public:
  virtual ~WorkdaySignInHandling() = default;
  // The answer to one request, as the popup would give it; runs on the main thread.
  virtual Task<WorkdaySignInResponse> answerWorkdaySignIn(WorkdaySignInRequest request) = 0;
};

}  // namespace tavix
