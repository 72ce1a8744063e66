/*
 * Fetches the release manifest, compares it with the installed build and turns the outcome into
 * the published fields the views follow. check() does the fetching; present() and
 * runPeriodicChecks() both go through it. available(), required() and coversWorkspace() are worked
 * out from the stored release at each call, so they cannot go stale. A disabled channel switches
 * all of this off.
 */
#include "updates/app_update_model.h"

#include <gio/gio.h>

#include <charconv>
#include <ctime>

#include "platform/async/awaiters.h"
#include "platform/async/spawn.h"
#include "platform/bundle/bundle.h"

namespace tavix {

namespace {

class SystemUpdateEnvironment final : public UpdateCheckEnvironment {
 public:
  Task<HttpResponse> fetch(HttpRequest request) override { return HttpClient::shared().send(std::move(request)); }

  std::chrono::nanoseconds now() const override {
    timespec time{};
    ::clock_gettime(CLOCK_BOOTTIME, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
  }

  void openURL(const std::string& url) override {
    // The result is not looked at: the browser reports its own failures.
    g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr);
  }
};

}  // namespace

std::optional<std::int64_t> parseBuildNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // std::from_chars takes a minus but no plus, so one plus is stripped above and any further sign
  // refused here: "+12" gives 12, "+-12" nothing.
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Refuses numbers too large for 64 bits and text with anything left over, such as "12a".
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

AppUpdateModel::AppUpdateModel(UpdateChannel channel, InstalledBuild installed,
                               std::shared_ptr<UpdateCheckEnvironment> environment)
    : channel_(std::move(channel)),
      installedBuild_(installed.bundleVersion ? parseBuildNumber(*installed.bundleVersion) : std::nullopt),
      installedVersion_(std::move(installed.shortVersion)),
      environment_(std::move(environment)) {}

AppUpdateModel& AppUpdateModel::shared() {
  // Allocated once and never deleted, so references to it stay valid through shutdown.
  static AppUpdateModel* model = [] {
    const Bundle& bundle = Bundle::main();
    return new AppUpdateModel(UpdateChannel::fromBundle(bundle),
                              InstalledBuild{bundle.bundleVersion(), bundle.shortVersionString()},
                              std::make_shared<SystemUpdateEnvironment>());
  }();
  return *model;
}

std::string AppUpdateModel::installedVersion() const { return installedVersion_.value_or("Unknown"); }

bool AppUpdateModel::available() const {
  return isEnabled() && release->has_value() && release.get()->isNewer(installedBuild());
}

bool AppUpdateModel::required() const {
  return available() && release.get()->isRequired(installedBuild());
}

bool AppUpdateModel::coversWorkspace() const { return isEnabled() && (showingDetails.get() || required()); }

Task<void> AppUpdateModel::check(bool force) {
  if (!isEnabled() || checking.get()) co_return;
  if (!force && checkedAt_ && environment_->now() - *checkedAt_ < kCheckInterval) co_return;

  // Set before the first suspension, so a second call made during the fetch returns at once.
  checking = true;
  std::optional<MacAppRelease> parsed;
  try {
    HttpRequest request;
    request.method = "GET";
    request.url = channel_.manifestURL;
    request.headers = {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}};
    request.timeout = kRequestTimeout;
    // A manifest beyond its bound is refused before it is read whole.
    request.maximumBodyBytes = MacAppRelease::kMaximumManifestBytes;
    const HttpResponse response = co_await environment_->fetch(std::move(request));
    // A redirect that ends anywhere but the manifest's own address is refused.
    if (response.status == 200 && response.url == channel_.manifestURL) {
      parsed = MacAppRelease::parse(response.body, channel_);
    }
  } catch (...) {
    // Network and parsing errors end here, so the coroutine still reaches the line that clears
    // `checking`; otherwise later checks would all be dropped.
    parsed.reset();
  }

  if (parsed) {
    // Copied first, because `parsed` is moved from on the next line.
    const std::int64_t build = parsed->build;
    release = std::move(parsed);
    // Set on success only, so a failure does not hold back the next unforced check. A failure also
    // keeps the release found earlier.
    checkedAt_ = environment_->now();
    message = available() ? kAvailableMessage : kLatestMessage;
    // The screen opens by itself once per build: after build 42 is dismissed, finding 42 again
    // leaves it closed, while 43 opens it.
    if (available() && presentedBuild_ != build) {
      presentedBuild_ = build;
      showingDetails = true;
    }
  } else {
    message = kFailureMessage;
  }
  checking = false;
}

void AppUpdateModel::present() {
  if (!isEnabled()) return;
  showingDetails = true;
  spawn(check(true));
}

void AppUpdateModel::download() {
  if (!available()) return;
  // The same link test has already run in parse(); it is repeated right before the address leaves
  // the application.
  const std::string url = release.get()->downloadURL;
  if (!MacAppRelease::trustedDownload(url, channel_)) return;
  environment_->openURL(url);
}

Task<void> AppUpdateModel::runPeriodicChecks() {
  for (;;) {
    co_await check(false);
    // Taken after the check, so a success in that check is at least kCheckInterval old when the
    // next one starts and does not block it.
    const auto deadline = environment_->now() + kCheckInterval;
    while (environment_->now() < deadline) co_await sleepFor(std::chrono::seconds(60));
  }
}

}  // namespace tavix
