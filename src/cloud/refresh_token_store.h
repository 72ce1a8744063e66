#pragma once

#include <optional>
#include <string>

#include "platform/async/task.h"

namespace tavix {

// Where the refresh token of each cloud account lives between launches; one token per account
// name (the cloud API base address). The three calls are tasks on the main context that never
// block it; the store must outlive the tasks it returns.
class RefreshTokenStore {
 public:
  virtual ~RefreshTokenStore() = default;
  // The saved token, or nullopt when none is saved. Fails with DesktopServiceError.
  [[nodiscard]] virtual Task<std::optional<std::string>> read(std::string account) const = 0;
  // Saves `token`, replacing a saved one.
  [[nodiscard]] virtual Task<void> write(std::string token, std::string account) = 0;
  // Deletes the saved token; deleting one that does not exist succeeds.
  [[nodiscard]] virtual Task<void> remove(std::string account) = 0;
};

}  // namespace tavix
