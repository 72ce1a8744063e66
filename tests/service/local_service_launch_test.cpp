// Tests of the launch's token, port, command line and child environment.
#include "service/local_service_launch.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <set>

#include "cloud/desktop_service_error.h"

namespace tavix {
namespace {

// The paths need not exist, because the code under test only builds strings from them. The
// expected values below repeat them literally, so a change here must be carried into both the
// command line and the environment cases.
CorvaneRuntimeLayout layout() {
  CorvaneRuntimeLayout l;
  l.runtimeFolder = "/R";
  l.sourceFolder = "/R/src";
  l.environmentFolder = "/R/.venv";
  l.environmentBin = "/R/.venv/bin";
  l.sitePackages = "/R/.venv/lib/python3.11/site-packages";
  return l;
}

// Tests that each token is two upper-case UUIDs back to back and never repeats.
TEST(LocalServiceLaunch, TokenIsTwoUpperCaseUuids) {
  // One UUID is 32 digits and 4 hyphens, 36 characters, so two make the 72 checked below. The
  // class has no a-f, so a lower-case digit fails the match.
  const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  const auto first = makeServiceToken();
  // Must stop the test on a short token: substr(36) throws when the string has fewer than 36
  // characters.
  ASSERT_EQ(first.size(), 72u);
  EXPECT_TRUE(std::regex_match(first.substr(0, 36), uuid)) << first;
  EXPECT_TRUE(std::regex_match(first.substr(36), uuid)) << first;
  EXPECT_NE(makeServiceToken(), first);
}

// Tests that a port someone already listens on is never handed out, and draws stay in range.
TEST(LocalServiceLaunch, PortDrawSkipsTakenPorts) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int taken = 0;
  // A failed bind leaves the socket unbound, so the same descriptor can try the next port. The
  // loop ends at the first success, and taken stays 0 only if the whole range was refused.
  for (int port = kFirstServicePort; port <= kLastServicePort && taken == 0; ++port) {
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) taken = port;
  }
  ASSERT_NE(taken, 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  EXPECT_FALSE(loopbackPortIsFree(taken));

  std::vector<int> offered;
  // This predicate stands in for the real probe and records each candidate, so the test can see
  // how often the drawer asked and that it returned the one accepted.
  const int port = drawServicePort([&](int candidate) {
    offered.push_back(candidate);
    // The first two draws are refused; later ones are accepted unless they are the taken port
    // (other processes on this machine may hold any other port, so only the drawer's rule is tested).
    return offered.size() >= 3 && candidate != taken;
  });
  ::close(listener);
  EXPECT_GE(port, kFirstServicePort);
  EXPECT_LE(port, kLastServicePort);
  EXPECT_GE(offered.size(), 3u) << "refused draws were handed out";
  EXPECT_NE(port, taken);
  EXPECT_EQ(port, offered.back());

  // With every candidate refused, the draw has to end in an error rather than loop or return a
  // refused port.
  try {
    (void)drawServicePort([](int) { return false; }, 5);
    FAIL() << "no port was free";
  } catch (const DesktopServiceError& error) {
    EXPECT_EQ(error.kind(), DesktopServiceError::Kind::backendUnavailable);
  }
}

// Tests the eleven arguments and the bootstrap text exactly.
TEST(LocalServiceLaunch, CommandLine) {
  const auto arguments = serviceArguments(layout(), 50000, "TOKEN", 4242);
  // Under -c, sys.argv[0] is "-c", so the first pop(1) takes /R/src and the second, now at the
  // same index, takes the site-packages path. The module then sees only --port and what follows.
  // -S skips Python's site set-up, which is why the packages folder is put on sys.path by hand,
  // behind the source folder.
  const std::vector<std::string> expected = {
      "-S", "-c",
      "import runpy,sys; source=sys.argv.pop(1); packages=sys.argv.pop(1); sys.path[:0]=[source,packages]; "
      "runpy.run_module('corvane.desktop_service', run_name='__main__')",
      "/R/src", "/R/.venv/lib/python3.11/site-packages", "--port", "50000", "--token", "TOKEN", "--parent-pid",
      "4242"};
  EXPECT_EQ(arguments, expected);
}

// Tests the child's environment table, case by case.
TEST(LocalServiceLaunch, ChildEnvironment) {
  ServiceEnvironmentInputs inputs;
  inputs.home = "/home/u";
  inputs.currentFolder = "/cwd";
  inputs.bundleIdentifier = "com.tavix/app";
  // Each entry probes one rule: the relative "rel" is dropped from PATH and /usr/bin appears once,
  // PYTHONPATH is removed, PYTHONUNBUFFERED is overridden, and the inherited cloud address
  // survives only when no other is supplied.
  const EnvironmentTable base = {{"PATH", "/usr/bin:rel"}, {"PYTHONPATH", "/evil"}, {"HOME", "/home/u"},
                                 {"PYTHONUNBUFFERED", "0"}, {"TAVIX_CLOUD_AI_URL", "http://inherited/"}};

  struct Case {
    const char* name;
    EnvironmentTable extra;
    std::optional<std::string> release;
    std::optional<std::string> cloud;
    // A slash in the identifier becomes an underscore, so com.tavix/app yields the single folder
    // com.tavix_app; with no identifier a fixed folder name is used.
    std::optional<std::string> bundleIdentifier;
    EnvironmentTable expected;  // entries that must hold
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {"defaults under ~/.corvane",
       {},
       std::nullopt,
       std::nullopt,
       "com.tavix/app",
       {{"PYTHONUNBUFFERED", "1"},
        {"PYTHONDONTWRITEBYTECODE", "1"},
        {"CORVANE_RELEASE", "development"},
        {"TAVIX_CLOUD_AI_URL", "http://inherited/"},
        {"VIRTUAL_ENV", "/R/.venv"},
        {"PATH", "/R/.venv/bin:/usr/bin:/opt/homebrew/bin:/usr/local/bin:/Library/TeX/texbin:/bin:/usr/sbin:/sbin"},
        {"PWD", "/R"},
        {"TAVIX_REVIEW_DIRECTORY", "/home/u/.corvane/application-reviews/desktop-v2/com.tavix_app"},
        {"TAVIX_READONLY_REVIEW_DIRECTORY", "/home/u/.corvane/application-reviews"},
        {"CORVANE_DOCS_TAILORED_DIR", "/home/u/.corvane/tailored_resumes"},
        {"HOME", "/home/u"}},
       {"PYTHONPATH", "CORVANE_DIR"}},
      {"CORVANE_DIR moves the review folders but not the tailored folder",
       {{"CORVANE_DIR", "/data/c"}},
       "1.2.3",
       "https://api.example/",
       std::nullopt,
       {{"CORVANE_RELEASE", "1.2.3"},
        {"TAVIX_CLOUD_AI_URL", "https://api.example/"},
        {"CORVANE_DIR", "/data/c"},
        {"TAVIX_REVIEW_DIRECTORY", "/data/c/application-reviews/desktop-v2/Tavix"},
        {"TAVIX_READONLY_REVIEW_DIRECTORY", "/data/c/application-reviews"},
        {"CORVANE_DOCS_TAILORED_DIR", "/home/u/.corvane/tailored_resumes"}},
       {"PYTHONPATH"}},
      {"inherited folders win, an empty review folder included",
       {{"TAVIX_REVIEW_DIRECTORY", ""}, {"TAVIX_READONLY_REVIEW_DIRECTORY", "/ro"}, {"CORVANE_DOCS_TAILORED_DIR", "/t"}},
       std::nullopt,
       std::nullopt,
       "com.tavix.app",
       {{"TAVIX_REVIEW_DIRECTORY", ""}, {"TAVIX_READONLY_REVIEW_DIRECTORY", "/ro"}, {"CORVANE_DOCS_TAILORED_DIR", "/t"}},
       {"PYTHONPATH"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case keeps one case's CORVANE_DIR from leaking into the next.
    auto inherited = base;
    for (const auto& [k, v] : c.extra) inherited[k] = v;
    auto in = inputs;
    in.releaseVersion = c.release;
    in.cloudAIURL = c.cloud;
    in.bundleIdentifier = c.bundleIdentifier;
    const auto environment = serviceEnvironment(inherited, layout(), in);
    for (const auto& [key, value] : c.expected) {
      // Presence is checked apart from the value because an empty review folder must still be set,
      // and at() would throw on a missing key.
      ASSERT_TRUE(environment.count(key)) << key;
      EXPECT_EQ(environment.at(key), value) << key;
    }
    for (const auto& key : c.absent) EXPECT_FALSE(environment.count(key)) << key;
  }
}

}  // namespace
}  // namespace tavix
