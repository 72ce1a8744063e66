#pragma once
// Where the product publishes its releases: the site's host (and its www form, the only hosts a
// download may come from), the manifest's address and the suffix of the Linux artefact. Read from
// the bundle's Info.json: "TavixUpdateManifestPath" (an absolute path, default
// "/downloads/linux/latest.json"), "TavixUpdateArtefactSuffix" (a dot and letters or digits,
// default ".deb"), "TavixDisableUpdates" (only JSON true turns the check off). A development
// build may take its manifest from "TavixDevelopmentUpdateManifestURL", a plain-http address on
// this machine's loopback (the release stand-in of tools/run); any other value is ignored.

#include <optional>
#include <string>

namespace tavix {

class Bundle;

struct UpdateChannel {
  static constexpr const char* kSiteHost = "tavix.app";
  static constexpr const char* kDefaultManifestPath = "/downloads/linux/latest.json";
  static constexpr const char* kDefaultArtefactSuffix = ".deb";

  std::string siteHost = kSiteHost;
  std::string manifestURL = std::string("https://") + kSiteHost + kDefaultManifestPath;
  std::string artefactSuffix = kDefaultArtefactSuffix;
  bool enabled = true;

  [[nodiscard]] static UpdateChannel fromBundle(const Bundle& bundle);
};

}  // namespace tavix
