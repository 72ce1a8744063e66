#pragma once
// AppUpdateModel: whether a newer build of the application is published and whether the installed
// build may still run. It downloads the release manifest (at most once per six hours unless
// forced), keeps a one-line status and decides when the update screen covers the workspace. Main
// thread only; nothing is stored between launches.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/http/http_client.h"
#include "platform/observation/published.h"
#include "updates/mac_app_release.h"
#include "updates/update_channel.h"

namespace tavix {

// What the model needs of the outside world.
class UpdateCheckEnvironment {
 public:
  virtual ~UpdateCheckEnvironment() = default;
  // Sends the manifest request (the process's HTTP client for outside services).
  [[nodiscard]] virtual Task<HttpResponse> fetch(HttpRequest request) = 0;
  // A clock that keeps counting while the machine sleeps.
  [[nodiscard]] virtual std::chrono::nanoseconds now() const = 0;
  // Hands an address to the user's default browser.
  virtual void openURL(const std::string& url) = 0;
};

// The running build as the bundle names it: "CFBundleVersion" and "CFBundleShortVersionString".
struct InstalledBuild {
  std::optional<std::string> bundleVersion;
  std::optional<std::string> shortVersion;
};

class AppUpdateModel : public ObservableObject {
 public:
  static constexpr std::chrono::seconds kCheckInterval{21600};
  static constexpr std::chrono::seconds kRequestTimeout{15};
  static constexpr const char* kInitialMessage = "Check for the latest Tavix improvements.";
  static constexpr const char* kAvailableMessage = "A newer Tavix build is ready.";
  static constexpr const char* kLatestMessage = "You\u2019re using the latest Tavix build.";
  static constexpr const char* kFailureMessage = "Couldn\u2019t check for updates. Try again when you\u2019re connected.";

  AppUpdateModel(UpdateChannel channel, InstalledBuild installed, std::shared_ptr<UpdateCheckEnvironment> environment);

  // The application's one model, over the main bundle, the shared HTTP client and the desktop's
  // default browser. Made on first use.
  [[nodiscard]] static AppUpdateModel& shared();

  Published<std::optional<MacAppRelease>> release{*this};
  Published<bool> checking{*this, false};
  Published<std::string> message{*this, kInitialMessage};
  // The update screen is asked for (by the user, or by a newly found build). Its caller clears it.
  Published<bool> showingDetails{*this, false};

  [[nodiscard]] bool isEnabled() const noexcept { return channel_.enabled; }
  [[nodiscard]] const UpdateChannel& channel() const noexcept { return channel_; }
  // The bundle's build number read as a decimal integer; 0 when it is missing or not a number.
  [[nodiscard]] std::int64_t installedBuild() const noexcept { return installedBuild_.value_or(0); }
  // The bundle's version text, or "Unknown".
  [[nodiscard]] std::string installedVersion() const;
  [[nodiscard]] bool available() const;
  // An update is available and the installed build is below the release's minimum supported build;
  // an installed build number that cannot be read counts as 0, as everywhere else.
  [[nodiscard]] bool required() const;
  [[nodiscard]] bool coversWorkspace() const;

  // Downloads and applies the manifest; see the source for the steps. Never throws. A check asked
  // for while one runs is dropped; an unforced one within kCheckInterval of the last success too.
  [[nodiscard]] Task<void> check(bool force = false);
  // Opens the update screen at once and starts a forced check.
  void present();
  // Opens the release's artefact link in the browser when an update is available and the link is
  // the site's own.
  void download();
  // Checks now and then again every kCheckInterval until cancelled (the root view's loop). Sleeps
  // in short steps towards a deadline on the environment's clock, so that time spent suspended counts.
  [[nodiscard]] Task<void> runPeriodicChecks();

 private:
  UpdateChannel channel_;
  std::optional<std::int64_t> installedBuild_;
  std::optional<std::string> installedVersion_;
  std::shared_ptr<UpdateCheckEnvironment> environment_;
  std::optional<std::chrono::nanoseconds> checkedAt_;
  std::optional<std::int64_t> presentedBuild_;
};

// Reads a build number the way the bundle's text is read: optional '+', decimal digits, nothing
// else; anything else gives nullopt.
[[nodiscard]] std::optional<std::int64_t> parseBuildNumber(std::string_view text);

}  // namespace tavix
