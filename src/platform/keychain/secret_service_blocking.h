// The Secret Service items of keychain.h reached synchronously, for callers that must answer at
// once (the credential vault blocks its caller briefly by design). Same schema and rules as
// SecretServiceKeychain: never a prompt or an unlock dialog; a locked item or collection is
// KeychainError of kind `locked`, no Secret Service on the bus is kind `unavailable`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/keychain/keychain.h"

typedef struct _GError GError;

namespace tavix::secret_service {

// What a libsecret or D-Bus error means to callers: `locked`; `unavailable` only when no secret
// service can be reached at all (no session bus, nobody owns or can start the service); anything
// else, a service that timed out included, is `failed`.
[[nodiscard]] KeychainError::Kind errorKind(const GError& error);

[[nodiscard]] std::optional<std::string> readBlocking(const std::string& service, const std::string& account);
void writeBlocking(const std::string& service, const std::string& account, const std::string& secret);
void removeBlocking(const std::string& service, const std::string& account);
// The account attribute of every item of the service, locked ones included (no secret is loaded).
[[nodiscard]] std::vector<std::string> accountsBlocking(const std::string& service);

}  // namespace tavix::secret_service
