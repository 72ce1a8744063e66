#include "cloud/hosted_session_lease.h"

#include "cloud/desktop_service_error.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"

namespace tavix {

std::filesystem::path HostedSessionLease::lockFile(const std::string& account, const std::filesystem::path& directory) {
  return directory / (crypto::sha256Hex(account) + ".lock");
}

Task<HostedSessionLease> HostedSessionLease::acquire(std::string account, std::filesystem::path directory,
                                                     std::chrono::milliseconds waitLimit) {
  files::createDirectories(directory, files::kPrivateFolderMode);  // its error passes on unchanged
  const auto file = lockFile(account, directory);
  const auto deadline = std::chrono::steady_clock::now() + waitLimit;
  while (true) {
    std::optional<files::FileLease> taken;
    try {
      taken = files::FileLease::tryAcquire(file);
    } catch (const files::LeaseError& error) {
      if (error.kind() == files::LeaseError::Kind::cannotOpen) throw DesktopServiceError::server(kCannotOpenMessage);
      throw DesktopServiceError::server(kBusyMessage);
    }
    if (taken) {
      HostedSessionLease lease(std::move(*taken));
      co_await checkCancellation();  // a cancelled caller lets it go at once
      co_return lease;
    }
    if (std::chrono::steady_clock::now() >= deadline) throw DesktopServiceError::server(kBusyMessage);
    co_await sleepFor(kRetryInterval);  // a cancellation ends the wait at once
  }
}

}  // namespace tavix
