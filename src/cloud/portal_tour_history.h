#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/crypto/sha256.h"
#include "platform/settings/user_defaults.h"

namespace tavix {

// Remembers, per cloud address and account subject, whether the guided tour was presented. The
// account object makes one over the standard settings and keeps it; the tour's own code reads and
// writes it.
class PortalTourHistory {
 public:
  explicit PortalTourHistory(std::shared_ptr<UserDefaults> defaults = UserDefaults::standardShared())
      : defaults_(std::move(defaults)) {}

  [[nodiscard]] UserDefaults& defaults() const { return *defaults_; }

  // True only when onboarding is complete, the subject is not empty, an API address is given and
  // the tour was not shown yet for that address and account.
  [[nodiscard]] bool shouldPresent(const std::optional<std::string>& subject, const std::optional<std::string>& api,
                                   bool onboardingComplete) const {
    if (!onboardingComplete || !subject || subject->empty() || !api) return false;
    return !defaults_->boolean(key(*subject, *api)).valueOr(false);
  }
  // Remembers that the tour was shown for the address and account; nothing without either.
  void markPresented(const std::optional<std::string>& subject, const std::optional<std::string>& api) {
    if (!subject || subject->empty() || !api) return;
    defaults_->set(key(*subject, *api), true);
  }
  // "tavix.portal-tour.presented.v2." and the SHA-256 of the address, a NUL and the subject.
  [[nodiscard]] static std::string key(const std::string& subject, const std::string& api) {
    return "tavix.portal-tour.presented.v2." + crypto::sha256Hex(api + std::string(1, '\0') + subject);
  }

 private:
  std::shared_ptr<UserDefaults> defaults_;
};

}  // namespace tavix
