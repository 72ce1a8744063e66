#include "platform/files/file_lease.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace tavix::files {

FileLease& FileLease::operator=(FileLease&& other) noexcept {
  if (this != &other) {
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

std::optional<FileLease> FileLease::tryAcquire(const std::filesystem::path& lockFile) {
  UniqueFd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    throw LeaseError(LeaseError::Kind::cannotOpen,
                     "Could not open the lock file " + lockFile.string() + ": " + std::strerror(errno));
  }
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      return FileLease(std::move(fd));
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EWOULDBLOCK) {
      return std::nullopt;
    }
    throw LeaseError(LeaseError::Kind::notAcquired,
                     "Could not lock " + lockFile.string() + ": " + std::strerror(errno));
  }
}

}  // namespace tavix::files
