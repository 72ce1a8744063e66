// Tests of the encrypted sign-in vault: records sealed in one run open in the next, a record moved
// to another scope or origin does not open, the key lives in the desktop's secret store (a file
// only where none runs), and a missing or wrong key fails with its message and loses nothing.
#include "vault/workday_credential_vault.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "cloud/desktop_service_error.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "support/test_support/temporary_folder.h"
#include "vault/legacy_sign_in_store.h"
#include "vault_fakes.h"
#include "support/test_support/secrets.h"

namespace tavix::testing {
namespace {

const std::string kScope = crypto::sha256Hex("https://cloud.example|subject");
const std::string kOtherScope = crypto::sha256Hex("https://cloud.example|someone-else");
const std::string kEmployer = "https://acme.example";
const std::string kOtherEmployer = "https://globex.example";
const std::string kShared = "workday-shared";
const WorkdayCredential kCredential{"applicant@example.com", "Correct horse 7!"};

mode_t vaultModeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The error text of `action`, or "" when it succeeds.
template <class Action>
std::string failureOf(Action&& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

class WorkdayCredentialVaultTest : public TemporaryFolderTest {
 protected:
  WorkdayCredentialVaultTest() : TemporaryFolderTest("tavix-vault") {}

  // A new vault over the same folder and keyring: what the next run of the application sees.
  TavixWorkdayCredentialStore vault(std::shared_ptr<WorkdayCredentialStoring> legacy = nullptr) {
    return TavixWorkdayCredentialStore(root_ / "WorkdaySignIns", secrets_, std::move(legacy), testCredentialSite);
  }
  TavixWorkdayCredentialStore vaultWithoutSecretService() {
    return TavixWorkdayCredentialStore(root_ / "WorkdaySignIns", nullptr, nullptr, testCredentialSite);
  }
  std::filesystem::path record(const std::string& scope, const std::string& origin) const {
    return root_ / "WorkdaySignIns" / crypto::sha256Hex(scope) / (crypto::sha256Hex(origin) + ".json");
  }
  std::filesystem::path keyFile() const { return root_ / "WorkdaySignIns" / "storage-key"; }
  std::optional<std::string> keptKey() const {
    const auto found = secrets_->items.find({TavixWorkdayCredentialStore::kKeyService,
                                             TavixWorkdayCredentialStore::kKeyAccount});
    return found == secrets_->items.end() ? std::nullopt : std::optional(found->second);
  }

  std::shared_ptr<MemorySecretItems> secrets_ = std::make_shared<MemorySecretItems>();
};

TEST_F(WorkdayCredentialVaultTest, ARecordSealedByOneRunOpensInTheNextWithTheKeyInTheSecretStore) {
  vault().write(kCredential, kScope, kEmployer);

  EXPECT_EQ(vault().read(kScope, kEmployer), kCredential);
  EXPECT_EQ(vault().sites(kScope), std::vector<std::string>{kEmployer});
  ASSERT_TRUE(keptKey());
  EXPECT_EQ(keptKey()->size(), 32u);
  EXPECT_FALSE(std::filesystem::exists(keyFile())) << "the key must not lie beside the records";
  EXPECT_EQ(vaultModeOf(root_ / "WorkdaySignIns"), 0700u);
  EXPECT_EQ(vaultModeOf(record(kScope, kEmployer).parent_path()), 0700u);
  EXPECT_EQ(vaultModeOf(record(kScope, kEmployer)), 0600u);
  const std::string sealed = files::readFile(record(kScope, kEmployer));
  EXPECT_EQ(sealed.find(kCredential.password), std::string::npos);
  EXPECT_EQ(sealed.find(kCredential.username), std::string::npos);
  EXPECT_NE(sealed.find("\"origin\":\"https:\\/\\/acme.example\""), std::string::npos) << sealed;

  // A second write of the pair replaces the record and keeps the key.
  const std::string key = *keptKey();
  const WorkdayCredential changed{"applicant@example.com", "Another pass 8?"};
  vault().write(changed, kScope, kEmployer);
  EXPECT_EQ(vault().read(kScope, kEmployer), changed);
  EXPECT_EQ(keptKey(), key);
}

TEST_F(WorkdayCredentialVaultTest, ARecordCopiedToAnotherScopeOrOriginDoesNotOpenAndStaysWhereItWas) {
  vault().write(kCredential, kScope, kEmployer);
  vault().write({"other@example.com", "Other pass 9!"}, kScope, kOtherEmployer);

  // Copied into another scope's folder: the authenticated data names the first scope.
  std::filesystem::create_directories(record(kOtherScope, kEmployer).parent_path());
  std::filesystem::copy_file(record(kScope, kEmployer), record(kOtherScope, kEmployer));
  EXPECT_THROW((void)vault().read(kOtherScope, kEmployer), crypto::CryptoError);

  // Copied over another origin's record: its envelope names the first origin.
  const std::string otherBefore = files::readFile(record(kScope, kOtherEmployer));
  std::filesystem::copy_file(record(kScope, kEmployer), record(kScope, kOtherEmployer),
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(failureOf([&] { (void)vault().read(kScope, kOtherEmployer); }),
            DesktopServiceError::kInvalidResponseMessage);
  EXPECT_EQ(failureOf([&] { (void)vault().sites(kScope); }), DesktopServiceError::kInvalidResponseMessage);

  // Nothing was rewritten or deleted: the original still opens.
  EXPECT_EQ(vault().read(kScope, kEmployer), kCredential);
  EXPECT_TRUE(std::filesystem::exists(record(kOtherScope, kEmployer)));
  EXPECT_NE(otherBefore, files::readFile(record(kScope, kOtherEmployer)));
}

TEST_F(WorkdayCredentialVaultTest, AMissingKeyFailsWithItsMessageAndNoNewKeyIsMadeWhileRecordsRemain) {
  vault().write(kCredential, kScope, kEmployer);
  const std::string sealed = files::readFile(record(kScope, kEmployer));
  secrets_->items.clear();

  EXPECT_EQ(failureOf([&] { (void)vault().read(kScope, kEmployer); }), TavixWorkdayCredentialStore::kKeyMissing);
  EXPECT_EQ(vault().read(kScope, kOtherEmployer), std::nullopt) << "a pair without a record needs no key";
  EXPECT_EQ(failureOf([&] { vault().write(kCredential, kScope, kOtherEmployer); }),
            TavixWorkdayCredentialStore::kKeyMissing);
  EXPECT_NE(failureOf([&] { (void)vault().sites(kScope); }), "");
  EXPECT_FALSE(keptKey());
  EXPECT_FALSE(std::filesystem::exists(keyFile()));
  EXPECT_EQ(files::readFile(record(kScope, kEmployer)), sealed);

  // Removing needs no key; with no record left anywhere a new key may be made.
  vault().remove(kScope, kEmployer);
  vault().write(kCredential, kScope, kOtherEmployer);
  EXPECT_EQ(vault().read(kScope, kOtherEmployer), kCredential);
}

TEST_F(WorkdayCredentialVaultTest, AKeyOfTheWrongLengthFailsToUnlockAndLeavesTheRecordAlone) {
  vault().write(kCredential, kScope, kEmployer);
  const std::string sealed = files::readFile(record(kScope, kEmployer));
  const std::string key = *keptKey();
  for (const std::string& wrong : {key.substr(0, 31), key + "x"}) {
    SCOPED_TRACE(wrong.size());
    secrets_->items[{TavixWorkdayCredentialStore::kKeyService, TavixWorkdayCredentialStore::kKeyAccount}] = wrong;
    EXPECT_EQ(failureOf([&] { (void)vault().read(kScope, kEmployer); }), TavixWorkdayCredentialStore::kKeyUnusable);
    EXPECT_EQ(failureOf([&] { vault().write(kCredential, kScope, kOtherEmployer); }),
              TavixWorkdayCredentialStore::kKeyUnusable);
    EXPECT_EQ(files::readFile(record(kScope, kEmployer)), sealed);
  }
  // Another 32-byte key opens nothing and fails authentication.
  std::string other = key;
  other[0] = static_cast<char>(other[0] ^ 0x5a);
  secrets_->items[{TavixWorkdayCredentialStore::kKeyService, TavixWorkdayCredentialStore::kKeyAccount}] = other;
  EXPECT_THROW((void)vault().read(kScope, kEmployer), crypto::CryptoError);
  secrets_->items[{TavixWorkdayCredentialStore::kKeyService, TavixWorkdayCredentialStore::kKeyAccount}] = key;
  EXPECT_EQ(vault().read(kScope, kEmployer), kCredential);
}

TEST_F(WorkdayCredentialVaultTest, OnlyASessionWithoutSecretServiceKeepsTheKeyInAFile) {
  // A locked keyring is an error: no key is made elsewhere and nothing is written.
  secrets_->failure = KeychainError::Kind::locked;
  EXPECT_THROW(vault().write(kCredential, kScope, kEmployer), KeychainError);
  EXPECT_FALSE(std::filesystem::exists(keyFile()));
  EXPECT_FALSE(std::filesystem::exists(record(kScope, kEmployer)));
  EXPECT_EQ(vault().keyPlace(), VaultKeyPlace::secretService);

  secrets_->failure = KeychainError::Kind::unavailable;
  EXPECT_EQ(vault().keyPlace(), VaultKeyPlace::keyFile);
  vault().write(kCredential, kScope, kEmployer);
  EXPECT_EQ(vault().read(kScope, kEmployer), kCredential);
  EXPECT_EQ(files::readFile(keyFile()).size(), 32u);
  EXPECT_EQ(vaultModeOf(keyFile()), 0600u);
}

// A secret service that answers but has no keyring to keep the key (no default collection) counts
// as none: the key goes to a file, and the settings say so.
TEST_F(WorkdayCredentialVaultTest, AKeyringThatKeepsNothingLeavesTheKeyInAFileAndSaysSo) {
  secrets_->writeFailure = KeychainError::Kind::unavailable;
  EXPECT_EQ(vault().keyPlace(), VaultKeyPlace::secretService) << "nothing is kept anywhere yet";
  vault().write(kCredential, kScope, kEmployer);
  EXPECT_EQ(vault().read(kScope, kEmployer), kCredential);
  EXPECT_EQ(files::readFile(keyFile()).size(), 32u);
  EXPECT_EQ(vault().keyPlace(), VaultKeyPlace::keyFile);
  EXPECT_FALSE(keptKey());

  // Once the keyring keeps items, the key moves there and the file goes; the record still opens.
  secrets_->writeFailure.reset();
  EXPECT_EQ(vault().read(kScope, kEmployer), kCredential);
  EXPECT_TRUE(keptKey());
  EXPECT_FALSE(std::filesystem::exists(keyFile()));
  EXPECT_EQ(vault().keyPlace(), VaultKeyPlace::secretService);
}

// The secret store holds a key, but a session that could not reach it sealed a record with a key
// file of its own (the store was empty of records then). The next session, back on the secret
// store, still opens that record, and its own records beside it.
TEST_F(WorkdayCredentialVaultTest, ARecordSealedWhileTheSecretStoreWasAwayStillOpens) {
  vault().write(kCredential, kScope, kEmployer);
  vault().remove(kScope, kEmployer);
  ASSERT_TRUE(keptKey());

  secrets_->failure = KeychainError::Kind::unavailable;
  const WorkdayCredential away{"away@example.com", "Sealed-elsewhere 9"};
  vault().write(away, kScope, kOtherEmployer);
  ASSERT_TRUE(std::filesystem::exists(keyFile()));

  secrets_->failure.reset();
  vault().write(kCredential, kScope, kEmployer);
  EXPECT_TRUE(vault().read(kScope, kOtherEmployer) == away) << "the record sealed with the key file is lost";
  EXPECT_EQ(vault().read(kScope, kEmployer), kCredential);
  EXPECT_EQ(vault().keyPlace(), VaultKeyPlace::keyFile) << "a key is still kept in a file";
}

TEST_F(WorkdayCredentialVaultTest, AKeyFileLeftByAnEarlierVersionMovesIntoTheSecretStore) {
  vaultWithoutSecretService().write(kCredential, kScope, kEmployer);
  const std::string key = files::readFile(keyFile());
  const std::string sealed = files::readFile(record(kScope, kEmployer));

  EXPECT_EQ(vault().read(kScope, kEmployer), kCredential);
  EXPECT_EQ(keptKey(), key);
  EXPECT_FALSE(std::filesystem::exists(keyFile()));
  EXPECT_EQ(files::readFile(record(kScope, kEmployer)), sealed) << "the record format stays as it was";
}

TEST_F(WorkdayCredentialVaultTest, RefusedOriginsAndInvalidCredentialsTouchNothing) {
  for (const std::string origin : {"https://acme.example/", "https://ACME.example", "acme", ""}) {
    SCOPED_TRACE(origin);
    EXPECT_EQ(failureOf([&] { (void)vault().read(kScope, origin); }), DesktopServiceError::kInvalidResponseMessage);
    EXPECT_EQ(failureOf([&] { vault().write(kCredential, kScope, origin); }),
              DesktopServiceError::kInvalidResponseMessage);
  }
  EXPECT_EQ(failureOf([&] { vault().write({"  ", "password"}, kScope, kEmployer); }),
            DesktopServiceError::kInvalidResponseMessage);
  EXPECT_FALSE(std::filesystem::exists(root_ / "WorkdaySignIns"));
  EXPECT_FALSE(keptKey());
}

TEST_F(WorkdayCredentialVaultTest, ScopesAreKeptApartAndStrayFilesAreIgnored) {
  vault().write(kCredential, kScope, kShared);
  vault().write({"b@example.com", "Second pass 1!"}, kOtherScope, kShared);
  files::writeAtomically(record(kScope, kShared).parent_path() / "notes.txt", std::string_view("stray"));
  EXPECT_EQ(vault().read(kScope, kShared), kCredential);
  EXPECT_EQ(vault().read(kOtherScope, kShared)->username, "b@example.com");
  EXPECT_EQ(vault().sites(kScope), std::vector<std::string>{kShared});
  vault().remove(kScope, kShared);
  vault().remove(kScope, kShared);
  EXPECT_EQ(vault().read(kScope, kShared), std::nullopt);
  EXPECT_TRUE(vault().read(kOtherScope, kShared));
}

TEST_F(WorkdayCredentialVaultTest, SignInsOfTheOlderKeyringStoreMoveIntoTheVault) {
  auto older = std::make_shared<KeyringWorkdayCredentialStore>(secrets_);
  older->write(kCredential, kScope, kEmployer);
  older->write({"c@example.com", "Third pass 2!"}, kScope, kOtherEmployer);
  older->write({"d@example.com", "Fourth pass 3!"}, kScope, "https://Bad.example/");
  older->write({"e@example.com", "Fifth pass 4!"}, kOtherScope, kEmployer);

  EXPECT_EQ(vault(older).read(kScope, kEmployer), kCredential);
  EXPECT_EQ(older->read(kScope, kEmployer), std::nullopt);
  EXPECT_EQ(vault().read(kScope, kEmployer), kCredential) << "now sealed in the vault";

  EXPECT_EQ(vault(older).sites(kScope), (std::vector<std::string>{kEmployer, kOtherEmployer}));
  EXPECT_EQ(older->sites(kScope), std::vector<std::string>{"https://Bad.example/"});
  EXPECT_EQ(older->sites(kOtherScope), std::vector<std::string>{kEmployer});
}

TEST_F(WorkdayCredentialVaultTest, NoFailureTellsThePassword) {
  vault().write(kCredential, kScope, kEmployer);
  std::vector<std::string> failures;
  // A damaged keyring item holding a password, a truncated record, a wrong key.
  secrets_->items[{KeyringWorkdayCredentialStore::kService, kScope + "|" + kOtherEmployer}] =
      "{\"username\":\"x@example.com\",\"password\":\"" + kCredential.password;
  failures.push_back(failureOf([&] {
    (void)vault(std::make_shared<KeyringWorkdayCredentialStore>(secrets_)).read(kScope, kOtherEmployer);
  }));
  failures.push_back(failureOf([&] { (void)WorkdayCredential::fromJson("{\"password\":\"" + kCredential.password); }));
  failures.push_back(failureOf([&] { (void)WorkdayCredential::fromJson("{\"username\": 1, \"password\":\"" +
                                                                        kCredential.password + "\"}"); }));
  secrets_->items[{TavixWorkdayCredentialStore::kKeyService, TavixWorkdayCredentialStore::kKeyAccount}] =
      std::string(32, 'k');
  failures.push_back(failureOf([&] { (void)vault().read(kScope, kEmployer); }));
  for (const auto& failure : failures) {
    EXPECT_NE(failure, "");
    EXPECT_EQ(failure.find("Correct horse"), std::string::npos) << "a failure names the password";
  }
  const std::string printed = ::testing::PrintToString(kCredential);
  EXPECT_NE(printed.find(kCredential.username), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Correct horse"), std::string::npos) << "the printed record names the password";
}

}  // namespace
}  // namespace tavix::testing

namespace tavix::testing {
namespace {

// The session's own secret service (the test session runs a keyring): items are written, found
// by service, read back and removed without any prompt.
TEST(DesktopSecretItemsTest, ItemsRoundTripThroughTheSessionKeyring) {
  DesktopSecretItems items;
  const std::string service = "com.tavix.test.items." + std::to_string(::getpid());
  const std::string key(32, '\x07');
  items.write(service, "storage-key", key);
  items.write(service, "scope|https://acme.example", "{\"username\":\"u\",\"password\":\"p\"}");
  EXPECT_EQ(items.read(service, "storage-key"), key);
  auto accounts = items.accounts(service);
  std::sort(accounts.begin(), accounts.end());
  EXPECT_EQ(accounts, (std::vector<std::string>{"scope|https://acme.example", "storage-key"}));
  items.remove(service, "storage-key");
  items.remove(service, "scope|https://acme.example");
  EXPECT_EQ(items.read(service, "storage-key"), std::nullopt);
  EXPECT_TRUE(items.accounts(service).empty());
}

}  // namespace
}  // namespace tavix::testing
