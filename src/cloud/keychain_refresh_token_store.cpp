#include "cloud/keychain_refresh_token_store.h"

#include <libsecret/secret.h>

#include <memory>

#include "cloud/desktop_service_error.h"

namespace tavix {
namespace {

// Generic-password items keyed by service and account. Items are matched by their attributes
// whatever schema name another program gave them.
const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "com.tavix.GenericPassword",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &kSchema;
}

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, Unref>;

GHashTable* attributes(const std::string& account) {
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(KeychainRefreshTokenStore::kService));
  g_hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  return table;
}

// The Secret Service connection with its collections loaded, or nullptr when there is none.
GObjectPtr<SecretService> connect() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  if (error) g_error_free(error);
  return GObjectPtr<SecretService>(service);
}

// True when the collection that new items go to is unlocked, so a write never asks the user.
bool defaultCollectionUnlocked(SecretService* service) {
  GError* error = nullptr;
  GObjectPtr<SecretCollection> collection(
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
  if (error) g_error_free(error);
  return collection && !secret_collection_get_locked(collection.get());
}

}  // namespace

std::optional<std::string> KeychainRefreshTokenStore::read(const std::string& account) const {
  auto service = connect();
  if (!service) throw DesktopServiceError::server(kReadFailure);
  GHashTable* query = attributes(account);
  GError* error = nullptr;
  // No unlock flag: a locked item is reported, never unlocked with a prompt.
  GList* items = secret_service_search_sync(service.get(), schema(), query, SECRET_SEARCH_LOAD_SECRETS, nullptr, &error);
  g_hash_table_unref(query);
  if (error) {
    g_error_free(error);
    throw DesktopServiceError::server(kReadFailure);
  }
  if (!items) return std::nullopt;
  auto* item = static_cast<SecretItem*>(items->data);
  std::optional<std::string> token;
  bool readable = false;
  if (!secret_item_get_locked(item)) {
    if (SecretValue* value = secret_item_get_secret(item)) {
      gsize length = 0;
      const gchar* bytes = secret_value_get(value, &length);
      if (bytes && g_utf8_validate_len(bytes, length, nullptr)) {
        token.emplace(bytes, length);
        readable = true;
      }
      secret_value_unref(value);
    }
  }
  g_list_free_full(items, g_object_unref);
  if (!readable) throw DesktopServiceError::server(kReadFailure);
  return token;
}

void KeychainRefreshTokenStore::write(const std::string& token, const std::string& account) {
  auto service = connect();
  if (!service || !defaultCollectionUnlocked(service.get())) throw DesktopServiceError::server(kWriteFailure);
  GHashTable* query = attributes(account);
  SecretValue* value = secret_value_new(token.data(), static_cast<gssize>(token.size()), "text/plain");
  GError* error = nullptr;
  // Replaces an item with the same service and account.
  const gboolean stored = secret_service_store_sync(service.get(), schema(), query, SECRET_COLLECTION_DEFAULT,
                                                    "Tavix cloud session", value, nullptr, &error);
  secret_value_unref(value);
  g_hash_table_unref(query);
  if (error) g_error_free(error);
  if (!stored) throw DesktopServiceError::server(kWriteFailure);
}

void KeychainRefreshTokenStore::remove(const std::string& account) {
  auto service = connect();
  if (!service) throw DesktopServiceError::server(kRemoveFailure);
  GHashTable* query = attributes(account);
  GError* error = nullptr;
  // FALSE without an error means nothing matched, which counts as removed.
  secret_service_clear_sync(service.get(), schema(), query, nullptr, &error);
  g_hash_table_unref(query);
  if (error) {
    g_error_free(error);
    throw DesktopServiceError::server(kRemoveFailure);
  }
}

}  // namespace tavix
