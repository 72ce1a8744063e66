#include "updates/mac_app_release.h"

#include <glib.h>

#include <memory>

#include "platform/json/json.h"
#include "platform/text/regex.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPointer = std::unique_ptr<GUri, UriDeleter>;

// Parses an absolute URL; user and password are split apart so that each can be checked. A text
// that is not one (no scheme, a bad escape, spaces) gives null.
UriPointer parseURL(std::string_view url, GUriFlags flags) {
  const std::string text(url);
  return UriPointer(g_uri_parse(text.c_str(), flags, nullptr));
}

// The three-part version, digits as the site writes them; the match covers the whole text, so a
// trailing line break or space fails too.
const text::Regex& versionPattern() {
  static const text::Regex pattern(R"(\d+\.\d+\.\d+)");
  return pattern;
}

std::string quotedForPattern(std::string_view literal) {
  std::string quoted;
  for (const char c : literal) {
    if (std::string_view(R"(\^$.|?*+()[]{}/-)").find(c) != std::string_view::npos) quoted += '\\';
    quoted += c;
  }
  return quoted;
}

bool isValid(const MacAppRelease& release, const UpdateChannel& channel) {
  if (release.build <= 0 || release.minimumSupportedBuild <= 0) return false;
  if (release.build < release.minimumSupportedBuild) return false;
  if (!versionPattern().matchesWhole(release.version)) return false;
  if (!MacAppRelease::trustedDownload(release.downloadURL, channel)) return false;
  if (release.notes.size() > MacAppRelease::kMaximumNotes) return false;
  for (const auto& note : release.notes) {
    if (text::graphemeCount(note) > MacAppRelease::kMaximumNoteCharacters) return false;
  }
  return true;
}

}  // namespace

ReleaseManifestError::ReleaseManifestError(Kind kind)
    : std::runtime_error(kind == Kind::dataLengthExceedsMaximum ? "The release manifest is too large."
                                                                  : "The release manifest is not acceptable."),
      kind_(kind) {}

int ReleaseManifestError::code() const noexcept { return kind_ == Kind::dataLengthExceedsMaximum ? -1103 : -1011; }

MacAppRelease MacAppRelease::parse(std::string_view data, const UpdateChannel& channel) {
  if (data.size() > kMaximumManifestBytes) throw ReleaseManifestError(ReleaseManifestError::Kind::dataLengthExceedsMaximum);

  const json::Json object = json::parse(data);
  MacAppRelease release;
  release.version = json::required<std::string>(object, "version");
  release.build = json::required<std::int64_t>(object, "build");
  release.notes = json::required<std::vector<std::string>>(object, "notes");
  release.minimumSupportedBuild = json::required<std::int64_t>(object, "minimum_supported_build");
  release.downloadURL = json::required<std::string>(object, "download_url");
  if (!parseURL(release.downloadURL, G_URI_FLAGS_NONE)) {
    throw json::DecodingError(json::DecodingError::Kind::dataCorrupted, "Invalid URL string.", {"download_url"});
  }

  if (!isValid(release, channel)) throw ReleaseManifestError(ReleaseManifestError::Kind::badServerResponse);
  return release;
}

bool MacAppRelease::trustedDownload(std::string_view url, const UpdateChannel& channel) {
  // Parsed with user and password apart, and the path percent-decoded.
  const auto uri = parseURL(url, G_URI_FLAGS_HAS_PASSWORD);
  if (!uri) return false;
  // The scheme as written: the parser would lower-case it.
  if (!url.starts_with("https:") || std::string_view(g_uri_get_scheme(uri.get())) != "https") return false;
  const std::string_view host = g_uri_get_host(uri.get()) ? g_uri_get_host(uri.get()) : "";
  if (host != channel.siteHost && host != "www." + channel.siteHost) return false;
  if (g_uri_get_user(uri.get()) != nullptr) return false;
  if (g_uri_get_password(uri.get()) != nullptr) return false;
  const int port = g_uri_get_port(uri.get());
  if (port != -1 && port != 443) return false;
  if (g_uri_get_query(uri.get()) != nullptr) return false;
  if (g_uri_get_fragment(uri.get()) != nullptr) return false;
  const text::Regex path(R"(/Tavix-\d+\.\d+\.\d+(?:-build\d+)?)" + quotedForPattern(channel.artefactSuffix));
  return path.matchesWhole(g_uri_get_path(uri.get()));
}

}  // namespace tavix
