#pragma once

#include <memory>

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

 private:
  std::shared_ptr<UserDefaults> defaults_;
};

}  // namespace tavix
