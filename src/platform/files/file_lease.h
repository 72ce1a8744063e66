#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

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

  // Unlocks and closes now; the destructor does the same. Idempotent.
  void release() noexcept;
  [[nodiscard]] bool held() const noexcept { return fd_.valid(); }

 private:
  explicit FileLease(UniqueFd fd) noexcept : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace tavix::files
