#include "vault/tavix_workday_credential_store.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <stdexcept>
#include <utility>
#include <system_error>

#include "cloud/desktop_service_error.h"
#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/random.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "platform/files/store_notices.h"
#include "platform/folders/folders.h"
#include "platform/json/foundation_writer.h"
#include "platform/json/json.h"
#include "vault/keyring_workday_credential_store.h"

namespace tavix {

// A record as it lies on disk: the origin it is for, and the sealed credential.
struct WorkdayCredentialEnvelope {
  std::string origin;
  std::string sealed;
};

namespace {

using Envelope = WorkdayCredentialEnvelope;

constexpr const char* kKeyFileName = "storage-key";
constexpr const char* kKeyLockName = ".storage-key.lock";
constexpr std::size_t kMaxRecordBytes = 64 * 1024;

// What stands in a record's place is no record of the origin it is asked for, whatever the key:
// it is set aside and the vault goes on without it.
class DamagedRecord : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The record's bytes, or nullopt when nothing is there. A symbolic link is never followed, here as
// on every path of the vault; anything but a regular file within the size limit is a DamagedRecord.
// A failing system call (no permission, too many open files) passes through: the record may be good.
std::optional<std::string> readRecordFile(const std::filesystem::path& file) {
  try {
    return files::readFileIfExists(file, kMaxRecordBytes, true);
  } catch (const files::RefusedFile& refused) {
    if (refused.reason() == files::RefusedFile::Reason::tooLarge) {
      throw DamagedRecord("it is larger than " + std::to_string(kMaxRecordBytes) + " bytes");
    }
    throw DamagedRecord(refused.code() == EISDIR ? "it is a folder" : "it is not a regular file");
  } catch (const files::FileError& error) {
    struct stat link {};
    if (error.code() == ELOOP && ::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      throw DamagedRecord("it is a symbolic link");
    }
    throw;
  }
}

Envelope decodeEnvelope(const std::string& contents) {
  try {
    const json::Json value = json::parse(contents);
    return {json::required<std::string>(value, "origin"), json::required<std::string>(value, "sealed")};
  } catch (const json::DecodingError& error) {
    throw DamagedRecord(std::string("it is not a record (") + error.what() + ")");
  }
}

std::string encodeEnvelope(const Envelope& envelope) {
  json::OrderedJson object = json::OrderedJson::object();
  object["origin"] = envelope.origin;
  object["sealed"] = envelope.sealed;
  return json::dumpFoundation(object);
}

std::string associatedData(const std::string& scope, const std::string& origin) { return scope + "|" + origin; }

crypto::Bytes checkedKey(std::string_view bytes) {
  if (bytes.size() != crypto::kAesGcmKeySize) throw DesktopServiceError::server(TavixWorkdayCredentialStore::kKeyUnusable);
  return {bytes.begin(), bytes.end()};
}

crypto::Bytes freshKey() {
  try {
    return crypto::randomBytes(crypto::kAesGcmKeySize);
  } catch (const crypto::CryptoError&) {
    throw DesktopServiceError::invalidResponse();
  }
}

// Holds an exclusive lock on a file for as long as it lives: key creation by two processes at once
// makes one key, the first writer's.
class KeyCreationLock {
 public:
  explicit KeyCreationLock(const std::filesystem::path& file)
      : fd_(files::openFile(file, O_RDWR | O_CREAT, files::kPrivateFileMode)) {
    while (::flock(fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) throw files::FileError("Could not lock", file, errno);
    }
  }

 private:
  files::UniqueFd fd_;
};

// Writes the key file unless one exists; false when another writer made it first.
bool createKeyFile(const std::filesystem::path& file, const crypto::Bytes& key) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, files::kPrivateFileMode);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw files::FileError("Could not create", file, errno);
  }
  files::UniqueFd owned(fd);
  std::size_t written = 0;
  while (written < key.size()) {
    const ssize_t count = ::write(fd, key.data() + written, key.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::unlink(file.c_str());
      throw files::FileError("Could not write", file, code);
    }
    written += static_cast<std::size_t>(count);
  }
  if (::fsync(fd) != 0 || ::fchmod(fd, files::kPrivateFileMode) != 0) {
    throw files::FileError("Could not write", file, errno);
  }
  return true;
}

}  // namespace

TavixWorkdayCredentialStore::TavixWorkdayCredentialStore(std::optional<std::filesystem::path> directory,
                                                         std::shared_ptr<SecretItems> secrets,
                                                         std::shared_ptr<WorkdayCredentialStoring> legacy,
                                                         CredentialSiteRule credentialSite)
    : directory_(directory ? *directory : folders::applicationSupport() / "Tavix" / "WorkdaySignIns"),
      secrets_(std::move(secrets)),
      legacy_(std::move(legacy)),
      credentialSite_(credentialSite) {}

std::shared_ptr<TavixWorkdayCredentialStore> TavixWorkdayCredentialStore::makeDefault(
    CredentialSiteRule credentialSite) {
  auto secrets = std::make_shared<DesktopSecretItems>();
  return std::make_shared<TavixWorkdayCredentialStore>(
      std::nullopt, secrets, std::make_shared<KeyringWorkdayCredentialStore>(secrets), credentialSite);
}

bool TavixWorkdayCredentialStore::accepts(const std::string& origin) const {
  if (origin == kSharedWorkdayOrigin) return true;
  if (credentialSite_ == nullptr) return false;
  const auto normalised = credentialSite_(origin);
  return normalised && *normalised == origin;
}

std::filesystem::path TavixWorkdayCredentialStore::recordPath(const std::string& scope,
                                                              const std::string& origin) const {
  return directory_ / crypto::sha256Hex(scope) / (crypto::sha256Hex(origin) + ".json");
}

VaultKeyPlace TavixWorkdayCredentialStore::keyPlace() const {
  if (!secrets_) return VaultKeyPlace::keyFile;
  std::error_code ignored;
  if (std::filesystem::exists(std::filesystem::symlink_status(directory_ / kKeyFileName, ignored))) {
    return VaultKeyPlace::keyFile;
  }
  try {
    (void)secrets_->read(kKeyService, kKeyAccount);
  } catch (const KeychainError& error) {
    if (error.kind() == KeychainError::Kind::unavailable) return VaultKeyPlace::keyFile;
  }
  return VaultKeyPlace::secretService;
}

crypto::Bytes TavixWorkdayCredentialStore::key(bool create) const {
  if (secrets_) {
    std::optional<std::string> stored;
    try {
      stored = secrets_->read(kKeyService, kKeyAccount);
    } catch (const KeychainError& error) {
      // Only a session without any secret service falls back to the key file; a locked keyring
      // is an error, never a reason to make a key somewhere else.
      if (error.kind() != KeychainError::Kind::unavailable) throw;
      return fileKey(create);
    }
    return secretServiceKey(std::move(stored), create);
  }
  return fileKey(create);
}

crypto::Bytes TavixWorkdayCredentialStore::secretServiceKey(std::optional<std::string> stored, bool create) const {
  if (stored) return checkedKey(*stored);
  const auto keyFile = directory_ / kKeyFileName;
  if (auto older = files::readFileIfExists(keyFile, crypto::kAesGcmKeySize + 1, true)) {
    // A key file beside the records, from before the key moved to the secret store or from a
    // session that had none: move it there (the records stay as they are), then delete the file.
    crypto::Bytes key = checkedKey(*older);
    if (!keepInSecretStore(*older)) return key;  // no keyring can hold it: the file stays
    const auto kept = secrets_->read(kKeyService, kKeyAccount);
    if (!kept || *kept != *older) throw DesktopServiceError::invalidResponse();
    std::error_code ignored;
    std::filesystem::remove(keyFile, ignored);
    return key;
  }
  if (!create || anyRecord()) throw DesktopServiceError::server(kKeyMissing);
  files::createDirectories(directory_, files::kPrivateFolderMode);
  const KeyCreationLock lock(directory_ / kKeyLockName);
  if (auto made = secrets_->read(kKeyService, kKeyAccount)) return checkedKey(*made);
  const crypto::Bytes fresh = freshKey();
  // A secret service without a keyring to keep items in counts as none.
  if (!keepInSecretStore(std::string(fresh.begin(), fresh.end()))) return fileKey(create);
  const auto kept = secrets_->read(kKeyService, kKeyAccount);
  if (!kept) throw DesktopServiceError::server(kKeyMissing);
  return checkedKey(*kept);
}

bool TavixWorkdayCredentialStore::keepInSecretStore(const std::string& key) const {
  try {
    secrets_->write(kKeyService, kKeyAccount, key);
  } catch (const KeychainError& error) {
    if (error.kind() != KeychainError::Kind::unavailable) throw;
    return false;
  }
  return true;
}

crypto::Bytes TavixWorkdayCredentialStore::fileKey(bool create) const {
  const auto keyFile = directory_ / kKeyFileName;
  std::error_code error;
  if (create && !std::filesystem::exists(std::filesystem::symlink_status(keyFile, error))) {
    if (anyRecord()) throw DesktopServiceError::server(kKeyMissing);
    files::createDirectories(directory_, files::kPrivateFolderMode);
    (void)createKeyFile(keyFile, freshKey());  // a writer that lost uses the winner's key
    if (::chmod(keyFile.c_str(), files::kPrivateFileMode) != 0) throw files::FileError("Could not protect", keyFile, errno);
  }
  return checkedKey(files::readFile(keyFile, crypto::kAesGcmKeySize + 1));
}

bool TavixWorkdayCredentialStore::anyRecord() const {
  std::error_code error;
  // A folder that cannot be read may hold records: no new key is made over them.
  std::filesystem::recursive_directory_iterator entries(directory_, error);
  if (error) return error != std::errc::no_such_file_or_directory;
  for (const auto end = std::filesystem::recursive_directory_iterator(); entries != end; entries.increment(error)) {
    if (error) return true;
    if (entries->path().extension() == ".json") return true;
  }
  return false;
}

void TavixWorkdayCredentialStore::openFolder() const {
  std::call_once(folderOpened_, [&] {
    files::prepareStoreFolder(directory_, [](std::string_view name) { return crypto::isSha256HexName(name, ".json"); });
  });
}

std::optional<WorkdayCredential> TavixWorkdayCredentialStore::localRead(const std::string& scope,
                                                                      const std::string& origin) const {
  openFolder();
  const auto path = recordPath(scope, origin);
  (void)files::tightenMode(path, files::kPrivateFileMode);  // also one made too open since the folder was opened
  const auto contents = readRecordFile(path);
  if (!contents) return std::nullopt;
  return openRecord(scope, origin, decodeEnvelope(*contents));
}

WorkdayCredential TavixWorkdayCredentialStore::openRecord(const std::string& scope, const std::string& origin,
                                                          const Envelope& envelope) const {
  if (envelope.origin != origin) throw DamagedRecord("it is the record of another origin");
  const auto combined = crypto::base64Decode(envelope.sealed);
  if (!combined) throw DamagedRecord("its sealed sign-in is not Base64");
  if (combined->size() < crypto::kAesGcmNonceSize + crypto::kAesGcmTagSize) {
    throw DamagedRecord("its sealed sign-in is too short");
  }
  const auto box = crypto::SealedBox::fromCombined(*combined);
  const std::string additional = associatedData(scope, origin);
  const auto associated = crypto::bytesOf(additional);
  crypto::Bytes plaintext;
  try {
    plaintext = crypto::aesGcmOpen(this->key(false), box, associated);
  } catch (const crypto::CryptoError&) {
    // Sealed in a session without a secret store, with the key file that is still beside the records.
    const auto fileKey =
        secrets_ ? files::readFileIfExists(directory_ / kKeyFileName, crypto::kAesGcmKeySize + 1, true) : std::nullopt;
    if (!fileKey) throw;
    plaintext = crypto::aesGcmOpen(checkedKey(*fileKey), box, associated);
  }
  // Authenticated, so sealed with this key: what it holds is judged without showing any of it.
  const std::string_view text(reinterpret_cast<const char*>(plaintext.data()), plaintext.size());
  std::optional<WorkdayCredential> credential;
  try {
    credential = WorkdayCredential::fromJson(text);
  } catch (...) {
    crypto::cleanse(plaintext);
    throw DamagedRecord("its sealed sign-in is not a sign-in");
  }
  crypto::cleanse(plaintext);
  if (!credential->valid()) throw DamagedRecord("its sealed sign-in is not a valid sign-in");
  return *credential;
}

std::filesystem::path TavixWorkdayCredentialStore::setAside(const std::filesystem::path& record,
                                                            const std::string& reason) const {
  const std::filesystem::path aside = files::setAside(record);
  g_warning("The saved Workday sign-in %s could not be read (%s); it was kept as %s.", record.c_str(), reason.c_str(),
            aside.c_str());
  store_notices::post("A saved Workday sign-in could not be read, so Tavix will ask for it again. A copy was kept "
                      "as " +
                      aside.string());
  return aside;
}

// Whatever stands in the record's place that a file cannot replace or that unlink() cannot remove
// (a folder) is set aside first.
void TavixWorkdayCredentialStore::clearFolderAt(const std::filesystem::path& record) const {
  struct stat info {};
  if (::lstat(record.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) (void)setAside(record, "it is a folder");
}

std::optional<WorkdayCredential> TavixWorkdayCredentialStore::read(const std::string& scope,
                                                                 const std::string& origin) {
  if (!accepts(origin)) throw DesktopServiceError::invalidResponse();
  std::optional<WorkdayCredential> credential;
  try {
    credential = localRead(scope, origin);
  } catch (const DamagedRecord& damage) {
    // Kept aside for the user; the sign-in reads as not saved (or comes from the older store).
    (void)setAside(recordPath(scope, origin), damage.what());
  }
  if (credential) {
    if (legacy_) {
      try {
        legacy_->remove(scope, origin);
      } catch (...) {
        // The vault holds the sign-in; the older copy goes at a later read.
      }
    }
    return credential;
  }
  if (!legacy_) return std::nullopt;
  const auto older = legacy_->read(scope, origin);
  if (!older) return std::nullopt;
  write(*older, scope, origin);
  if (localRead(scope, origin) != older) throw DesktopServiceError::invalidResponse();
  legacy_->remove(scope, origin);
  return older;
}

void TavixWorkdayCredentialStore::write(const WorkdayCredential& credential, const std::string& scope,
                                        const std::string& origin) {
  if (!credential.valid() || !accepts(origin)) throw DesktopServiceError::invalidResponse();
  const crypto::Bytes key = this->key(true);
  std::string plaintext = credential.json();
  const auto box = crypto::aesGcmSeal(key, crypto::bytesOf(plaintext), crypto::bytesOf(associatedData(scope, origin)));
  crypto::cleanse(plaintext);
  openFolder();
  const auto path = recordPath(scope, origin);
  files::createDirectories(path.parent_path(), files::kPrivateFolderMode);
  clearFolderAt(path);
  files::writeAtomically(path, encodeEnvelope({origin, crypto::base64Encode(box.combined())}),
                         files::kPrivateFileMode);
  if (localRead(scope, origin) != credential) throw DesktopServiceError::invalidResponse();
  if (legacy_) {
    try {
      legacy_->remove(scope, origin);
    } catch (...) {
      // The vault holds the sign-in; the older copy goes at a later read.
    }
  }
}

void TavixWorkdayCredentialStore::remove(const std::string& scope, const std::string& origin) {
  if (!accepts(origin)) throw DesktopServiceError::invalidResponse();
  openFolder();
  const auto path = recordPath(scope, origin);
  clearFolderAt(path);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw files::FileError("Could not remove", path, errno);
  if (legacy_) legacy_->remove(scope, origin);
}

std::vector<std::string> TavixWorkdayCredentialStore::sites(const std::string& scope) {
  std::set<std::string> origins;
  openFolder();
  const auto folder = directory_ / crypto::sha256Hex(scope);
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) {
    // Listed first: records set aside below must not move under the listing.
    std::vector<std::filesystem::path> records;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".json") records.push_back(entry.path());
    }
    std::sort(records.begin(), records.end());
    // Records that failed authentication: damaged when the key opened another record, else it is
    // the key that is wrong and the listing fails.
    std::vector<std::pair<std::filesystem::path, std::exception_ptr>> unopened;
    bool opened = false;
    for (const auto& path : records) {
      try {
        const auto contents = readRecordFile(path);
        if (!contents) continue;  // removed since the listing
        const Envelope envelope = decodeEnvelope(*contents);
        if (!accepts(envelope.origin) || path.filename() != crypto::sha256Hex(envelope.origin) + ".json") {
          throw DamagedRecord("it is not the record of the origin it names");
        }
        (void)openRecord(scope, envelope.origin, envelope);
        origins.insert(envelope.origin);
        opened = true;
      } catch (const DamagedRecord& damage) {
        setAsideWhileListing(path, damage.what());
      } catch (const crypto::CryptoError&) {
        unopened.emplace_back(path, std::current_exception());
      }
    }
    if (!unopened.empty() && !opened) std::rethrow_exception(unopened.front().second);
    for (const auto& [path, failure] : unopened) {
      setAsideWhileListing(path, "it does not open with the key that opens the other records");
    }
  }
  if (legacy_) {
    for (const auto& origin : legacy_->sites(scope)) {
      if (!accepts(origin)) continue;
      if (read(scope, origin)) origins.insert(origin);
    }
  }
  return {origins.begin(), origins.end()};
}

void TavixWorkdayCredentialStore::setAsideWhileListing(const std::filesystem::path& record,
                                                       const std::string& reason) const {
  try {
    (void)setAside(record, reason);
  } catch (const files::FileError& error) {
    // Left where it is and out of the list; the other sign-ins are still listed.
    g_warning("The saved Workday sign-in %s could not be read (%s) nor kept aside: %s", record.c_str(), reason.c_str(),
              error.what());
  }
}

}  // namespace tavix
