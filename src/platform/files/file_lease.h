#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/async/task.h"
#include "platform/files/unique_fd.h"

namespace tavix::files {

// Why a lease could not be had.
class LeaseError : public std::runtime_error {
 public:
  enum class Kind {
    cannotOpen,   // the lock file could not be opened or created (a symbolic link in its place included)
    notAcquired,  // still held elsewhere at the deadline, or the lock call failed otherwise
  };
  LeaseError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  [[nodiscard]] Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

// An exclusive advisory lock on a lock file, held while the object lives.
//
// The lock is flock(2) on a descriptor of its own: it belongs to the open file description, so
// two leases on the same file exclude each other even inside one process (fcntl locks would not:
// they are per process). The operating system drops it when the process ends. The lock file is
// never deleted; it stays for the next holder.
class FileLease {
 public:
  FileLease(FileLease&&) noexcept = default;
  FileLease& operator=(FileLease&&) noexcept;
  FileLease(const FileLease&) = delete;
  FileLease& operator=(const FileLease&) = delete;
  ~FileLease();

  // Opens `lockFile` (read-write, created 0600 when missing, symbolic links not followed) and makes
  // one non-blocking attempt. nullopt when another holder has it. Throws LeaseError: cannotOpen,
  // or notAcquired for a lock error other than "would block".
  [[nodiscard]] static std::optional<FileLease> tryAcquire(const std::filesystem::path& lockFile);

  // Opens `lockFile` once (as tryAcquire does) and tries the lock every `retryInterval` until it
  // is had or `timeout` has passed (counted on CLOCK_BOOTTIME, which keeps counting in suspend).
  // The waits suspend the task; the main thread is never blocked. Throws LeaseError (cannotOpen,
  // or notAcquired at the deadline) and CancellationError when the task is cancelled while waiting
  // or right after the lock was taken; the file is then closed and no lock is left.
  [[nodiscard]] static Task<FileLease> acquire(std::filesystem::path lockFile, std::chrono::milliseconds retryInterval,
                                               std::chrono::milliseconds timeout);

  // Unlocks and closes now; the destructor does the same. Idempotent.
  void release() noexcept;
  [[nodiscard]] bool held() const noexcept { return fd_.valid(); }

 private:
  explicit FileLease(UniqueFd fd) noexcept : fd_(std::move(fd)) {}
  static UniqueFd openLockFile(const std::filesystem::path& lockFile);
  // True when the lock was taken, false when another holder has it; throws on other errors.
  static bool tryLock(int fd, const std::filesystem::path& lockFile);
  UniqueFd fd_;
};

}  // namespace tavix::files
