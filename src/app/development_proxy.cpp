#include "app/development_proxy.h"

#include <glib.h>

#include "browser/website_data_store.h"
#include "platform/bundle/bundle.h"

namespace tavix::development_proxy {

std::optional<std::string> loopbackProxyUri(std::string_view text) {
  const std::string copy(text);
  GUri* uri = g_uri_parse(copy.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  const std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  const std::string path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
  const int port = g_uri_get_port(uri);
  const bool plain = g_uri_get_userinfo(uri) == nullptr && g_uri_get_query(uri) == nullptr &&
                     g_uri_get_fragment(uri) == nullptr && (path.empty() || path == "/");
  g_uri_unref(uri);
  if (g_ascii_strcasecmp(scheme.c_str(), "http") != 0 || !plain || port <= 0 || port > 65535) return std::nullopt;
  if (host != "127.0.0.1" && g_ascii_strcasecmp(host.c_str(), "localhost") != 0) return std::nullopt;
  return "http://" + std::string(host == "127.0.0.1" ? "127.0.0.1" : "localhost") + ":" + std::to_string(port);
}

Choice choose(const Bundle& bundle) {
  const auto value = bundle.object(kInfoKey);
  if (!value) return {};
  const std::string ignored = std::string("Ignoring the bundle's ") + kInfoKey + ": ";
  if (!bundle.isDevelopmentBuild()) return {std::nullopt, ignored + "only a development build uses a proxy."};
  if (!value->is_string()) return {std::nullopt, ignored + "it is not a string."};
  auto proxy = loopbackProxyUri(value->get<std::string>());
  if (!proxy) {
    return {std::nullopt, ignored + "\"" + value->get<std::string>() +
                              "\" is not http://127.0.0.1:<port> or http://localhost:<port>."};
  }
  return {std::move(proxy), std::nullopt};
}

void apply(const Bundle& bundle) {
  const Choice choice = choose(bundle);
  if (choice.warning) g_printerr("Tavix: %s\n", choice.warning->c_str());
  if (choice.proxyUri) WebsiteDataStore::setHttpProxy(*choice.proxyUri);
}

}  // namespace tavix::development_proxy
