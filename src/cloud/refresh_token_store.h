#pragma once

#include <optional>
#include <string>

namespace tavix {

// Where the refresh token of each cloud account lives between launches; one token per account
// name (the cloud API base address). All three calls are synchronous and may block; they may run
// on any thread.
class RefreshTokenStore {
 public:
  virtual ~RefreshTokenStore() = default;
  // The saved token, or nullopt when none is saved. Throws DesktopServiceError on failure.
  [[nodiscard]] virtual std::optional<std::string> read(const std::string& account) const = 0;
  // Saves `token`, replacing a saved one.
  virtual void write(const std::string& token, const std::string& account) = 0;
  // Deletes the saved token; deleting one that does not exist succeeds.
  virtual void remove(const std::string& account) = 0;
};

}  // namespace tavix
