#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavix {

// The application's bundle: its resources folder and the information dictionary in Info.json
// there (the counterpart of Info.plist). Keys keep their JSON types, so a reader can ignore a key
// whose value is not of the type it expects. Immutable once made; safe to share between threads.
class Bundle {
 public:
  // Reads `resources`/Info.json at once. A missing or invalid Info.json gives an empty dictionary
  // and is described by infoProblem().
  Bundle(std::filesystem::path resources, bool developmentBuild);

  // The running application's bundle, located once (see locate()). Tests replace it with setMain().
  [[nodiscard]] static const Bundle& main();
  [[nodiscard]] static std::shared_ptr<const Bundle> mainShared();
  static void setMain(std::shared_ptr<const Bundle> bundle);

  // The build tree's folder for development bundles that tools write (tools/run): outside the
  // generated "resources" folder, so that nothing installed from there carries them.
  static constexpr const char* kDevelopmentBundlesFolder = "development-bundles";

  // Finds the resources folder: $TAVIX_BUNDLE_DIR when set and not empty; else, when the executable
  // runs from the build tree, the build tree's generated "resources" folder; else <prefix>/share/tavix
  // under the prefix the executable is installed in (see install_location.h). It is a development
  // build when that folder lies in the build tree's "resources" folder or in its
  // kDevelopmentBundlesFolder.
  [[nodiscard]] static Bundle locate();

  [[nodiscard]] const std::filesystem::path& resourcesPath() const noexcept { return resources_; }
  [[nodiscard]] std::filesystem::path resourcePath(std::string_view name) const { return resources_ / name; }
  [[nodiscard]] std::filesystem::path hostedConfigurationPath() const;

  // Whether this is a development build (its resources are the build tree's).
  [[nodiscard]] bool isDevelopmentBuild() const noexcept { return developmentBuild_; }

  // The whole information dictionary (always an object).
  [[nodiscard]] const nlohmann::json& infoDictionary() const noexcept { return info_; }
  // The value stored under `key`, of whatever JSON type, or nullopt when absent.
  [[nodiscard]] std::optional<nlohmann::json> object(std::string_view key) const;
  // The value when it is a JSON string; absent or any other type gives nullopt.
  [[nodiscard]] std::optional<std::string> string(std::string_view key) const;
  // The value when it is a JSON Boolean; absent or any other type (including 1 and "true") gives nullopt.
  [[nodiscard]] std::optional<bool> boolean(std::string_view key) const;
  // True only when the value is the JSON literal true.
  [[nodiscard]] bool isTrue(std::string_view key) const { return boolean(key).value_or(false); }

  // "CFBundleIdentifier", "CFBundleShortVersionString" and "CFBundleVersion" when they are strings.
  [[nodiscard]] std::optional<std::string> bundleIdentifier() const { return string("CFBundleIdentifier"); }
  [[nodiscard]] std::optional<std::string> shortVersionString() const {
    return string("CFBundleShortVersionString");
  }
  [[nodiscard]] std::optional<std::string> bundleVersion() const { return string("CFBundleVersion"); }

  // Why Info.json could not be used, when that is so.
  [[nodiscard]] const std::optional<std::string>& infoProblem() const noexcept { return infoProblem_; }

 private:
  std::filesystem::path resources_;
  bool developmentBuild_;
  nlohmann::json info_ = nlohmann::json::object();
  std::optional<std::string> infoProblem_;
};

}  // namespace tavix
