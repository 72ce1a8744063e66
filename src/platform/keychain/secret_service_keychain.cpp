#include <libsecret/secret.h>

#include <memory>
#include <vector>

#include "platform/keychain/keychain.h"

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
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
      kind = KeychainError::Kind::locked;
    } else if (error->domain == G_IO_ERROR || error->domain == G_DBUS_ERROR) {
      // No session bus, or nobody owns (or can be started for) org.freedesktop.secrets.
      const bool noService =
          error->domain == G_IO_ERROR ||
          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND) ||
          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_EXEC_FAILED) ||
          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED) ||
          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_SERVER) ||
          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED);
      if (noService) {
        kind = KeychainError::Kind::unavailable;
      }
    }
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

std::optional<std::string> SecretServiceKeychain::read(const std::string& service, const std::string& account) {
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

void SecretServiceKeychain::write(const std::string& service, const std::string& account, const std::string& secret) {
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

void SecretServiceKeychain::remove(const std::string& service, const std::string& account) {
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

}  // namespace tavix
