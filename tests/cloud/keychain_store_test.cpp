// Tests the refresh-token store over the desktop keychain and over a keychain that fails.
#include <gtest/gtest.h>

#include "cloud/desktop_service_error.h"
#include "cloud/keychain_refresh_token_store.h"
#include "platform/crypto/random.h"

namespace tavix {
namespace {

// The message of the DesktopServiceError that `call` ends with, or "" when it succeeds.
template <class T>
std::string failureOf(Task<T> call) {
  try {
    blockOn(std::move(call));
  } catch (const DesktopServiceError& error) {
    return error.what();
  }
  return "";
}

// Tests read, replace and remove in the session's real keychain (Secret Service).
TEST(KeychainRefreshTokenStoreTest, ReadWriteRemoveInTheDesktopKeychain) {
  KeychainRefreshTokenStore store;
  const std::string account = "https://" + crypto::randomUuid() + ".example.com/";
  EXPECT_EQ(blockOn(store.read(account)), std::nullopt);
  EXPECT_EQ(failureOf(store.remove(account)), "") << "removing nothing succeeds";
  blockOn(store.write("first-token", account));
  blockOn(store.write("second-token", account));
  EXPECT_EQ(blockOn(store.read(account)), "second-token");
  EXPECT_EQ(blockOn(store.read(account + "other")), std::nullopt) << "one item per account";
  blockOn(store.remove(account));
  EXPECT_EQ(blockOn(store.read(account)), std::nullopt);
}

// Tests that the item lives under the service name and the account given.
TEST(KeychainRefreshTokenStoreTest, UsesItsServiceName) {
  auto keychain = std::make_shared<InMemoryKeychain>();
  KeychainRefreshTokenStore store(keychain);
  blockOn(store.write("token", "https://api.example.com/"));
  EXPECT_EQ(blockOn(keychain->read("com.tavix.hosted.refresh-token.v3", "https://api.example.com/")), "token");
}

// Tests that a saved value that is not UTF-8 text is a read failure.
TEST(KeychainRefreshTokenStoreTest, NonTextValueIsAReadFailure) {
  auto keychain = std::make_shared<InMemoryKeychain>();
  blockOn(keychain->write(KeychainRefreshTokenStore::kService, "a", std::string("\xff\xfe", 2)));
  KeychainRefreshTokenStore store(keychain);
  EXPECT_EQ(failureOf(store.read("a")), "Could not read the saved sign-in session.");
}

// Tests the message of each operation when the keychain is locked or missing.
TEST(KeychainRefreshTokenStoreTest, FailuresCarryTheirMessages) {
  for (const auto kind : {KeychainError::Kind::locked, KeychainError::Kind::unavailable, KeychainError::Kind::failed}) {
    auto keychain = std::make_shared<InMemoryKeychain>();
    keychain->setFailure(KeychainError(kind, "refused"));
    KeychainRefreshTokenStore store(keychain);
    EXPECT_EQ(failureOf(store.read("a")), "Could not read the saved sign-in session.");
    EXPECT_EQ(failureOf(store.write("t", "a")), "Could not save the sign-in session in Keychain.");
    EXPECT_EQ(failureOf(store.remove("a")), "Could not remove the saved sign-in session.");
  }
}

}  // namespace
}  // namespace tavix
