// The older keyring store of Workday sign-ins: what it reads, refuses, lists and reports, each with
// the message the vault's callers show.
#include "vault/keyring_workday_credential_store.h"

#include <gtest/gtest.h>

#include "cloud/desktop_service_error.h"
#include "support/test_support/secrets.h"
#include "vault_fakes.h"

namespace tavix::testing {
namespace {

const std::string kLegacyScope = "scope-a";
const std::string kLegacyOrigin = "https://acme.example";

class LegacySignInStoreTest : public ::testing::Test {
 protected:
  std::string account(const std::string& origin = kLegacyOrigin) const { return kLegacyScope + "|" + origin; }
  // The message of the store's failure, or "" when it succeeds.
  template <class Action>
  static std::string messageOf(Action&& action) {
    try {
      action();
    } catch (const DesktopServiceError& error) {
      return error.what();
    }
    return "";
  }

  std::shared_ptr<MemorySecretItems> items_ = std::make_shared<MemorySecretItems>();
  KeyringWorkdayCredentialStore store_{items_};
};

TEST_F(LegacySignInStoreTest, ReadsOnlyAValidCredentialAndRefusesACorruptItem) {
  EXPECT_FALSE(store_.read(kLegacyScope, kLegacyOrigin)) << "nothing saved is no sign-in";
  items_->items[{KeyringWorkdayCredentialStore::kService, account()}] =
      R"({"username":"me@example.com","password":"Pass-1"})";
  const auto read = store_.read(kLegacyScope, kLegacyOrigin);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->username, "me@example.com");

  for (const char* corrupt : {"not json", R"({"username":"me@example.com","password":""})", R"({"username":"me"})"}) {
    items_->items[{KeyringWorkdayCredentialStore::kService, account()}] = corrupt;
    EXPECT_EQ(messageOf([&] { (void)store_.read(kLegacyScope, kLegacyOrigin); }),
              KeyringWorkdayCredentialStore::kUnreadable);
    EXPECT_EQ(items_->items.size(), 1u) << "a corrupt item stays until it is removed";
  }
}

TEST_F(LegacySignInStoreTest, WritesAValidCredentialOnlyAndReportsAKeyringThatRefuses) {
  EXPECT_EQ(messageOf([&] { store_.write({"me@example.com", ""}, kLegacyScope, kLegacyOrigin); }),
            KeyringWorkdayCredentialStore::kInvalid);
  EXPECT_TRUE(items_->items.empty()) << "an invalid credential touches no item";
  store_.write({"me@example.com", "Pass-1"}, kLegacyScope, kLegacyOrigin);
  EXPECT_TRUE(sameSecret(items_->items.at({KeyringWorkdayCredentialStore::kService, account()}),
                         R"({"username":"me@example.com","password":"Pass-1"})"));
  items_->failure = KeychainError::Kind::locked;
  EXPECT_EQ(messageOf([&] { store_.write({"me@example.com", "Pass-2"}, kLegacyScope, kLegacyOrigin); }),
            KeyringWorkdayCredentialStore::kUnsaved);
}

// Without any secret service there is nothing to move: reads, lists and removals find nothing.
// A keyring that refuses (locked) is a failure with the operation's message.
TEST_F(LegacySignInStoreTest, AnAbsentKeyringHoldsNothingAndARefusingOneFails) {
  items_->items[{KeyringWorkdayCredentialStore::kService, account()}] =
      R"({"username":"me@example.com","password":"Pass-1"})";
  items_->failure = KeychainError::Kind::unavailable;
  EXPECT_FALSE(store_.read(kLegacyScope, kLegacyOrigin));
  EXPECT_TRUE(store_.sites(kLegacyScope).empty());
  EXPECT_EQ(messageOf([&] { store_.remove(kLegacyScope, kLegacyOrigin); }), "");

  items_->failure = KeychainError::Kind::locked;
  EXPECT_EQ(messageOf([&] { (void)store_.read(kLegacyScope, kLegacyOrigin); }),
            KeyringWorkdayCredentialStore::kUnreadable);
  EXPECT_EQ(messageOf([&] { (void)store_.sites(kLegacyScope); }), KeyringWorkdayCredentialStore::kUnlisted);
  EXPECT_EQ(messageOf([&] { store_.remove(kLegacyScope, kLegacyOrigin); }),
            KeyringWorkdayCredentialStore::kUnremoved);
  items_->failure.reset();
  store_.remove(kLegacyScope, kLegacyOrigin);
  store_.remove(kLegacyScope, kLegacyOrigin);  // an item that exists nowhere is removed without fuss
  EXPECT_TRUE(items_->items.empty());
}

TEST_F(LegacySignInStoreTest, ListsTheScopesOwnOriginsOnceInOrder) {
  for (const std::string& stored : {account("https://globex.example"), account(), kLegacyScope + "-b|https://other.example",
                                    kLegacyScope}) {
    items_->items[{KeyringWorkdayCredentialStore::kService, stored}] = "{}";
  }
  items_->items[{"another.service", account("https://elsewhere.example")}] = "{}";
  EXPECT_EQ(store_.sites(kLegacyScope), (std::vector<std::string>{"https://acme.example", "https://globex.example"}));
}

}  // namespace
}  // namespace tavix::testing
