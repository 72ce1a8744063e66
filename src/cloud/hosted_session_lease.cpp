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
  std::optional<files::LeaseError::Kind> failure;
  std::optional<files::FileLease> taken;
  try {
    taken.emplace(co_await files::FileLease::acquire(lockFile(account, directory), kRetryInterval, waitLimit));
  } catch (const files::LeaseError& error) {
    failure = error.kind();
  }
  if (failure) {
    throw DesktopServiceError::server(failure == files::LeaseError::Kind::cannotOpen ? kCannotOpenMessage
                                                                                     : kBusyMessage);
  }
  co_return HostedSessionLease(std::move(*taken));
}

}  // namespace tavix
