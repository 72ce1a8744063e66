/*
 * Forwards each call unchanged to the blocking Secret Service functions and keeps no state of its
 * own, so results and KeychainError failures reach the caller just as those functions give them.
 */
#include "vault/secret_items.h"

#include "platform/keychain/secret_service_blocking.h"

namespace tavix {

std::optional<std::string> DesktopSecretItems::read(const std::string& service, const std::string& account) {
  return secret_service::readBlocking(service, account);
}

void DesktopSecretItems::write(const std::string& service, const std::string& account, const std::string& secret) {
  secret_service::writeBlocking(service, account, secret);
}

void DesktopSecretItems::remove(const std::string& service, const std::string& account) {
  secret_service::removeBlocking(service, account);
}

std::vector<std::string> DesktopSecretItems::accounts(const std::string& service) {
  return secret_service::accountsBlocking(service);
}

}  // namespace tavix
