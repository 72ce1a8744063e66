#include "platform_ui/web/web_context.h"

#include <glib.h>

#include "platform/bundle/install_location.h"

namespace tavix {

namespace {

constexpr const char* kPreparedKey = "tavix-webext-prepared";

void onInitializeWebExtensions(WebKitWebContext* context, gpointer) {
  webkit_web_context_set_web_extensions_directory(context, webExtensionDirectory().c_str());
}

}  // namespace

std::string webExtensionDirectory() {
  const char* overridden = g_getenv("TAVIX_WEBEXT_DIR");
  if (overridden && *overridden) return overridden;
  namespace where = install_location;
  const auto executable = where::runningExecutable();
  if (executable && !where::isInBuildTree(*executable)) {
    if (const auto prefix = where::prefixOf(*executable)) return where::webExtensionFolder(*prefix).string();
  }
  return where::buildWebExtensionFolder().string();
}

void loadWebExtension(WebKitWebContext* context) {
  if (g_object_get_data(G_OBJECT(context), kPreparedKey) != nullptr) return;
  g_object_set_data(G_OBJECT(context), kPreparedKey, GINT_TO_POINTER(1));
  // With the sandbox on, a folder that is not added here is invisible to the web process and the
  // extension is silently not loaded. Paths must be added before the first web process starts.
  webkit_web_context_add_path_to_sandbox(context, webExtensionDirectory().c_str(), /*read_only=*/TRUE);
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(&onInitializeWebExtensions), nullptr);
}

WebKitWebContext* makeWebContext(WebKitWebsiteDataManager* dataManager) {
  WebKitWebsiteDataManager* manager = dataManager ? WEBKIT_WEBSITE_DATA_MANAGER(g_object_ref(dataManager))
                                                  : webkit_website_data_manager_new_ephemeral();
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager, nullptr));
  g_object_unref(manager);
  loadWebExtension(context);
  return context;
}

void applyCompositingDefault(WebKitSettings* settings) {
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

namespace {

gboolean skipDraw(GtkWidget*, cairo_t*, gpointer) { return TRUE; }

// No draw is asked for here: right after the commit the page has no picture yet either, and WebKit
// asks for the view's draw itself when its web process sends the first one.
void drawAgain(WebKitWebView* view) {
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&skipDraw), nullptr);
  g_signal_handlers_disconnect_matched(view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                       reinterpret_cast<gpointer>(&drawAgain));
}

}  // namespace

void drawAfterFirstCommit(WebKitWebView* view) {
  g_signal_connect(view, "draw", G_CALLBACK(&skipDraw), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_COMMITTED) drawAgain(view);
                   }),
                   reinterpret_cast<gpointer>(&drawAgain));
  // A load that ends without committing (it failed, or was turned into a download) leaves no page to wait for.
  g_signal_connect(view, "notify::is-loading", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer) {
                     if (!webkit_web_view_is_loading(view)) drawAgain(view);
                   }),
                   reinterpret_cast<gpointer>(&drawAgain));
}

void deferGraphicsDriver() {
  g_setenv("GDK_GL", "disable", /*overwrite=*/FALSE);
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", /*overwrite=*/FALSE);
}

void useHttpProxy(WebKitWebsiteDataManager* dataManager, const std::string& proxyUri,
                  const std::vector<std::string>& directHosts) {
  std::vector<const char*> ignore;
  for (const auto& host : directHosts) ignore.push_back(host.c_str());
  ignore.push_back(nullptr);
  WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxyUri.c_str(), ignore.data());
  webkit_website_data_manager_set_network_proxy_settings(dataManager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
}

}  // namespace tavix
