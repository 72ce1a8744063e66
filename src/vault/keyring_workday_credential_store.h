// KeyringWorkdayCredentialStore: the older store of Workday sign-ins, one item of the desktop's
// secret store per account scope and origin (service "com.tavix.workday-sign-in.v1", account
// "scope|origin", the credential's JSON as the secret). Nothing saves through it any more: the
// vault reads it to move sign-ins over and deletes from it. A session without a secret service has
// nothing here; a locked keyring is a failure, never an unlock prompt.
#pragma once

#include <memory>

#include "vault/secret_items.h"
#include "vault/workday_credential.h"

namespace tavix {

class KeyringWorkdayCredentialStore final : public WorkdayCredentialStoring {
 public:
  static constexpr const char* kService = "com.tavix.workday-sign-in.v1";
  static constexpr const char* kUnreadable = "Could not read the saved Workday sign-in. Enter it again.";
  static constexpr const char* kInvalid = "Enter your Workday email and password.";
  static constexpr const char* kUnsaved = "Signed in, but the Workday password could not be saved in Keychain.";
  static constexpr const char* kUnremoved = "Could not remove the saved Workday sign-in.";
  static constexpr const char* kUnlisted = "Could not list saved Workday sign-ins.";

  explicit KeyringWorkdayCredentialStore(std::shared_ptr<SecretItems> items) : items_(std::move(items)) {}

  [[nodiscard]] std::optional<WorkdayCredential> read(const std::string& scope, const std::string& origin) override;
  void write(const WorkdayCredential& credential, const std::string& scope, const std::string& origin) override;
  void remove(const std::string& scope, const std::string& origin) override;
  [[nodiscard]] std::vector<std::string> sites(const std::string& scope) override;

 private:
  std::shared_ptr<SecretItems> items_;
};

}  // namespace tavix
