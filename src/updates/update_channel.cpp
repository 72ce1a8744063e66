/*
 * Fills an update channel from the bundle's settings, starting from the struct's defaults and
 * replacing the address or suffix only when the bundled value passes its check, so a malformed
 * setting leaves the default standing.
 */
#include "updates/update_channel.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/bundle/bundle.h"

namespace tavix {

namespace {

// The path is joined straight onto the host, so a query, fragment, backslash, space or empty
// segment is refused, and so is "/" alone.
bool isAbsolutePath(const std::string& path) {
  return path.size() > 1 && path.front() == '/' && path.find_first_of("?#\\ ") == std::string::npos &&
         path.find("//") == std::string::npos;
}

bool isSuffix(const std::string& suffix) {
  // ".deb" passes; "." is too short and ".tar.gz" fails on its second dot.
  return suffix.size() >= 2 && suffix.size() <= 16 && suffix.front() == '.' &&
         std::all_of(suffix.begin() + 1, suffix.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

// A plain-http address on loopback with a port and a path, nothing else.
bool isLoopbackManifest(const std::string& url) {
  struct Deleter {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
  };
  const std::unique_ptr<GUri, Deleter> uri(g_uri_parse(url.c_str(), G_URI_FLAGS_HAS_PASSWORD, nullptr));
  if (!uri) return false;
  const std::string scheme = g_uri_get_scheme(uri.get()) ? g_uri_get_scheme(uri.get()) : "";
  const std::string host = g_uri_get_host(uri.get()) ? g_uri_get_host(uri.get()) : "";
  return scheme == "http" && (host == "127.0.0.1" || host == "localhost") && g_uri_get_port(uri.get()) > 0 &&
         g_uri_get_user(uri.get()) == nullptr && g_uri_get_query(uri.get()) == nullptr &&
         g_uri_get_fragment(uri.get()) == nullptr;
}

}  // namespace

UpdateChannel UpdateChannel::fromBundle(const Bundle& bundle) {
  UpdateChannel channel;
  channel.enabled = !bundle.isTrue("TavixDisableUpdates");
  if (const auto path = bundle.string("TavixUpdateManifestPath"); path && isAbsolutePath(*path)) {
    channel.manifestURL = "https://" + channel.siteHost + *path;
  }
  if (const auto suffix = bundle.string("TavixUpdateArtefactSuffix"); suffix && isSuffix(*suffix)) {
    channel.artefactSuffix = *suffix;
  }
  // Comes after the path setting so that an accepted loopback address wins over it.
  if (bundle.isDevelopmentBuild()) {
    if (const auto url = bundle.string("TavixDevelopmentUpdateManifestURL"); url && isLoopbackManifest(*url)) {
      channel.manifestURL = *url;
    }
  }
  return channel;
}

}  // namespace tavix
