// Tests of the encrypted sign-in vault: records sealed in one run open in the next, a record moved
// to another scope or origin does not open, the key lives in the desktop's secret store (a file
// only where none runs), and a missing or wrong key fails with its message and loses nothing.
#include "vault/tavix_workday_credential_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "cloud/desktop_service_error.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "platform/json/json.h"
#include "support/test_support/left_temporaries.h"
#include "support/test_support/recorded_store_notices.h"
#include "support/test_support/temporary_folder.h"
#include "vault/keyring_workday_credential_store.h"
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
  // What was set aside in a scope's folder.
  static std::vector<std::filesystem::path> setAsideIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().find(".json.corrupt-") != std::string::npos) found.push_back(entry.path());
    }
    return found;
  }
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

  // Copied over another origin's record: its envelope names the first origin. It is no record of
  // that origin, so it is set aside as it was, and that origin reads as not saved.
  std::filesystem::copy_file(record(kScope, kEmployer), record(kScope, kOtherEmployer),
                             std::filesystem::copy_options::overwrite_existing);
  const std::string copied = files::readFile(record(kScope, kOtherEmployer));
  EXPECT_EQ(vault().read(kScope, kOtherEmployer), std::nullopt);
  const auto aside = setAsideIn(record(kScope, kOtherEmployer).parent_path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(files::readFile(aside[0]), copied);

  // Nothing was rewritten or deleted: the original still opens, the copy in the other scope stays.
  EXPECT_EQ(vault().read(kScope, kEmployer), kCredential);
  EXPECT_EQ(vault().sites(kScope), std::vector<std::string>{kEmployer});
  EXPECT_TRUE(std::filesystem::exists(record(kOtherScope, kEmployer)));
}

// Tests that one damaged record costs only itself, on every path: the listing shows the other
// sign-ins and sets it aside as it stands (a link itself, never what it points to); a read of it
// sets it aside and gives no sign-in; a write replaces it and a removal clears its place.
TEST_F(WorkdayCredentialVaultTest, ADamagedRecordIsSetAsideAndTheOthersStay) {
  const WorkdayCredential replacement{"new@example.com", "Replaced pass 5!"};
  const std::filesystem::path outside = root_ / "outside.json";
  using Place = std::function<void(const std::filesystem::path&)>;
  const auto bytes = [](std::string text) -> Place {
    return [text](const std::filesystem::path& path) { files::writeAtomically(path, text); };
  };
  struct Case {
    const char* name;
    Place place;
    std::filesystem::file_type keptAs;
  };
  const Case cases[] = {
      {"truncated", [&](const auto& path) {
         const std::string whole = files::readFile(record(kScope, kEmployer));
         files::writeAtomically(path, std::string_view(whole).substr(0, whole.size() / 2));
       }, std::filesystem::file_type::regular},
      {"random bytes", bytes(std::string("\x8e\x01{\xfe\x00\x7f]", 7)), std::filesystem::file_type::regular},
      {"wrong types", bytes(R"({"origin":["https://globex.example"],"sealed":7})"), std::filesystem::file_type::regular},
      {"not Base64", bytes(R"({"origin":"https://globex.example","sealed":"***"})"), std::filesystem::file_type::regular},
      {"70 MB", [](const auto& path) {
         files::writeAtomically(path, std::string_view("{"));
         std::filesystem::resize_file(path, 70u << 20);
       }, std::filesystem::file_type::regular},
      {"link to /dev/zero", [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
       std::filesystem::file_type::symlink},
      {"link to a sealed record", [&](const auto& path) {
         // A genuine record of this very origin, reached through a link.
         vault().write(replacement, kScope, kOtherEmployer);
         std::filesystem::rename(path, outside);
         std::filesystem::create_symlink(outside, path);
       }, std::filesystem::file_type::symlink},
      {"folder", [](const auto& path) {
         std::filesystem::create_directory(path);
         files::writeAtomically(path / "inside", std::string_view("kept"));
       }, std::filesystem::file_type::directory},
  };
  enum class Path { sites, read, write, remove };
  for (const Case& c : cases) {
    for (const Path path : {Path::sites, Path::read, Path::write, Path::remove}) {
      SCOPED_TRACE(std::string(c.name) + " / " + std::to_string(static_cast<int>(path)));
      std::filesystem::remove_all(root_ / "WorkdaySignIns");
      std::filesystem::remove(outside);
      vault().write(kCredential, kScope, kEmployer);
      vault().write(kCredential, kScope, kShared);
      const auto damaged = record(kScope, kOtherEmployer);
      c.place(damaged);
      const std::optional<std::string> before = c.keptAs == std::filesystem::file_type::regular
                                                    ? std::optional(files::readFile(damaged, 100u << 20))
                                                    : std::nullopt;
      const std::optional<std::string> outsideBefore =
          std::filesystem::exists(outside) ? std::optional(files::readFile(outside)) : std::nullopt;

      switch (path) {
        case Path::sites:
          EXPECT_EQ(vault().sites(kScope), (std::vector<std::string>{kEmployer, kShared}));
          break;
        case Path::read:
          EXPECT_EQ(vault().read(kScope, kOtherEmployer), std::nullopt);
          break;
        case Path::write:
          vault().write(replacement, kScope, kOtherEmployer);
          EXPECT_EQ(vault().read(kScope, kOtherEmployer), replacement);
          break;
        case Path::remove:
          vault().remove(kScope, kOtherEmployer);
          EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(damaged)));
          break;
      }
      if (path == Path::sites || path == Path::read || c.keptAs == std::filesystem::file_type::directory) {
        const auto aside = setAsideIn(damaged.parent_path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(std::filesystem::symlink_status(aside[0]).type(), c.keptAs);
        if (before) {
          EXPECT_TRUE(files::readFile(aside[0], 100u << 20) == *before) << "not kept byte for byte";
        }
      }
      if (outsideBefore) {
        EXPECT_EQ(files::readFile(outside), *outsideBefore) << "a link's target was changed";
      }
      EXPECT_EQ(vault().read(kScope, kEmployer), kCredential);
      EXPECT_EQ(vault().read(kScope, kShared), kCredential);
      EXPECT_EQ(vault().sites(kScope).size(), path == Path::write ? 3u : 2u);
    }
  }
}

// Tests that a damaged record set aside is said on screen, naming where the copy lies.
TEST_F(WorkdayCredentialVaultTest, ADamagedRecordIsSaidOnScreenWithWhereItsCopyLies) {
  auto notices = RecordedStoreNotices::make();
  vault().write(kCredential, kScope, kEmployer);
  files::writeAtomically(record(kScope, kOtherEmployer), std::string_view("{\"origin\":"));
  EXPECT_EQ(vault().read(kScope, kOtherEmployer), std::nullopt);
  const auto aside = setAsideIn(record(kScope, kOtherEmployer).parent_path());
  ASSERT_EQ(aside.size(), 1u);
  const auto said = notices->holding(aside[0].string());
  ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(notices->notices);
  EXPECT_EQ(said[0].rfind("A saved Workday sign-in could not be read", 0), 0u) << said[0];
}

// Tests that a store gives the vault an older build left open the private modes on its first use,
// whichever it is (a read of another record, a write of another record, a listing), and clears the
// temporaries of killed record writes, but not one a live write may be filling now.
TEST_F(WorkdayCredentialVaultTest, ItsFirstUseTightensTheVaultAndClearsKilledWrites) {
  const std::function<void(TavixWorkdayCredentialStore&)> uses[] = {
      [](auto& store) { EXPECT_EQ(store.read(kScope, kShared), kCredential); },
      [](auto& store) { store.write(kCredential, kScope, kOtherEmployer); },
      [](auto& store) { EXPECT_EQ(store.sites(kScope).size(), 2u); },
  };
  for (std::size_t use = 0; use < std::size(uses); ++use) {
    SCOPED_TRACE(use);
    std::filesystem::remove_all(root_ / "WorkdaySignIns");
    vault().write(kCredential, kScope, kEmployer);
    vault().write(kCredential, kScope, kShared);
    const auto open = record(kScope, kEmployer);
    const auto folder = open.parent_path();
    const auto killed = temporaryBeside(open, "Ab12Cd", true);
    const auto live = temporaryBeside(open, "Xy34Zw", false);
    ASSERT_EQ(::chmod(open.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((root_ / "WorkdaySignIns").c_str(), 0755), 0);

    auto store = vault();
    uses[use](store);
    EXPECT_EQ(vaultModeOf(open), 0600u);
    EXPECT_EQ(vaultModeOf(folder), 0700u);
    EXPECT_EQ(vaultModeOf(root_ / "WorkdaySignIns"), 0700u);
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(live));
    // A record made too open after the first use is tightened by its next read.
    ASSERT_EQ(::chmod(open.c_str(), 0644), 0);
    EXPECT_EQ(store.read(kScope, kEmployer), kCredential);
    EXPECT_EQ(vaultModeOf(open), 0600u);
  }
}

// Tests a record that is well formed but does not open: beside records the same key opens, it was
// altered and is set aside by the listing; when no record opens, the key is at fault, the listing
// fails and nothing is moved.
TEST_F(WorkdayCredentialVaultTest, ARecordThatDoesNotOpenIsSetAsideOnlyWhenTheKeyOpensOthers) {
  vault().write(kCredential, kScope, kEmployer);
  vault().write(kCredential, kScope, kOtherEmployer);
  const auto alter = [](const std::filesystem::path& path) {
    json::Json envelope = json::parse(files::readFile(path));
    auto sealed = *crypto::base64Decode(envelope["sealed"].get<std::string>());
    sealed.back() ^= 0x01;
    envelope["sealed"] = crypto::base64Encode(sealed);
    files::writeAtomically(path, envelope.dump());
  };
  alter(record(kScope, kOtherEmployer));
  const std::string altered = files::readFile(record(kScope, kOtherEmployer));
  EXPECT_THROW((void)vault().read(kScope, kOtherEmployer), crypto::CryptoError);
  EXPECT_EQ(vault().sites(kScope), std::vector<std::string>{kEmployer});
  auto aside = setAsideIn(record(kScope, kOtherEmployer).parent_path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(files::readFile(aside[0]), altered);

  alter(record(kScope, kEmployer));
  const std::string only = files::readFile(record(kScope, kEmployer));
  EXPECT_THROW((void)vault().sites(kScope), crypto::CryptoError);
  EXPECT_EQ(files::readFile(record(kScope, kEmployer)), only);
  EXPECT_EQ(setAsideIn(record(kScope, kEmployer).parent_path()).size(), 1u);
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
