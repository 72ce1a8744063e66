/*
 * Takes and drops an exclusive flock on a lock file. Both ways of getting a lease open the file
 * through openLockFile and try it with tryLock; one stops after a single attempt, the other sleeps
 * between attempts until a deadline. The descriptor is a lease's only state, so moving it moves
 * the lock.
 */
#include "platform/files/file_lease.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace tavix::files {
namespace {

std::chrono::nanoseconds bootTimeNow() {
  struct timespec now {};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

FileLease& FileLease::operator=(FileLease&& other) noexcept {
  if (this != &other) {
    // The lock held so far goes first; other is then left without a descriptor, so its destructor
    // unlocks nothing.
    release();
    fd_ = std::move(other.fd_);
  }
  return *this;
}

FileLease::~FileLease() { release(); }

void FileLease::release() noexcept {
  if (fd_) {
    ::flock(fd_.get(), LOCK_UN);
    fd_.reset();
  }
}

UniqueFd FileLease::openLockFile(const std::filesystem::path& lockFile) {
  UniqueFd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    throw LeaseError(LeaseError::Kind::cannotOpen,
                     "Could not open the lock file " + lockFile.string() + ": " + std::strerror(errno));
  }
  return fd;
}

bool FileLease::tryLock(int fd, const std::filesystem::path& lockFile) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      return true;
    }
    // A signal cut the call short before it decided anything, so it is repeated at once.
    if (errno == EINTR) {
      continue;
    }
    if (errno == EWOULDBLOCK) {
      return false;
    }
    throw LeaseError(LeaseError::Kind::notAcquired,
                     "Could not lock " + lockFile.string() + ": " + std::strerror(errno));
  }
}

std::optional<FileLease> FileLease::tryAcquire(const std::filesystem::path& lockFile) {
  UniqueFd fd = openLockFile(lockFile);
  if (!tryLock(fd.get(), lockFile)) {
    return std::nullopt;
  }
  return FileLease(std::move(fd));
}

Task<FileLease> FileLease::acquire(std::filesystem::path lockFile, std::chrono::milliseconds retryInterval,
                                   std::chrono::milliseconds timeout) {
  // Wrapped at once: every way out below closes the descriptor (and so drops any lock on it).
  FileLease lease(openLockFile(lockFile));
  const auto deadline = bootTimeNow() + timeout;
  while (!tryLock(lease.fd_.get(), lockFile)) {
    // Looked at only after a failed attempt, so even a zero timeout gets one try. With a 250 ms
    // interval and a 600 ms timeout, tries fall at about 0, 250, 500 and 750 ms, and the last
    // failure throws.
    if (bootTimeNow() >= deadline) {
      throw LeaseError(LeaseError::Kind::notAcquired, "The lock on " + lockFile.string() + " is still held elsewhere");
    }
    co_await sleepFor(retryInterval);
  }
  co_await checkCancellation();
  co_return std::move(lease);
}

}  // namespace tavix::files
