#include "sites/prompt_requests.h"

#include "platform/crypto/random.h"

namespace tavix {

WorkdaySignInRequest WorkdaySignInRequest::make(std::string origin, std::string username, WorkdayAccountMode mode,
                                                bool canSwitch, std::vector<std::string> agreements,
                                                std::string passwordRequirements, bool usesSharedCredential) {
  return {crypto::randomUuid(), std::move(origin), std::move(username), mode, canSwitch, std::move(agreements),
          std::move(passwordRequirements), usesSharedCredential};
}

ApplicationVerificationRequest ApplicationVerificationRequest::make(std::string employer, std::string origin,
                                                                    std::string message) {
  return {crypto::randomUuid(), std::move(employer), std::move(origin), std::move(message)};
}

}  // namespace tavix
