#include "browser/website_data_store.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "platform_ui/web/web_context.h"

namespace tavix {

namespace {

// The process's two stores, once made, and the HTTP proxy they use.
struct ProcessStores {
  std::shared_ptr<WebsiteDataStore> persistent;
  std::shared_ptr<WebsiteDataStore> nonPersistent;
  std::optional<std::string> proxy;
  GTlsCertificate* proxyCertificate = nullptr;  // owned reference, kept for the process
  std::vector<std::string> proxyCertificateHosts;
};

ProcessStores& processStores() {
  static ProcessStores stores;
  return stores;
}

void applyProcessProxy(const WebsiteDataStore& store) {
  const auto& proxy = processStores().proxy;
  if (!proxy) return;
  useHttpProxy(webkit_web_context_get_website_data_manager(store.context()), *proxy,
               {"127.0.0.1", "localhost", "::1"});
  // The fixture sites stand for https job sites but are served over plain http; the page scripts
  // need a secure context there too (the résumé upload proves the file with crypto.subtle).
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(store.context()),
                                                         "http");
  if (!processStores().proxyCertificate) return;
  for (const auto& host : processStores().proxyCertificateHosts) {
    webkit_web_context_allow_tls_certificate_for_host(store.context(), processStores().proxyCertificate,
                                                      host.c_str());
  }
}

// Cookies and site data hold the user's sign-ins: the folders of both trees, and the application's
// own folders above them, are 0700 and every file in them 0600, also where an older build left
// them open. The cookie database is made here, 0600, before the network process opens it: SQLite
// takes an empty file for a new database and gives its journal the database's mode.
void makeWebsiteDataPrivate(const std::filesystem::path& data, const std::filesystem::path& cache,
                            const std::filesystem::path& cookies) {
  for (const auto& folder : {data, cache}) {
    // A folder that is already the user's alone keeps everything in it from other users, so its
    // tree (the cache may hold tens of thousands of files) is walked only when an older build left
    // the folder open, not at every start.
    struct stat info {};
    const bool alreadyPrivate = ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
                                (info.st_mode & 07777) == files::kPrivateFolderMode;
    try {
      files::createDirectories(folder, files::kPrivateFolderMode);
    } catch (const files::FileError& error) {
      g_warning("The website data folder could not be made: %s", error.what());
    }
    (void)files::tightenMode(folder.parent_path(), files::kPrivateFolderMode);
    if (!alreadyPrivate) files::prepareStoreFolder(folder);
  }
  // Never waits: what stands there that is no file (a FIFO) is left to the network process.
  const files::UniqueFd made(
      ::open(cookies.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, files::kPrivateFileMode));
  if (!made && errno != EEXIST) {
    g_warning("The cookie database %s could not be made: %s", cookies.c_str(), std::strerror(errno));
  }
}

}  // namespace

WebsiteDataStore::WebsiteDataStore(WebKitWebContext* context, bool persistent)
    : context_(WEBKIT_WEB_CONTEXT(g_object_ref(context))), persistent_(persistent) {
  loadWebExtension(context_);
}

WebsiteDataStore::~WebsiteDataStore() { g_object_unref(context_); }

std::shared_ptr<WebsiteDataStore> WebsiteDataStore::make(WebKitWebContext* context, bool persistent) {
  return std::shared_ptr<WebsiteDataStore>(new WebsiteDataStore(context, persistent));
}

std::shared_ptr<WebsiteDataStore> WebsiteDataStore::defaultStore() {
  auto& store = processStores().persistent;
  if (store) return store;
  store = [] {
    const std::string data = (folders::applicationData() / "WebsiteData").string();
    const std::string cache = (folders::applicationCaches() / "WebsiteData").string();
    const std::string cookies = data + "/cookies.sqlite";
    makeWebsiteDataPrivate(data, cache, cookies);
    WebKitWebsiteDataManager* manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
        WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(),
        nullptr));
    WebKitWebContext* context = makeWebContext(manager);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_object_unref(manager);
    auto made = make(context, true);
    g_object_unref(context);
    return made;
  }();
  applyProcessProxy(*store);
  return store;
}

std::shared_ptr<WebsiteDataStore> WebsiteDataStore::nonPersistent() {
  auto& store = processStores().nonPersistent;
  if (store) return store;
  store = [] {
    WebKitWebContext* context = makeWebContext(nullptr);
    auto made = make(context, false);
    g_object_unref(context);
    return made;
  }();
  applyProcessProxy(*store);
  return store;
}

void WebsiteDataStore::setHttpProxy(const std::string& proxyUri) {
  auto& stores = processStores();
  stores.proxy = proxyUri;
  for (const auto* store : {&stores.persistent, &stores.nonPersistent}) {
    if (*store) applyProcessProxy(**store);
  }
}

void WebsiteDataStore::trustProxyCertificate(GTlsCertificate* certificate, const std::vector<std::string>& hosts) {
  auto& stores = processStores();
  if (!stores.proxy || !certificate) return;
  if (stores.proxyCertificate) g_object_unref(stores.proxyCertificate);
  stores.proxyCertificate = G_TLS_CERTIFICATE(g_object_ref(certificate));
  stores.proxyCertificateHosts = hosts;
  for (const auto* store : {&stores.persistent, &stores.nonPersistent}) {
    if (*store) applyProcessProxy(**store);
  }
}

}  // namespace tavix
