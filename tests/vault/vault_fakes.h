// Stand-ins for the vault's tests: a secret store in memory that can act as a locked keyring or as a
// session without any secret service, and an employer-site rule of the same shape as the real one.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vault/secret_items.h"

namespace tavix::testing {

class MemorySecretItems final : public SecretItems {
 public:
  std::optional<std::string> read(const std::string& service, const std::string& account) override {
    fail();
    const auto found = items.find({service, account});
    return found == items.end() ? std::nullopt : std::optional(found->second);
  }
  void write(const std::string& service, const std::string& account, const std::string& secret) override {
    fail();
    if (writeFailure) throw KeychainError(*writeFailure, "the test keyring keeps nothing");
    items[{service, account}] = secret;
  }
  void remove(const std::string& service, const std::string& account) override {
    fail();
    items.erase({service, account});
  }
  std::vector<std::string> accounts(const std::string& service) override {
    fail();
    std::vector<std::string> result;
    for (const auto& [key, secret] : items) {
      if (key.first == service) result.push_back(key.second);
    }
    return result;
  }

  std::map<std::pair<std::string, std::string>, std::string> items;
  std::optional<KeychainError::Kind> failure;
  std::optional<KeychainError::Kind> writeFailure;  // a keyring that answers but keeps nothing

 private:
  void fail() const {
    if (failure) throw KeychainError(*failure, "the test keyring refuses");
  }
};

// "https://" and a lower-case host with nothing after it; anything else has no site.
inline std::optional<std::string> testCredentialSite(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
  std::string host(url.substr(scheme.size()));
  while (!host.empty() && host.back() == '/') host.pop_back();
  if (host.empty() || host.find_first_of("/:") != std::string::npos) return std::nullopt;
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::string(scheme) + host;
}

}  // namespace tavix::testing
