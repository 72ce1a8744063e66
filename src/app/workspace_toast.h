#pragma once

// The workspace's one transient message. Posting shows it at once; each posting clears the banner
// after three seconds only if the banner still shows its own text, so a newer toast is never cleared
// by an older one's timer. No timer is ever cancelled.

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "platform/observation/published.h"

namespace tavix {

class WorkspaceToast : public ObservableObject, public std::enable_shared_from_this<WorkspaceToast> {
 public:
  static constexpr std::chrono::milliseconds kLifetime{3000};

  [[nodiscard]] static std::shared_ptr<WorkspaceToast> create() { return std::shared_ptr<WorkspaceToast>(new WorkspaceToast); }

  Published<std::optional<std::string>> toast{*this};

  // Cleared after `lifetime`, unless a newer toast shows by then.
  void show(std::string message, std::chrono::milliseconds lifetime = kLifetime);

 private:
  WorkspaceToast() = default;
};

// What a toast says of an operation that failed: the error's own words, or a general sentence.
[[nodiscard]] std::string describeFailedOperation(const std::exception_ptr& error);

}  // namespace tavix
