#include <libsecret/secret.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/keychain/keychain.h"
#include "platform/keychain/secret_service_blocking.h"

namespace tavix {
namespace {

const SecretSchema* genericPasswordSchema() {
  static const SecretSchema schema = {
      "com.tavix.GenericPassword",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

template <class T>
struct GObjectDeleter {
  void operator()(T* object) const {
    if (object != nullptr) {
      g_object_unref(object);
    }
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct HashTableDeleter {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueDeleter {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};

// Turns a GError into the matching KeychainError (and frees it). The message names what we tried;
// GLib's own text follows. No secret ever reaches a GError.
[[noreturn]] void fail(GError* error, const std::string& action) {
  KeychainError::Kind kind = KeychainError::Kind::failed;
  std::string detail = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) {
    kind = secret_service::errorKind(*error);
    g_error_free(error);
  }
  throw KeychainError(kind, action + ": " + detail);
}

[[noreturn]] void failLocked(const std::string& action) {
  throw KeychainError(KeychainError::Kind::locked, action + ": the keyring is locked");
}

GObjectPtr<SecretService> connect(const std::string& action) {
  GError* error = nullptr;
  // A session is needed to move secrets; collections are loaded on demand.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (service == nullptr) {
    fail(error, action);
  }
  return GObjectPtr<SecretService>(service);
}

std::unique_ptr<GHashTable, HashTableDeleter> attributesFor(const std::string& service, const std::string& account) {
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  return std::unique_ptr<GHashTable, HashTableDeleter>(attributes);
}

// The matching items, locked ones included. Never asks to unlock anything.
std::vector<GObjectPtr<SecretItem>> search(SecretService* secretService, const std::string& service,
                                           const std::string& account, bool loadSecrets, const std::string& action) {
  auto attributes = attributesFor(service, account);
  const auto flags =
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
  GError* error = nullptr;
  GList* found = secret_service_search_sync(secretService, genericPasswordSchema(), attributes.get(), flags,
                                            nullptr, &error);
  if (error != nullptr) {
    fail(error, action);
  }
  std::vector<GObjectPtr<SecretItem>> items;
  for (GList* entry = found; entry != nullptr; entry = entry->next) {
    items.emplace_back(static_cast<SecretItem*>(entry->data));  // takes the list's reference
  }
  g_list_free(found);
  return items;
}

// The items of the pair without their secrets, for changing them; fails when any is locked.
std::vector<GObjectPtr<SecretItem>> searchUnlocked(SecretService* secretService, const std::string& service,
                                                   const std::string& account, const std::string& action) {
  auto items = search(secretService, service, account, /*loadSecrets=*/false, action);
  for (const auto& item : items) {
    if (secret_item_get_locked(item.get())) {
      failLocked(action);
    }
  }
  return items;
}

std::unique_ptr<SecretValue, SecretValueDeleter> valueFor(const std::string& secret) {
  // Text secrets are marked as text; binary ones (keys) as octets.
  const bool text = g_utf8_validate(secret.data(), static_cast<gssize>(secret.size()), nullptr);
  return std::unique_ptr<SecretValue, SecretValueDeleter>(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()),
                       text ? "text/plain" : "application/octet-stream"));
}

}  // namespace

// -- the blocking operations, run on the pool ----------------------------------------------------

namespace secret_service {

KeychainError::Kind errorKind(const GError& error) {
  if (g_error_matches(&error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) return KeychainError::Kind::locked;
  // A bus or service that answers too late is there: waiting longer, or later, may reach it.
  if (g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) || g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    return KeychainError::Kind::failed;
  }
  // No session bus, or nobody owns (or can be started for) org.freedesktop.secrets.
  const bool noService = error.domain == G_IO_ERROR ||
                         g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                         g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
                         g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND) ||
                         g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_EXEC_FAILED) ||
                         g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED) ||
                         g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_NO_SERVER) ||
                         g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED);
  return noService ? KeychainError::Kind::unavailable : KeychainError::Kind::failed;
}

std::optional<std::string> readBlocking(const std::string& service, const std::string& account) {
  const std::string action = "Could not read the keychain item";
  auto secretService = connect(action);
  bool sawLocked = false;
  for (const auto& item : search(secretService.get(), service, account, /*loadSecrets=*/true, action)) {
    if (secret_item_get_locked(item.get())) {
      sawLocked = true;
      continue;
    }
    std::unique_ptr<SecretValue, SecretValueDeleter> value(secret_item_get_secret(item.get()));
    if (value) {
      gsize length = 0;
      const gchar* bytes = secret_value_get(value.get(), &length);
      return std::string(bytes, length);
    }
  }
  if (sawLocked) {
    failLocked(action);
  }
  return std::nullopt;
}

void writeBlocking(const std::string& service, const std::string& account, const std::string& secret) {
  const std::string action = "Could not save the keychain item";
  auto secretService = connect(action);
  auto items = searchUnlocked(secretService.get(), service, account, action);
  auto value = valueFor(secret);
  GError* error = nullptr;
  if (!items.empty()) {
    // Replace in place, and drop any duplicates so that one item answers for the pair.
    if (!secret_item_set_secret_sync(items.front().get(), value.get(), nullptr, &error)) {
      fail(error, action);
    }
    for (std::size_t i = 1; i < items.size(); ++i) {
      if (!secret_item_delete_sync(items[i].get(), nullptr, &error)) {
        fail(error, action);
      }
    }
    return;
  }
  GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
      secretService.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
  if (error != nullptr) {
    fail(error, action);
  }
  if (!collection) {
    // Making a default keyring needs a password dialog, which we never show.
    throw KeychainError(KeychainError::Kind::unavailable, action + ": there is no default keyring");
  }
  if (secret_collection_get_locked(collection.get())) {
    failLocked(action);
  }
  auto attributes = attributesFor(service, account);
  const std::string label = "Tavix: " + service + " (" + account + ")";
  GObjectPtr<SecretItem> created(secret_item_create_sync(collection.get(), genericPasswordSchema(), attributes.get(),
                                                         label.c_str(), value.get(), SECRET_ITEM_CREATE_REPLACE,
                                                         nullptr, &error));
  if (!created) {
    fail(error, action);
  }
}

void removeBlocking(const std::string& service, const std::string& account) {
  const std::string action = "Could not remove the keychain item";
  auto secretService = connect(action);
  auto items = searchUnlocked(secretService.get(), service, account, action);
  for (const auto& item : items) {
    GError* error = nullptr;
    if (!secret_item_delete_sync(item.get(), nullptr, &error)) {
      fail(error, action);
    }
  }
}
std::vector<std::string> accountsBlocking(const std::string& service) {
  const std::string action = "Could not list the keychain items";
  auto secretService = connect(action);
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
  std::unique_ptr<GHashTable, HashTableDeleter> owned(attributes);
  GError* error = nullptr;
  GList* found = secret_service_search_sync(secretService.get(), genericPasswordSchema(), attributes,
                                            SECRET_SEARCH_ALL, nullptr, &error);
  if (error != nullptr) {
    fail(error, action);
  }
  std::vector<std::string> accounts;
  for (GList* entry = found; entry != nullptr; entry = entry->next) {
    GObjectPtr<SecretItem> item(static_cast<SecretItem*>(entry->data));
    std::unique_ptr<GHashTable, HashTableDeleter> itemAttributes(secret_item_get_attributes(item.get()));
    if (const auto* account = static_cast<const char*>(g_hash_table_lookup(itemAttributes.get(), "account"))) {
      accounts.emplace_back(account);
    }
  }
  g_list_free(found);
  return accounts;
}

}  // namespace secret_service

namespace {
using secret_service::readBlocking;
using secret_service::removeBlocking;
using secret_service::writeBlocking;

// -- one lane on the thread pool --------------------------------------------------------------------

// Runs jobs on the thread pool one at a time, in the order they were pushed; at most one pool
// thread works for it at once, so a hanging keychain holds up keychain work only.
class SerialLane {
 public:
  // Main context only.
  void push(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      if (draining_) return;
      draining_ = true;
    }
    (void)spawn(drain(this));
  }

 private:
  static Task<void> drain(SerialLane* lane) {
    auto work = drainer(lane);
    co_await runOnThreadPool(std::move(work));
  }
  // Built outside the coroutine: GCC 12 mishandles lambdas made inside coroutine bodies.
  static std::function<void()> drainer(SerialLane* lane) {
    return [lane] {
      while (auto job = lane->next()) job();
    };
  }
  // The next job, or none (and the lane idle) when the queue is empty.
  std::function<void()> next() {
    std::lock_guard lock(mutex_);
    if (jobs_.empty()) {
      draining_ = false;
      return {};
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
  }

  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  bool draining_ = false;
};

SerialLane& keychainLane() {
  static auto* lane = new SerialLane();  // shared by every keychain object; never freed
  return *lane;
}

// Queues `work` on the keychain lane; the continuation is resumed on the main context with its
// result or its error.
template <class T>
Continuation<T> queued(std::function<T()> work) {
  Continuation<T> done;
  keychainLane().push([work = std::move(work), done]() mutable {
    std::optional<detail::Stored<T>> value;
    std::exception_ptr error;
    try {
      if constexpr (std::is_void_v<T>) {
        work();
        value.emplace();
      } else {
        value.emplace(work());
      }
    } catch (...) {
      error = std::current_exception();
    }
    // The continuation is touched on the main context only, and its last copy ends there.
    postToMain([done = std::move(done), value = std::move(value), error]() mutable {
      if (error) {
        done.fail(error);
      } else {
        done.resume(std::move(*value));
      }
    });
  });
  return done;
}

std::function<std::optional<std::string>()> readJob(std::string service, std::string account) {
  return [service = std::move(service), account = std::move(account)] { return readBlocking(service, account); };
}

std::function<void()> writeJob(std::string service, std::string account, std::string secret) {
  return [service = std::move(service), account = std::move(account), secret = std::move(secret)] {
    writeBlocking(service, account, secret);
  };
}

std::function<void()> removeJob(std::string service, std::string account) {
  return [service = std::move(service), account = std::move(account)] { removeBlocking(service, account); };
}

}  // namespace

// A caller already cancelled starts nothing; once queued, the operation runs to its end.
Task<std::optional<std::string>> SecretServiceKeychain::read(std::string service, std::string account) {
  co_await checkCancellation();
  auto done = queued(readJob(std::move(service), std::move(account)));
  co_return co_await done;
}

Task<void> SecretServiceKeychain::write(std::string service, std::string account, std::string secret) {
  co_await checkCancellation();
  auto done = queued(writeJob(std::move(service), std::move(account), std::move(secret)));
  co_await done;
}

Task<void> SecretServiceKeychain::remove(std::string service, std::string account) {
  co_await checkCancellation();
  auto done = queued(removeJob(std::move(service), std::move(account)));
  co_await done;
}

}  // namespace tavix
