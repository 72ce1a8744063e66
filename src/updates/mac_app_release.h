#pragma once
// The release manifest the product's web site publishes for the newest desktop build, decoded and
// validated. The record keeps the name it has on every desktop platform; on Linux the artefact is
// the package named by the update channel (update_channel.h), not a disk image.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "updates/update_channel.h"

namespace tavix {

// A downloaded manifest that is too large, or decoded but not acceptable. The codes are those of
// the URL-loading errors the other desktop build raises, so logs read alike.
class ReleaseManifestError : public std::runtime_error {
 public:
  enum class Kind {
    dataLengthExceedsMaximum,  // code -1103
    badServerResponse,         // code -1011
  };
  explicit ReleaseManifestError(Kind kind);
  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  [[nodiscard]] int code() const noexcept;

 private:
  Kind kind_;
};

struct MacAppRelease {
  // A manifest longer than this is refused before it is decoded.
  static constexpr std::size_t kMaximumManifestBytes = 32768;
  static constexpr std::size_t kMaximumNotes = 12;
  static constexpr std::size_t kMaximumNoteCharacters = 600;

  std::string version;
  std::int64_t build = 0;
  std::int64_t minimumSupportedBuild = 0;
  std::string downloadURL;
  std::vector<std::string> notes;

  // Decodes and validates downloaded bytes. Throws ReleaseManifestError(dataLengthExceedsMaximum)
  // for more than kMaximumManifestBytes, json::DecodingError for anything that does not decode
  // (a "download_url" that is not a URL included), and ReleaseManifestError(badServerResponse) for
  // a decoded manifest that breaks a rule. Returns the manifest exactly as decoded.
  [[nodiscard]] static MacAppRelease parse(std::string_view data, const UpdateChannel& channel);
  // Whether `url` is an artefact at the root of the product's own site: https, one of the two
  // site hosts, no user, password, query or fragment, port absent or 443, and a path
  // "/Tavix-<a.b.c>[-build<n>]<artefact suffix>" after percent-decoding.
  [[nodiscard]] static bool trustedDownload(std::string_view url, const UpdateChannel& channel);

  [[nodiscard]] bool isNewer(std::int64_t installedBuild) const noexcept { return installedBuild < build; }
  [[nodiscard]] bool isRequired(std::int64_t installedBuild) const noexcept {
    return installedBuild < minimumSupportedBuild;
  }

  bool operator==(const MacAppRelease&) const = default;
};

}  // namespace tavix
