#include "browser/website_data_store.h"

#include <string>

#include "platform/folders/folders.h"
#include "platform_ui/web/web_context.h"

namespace tavix {

WebsiteDataStore::WebsiteDataStore(WebKitWebContext* context, bool persistent)
    : context_(WEBKIT_WEB_CONTEXT(g_object_ref(context))), persistent_(persistent) {
  loadWebExtension(context_);
}

WebsiteDataStore::~WebsiteDataStore() { g_object_unref(context_); }

std::shared_ptr<WebsiteDataStore> WebsiteDataStore::make(WebKitWebContext* context, bool persistent) {
  return std::shared_ptr<WebsiteDataStore>(new WebsiteDataStore(context, persistent));
}

std::shared_ptr<WebsiteDataStore> WebsiteDataStore::defaultStore() {
  static std::shared_ptr<WebsiteDataStore> store = [] {
    const std::string data = (folders::applicationData() / "WebsiteData").string();
    const std::string cache = (folders::applicationCaches() / "WebsiteData").string();
    WebKitWebsiteDataManager* manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
        WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(),
        nullptr));
    WebKitWebContext* context = makeWebContext(manager);
    const std::string cookies = data + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_object_unref(manager);
    auto made = make(context, true);
    g_object_unref(context);
    return made;
  }();
  return store;
}

std::shared_ptr<WebsiteDataStore> WebsiteDataStore::nonPersistent() {
  static std::shared_ptr<WebsiteDataStore> store = [] {
    WebKitWebContext* context = makeWebContext(nullptr);
    auto made = make(context, false);
    g_object_unref(context);
    return made;
  }();
  return store;
}

}  // namespace tavix
