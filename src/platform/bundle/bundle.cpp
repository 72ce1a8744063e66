#include "platform/bundle/bundle.h"

#include <glib.h>

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>

#include "platform/files/files.h"

// The build passes these two in; the fallbacks keep the file compilable on its own.
#ifndef TAVIX_BUNDLE_BUILD_DIR
#define TAVIX_BUNDLE_BUILD_DIR ""
#endif
#ifndef TAVIX_BUNDLE_INSTALL_DIR
#define TAVIX_BUNDLE_INSTALL_DIR "/usr/local/share/tavix"
#endif

namespace tavix {
namespace {

constexpr const char* kInfoFile = "Info.json";
constexpr const char* kHostedConfigurationFile = "HostedConfiguration.json";

std::mutex& mainMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const Bundle>& mainSlot() {
  static std::shared_ptr<const Bundle> slot;
  return slot;
}

// Whether `inner` lies inside `outer`, both made canonical (symbolic links resolved).
bool isInside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  std::error_code error;
  const auto innerPath = std::filesystem::weakly_canonical(inner, error);
  if (error) {
    return false;
  }
  const auto outerPath = std::filesystem::weakly_canonical(outer, error);
  if (error) {
    return false;
  }
  auto outerPart = outerPath.begin();
  auto innerPart = innerPath.begin();
  for (; outerPart != outerPath.end(); ++outerPart, ++innerPart) {
    if (outerPart->empty()) {
      continue;  // trailing separator
    }
    if (innerPart == innerPath.end() || *innerPart != *outerPart) {
      return false;
    }
  }
  return true;
}

bool runsFromBuildTree() {
  const std::filesystem::path buildTree(TAVIX_BUNDLE_BUILD_DIR);
  if (buildTree.empty()) {
    return false;
  }
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return !error && isInside(executable, buildTree);
}

}  // namespace

Bundle::Bundle(std::filesystem::path resources, bool developmentBuild)
    : resources_(std::move(resources)), developmentBuild_(developmentBuild) {
  const auto file = resources_ / kInfoFile;
  try {
    nlohmann::json parsed = nlohmann::json::parse(files::readFile(file));
    if (parsed.is_object()) {
      info_ = std::move(parsed);
    } else {
      infoProblem_ = file.string() + " does not hold a JSON object";
    }
  } catch (const std::exception& error) {
    infoProblem_ = file.string() + " could not be read: " + error.what();
  }
}

Bundle Bundle::locate() {
  const std::filesystem::path buildResources = std::filesystem::path(TAVIX_BUNDLE_BUILD_DIR) / "resources";
  std::filesystem::path resources;
  if (const char* configured = std::getenv("TAVIX_BUNDLE_DIR"); configured != nullptr && configured[0] != '\0') {
    resources = configured;
  } else if (runsFromBuildTree()) {
    resources = buildResources;
  } else {
    resources = TAVIX_BUNDLE_INSTALL_DIR;
  }
  // As a bundle built into a build folder counts as a development build, so do resources that lie
  // in this build tree's resources, or among the development bundles written beside them.
  const bool development =
      !std::string_view(TAVIX_BUNDLE_BUILD_DIR).empty() &&
      (isInside(resources, buildResources) ||
       isInside(resources, std::filesystem::path(TAVIX_BUNDLE_BUILD_DIR) / kDevelopmentBundlesFolder));
  return Bundle(std::move(resources), development);
}

std::shared_ptr<const Bundle> Bundle::mainShared() {
  std::lock_guard lock(mainMutex());
  auto& slot = mainSlot();
  if (!slot) {
    slot = std::make_shared<const Bundle>(locate());
    if (slot->infoProblem()) {
      g_warning("Application bundle: %s", slot->infoProblem()->c_str());
    }
  }
  return slot;
}

const Bundle& Bundle::main() { return *mainShared(); }

void Bundle::setMain(std::shared_ptr<const Bundle> bundle) {
  std::lock_guard lock(mainMutex());
  mainSlot() = std::move(bundle);
}

std::filesystem::path Bundle::hostedConfigurationPath() const { return resources_ / kHostedConfigurationFile; }

std::optional<nlohmann::json> Bundle::object(std::string_view key) const {
  const auto entry = info_.find(key);
  if (entry == info_.end()) {
    return std::nullopt;
  }
  return *entry;
}

std::optional<std::string> Bundle::string(std::string_view key) const {
  const auto entry = info_.find(key);
  if (entry == info_.end() || !entry->is_string()) {
    return std::nullopt;
  }
  return entry->get<std::string>();
}

std::optional<bool> Bundle::boolean(std::string_view key) const {
  const auto entry = info_.find(key);
  if (entry == info_.end() || !entry->is_boolean()) {
    return std::nullopt;
  }
  return entry->get<bool>();
}

}  // namespace tavix
