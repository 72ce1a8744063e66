#include <gtest/gtest.h>

#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/crypto/random.h"
#include "platform/keychain/keychain.h"
#include "platform/keychain/secret_service_blocking.h"
#include "support/test_support/process_state.h"

namespace tavix {
namespace {

// The calls awaited on the main loop, for brevity below.
std::optional<std::string> readNow(Keychain& keychain, const std::string& service, const std::string& account) {
  return blockOn(keychain.read(service, account));
}
void writeNow(Keychain& keychain, const std::string& service, const std::string& account, const std::string& secret) {
  blockOn(keychain.write(service, account, secret));
}
void removeNow(Keychain& keychain, const std::string& service, const std::string& account) {
  blockOn(keychain.remove(service, account));
}

// The behaviour every keychain shares, run on the in-memory one and on the Secret Service.
void expectGenericPasswordBehaviour(Keychain& keychain, const std::string& service) {
  EXPECT_EQ(readNow(keychain, service, "alice"), std::nullopt);
  EXPECT_NO_THROW(removeNow(keychain, service, "alice"));  // nothing to remove is fine

  writeNow(keychain, service, "alice", "first-token");
  writeNow(keychain, service, "bob", "bob-token");
  EXPECT_EQ(readNow(keychain, service, "alice"), "first-token");
  writeNow(keychain, service, "alice", "rotated-token");  // replaces
  EXPECT_EQ(readNow(keychain, service, "alice"), "rotated-token");
  EXPECT_EQ(readNow(keychain, service, "bob"), "bob-token");
  EXPECT_EQ(readNow(keychain, service + ".other", "alice"), std::nullopt);

  const std::string binaryKey("\x00\x01\xff\xfe key \x00", 10);
  writeNow(keychain, service, "vault-key", binaryKey);
  EXPECT_EQ(readNow(keychain, service, "vault-key"), binaryKey);

  removeNow(keychain, service, "alice");
  EXPECT_EQ(readNow(keychain, service, "alice"), std::nullopt);
  EXPECT_EQ(readNow(keychain, service, "bob"), "bob-token");
  removeNow(keychain, service, "bob");
  removeNow(keychain, service, "vault-key");
  EXPECT_EQ(readNow(keychain, service, "bob"), std::nullopt);
}

// Tests the in-memory keychain used by tests of the stores above it.
TEST(KeychainInMemory, StoresReplacesAndRemoves) {
  InMemoryKeychain keychain;
  expectGenericPasswordBehaviour(keychain, "com.tavix.test");
  EXPECT_EQ(keychain.itemCount(), 0u);
}

// Tests that an injected failure reaches every call with its kind, and clears.
TEST(KeychainInMemory, ReportsAnInjectedFailure) {
  InMemoryKeychain keychain;
  writeNow(keychain, "s", "a", "secret");
  keychain.setFailure(KeychainError(KeychainError::Kind::locked, "locked"));
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    try {
      if (call == 0) (void)readNow(keychain, "s", "a");
      if (call == 1) writeNow(keychain, "s", "a", "other");
      if (call == 2) removeNow(keychain, "s", "a");
      FAIL() << "no error";
    } catch (const KeychainError& error) {
      EXPECT_EQ(error.kind(), KeychainError::Kind::locked);
    }
  }
  keychain.setFailure(std::nullopt);
  EXPECT_EQ(readNow(keychain, "s", "a"), "secret");
}

// A service name of its own, so that test processes running side by side never share items.
std::string uniqueService() { return "com.tavix.test." + crypto::randomUuid(); }

// Tests the real keychain under the test session's unlocked keyring.
TEST(KeychainSecretService, StoresReplacesAndRemoves) {
  SecretServiceKeychain keychain;
  expectGenericPasswordBehaviour(keychain, uniqueService());
}

// Tests that an item kept in the keyring under a different attribute set is not returned.
TEST(KeychainSecretService, MatchesServiceAndAccountExactly) {
  SecretServiceKeychain keychain;
  const std::string service = uniqueService();
  writeNow(keychain, service, "https://api.example.com/", "token-a");
  EXPECT_EQ(readNow(keychain, service, "https://api.example.com"), std::nullopt);
  EXPECT_EQ(readNow(keychain, service, "https://api.example.com/"), "token-a");
  removeNow(keychain, service, "https://api.example.com/");
}

// Tests that operations take effect in the order they were started, even when they are started
// together and nobody waits in between: a later save replaces an earlier one and a later removal
// deletes what an earlier save stored. (Run side by side on the pool, they could land in any order.)
TEST(KeychainSecretService, OperationsLandInTheOrderStarted) {
  SecretServiceKeychain keychain;
  const std::string service = uniqueService();
  constexpr int kAccounts = 6;
  std::vector<TaskHandle<void>> started;
  for (int i = 0; i < kAccounts; ++i) {
    const std::string account = "account-" + std::to_string(i);
    started.push_back(spawn(keychain.write(service, account, "first")));
    started.push_back(spawn(keychain.write(service, account, "second")));
    if (i % 2 == 1) started.push_back(spawn(keychain.remove(service, account)));
  }
  for (const auto& operation : started) blockOn(operation.value());
  for (int i = 0; i < kAccounts; ++i) {
    const std::string account = "account-" + std::to_string(i);
    EXPECT_EQ(readNow(keychain, service, account), i % 2 == 1 ? std::nullopt : std::optional<std::string>("second"))
        << account;
    removeNow(keychain, service, account);
  }
}

// The process that owns the Secret Service's bus name, or 0.
pid_t secretServiceProcess() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return 0;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  g_object_unref(bus);
  if (reply == nullptr) return 0;
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  g_variant_unref(reply);
  return static_cast<pid_t>(pid);
}

// Tests that a Secret Service that does not answer holds up only the keychain call, never the
// main context: with the keyring stopped, timers on the main loop still fire, and the read ends
// once the keyring goes on.
TEST(KeychainSecretService, AStalledServiceNeverBlocksTheMainContext) {
  SecretServiceKeychain keychain;
  const std::string service = uniqueService();
  writeNow(keychain, service, "account", "secret");
  const pid_t keyring = secretServiceProcess();
  ASSERT_GT(keyring, 0);
  TaskHandle<std::optional<std::string>> read;
  {
    struct Continued {
      pid_t pid;
      ~Continued() { ::kill(pid, SIGCONT); }
    } continued{keyring};
    ASSERT_TRUE(test::stopProcess(keyring));
    read = spawn(keychain.read(service, "account"));
    blockOn([]() -> Task<void> { co_await sleepFor(std::chrono::milliseconds(100)); }());
    EXPECT_FALSE(read.isDone()) << "the read ended while the keyring was stopped";
  }
  EXPECT_EQ(blockOn(read.value()), "secret");
  removeNow(keychain, service, "account");
}

template <class T>
struct Unref {
  void operator()(T* object) const { g_object_unref(object); }
};

// A collection made for one test through gnome-keyring's non-interactive interface, deleted after.
class LockedCollection {
 public:
  // Null when the running Secret Service is not gnome-keyring.
  static std::unique_ptr<LockedCollection> make(SecretService* service) {
    GError* error = nullptr;
    SecretValue* master = secret_value_new("lock-test-password", -1, "text/plain");
    GVariant* secret = secret_service_encode_dbus_secret(service, master);
    secret_value_unref(master);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
                          g_variant_new_string("Tavix lock test"));
    GVariant* reply = g_dbus_proxy_call_sync(
        G_DBUS_PROXY(service), "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface.CreateWithMasterPassword",
        g_variant_new("(a{sv}@(oayays))", &properties, secret), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (reply == nullptr) {
      g_error_free(error);
      return nullptr;
    }
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    auto made = std::make_unique<LockedCollection>();
    made->collection_ = secret_collection_new_for_dbus_path_sync(service, path, SECRET_COLLECTION_NONE, nullptr,
                                                                 &error);
    g_variant_unref(reply);
    if (made->collection_ == nullptr) {
      g_error_free(error);
      return nullptr;
    }
    return made;
  }
  ~LockedCollection() {
    if (collection_ != nullptr) {
      secret_collection_delete_sync(collection_, nullptr, nullptr);
      g_object_unref(collection_);
    }
  }
  SecretCollection* get() const { return collection_; }

 private:
  SecretCollection* collection_ = nullptr;
};

// Tests that items in a locked collection give "locked" errors for read, write and remove, with
// no unlock prompt (a prompt would hang this test until its time-out).
TEST(KeychainSecretService, LockedCollectionIsAnErrorNotAPrompt) {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  ASSERT_NE(service, nullptr) << error->message;
  std::unique_ptr<SecretService, Unref<SecretService>> serviceOwner(service);
  auto collection = LockedCollection::make(service);
  if (!collection) {
    GTEST_SKIP() << "the Secret Service cannot make a collection without a prompt";
  }
  const std::string serviceName = uniqueService();
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(serviceName.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>("locked-account"));
  static const SecretSchema schema = {"com.tavix.GenericPassword",
                                      SECRET_SCHEMA_NONE,
                                      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  SecretValue* value = secret_value_new("hidden", -1, "text/plain");
  SecretItem* item = secret_item_create_sync(collection->get(), &schema, attributes, "locked item", value,
                                             SECRET_ITEM_CREATE_NONE, nullptr, &error);
  secret_value_unref(value);
  g_hash_table_unref(attributes);
  ASSERT_NE(item, nullptr) << error->message;
  g_object_unref(item);

  GList* toLock = g_list_append(nullptr, collection->get());
  const gint locked = secret_service_lock_sync(service, toLock, nullptr, nullptr, &error);
  g_list_free(toLock);
  ASSERT_EQ(locked, 1) << (error ? error->message : "");

  SecretServiceKeychain keychain;
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    try {
      if (call == 0) (void)readNow(keychain, serviceName, "locked-account");
      if (call == 1) writeNow(keychain, serviceName, "locked-account", "new");
      if (call == 2) removeNow(keychain, serviceName, "locked-account");
      FAIL() << "no error";
    } catch (const KeychainError& failure) {
      EXPECT_EQ(failure.kind(), KeychainError::Kind::locked);
      EXPECT_EQ(std::string(failure.what()).find("hidden"), std::string::npos);
    }
  }
  // Other items stay usable while that collection is locked.
  writeNow(keychain, serviceName, "free-account", "ok");
  EXPECT_EQ(readNow(keychain, serviceName, "free-account"), "ok");
  removeNow(keychain, serviceName, "free-account");
}

// Tests that a session without any reachable Secret Service gives "unavailable", not a crash. It
// runs in a fresh copy of this program, since libsecret keeps its connection per process.
TEST(KeychainSecretService, MissingServiceIsUnavailable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavix-test-bus", 1);
        int code = 2;
        try {
          SecretServiceKeychain keychain;
          (void)readNow(keychain, "com.tavix.test", "nobody");
        } catch (const KeychainError& error) {
          code = error.kind() == KeychainError::Kind::unavailable ? 0 : 3;
        }
        std::_Exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

// Only a service that cannot be reached at all sends the vault's key to a file: a keyring that is
// running but slow, or a call that was cancelled, is an error to report.
TEST(KeychainSecretService, OnlyAnAbsentServiceCountsAsUnavailable) {
  struct Case {
    GQuark domain;
    int code;
    KeychainError::Kind kind;
  };
  const Case cases[] = {
      {SECRET_ERROR, SECRET_ERROR_IS_LOCKED, KeychainError::Kind::locked},
      {G_IO_ERROR, G_IO_ERROR_NOT_FOUND, KeychainError::Kind::unavailable},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, KeychainError::Kind::unavailable},
      {G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, KeychainError::Kind::unavailable},
      {G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER, KeychainError::Kind::unavailable},
      {G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED, KeychainError::Kind::unavailable},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, KeychainError::Kind::failed},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, KeychainError::Kind::failed},
      {G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT, KeychainError::Kind::failed},
      {G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY, KeychainError::Kind::failed},
      {G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, KeychainError::Kind::failed},
      {SECRET_ERROR, SECRET_ERROR_PROTOCOL, KeychainError::Kind::failed},
  };
  for (const Case& c : cases) {
    GError* error = g_error_new_literal(c.domain, c.code, "test");
    EXPECT_EQ(secret_service::errorKind(*error), c.kind) << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(error);
  }
}

}  // namespace
}  // namespace tavix
