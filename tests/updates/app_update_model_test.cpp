#include "updates/app_update_model.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/awaiters.h"
#include "platform/async/spawn.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;

const UpdateChannel kDefaultChannel{};
const std::string kManifestURL = kDefaultChannel.manifestURL;

std::string releaseManifest(std::int64_t build, std::int64_t minimum = 1) {
  return R"({"version":"2.4.0","build":)" + std::to_string(build) + R"(,"notes":["Faster fills"],)" +
         R"("minimum_supported_build":)" + std::to_string(minimum) +
         R"(,"download_url":"https://tavix.app/Tavix-2.4.0.deb"})";
}

// Answers each request with the next queued response (a transport error when none is queued) and
// records what was asked. The clock moves only when a test moves it.
class FakeEnvironment final : public UpdateCheckEnvironment {
 public:
  std::deque<HttpResponse> responses;
  std::vector<HttpRequest> requests;
  std::vector<std::string> opened;
  std::chrono::nanoseconds clock = 1000h;
  // When set, a request waits for this gate, so that a second check meets the first in flight.
  std::optional<Continuation<void>> gate;

  Task<HttpResponse> fetch(HttpRequest request) override {
    requests.push_back(request);
    if (gate) co_await *gate;
    if (responses.empty()) throw HttpError(HttpError::Kind::transport, "no connection");
    HttpResponse response = responses.front();
    responses.pop_front();
    co_return response;
  }
  std::chrono::nanoseconds now() const override { return clock; }
  void openURL(const std::string& url) override { opened.push_back(url); }

  void reply(int status, std::string body, std::string url = kManifestURL) {
    responses.push_back(HttpResponse{status, {}, std::move(body), std::move(url)});
  }
};

struct Fixture {
  std::shared_ptr<FakeEnvironment> environment = std::make_shared<FakeEnvironment>();
  std::unique_ptr<AppUpdateModel> model;

  explicit Fixture(std::optional<std::string> installed = "100", bool enabled = true) {
    UpdateChannel channel = kDefaultChannel;
    channel.enabled = enabled;
    model = std::make_unique<AppUpdateModel>(channel, InstalledBuild{std::move(installed), "2.3.0"}, environment);
  }
  void check(bool force = false) { blockOn(model->check(force)); }
};

// Tests that a found newer build opens the screen once per build, that a closed screen stays closed
// for the same build, and that a different build opens it again.
TEST(AppUpdateModel, OpensTheScreenOncePerNewBuild) {
  Fixture f;
  f.environment->reply(200, releaseManifest(120));
  f.check();
  EXPECT_TRUE(f.model->available());
  EXPECT_FALSE(f.model->required());
  EXPECT_TRUE(f.model->showingDetails.get());
  EXPECT_TRUE(f.model->coversWorkspace());
  EXPECT_EQ(f.model->message.get(), AppUpdateModel::kAvailableMessage);

  f.model->showingDetails = false;
  f.environment->reply(200, releaseManifest(120));
  f.check(true);
  EXPECT_FALSE(f.model->showingDetails.get());

  f.environment->reply(200, releaseManifest(121));
  f.check(true);
  EXPECT_TRUE(f.model->showingDetails.get());
}

// Tests the message and the screen when the published build is the installed one.
TEST(AppUpdateModel, SameBuildIsTheLatest) {
  Fixture f;
  f.environment->reply(200, releaseManifest(100));
  f.check();
  EXPECT_FALSE(f.model->available());
  EXPECT_FALSE(f.model->showingDetails.get());
  EXPECT_EQ(f.model->message.get(), AppUpdateModel::kLatestMessage);
}

// Tests that every kind of failed check ends with the failure message and keeps an earlier release,
// so the update still counts as available, and that it never opens the screen.
TEST(AppUpdateModel, FailuresKeepTheEarlierRelease) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string url;
  };
  const Case cases[] = {
      {"status 304", 304, releaseManifest(130), kManifestURL},
      {"status 500", 500, releaseManifest(130), kManifestURL},
      {"redirected to the www host", 200, releaseManifest(130), "https://www.tavix.app/downloads/linux/latest.json"},
      {"oversized body", 200, releaseManifest(130) + std::string(40000, ' '), kManifestURL},
      {"not a manifest", 200, "<html></html>", kManifestURL},
      {"untrusted link", 200,
       R"({"version":"2.4.0","build":130,"notes":[],"minimum_supported_build":1,"download_url":"https://tavix.example/Tavix-2.4.0.deb"})",
       kManifestURL},
      {"no connection", 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.environment->reply(200, releaseManifest(120));
    f.check();
    f.model->showingDetails = false;
    if (c.status != 0) f.environment->reply(c.status, c.body, c.url);
    f.check(true);
    EXPECT_EQ(f.model->message.get(), AppUpdateModel::kFailureMessage);
    ASSERT_TRUE(f.model->release->has_value());
    EXPECT_EQ(f.model->release.get()->build, 120);
    EXPECT_TRUE(f.model->available());
    EXPECT_FALSE(f.model->showingDetails.get());
    EXPECT_FALSE(f.model->checking.get());
  }
}

// Tests the six-hour window: it counts from the last success (failures in between do not move it),
// and before any success every unforced check is sent.
TEST(AppUpdateModel, UnforcedChecksWaitSixHoursAfterASuccess) {
  Fixture f;
  f.check();  // fails: nothing queued
  f.check();
  EXPECT_EQ(f.environment->requests.size(), 2u);

  f.environment->reply(200, releaseManifest(100));
  f.check();
  EXPECT_EQ(f.environment->requests.size(), 3u);

  f.environment->clock += 1h;
  f.check(true);  // a failure in between
  EXPECT_EQ(f.model->message.get(), AppUpdateModel::kFailureMessage);
  f.environment->clock += 4h;
  f.check();
  EXPECT_EQ(f.environment->requests.size(), 4u);
  EXPECT_EQ(f.model->message.get(), AppUpdateModel::kFailureMessage);

  f.environment->clock += 1h;
  f.environment->reply(200, releaseManifest(100));
  f.check();
  EXPECT_EQ(f.environment->requests.size(), 5u);
  EXPECT_EQ(f.model->message.get(), AppUpdateModel::kLatestMessage);

  const auto& request = f.environment->requests.back();
  EXPECT_EQ(request.url, kManifestURL);
  EXPECT_EQ(request.timeout, 15s);
}

// Tests that a check asked for while one runs is dropped, not queued.
TEST(AppUpdateModel, OverlappingChecksSendOneRequest) {
  Fixture f;
  Continuation<void> gate;
  f.environment->gate = gate;
  f.environment->reply(200, releaseManifest(120));
  auto first = spawn(f.model->check(true));
  while (f.environment->requests.empty()) g_main_context_iteration(nullptr, TRUE);
  EXPECT_TRUE(f.model->checking.get());
  f.check(true);
  gate.resume();
  blockOn(first.value());
  EXPECT_EQ(f.environment->requests.size(), 1u);
  EXPECT_FALSE(f.model->checking.get());
}

// Tests the required state, which covers the workspace without the screen being asked for; an
// unreadable installed build reads as build 0, which every minimum above 0 requires to update.
TEST(AppUpdateModel, RequiredCoversTheWorkspaceForABuildBelowTheMinimum) {
  struct Case {
    const char* name;
    std::optional<std::string> installed;
    bool required;
  };
  const Case cases[] = {
      {"below the minimum", "100", true},
      {"at the minimum", "110", false},
      {"not a number", "1.0", true},
      {"missing", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.installed);
    f.environment->reply(200, releaseManifest(120, 110));
    f.check();
    f.model->showingDetails = false;
    EXPECT_TRUE(f.model->available());
    EXPECT_EQ(f.model->required(), c.required);
    EXPECT_EQ(f.model->coversWorkspace(), c.required);
  }
}

// Tests that a switched-off check sends nothing and never shows the screen.
TEST(AppUpdateModel, DisabledModelDoesNothing) {
  Fixture f("100", false);
  f.environment->reply(200, releaseManifest(120));
  f.check(true);
  f.model->present();
  f.model->download();
  EXPECT_TRUE(f.environment->requests.empty());
  EXPECT_FALSE(f.model->showingDetails.get());
  EXPECT_FALSE(f.model->coversWorkspace());
  EXPECT_TRUE(f.environment->opened.empty());
}

// Tests that present() shows the screen at once and checks, and that download opens only a
// trusted link of an available release.
TEST(AppUpdateModel, PresentChecksAndDownloadOpensTheLink) {
  Fixture f;
  f.model->download();
  EXPECT_TRUE(f.environment->opened.empty());

  f.environment->reply(200, releaseManifest(120));
  f.model->present();
  EXPECT_TRUE(f.model->showingDetails.get());
  while (f.environment->requests.empty() || f.model->checking.get()) g_main_context_iteration(nullptr, TRUE);
  EXPECT_TRUE(f.model->available());
  f.model->download();
  EXPECT_EQ(f.environment->opened, (std::vector<std::string>{"https://tavix.app/Tavix-2.4.0.deb"}));
}

TEST(AppUpdateModel, ReadsBuildNumbersStrictly) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> build;
  };
  const Case cases[] = {{"240", 240}, {"+7", 7}, {"", std::nullopt}, {"12a", std::nullopt},
                        {" 12", std::nullopt}, {"-3", std::nullopt}, {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseBuildNumber(c.text), c.build);
  }
}

}  // namespace
}  // namespace tavix
