// Tests the cross-process session lease: the lock file, exclusion inside one process and across
// processes, the deadline, cancellation, and renewals of two running copies that never overlap.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "cloud/desktop_service_error.h"
#include "cloud/hosted_account_client.h"
#include "cloud/hosted_session_lease.h"
#include "cloud/hosted_token_session.h"
#include "cloud/keychain_refresh_token_store.h"
#include "cloud_test_support.h"
#include "platform/crypto/sha256.h"
#include "support/test_support/child_role.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;

using test::kAccount;

// Acquires and reports whether the lease was held (a lease itself cannot leave blockOn).
Task<bool> acquireOnce(std::string account, std::filesystem::path directory, std::chrono::milliseconds limit) {
  auto lease = co_await HostedSessionLease::acquire(std::move(account), std::move(directory), limit);
  co_return lease.held();
}

std::string failureOf(Task<bool> task) {
  try {
    blockOn(std::move(task));
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

std::int64_t monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// -- child processes --------------------------------------------------------------------------------
// The suite starts this same binary again in one of these roles.

void holdLease() {
  auto lease = blockOn([]() -> Task<std::shared_ptr<HostedSessionLease>> {
    co_return std::make_shared<HostedSessionLease>(
        co_await HostedSessionLease::acquire(getenv("TAVIX_LEASE_ACCOUNT"), getenv("TAVIX_LEASE_DIRECTORY")));
  }());
  std::printf("HELD\n");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(getenv("TAVIX_LEASE_HOLD_MS"))));
}

// Renews the saved session `rounds` times against the stand-in and writes when each refresh call
// started and ended (monotonic clock, shared by all processes).
int renewRepeatedly() {
  const std::string api = getenv("TAVIX_LEASE_ACCOUNT");
  auto session = HostedTokenSession::make(api, std::make_shared<KeychainRefreshTokenStore>(),
                                          std::filesystem::path(getenv("TAVIX_LEASE_DIRECTORY")));
  std::ofstream log(getenv("TAVIX_LEASE_LOG"));
  HostedAccountClient client;
  HostedTokenSession::RefreshFunction refresh = [&](std::string token) -> Task<HostedAuthTokens> {
    const auto started = monotonicNanoseconds();
    auto tokens = co_await client.refresh(std::move(token), api);
    log << started << " " << monotonicNanoseconds() << "\n" << std::flush;
    co_return tokens;
  };
  const int rounds = std::atoi(getenv("TAVIX_LEASE_ROUNDS"));
  for (int i = 0; i < rounds; ++i) {
    try {
      // A minimum validity no token has: every call renews.
      (void)blockOn(session->token(std::nullopt, 1e9, refresh));
    } catch (const std::exception& error) {
      std::fprintf(stderr, "renewal failed: %s\n", error.what());
      return 1;
    }
  }
  return 0;
}

[[maybe_unused]] const bool kHoldRole = test::registerChildRole("lease-hold", [] {
  holdLease();
  return 0;
});
[[maybe_unused]] const bool kRenewRole = test::registerChildRole("lease-renew", renewRepeatedly);

// Starts this binary as a child process with a role; returns its pid and its standard output.
struct Child {
  GPid pid = 0;
  FILE* output = nullptr;

  int wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    if (output) fclose(output);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

Child startChild(const std::vector<std::string>& environment) {
  char self[4096] = {};
  const auto length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) throw std::runtime_error("cannot find the test binary");
  std::vector<std::string> arguments = {self};
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  gchar** envp = g_get_environ();
  for (const auto& entry : environment) {
    const auto split = entry.find('=');
    envp = g_environ_setenv(envp, entry.substr(0, split).c_str(), entry.substr(split + 1).c_str(), TRUE);
  }
  Child child;
  gint out = -1;
  GError* error = nullptr;
  const bool started = g_spawn_async_with_pipes(nullptr, argv.data(), envp, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                                nullptr, &child.pid, nullptr, &out, nullptr, &error);
  g_strfreev(envp);
  if (!started) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error(message);
  }
  child.output = fdopen(out, "r");
  return child;
}

// Waits until the child prints `word` on a line of its own.
bool waitForLine(Child& child, std::string_view word) {
  char line[256];
  while (fgets(line, sizeof line, child.output)) {
    if (std::string_view(line).starts_with(word)) return true;
  }
  return false;
}

class SessionLeaseTest : public ::testing::Test {
 protected:
  test::TempFolder folder_;
  std::filesystem::path locks_ = folder_.path() / "Tavix" / "SessionLocks";
};

// Tests the first acquisition: the folder (0700) and the lock file (0600) named by the account's SHA-256.
TEST_F(SessionLeaseTest, CreatesFolderAndLockFile) {
  EXPECT_TRUE(blockOn(acquireOnce(kAccount, locks_, 1s)));
  const auto file = locks_ / (crypto::sha256Hex(std::string(kAccount)) + ".lock");
  EXPECT_EQ(HostedSessionLease::lockFile(kAccount, locks_), file);
  EXPECT_EQ(file.filename().string().size(), 64u + 5u);
  struct stat info {};
  ASSERT_EQ(stat(locks_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(blockOn(acquireOnce(kAccount, locks_, 1s))) << "the released lease is had again";
  EXPECT_NE(HostedSessionLease::lockFile("https://other.example.com/", locks_), file);
}

// Tests that two leases in one process exclude each other, and the waiter gets the lease soon
// after the holder lets it go.
TEST_F(SessionLeaseTest, ExcludesInsideOneProcess) {
  auto held = std::make_shared<std::optional<HostedSessionLease>>();
  blockOn([](std::shared_ptr<std::optional<HostedSessionLease>> slot, std::filesystem::path dir) -> Task<void> {
    slot->emplace(co_await HostedSessionLease::acquire(kAccount, dir));
  }(held, locks_));
  EXPECT_EQ(failureOf(acquireOnce(kAccount, locks_, 200ms)), "Another Tavix copy is reconnecting. Try again shortly.");
  EXPECT_TRUE(blockOn(acquireOnce("https://other.example.com/", locks_, 200ms))) << "another account has its own file";
  auto waiter = spawn(acquireOnce(kAccount, locks_, 5s));
  blockOn([]() -> Task<void> { co_await sleepFor(100ms); }());
  EXPECT_FALSE(waiter.isDone());
  held->reset();
  EXPECT_TRUE(blockOn(waiter.value()));
}

// Tests that a symbolic link at the lock file's place is not followed.
TEST_F(SessionLeaseTest, RefusesASymbolicLink) {
  std::filesystem::create_directories(locks_);
  const auto target = folder_.path() / "elsewhere";
  std::ofstream(target) << "";
  std::filesystem::create_symlink(target, HostedSessionLease::lockFile(kAccount, locks_));
  EXPECT_EQ(failureOf(acquireOnce(kAccount, locks_, 200ms)), "Could not coordinate the saved sign-in session.");
}

// Tests that cancelling a waiting caller ends the wait with a cancellation and leaves no lock held.
TEST_F(SessionLeaseTest, CancelledWaitLeavesNoLock) {
  auto held = std::make_shared<std::optional<HostedSessionLease>>();
  blockOn([](std::shared_ptr<std::optional<HostedSessionLease>> slot, std::filesystem::path dir) -> Task<void> {
    slot->emplace(co_await HostedSessionLease::acquire(kAccount, dir));
  }(held, locks_));
  auto waiter = spawn(acquireOnce(kAccount, locks_, 10s));
  blockOn([]() -> Task<void> { co_await sleepFor(60ms); }());
  waiter.cancel();
  EXPECT_THROW(blockOn(waiter.value()), CancellationError);
  held->reset();
  EXPECT_TRUE(blockOn(acquireOnce(kAccount, locks_, 100ms)));
}

// Tests a lease held by another process past the deadline, and its release when that process ends.
TEST_F(SessionLeaseTest, HeldByAnotherProcessPastTheDeadline) {
  auto child = startChild({std::string(test::kChildRoleVariable) + "=lease-hold",
                           std::string("TAVIX_LEASE_ACCOUNT=") + kAccount, "TAVIX_LEASE_DIRECTORY=" + locks_.string(),
                           "TAVIX_LEASE_HOLD_MS=1500"});
  ASSERT_TRUE(waitForLine(child, "HELD"));
  EXPECT_EQ(failureOf(acquireOnce(kAccount, locks_, 300ms)), "Another Tavix copy is reconnecting. Try again shortly.");
  EXPECT_TRUE(blockOn(acquireOnce(kAccount, locks_, 10s))) << "had once the other process let it go";
  EXPECT_EQ(child.wait(), 0);
}

// Tests two running copies renewing the same saved session at once: their refresh calls never
// overlap and none sends a refresh token the other has already used.
TEST_F(SessionLeaseTest, TwoProcessesNeverRenewAtOnce) {
  test::CloudStandIn cloud;
  cloud.createAccount("ada@example.com", "correct horse");
  cloud.configure({{"refresh_delay_ms", 150}});
  HostedAccountClient client;
  const auto tokens = blockOn(client.signIn("ada@example.com", "correct horse", cloud.api()));
  KeychainRefreshTokenStore keychain;
  blockOn(keychain.write(*tokens.refreshToken, cloud.api()));

  constexpr int kRounds = 3;
  std::vector<std::filesystem::path> logs = {folder_.path() / "a.log", folder_.path() / "b.log"};
  std::vector<Child> children;
  for (const auto& log : logs) {
    children.push_back(startChild({std::string(test::kChildRoleVariable) + "=lease-renew",
                                   "TAVIX_LEASE_ACCOUNT=" + cloud.api(),
                                   "TAVIX_LEASE_DIRECTORY=" + locks_.string(), "TAVIX_LEASE_LOG=" + log.string(),
                                   "TAVIX_LEASE_ROUNDS=" + std::to_string(kRounds)}));
  }
  for (auto& child : children) EXPECT_EQ(child.wait(), 0) << "a renewal failed (see its standard error)";

  std::vector<std::pair<std::int64_t, std::int64_t>> calls;
  for (const auto& log : logs) {
    std::ifstream in(log);
    for (std::int64_t start, end; in >> start >> end;) calls.emplace_back(start, end);
  }
  ASSERT_EQ(calls.size(), 2u * kRounds);
  std::sort(calls.begin(), calls.end());
  for (size_t i = 1; i < calls.size(); ++i) {
    EXPECT_GE(calls[i].first, calls[i - 1].second) << "two refresh calls overlapped";
  }
  EXPECT_EQ(cloud.requests("POST v1/auth/refresh"), 2 * kRounds);
  const auto saved = blockOn(keychain.read(cloud.api()));
  ASSERT_TRUE(saved);
  EXPECT_TRUE(blockOn(client.refresh(*saved, cloud.api())).refreshToken)
      << "the saved token is the latest rotation";
  blockOn(keychain.remove(cloud.api()));
}

}  // namespace
}  // namespace tavix
