// Tests of the launch, readiness and replacement of the local service, through the real runtime
// search against the checkout's stand-in runtime.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

#include "cloud/desktop_service_error.h"
#include "platform/bundle/bundle.h"
#include "platform/process/child_process.h"
#include "service/local_service_launch.h"
#include "service_test_support.h"

namespace tavix {
namespace {

namespace fs = std::filesystem;

class LocalServiceHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The stand-in's virtual environment (idempotent; tools/setup makes it too).
    const std::string setup = std::string(TAVIX_SOURCE_DIR) + "/standins/corvane-runtime/setup";
    ASSERT_EQ(std::system(setup.c_str()), 0);
  }

  void SetUp() override {
    char pattern[] = "/tmp/tavix-service-XXXXXX";
    data_ = ::mkdtemp(pattern);
    cloud_ = std::make_shared<FakeCloudAccount>();
    DesktopService::Options options;
    options.cloud = cloud_;
    options.drawPort = [this] { return drawPort_ ? drawPort_() : drawServicePort(); };
    options.environment = [this] {
      auto environment = currentEnvironment();
      environment["CORVANE_DIR"] = data_.string();
      for (const auto& [key, value] : extraEnvironment_) environment[key] = value;
      return environment;
    };
    service_ = DesktopService::create(options);
  }

  void TearDown() override {
    service_->stop();
    pump(300);  // let the terminated children be reaped
    fs::remove_all(data_);
  }

  fs::path data_;
  std::map<std::string, std::string> extraEnvironment_;
  std::function<int()> drawPort_;  // null: the application's own draw
  std::shared_ptr<FakeCloudAccount> cloud_;
  std::shared_ptr<DesktopService> service_;
};

// Tests that two callers while nothing runs share one start and one child.
TEST_F(LocalServiceHost, ConcurrentEnsureSpawnsOneChild) {
  auto first = spawn(DesktopServiceTestPeer::ensureLocalService(*service_));
  auto second = spawn(DesktopServiceTestPeer::ensureLocalService(*service_));
  blockOn(first.value());
  blockOn(second.value());
  EXPECT_EQ(corvaneChildren().size(), 1u);
  ASSERT_TRUE(DesktopServiceTestPeer::process(*service_));
  EXPECT_EQ(corvaneChildren().front(), DesktopServiceTestPeer::process(*service_)->pid());
  EXPECT_FALSE(DesktopServiceTestPeer::startInFlight(*service_));

  // A healthy child is reused as it is.
  const auto url = service_->baseURL();
  const auto child = DesktopServiceTestPeer::process(*service_);
  blockOn(DesktopServiceTestPeer::ensureLocalService(*service_));
  EXPECT_EQ(service_->baseURL(), url);
  EXPECT_EQ(DesktopServiceTestPeer::process(*service_), child);
}

// Tests that a child that died is replaced by a new one with a new port and token.
TEST_F(LocalServiceHost, KilledChildIsRelaunchedWithNewPortAndToken) {
  blockOn(DesktopServiceTestPeer::ensureLocalService(*service_));
  const auto firstChild = DesktopServiceTestPeer::process(*service_);
  const auto firstURL = service_->baseURL();
  const auto firstToken = DesktopServiceTestPeer::token(*service_);
  ASSERT_EQ(::kill(firstChild->pid(), SIGKILL), 0);
  for (int i = 0; i < 100 && firstChild->isRunning(); ++i) pump(20);
  ASSERT_FALSE(firstChild->isRunning());

  // Until the next ensure, requests fail in the transport.
  EXPECT_ANY_THROW(blockOn(DesktopServiceTestPeer::request<json::Json>(*service_, "/api/health")));

  blockOn(DesktopServiceTestPeer::ensureLocalService(*service_));
  EXPECT_NE(DesktopServiceTestPeer::process(*service_), firstChild);
  EXPECT_NE(service_->baseURL(), firstURL);
  EXPECT_NE(DesktopServiceTestPeer::token(*service_), firstToken);
  EXPECT_TRUE(blockOn(DesktopServiceTestPeer::healthCheck(*service_)));
}

// Tests that a port another program took after the draw is drawn again, and that a start whose
// every port is taken fails with its reason instead of waiting out the readiness polls.
TEST_F(LocalServiceHost, APortTakenBeforeTheChildListensIsDrawnAgain) {
  // Bound without listening: the child's bind fails, and a connection to it is refused at once.
  struct Holder {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ~Holder() {
      if (fd >= 0) ::close(fd);
    }
  } holder;
  ASSERT_GE(holder.fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(holder.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(holder.fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int taken = ntohs(address.sin_port);

  std::vector<int> drawn;
  drawPort_ = [&] {
    drawn.push_back(drawn.empty() ? taken : drawServicePort());
    return drawn.back();
  };
  blockOn(DesktopServiceTestPeer::ensureLocalService(*service_));
  // Another program may take a later draw too: only the first is known to be taken.
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_EQ(service_->baseURL(), "http://127.0.0.1:" + std::to_string(drawn.back()));
  EXPECT_TRUE(blockOn(DesktopServiceTestPeer::healthCheck(*service_)));
  service_->stop();

  drawn.clear();
  drawPort_ = [&] {
    drawn.push_back(taken);
    return taken;
  };
  try {
    blockOn(DesktopServiceTestPeer::ensureLocalService(*service_));
    ADD_FAILURE() << "the service started on a taken port";
  } catch (const DesktopServiceError& error) {
    EXPECT_EQ(error.kind(), DesktopServiceError::Kind::backendUnavailable);
    EXPECT_STREQ(error.what(), "Corvane local service found its port taken by another program each time it started.");
  }
  EXPECT_EQ(drawn.size(), 8u);
  EXPECT_FALSE(service_->baseURL());
}

// Tests that a running child that stops answering is terminated and replaced.
TEST_F(LocalServiceHost, UnresponsiveChildIsReplaced) {
  blockOn(DesktopServiceTestPeer::ensureLocalService(*service_));
  const auto stuck = DesktopServiceTestPeer::process(*service_);
  ASSERT_TRUE(stopProcess(stuck->pid()));  // still running, but its health check times out
  blockOn(DesktopServiceTestPeer::ensureLocalService(*service_));
  ::kill(stuck->pid(), SIGCONT);  // lets the pending termination take effect
  EXPECT_NE(DesktopServiceTestPeer::process(*service_), stuck);
  for (int i = 0; i < 100 && stuck->isRunning(); ++i) pump(20);
  EXPECT_FALSE(stuck->isRunning());
  EXPECT_EQ(corvaneChildren().size(), 1u);
}

// Tests that stop() during the readiness wait cancels that start, terminates its child, and that
// the old start's clean-up leaves a newer start alone.
TEST_F(LocalServiceHost, StopDuringReadinessLeavesTheNewerStateAlone) {
  auto old = spawn(DesktopServiceTestPeer::ensureLocalService(*service_));
  for (int i = 0; i < 500 && !service_->baseURL(); ++i) pump(1);
  ASSERT_TRUE(service_->baseURL()) << "the child was never spawned";
  const auto oldChild = DesktopServiceTestPeer::process(*service_);
  service_->stop();
  EXPECT_FALSE(service_->baseURL());
  EXPECT_TRUE(DesktopServiceTestPeer::token(*service_).empty());

  blockOn(DesktopServiceTestPeer::ensureLocalService(*service_));
  EXPECT_THROW(blockOn(old.value()), CancellationError);
  const auto newChild = DesktopServiceTestPeer::process(*service_);
  ASSERT_TRUE(newChild);
  EXPECT_NE(newChild, oldChild);
  EXPECT_TRUE(service_->baseURL());
  EXPECT_FALSE(DesktopServiceTestPeer::token(*service_).empty());
  for (int i = 0; i < 100 && oldChild->isRunning(); ++i) pump(20);
  EXPECT_FALSE(oldChild->isRunning());
  EXPECT_TRUE(blockOn(DesktopServiceTestPeer::healthCheck(*service_)));
}

// Tests the child's command line and environment as the process really received them.
TEST_F(LocalServiceHost, ChildReceivesItsCommandLineAndEnvironment) {
  extraEnvironment_ = {{"PYTHONPATH", "/should/not/pass"}, {"TAVIX_REVIEW_DIRECTORY", ""}};
  cloud_->url_ = "https://cloud.example/";
  blockOn(DesktopServiceTestPeer::ensureLocalService(*service_));
  const pid_t pid = DesktopServiceTestPeer::process(*service_)->pid();
  const auto token = DesktopServiceTestPeer::token(*service_);
  const auto port = service_->baseURL()->substr(std::string("http://127.0.0.1:").size());

  const auto arguments = procEntries(pid, "cmdline");
  const fs::path runtime = fs::path(TAVIX_SOURCE_DIR) / "standins/corvane-runtime";
  const auto layout = corvaneRuntimeLayout(runtime / ".venv/bin/python");
  std::vector<std::string> expected = {fs::canonical(runtime / ".venv/bin/python").string()};
  for (auto& argument : serviceArguments(layout, std::stoi(port), token, ::getpid())) expected.push_back(argument);
  EXPECT_EQ(arguments, expected);

  std::map<std::string, std::string> environment;
  for (const auto& entry : procEntries(pid, "environ")) {
    const auto equals = entry.find('=');
    environment[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  EXPECT_FALSE(environment.count("PYTHONPATH"));
  EXPECT_EQ(environment["TAVIX_REVIEW_DIRECTORY"], "");
  EXPECT_EQ(environment["TAVIX_READONLY_REVIEW_DIRECTORY"], (data_ / "application-reviews").string());
  EXPECT_EQ(environment["CORVANE_RELEASE"], Bundle::main().shortVersionString().value_or("development"));
  EXPECT_EQ(environment["TAVIX_CLOUD_AI_URL"], "https://cloud.example/");
  EXPECT_EQ(environment["VIRTUAL_ENV"], (runtime / ".venv").string());
  EXPECT_EQ(environment["PWD"], runtime.string());
  EXPECT_TRUE(environment["PATH"].starts_with((runtime / ".venv/bin").string() + ":"));
  EXPECT_EQ(environment["PYTHONUNBUFFERED"], "1");
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd"), runtime);
}

// Tests that the health check carries the launch's token: the stand-in refuses any other.
TEST_F(LocalServiceHost, HealthCheckNeedsTheLaunchToken) {
  blockOn(DesktopServiceTestPeer::ensureLocalService(*service_));
  EXPECT_TRUE(blockOn(DesktopServiceTestPeer::healthCheck(*service_)));
  auto stranger = DesktopService::create(*service_->baseURL(), std::string(72, 'X'), {.cloud = cloud_});
  EXPECT_FALSE(blockOn(DesktopServiceTestPeer::healthCheck(*stranger)));
  try {
    (void)blockOn(DesktopServiceTestPeer::request<json::Json>(*stranger, "/api/bootstrap"));
    FAIL() << "the stand-in accepted another token";
  } catch (const DesktopServiceError& error) {
    EXPECT_EQ(error.kind(), DesktopServiceError::Kind::server);
    EXPECT_STREQ(error.what(), "Missing or invalid bearer token.");
  }
}

// Tests that a missing runtime fails the start with the reinstall message and spawns nothing.
TEST_F(LocalServiceHost, MissingRuntimeFailsTheStart) {
  DesktopService::Options options;
  options.cloud = cloud_;
  options.runtimeSearch = [] {
    RuntimeSearchContext context;
    context.home = "/nonexistent-home";
    context.applicationSupport = "/nonexistent-data";
    return context;
  };
  // An earlier case's stand-in may still be on its way out: only new children count.
  const std::vector<pid_t> before = corvaneChildren();
  auto service = DesktopService::create(options);
  blockOn(service->start());
  EXPECT_EQ(service->state.get(), DesktopService::State::failed(kRuntimeMissingMessage));
  for (const pid_t child : corvaneChildren()) {
    EXPECT_NE(std::find(before.begin(), before.end(), child), before.end()) << "spawned " << child;
  }
}

}  // namespace
}  // namespace tavix
