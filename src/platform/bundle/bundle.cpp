/*
 * Finds the folder that holds the application's resources, reads the JSON dictionary in it and
 * keeps one shared instance for the process. locate() picks the folder and hands it to the
 * constructor, which parses the dictionary at once, and the typed getters then read it without
 * changing it. mainShared() makes the shared instance on first use and setMain() replaces it, both
 * under one mutex.
 */
#include "platform/bundle/bundle.h"

#include <glib.h>

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>

#include "platform/bundle/install_location.h"
#include "platform/files/files.h"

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

}  // namespace

Bundle::Bundle(std::filesystem::path resources, bool developmentBuild)
    : resources_(std::move(resources)), developmentBuild_(developmentBuild) {
  const auto file = resources_ / kInfoFile;
  try {
    nlohmann::json parsed = nlohmann::json::parse(files::readFile(file));
    if (parsed.is_object()) {
      // Parsing goes into a local first, so info_ stays an empty object when the parse throws or
      // the top level is, say, an array.
      info_ = std::move(parsed);
    } else {
      infoProblem_ = file.string() + " does not hold a JSON object";
    }
  } catch (const std::exception& error) {
    infoProblem_ = file.string() + " could not be read: " + error.what();
  }
}

// The build tree must be named before its folders are compared: with an empty one, "resources"
// would be a relative path, resolved against the working directory.
Bundle Bundle::locate() {
  namespace where = install_location;
  std::filesystem::path resources;
  const auto executable = where::runningExecutable();
  if (const char* configured = std::getenv("TAVIX_BUNDLE_DIR"); configured != nullptr && configured[0] != '\0') {
    resources = configured;
  } else if (executable && where::isInBuildTree(*executable)) {
    resources = where::buildResourcesFolder();
  } else if (const auto prefix = executable ? where::prefixOf(*executable) : std::nullopt) {
    // An installed program: its resources lie under the prefix it was installed into.
    resources = where::resourcesFolder(*prefix);
  } else {
    // Reached when the executable's path is unknown or does not end in the program folder.
    resources = where::resourcesFolder(where::configuredPrefix());
  }
  // As a bundle built into a build folder counts as a development build, so do resources that lie
  // in this build tree's resources, or among the development bundles written beside them.
  const bool development =
      !where::buildTree().empty() &&
      (where::isInside(resources, where::buildResourcesFolder()) ||
       where::isInside(resources, where::buildTree() / kDevelopmentBundlesFolder));
  return Bundle(std::move(resources), development);
}

std::shared_ptr<const Bundle> Bundle::mainShared() {
  std::lock_guard lock(mainMutex());
  auto& slot = mainSlot();
  // The lock is held through locate(), so two first callers cannot both build a bundle. After
  // setMain(nullptr) the slot is empty and the next call locates again.
  if (!slot) {
    slot = std::make_shared<const Bundle>(locate());
    if (slot->infoProblem()) {
      g_warning("Application bundle: %s", slot->infoProblem()->c_str());
    }
  }
  return slot;
}

// The reference is borrowed from the slot; hold mainShared() instead to keep a bundle across a
// setMain().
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
  // A copy; a key that holds JSON null gives a null value here, not nullopt.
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
