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
  const auto certificate = bundle.object(kCertificateKey);
  const std::string ignoredCertificate = std::string("Ignoring the bundle's ") + kCertificateKey + ": ";
  if (!value) {
    if (certificate) return {std::nullopt, std::nullopt, ignoredCertificate + "it is taken only with a proxy."};
    return {};
  }
  const std::string ignored = std::string("Ignoring the bundle's ") + kInfoKey + ": ";
  if (!bundle.isDevelopmentBuild()) {
    return {std::nullopt, std::nullopt, ignored + "only a development build uses a proxy."};
  }
  if (!value->is_string()) return {std::nullopt, std::nullopt, ignored + "it is not a string."};
  auto proxy = loopbackProxyUri(value->get<std::string>());
  if (!proxy) {
    return {std::nullopt, std::nullopt,
            ignored + "\"" + value->get<std::string>() +
                "\" is not http://127.0.0.1:<port> or http://localhost:<port>."};
  }
  if (!certificate) return {std::move(proxy), std::nullopt, std::nullopt};
  if (!certificate->is_string() || !g_path_is_absolute(certificate->get<std::string>().c_str())) {
    return {std::move(proxy), std::nullopt, ignoredCertificate + "it is not the absolute path of a PEM file."};
  }
  return {std::move(proxy), certificate->get<std::string>(), std::nullopt};
}

ProxyCertificate::~ProxyCertificate() {
  if (certificate) g_object_unref(certificate);
}

std::unique_ptr<ProxyCertificate> readProxyCertificate(const std::string& path) {
  auto read = std::make_unique<ProxyCertificate>();
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(path.c_str(), &error);
  if (!certificate) {
    read->error = "cannot read the certificate " + path + ": " + (error ? error->message : "unreadable");
    g_clear_error(&error);
    return read;
  }
  GPtrArray* names = nullptr;
  g_object_get(certificate, "dns-names", &names, nullptr);
  for (guint index = 0; names && index < names->len; ++index) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(static_cast<GBytes*>(names->pdata[index]), &size));
    const std::string host(data ? data : "", size);
    if (!host.empty() && host.find('*') == std::string::npos) read->hosts.push_back(host);
  }
  if (names) g_ptr_array_unref(names);
  if (read->hosts.empty()) {
    g_object_unref(certificate);
    read->error = "the certificate " + path + " names no host.";
    return read;
  }
  read->certificate = certificate;
  return read;
}

void apply(const Bundle& bundle) {
  const Choice choice = choose(bundle);
  if (choice.warning) g_printerr("Tavix: %s\n", choice.warning->c_str());
  if (!choice.proxyUri) return;
  WebsiteDataStore::setHttpProxy(*choice.proxyUri);
  if (!choice.certificatePath) return;
  const auto certificate = readProxyCertificate(*choice.certificatePath);
  if (!certificate->certificate) {
    g_printerr("Tavix: Ignoring the bundle's %s: %s\n", kCertificateKey, certificate->error.c_str());
    return;
  }
  WebsiteDataStore::trustProxyCertificate(certificate->certificate, certificate->hosts);
}

}  // namespace tavix::development_proxy
