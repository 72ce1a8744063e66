#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/async/task.h"
#include "platform/files/file_lease.h"

namespace tavix {

// The exclusive lease on the saved session of one cloud account, shared by every running copy of
// the application: renewal, sign-in acceptance and shared sign-out each hold it, so two copies
// never send the same refresh token. It is flock(2) on a lock file named by the SHA-256 of the
// account text, so it also excludes another lease taken earlier in this process. Held while the
// object lives; the lock file stays for the next holder.
class HostedSessionLease {
 public:
  static constexpr std::chrono::milliseconds kRetryInterval{40};
  static constexpr std::chrono::milliseconds kWaitLimit{45'000};

  // Creates `directory` (0700) when missing, opens the lock file (0600, a symbolic link in its
  // place is not followed) and retries the lock every 40 ms until it is had or `waitLimit` has
  // passed on CLOCK_BOOTTIME (FileLease::acquire). Runs on the main context; the retries suspend,
  // never block.
  // Throws: the folder's error unchanged; DesktopServiceError::server "Could not coordinate the
  // saved sign-in session." when the file cannot be opened; "Another Tavix copy is reconnecting.
  // Try again shortly." when the lock is still held at the deadline or fails otherwise;
  // CancellationError when the caller is cancelled while waiting or right after taking it.
  [[nodiscard]] static Task<HostedSessionLease> acquire(std::string account, std::filesystem::path directory,
                                                        std::chrono::milliseconds waitLimit = kWaitLimit);

  // The lock file of `account` in `directory`: 64 lowercase hexadecimal digits and ".lock".
  [[nodiscard]] static std::filesystem::path lockFile(const std::string& account, const std::filesystem::path& directory);

  HostedSessionLease(HostedSessionLease&&) noexcept = default;
  HostedSessionLease& operator=(HostedSessionLease&&) noexcept = default;

  [[nodiscard]] bool held() const noexcept { return lease_.held(); }
  // Lets the lease go now; the destructor does the same.
  void release() noexcept { lease_.release(); }

  static constexpr const char* kCannotOpenMessage = "Could not coordinate the saved sign-in session.";
  static constexpr const char* kBusyMessage = "Another Tavix copy is reconnecting. Try again shortly.";

 private:
  explicit HostedSessionLease(files::FileLease lease) : lease_(std::move(lease)) {}
  files::FileLease lease_;
};

}  // namespace tavix
