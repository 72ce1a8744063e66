// TavixWorkdayCredentialStore: the encrypted vault of the Workday sign-ins the user chose to keep.
//
// One file per account scope and origin, root/D(scope)/D(origin).json (D = lowercase hex SHA-256),
// holding {"origin": the origin as written, "sealed": Base64 of nonce ‖ ciphertext ‖ tag}: the
// credential's JSON sealed with AES-256-GCM under the vault key, authenticated with
// "scope|origin", so a record copied to another scope or origin does not open. Folders are 0700,
// records 0600 and replaced atomically. The first use of a store gives the whole vault those modes,
// whatever older builds left, and removes the temporaries of killed record writes (those not
// changed for files::kStaleTemporaryAge); each read gives its record 0600 first.
//
// A record that cannot be read is kept aside ("<name>.corrupt-<UTC time>"); the log and a notice
// for the user (store_notices.h) say where.
//
// The 32-byte vault key lives in the desktop's secret store (service "com.tavix.workday-sign-in.key",
// account "storage-key"), looked up without prompting, never beside the records. Only where no
// secret service runs at all is it kept in the file root/"storage-key" (0600); a key file left by
// an earlier version is moved into the secret store the first time the key is needed. No new key
// is ever made while a record exists that it could not open.
//
// Sign-ins found only in the older keyring store (`legacy`) move into the vault when read or listed.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypto/crypto_error.h"
#include "vault/secret_items.h"
#include "vault/workday_credential.h"

namespace tavix {

struct WorkdayCredentialEnvelope;

// Where the vault key is kept, as the settings tell the user.
enum class VaultKeyPlace { secretService, keyFile };

class TavixWorkdayCredentialStore final : public WorkdayCredentialStoring {
 public:
  static constexpr const char* kKeyService = "com.tavix.workday-sign-in.key";
  static constexpr const char* kKeyAccount = "storage-key";
  static constexpr const char* kKeyMissing =
      "Tavix’s credential encryption key is missing. Existing records were left unchanged.";
  static constexpr const char* kKeyUnusable = "Tavix’s saved Workday credentials could not be unlocked.";

  // `directory` absent: applicationSupport()/"Tavix/WorkdaySignIns". `secrets` absent: no secret
  // service, the key file is used. `legacy` absent: nothing to migrate. `credentialSite` decides
  // which employer origins are accepted. Touches nothing.
  TavixWorkdayCredentialStore(std::optional<std::filesystem::path> directory, std::shared_ptr<SecretItems> secrets,
                              std::shared_ptr<WorkdayCredentialStoring> legacy, CredentialSiteRule credentialSite);
  // The application's vault: the default folder, the desktop's secret service and the older
  // keyring store.
  [[nodiscard]] static std::shared_ptr<TavixWorkdayCredentialStore> makeDefault(CredentialSiteRule credentialSite);

  [[nodiscard]] std::optional<WorkdayCredential> read(const std::string& scope, const std::string& origin) override;
  void write(const WorkdayCredential& credential, const std::string& scope, const std::string& origin) override;
  void remove(const std::string& scope, const std::string& origin) override;
  [[nodiscard]] std::vector<std::string> sites(const std::string& scope) override;

  // Where the key is (or would be) kept; asks the secret service without prompting.
  [[nodiscard]] VaultKeyPlace keyPlace() const;
  [[nodiscard]] const std::filesystem::path& directory() const { return directory_; }

 private:
  using Envelope = WorkdayCredentialEnvelope;
  [[nodiscard]] bool accepts(const std::string& origin) const;
  [[nodiscard]] std::filesystem::path recordPath(const std::string& scope, const std::string& origin) const;
  [[nodiscard]] crypto::Bytes key(bool create) const;
  [[nodiscard]] crypto::Bytes secretServiceKey(std::optional<std::string> stored, bool create) const;
  [[nodiscard]] crypto::Bytes fileKey(bool create) const;
  // Keeps `key` in the secret store; false when the store has no keyring to keep it in.
  [[nodiscard]] bool keepInSecretStore(const std::string& key) const;
  [[nodiscard]] bool anyRecord() const;
  // The record's credential, absent when there is none; DamagedRecord for what is no record of
  // `origin`, crypto::CryptoError for one that does not open with the key, key errors as they come.
  [[nodiscard]] std::optional<WorkdayCredential> localRead(const std::string& scope, const std::string& origin) const;
  [[nodiscard]] WorkdayCredential openRecord(const std::string& scope, const std::string& origin,
                                             const Envelope& envelope) const;
  // Moves a record that cannot be read out of the way, keeping it beside, and says so in the log.
  std::filesystem::path setAside(const std::filesystem::path& record, const std::string& reason) const;
  void setAsideWhileListing(const std::filesystem::path& record, const std::string& reason) const;
  void clearFolderAt(const std::filesystem::path& record) const;
  // Once per store, before its first use of the folder.
  void openFolder() const;

  std::filesystem::path directory_;
  std::shared_ptr<SecretItems> secrets_;
  std::shared_ptr<WorkdayCredentialStoring> legacy_;
  CredentialSiteRule credentialSite_;
  mutable std::once_flag folderOpened_;
};

}  // namespace tavix
