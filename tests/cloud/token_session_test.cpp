// Tests the token session: cache, single-flight renewal, generation guard and the timed read.
#include <gtest/gtest.h>

#include "cloud/desktop_service_error.h"
#include "cloud/hosted_session_lease.h"
#include "cloud/hosted_token_session.h"
#include "cloud_test_support.h"
#include "memory_refresh_token_store.h"
#include "support/test_support/case_name.h"

namespace tavix {
namespace {

using namespace std::chrono_literals;
using Clock = HostedTokenSession::Clock;

using test::kAccount;

HostedAuthTokens tokens(std::string access, std::optional<std::string> refresh, std::int64_t expiresIn = 900,
                        std::string type = "bearer") {
  return HostedAuthTokens{std::move(access), std::move(refresh), expiresIn, std::move(type), std::nullopt};
}

// A refresh function that counts its calls and, when gated, waits until the test opens the gate.
struct FakeRefresh {
  int calls = 0;
  std::vector<std::string> sentTokens;
  std::optional<Continuation<void>> gate;
  std::function<HostedAuthTokens(const std::string&)> reply = [](const std::string& sent) {
    return tokens("access-after-" + sent, "rotated-" + sent);
  };

  HostedTokenSession::RefreshFunction function() {
    return [this](std::string refreshToken) -> Task<HostedAuthTokens> {
      ++calls;
      sentTokens.push_back(refreshToken);
      if (gate) co_await *gate;
      co_return reply(refreshToken);
    };
  }
};

class TokenSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_shared<test::MemoryRefreshTokenStore>();
    session_ = HostedTokenSession::make(kAccount, store_, locks_.path());
  }
  std::string tokenNow(double minimumValidity = 60, std::optional<std::string> rejecting = std::nullopt,
                       Clock::time_point now = Clock::now()) {
    return blockOn(session_->token(rejecting, minimumValidity, refresh_.function(), now));
  }
  // Runs the main loop until `done` holds (for spawned work that waits on a gate).
  static void spinUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(done());
  }
  static void spinFor(std::chrono::milliseconds duration) {
    blockOn([](std::chrono::milliseconds d) -> Task<void> { co_await sleepFor(d); }(duration));
  }

  test::TempFolder locks_;
  std::shared_ptr<test::MemoryRefreshTokenStore> store_;
  std::shared_ptr<HostedTokenSession> session_;
  FakeRefresh refresh_;
};

// Tests that a token with exactly the minimum validity left is renewed, and one with a second
// more is served from memory without touching the store.
TEST_F(TokenSessionTest, CacheServesOnlyTokensValidForLongerThanAsked) {
  const auto now = Clock::now();
  blockOn(session_->accept(tokens("cached", "saved"), now));
  store_->reads = 0;
  EXPECT_EQ(tokenNow(899, std::nullopt, now), "cached");
  EXPECT_EQ(store_->reads, 0);
  EXPECT_EQ(refresh_.calls, 0);
  EXPECT_EQ(tokenNow(900, std::nullopt, now), "access-after-saved");
  EXPECT_EQ(refresh_.calls, 1);
  EXPECT_EQ(store_->saved(kAccount), "rotated-saved") << "the rotated refresh token replaces the saved one";
}

// Tests rejection: another token leaves the cache alone; the cached one forces a renewal.
TEST_F(TokenSessionTest, RejectingTheCachedTokenRenews) {
  blockOn(session_->accept(tokens("cached", "saved")));
  EXPECT_EQ(tokenNow(60, "some-older-token"), "cached");
  EXPECT_EQ(refresh_.calls, 0);
  EXPECT_EQ(tokenNow(60, "cached"), "access-after-saved");
  EXPECT_EQ(refresh_.calls, 1);
}

// Tests single flight: two callers at once cause one refresh and get the same token, and the
// joining caller takes it even when it is valid for less than it asked.
TEST_F(TokenSessionTest, ConcurrentCallersShareOneRenewal) {
  store_->save("saved", kAccount);
  refresh_.gate.emplace();
  refresh_.reply = [](const std::string&) { return tokens("short-lived", "rotated", 30); };
  auto first = spawn(session_->token(std::nullopt, 60, refresh_.function()));
  auto second = spawn(session_->token(std::nullopt, 600, refresh_.function()));
  spinUntil([&] { return refresh_.calls == 1; });
  spinFor(50ms);
  refresh_.gate->resume();
  EXPECT_EQ(blockOn(first.value()), "short-lived");
  EXPECT_EQ(blockOn(second.value()), "short-lived");
  EXPECT_EQ(refresh_.calls, 1);
}

// Tests that every waiter of a failed renewal gets the same error, and the next request starts a
// new renewal.
TEST_F(TokenSessionTest, WaitersShareTheRenewalError) {
  store_->save("saved", kAccount);
  refresh_.gate.emplace();
  refresh_.reply = [](const std::string&) -> HostedAuthTokens {
    throw HostedAccountFailure(401, "refresh_reused", "Session expired. Sign in again.");
  };
  auto first = spawn(session_->token(std::nullopt, 60, refresh_.function()));
  auto second = spawn(session_->token(std::nullopt, 60, refresh_.function()));
  spinUntil([&] { return refresh_.calls == 1; });
  refresh_.gate->resume();
  for (auto* handle : {&first, &second}) {
    try {
      blockOn(handle->value());
      ADD_FAILURE() << "the renewal should fail";
    } catch (const HostedAccountFailure& failure) {
      EXPECT_EQ(failure.code(), "refresh_reused");
    }
  }
  refresh_.gate.reset();
  refresh_.reply = [](const std::string&) { return tokens("fresh", std::nullopt); };
  EXPECT_EQ(tokenNow(), "fresh");
  EXPECT_EQ(refresh_.calls, 2);
}

// Tests that a caller that stops waiting leaves the renewal running, and a later caller joins it
// instead of starting a second one.
TEST_F(TokenSessionTest, CancelledWaiterDoesNotStopOrDuplicateTheRenewal) {
  store_->save("saved", kAccount);
  refresh_.gate.emplace();
  auto impatient = spawn(session_->token(std::nullopt, 60, refresh_.function()));
  spinUntil([&] { return refresh_.calls == 1; });
  impatient.cancel();
  EXPECT_THROW(blockOn(impatient.value()), CancellationError);
  auto later = spawn(session_->token(std::nullopt, 60, refresh_.function()));
  spinFor(50ms);
  refresh_.gate->resume();
  EXPECT_EQ(blockOn(later.value()), "access-after-saved");
  EXPECT_EQ(refresh_.calls, 1);
}

// Tests that a renewal without a saved refresh token fails with the 401 missing-session failure.
TEST_F(TokenSessionTest, NoSavedTokenIsMissingSession) {
  try {
    tokenNow();
    FAIL() << "expected a failure";
  } catch (const HostedAccountFailure& failure) {
    EXPECT_EQ(failure.statusCode(), 401);
    EXPECT_EQ(failure.code(), "missing_session");
    EXPECT_EQ(failure.message(), "Sign in to connect to your account.");
  }
  EXPECT_EQ(refresh_.calls, 0);
}

// Tests that a sign-out while the refresh is out drops the renewal's result: the waiter gets a
// cancellation, nothing is cached or saved, and the saved token is removed.
TEST_F(TokenSessionTest, SignOutDuringRenewalDropsItsResult) {
  store_->save("saved", kAccount);
  refresh_.gate.emplace();
  auto waiter = spawn(session_->token(std::nullopt, 60, refresh_.function()));
  spinUntil([&] { return refresh_.calls == 1; });
  auto signOut = spawn(session_->signOutSharedSession());
  spinFor(20ms);
  refresh_.gate->resume();
  EXPECT_THROW(blockOn(waiter.value()), CancellationError);
  blockOn(signOut.value());
  EXPECT_EQ(store_->saved(kAccount), std::nullopt);
  EXPECT_EQ(store_->writes, 0) << "the renewal saved nothing";
  EXPECT_THROW(tokenNow(), HostedAccountFailure) << "no token was cached";
}

// Tests that tokens are dropped when another copy replaced the saved refresh token meanwhile.
TEST_F(TokenSessionTest, SavedTokenChangedDuringRefreshDropsTheResult) {
  store_->save("saved", kAccount);
  refresh_.gate.emplace();
  auto waiter = spawn(session_->token(std::nullopt, 60, refresh_.function()));
  spinUntil([&] { return refresh_.calls == 1; });
  store_->save("rotated-by-another-copy", kAccount);
  refresh_.gate->resume();
  EXPECT_THROW(blockOn(waiter.value()), CancellationError);
  EXPECT_EQ(store_->saved(kAccount), "rotated-by-another-copy");
}

// Tests that a sign-in acceptance waits for a renewal that holds the lease, then replaces its result.
TEST_F(TokenSessionTest, SignInAcceptanceWaitsForTheLeaseThenReplaces) {
  store_->save("saved", kAccount);
  refresh_.gate.emplace();
  auto waiter = spawn(session_->token(std::nullopt, 60, refresh_.function()));
  spinUntil([&] { return refresh_.calls == 1; });
  auto signIn = spawn(session_->acceptSignedInSession(tokens("signed-in", "signed-in-refresh")));
  spinFor(100ms);
  EXPECT_FALSE(signIn.isDone()) << "the renewal holds the lease";
  refresh_.gate->resume();
  EXPECT_EQ(blockOn(waiter.value()), "access-after-saved");
  blockOn(signIn.value());
  EXPECT_EQ(store_->saved(kAccount), "signed-in-refresh");
  EXPECT_EQ(tokenNow(), "signed-in");
}

struct AcceptCase {
  const char* label;
  HostedAuthTokens tokens;
  bool valid;
  friend void PrintTo(const AcceptCase& c, std::ostream* out) {
    *out << "{" << c.tokens.accessToken << ", " << c.tokens.expiresIn << ", " << c.tokens.tokenType << "}";
  }
};

class TokenAcceptanceTest : public TokenSessionTest, public ::testing::WithParamInterface<AcceptCase> {};

// Tests the validation of accepted tokens; a refused set changes nothing.
TEST_P(TokenAcceptanceTest, ValidatesTokens) {
  store_->save("before", kAccount);
  const auto& c = GetParam();
  if (c.valid) {
    blockOn(session_->accept(c.tokens));
    EXPECT_EQ(tokenNow(), c.tokens.accessToken);
    EXPECT_EQ(store_->saved(kAccount), c.tokens.refreshToken.value_or("before"));
    return;
  }
  try {
    blockOn(session_->accept(c.tokens));
    FAIL() << "expected a refusal";
  } catch (const DesktopServiceError& error) {
    EXPECT_STREQ(error.what(), "Invalid sign-in session.");
  }
  EXPECT_EQ(store_->saved(kAccount), "before");
}

INSTANTIATE_TEST_SUITE_P(Table, TokenAcceptanceTest,
                         ::testing::Values(AcceptCase{"bearer", tokens("a", "r", 600, "Bearer"), true},
                                         AcceptCase{"bearer in capitals without refresh token",
                                                    tokens("a", std::nullopt, 600, "BEARER"), true},
                                         AcceptCase{"other token type", tokens("a", "r", 60, "mac"), false},
                                         AcceptCase{"empty access token", tokens("", "r", 60, "bearer"), false},
                                         AcceptCase{"expires at once", tokens("a", "r", 0, "bearer"), false},
                                         AcceptCase{"expired", tokens("a", "r", -5, "bearer"), false}),
                         ::tavix::testing::caseName<AcceptCase>);

// Tests that a failed save of the refresh token leaves the cached token as it was.
TEST_F(TokenSessionTest, FailedSaveKeepsTheCache) {
  blockOn(session_->accept(tokens("first", "r1")));
  store_->failWrites = true;
  EXPECT_THROW(blockOn(session_->accept(tokens("second", "r2"))), DesktopServiceError);
  store_->failWrites = false;
  EXPECT_EQ(tokenNow(), "first");
}

// Tests that letting the session go while a renewal runs does not cut the renewal short.
TEST_F(TokenSessionTest, RenewalKeepsTheSessionAlive) {
  store_->save("saved", kAccount);
  refresh_.gate.emplace();
  std::weak_ptr<HostedTokenSession> weak = session_;
  auto waiter = spawn(session_->token(std::nullopt, 60, refresh_.function()));
  spinUntil([&] { return refresh_.calls == 1; });
  session_.reset();
  EXPECT_FALSE(weak.expired());
  refresh_.gate->resume();
  EXPECT_EQ(blockOn(waiter.value()), "access-after-saved");
  spinFor(10ms);
  EXPECT_TRUE(weak.expired());
}

// Tests that the renewal holds the lease: another acquisition cannot have it meanwhile.
TEST_F(TokenSessionTest, RenewalHoldsTheLease) {
  store_->save("saved", kAccount);
  refresh_.gate.emplace();
  auto waiter = spawn(session_->token(std::nullopt, 60, refresh_.function()));
  spinUntil([&] { return refresh_.calls == 1; });
  auto tryLease = [this]() -> Task<bool> {
    auto lease = co_await HostedSessionLease::acquire(kAccount, locks_.path(), 100ms);
    co_return lease.held();
  };
  EXPECT_THROW(blockOn(tryLease()), DesktopServiceError);
  refresh_.gate->resume();
  blockOn(waiter.value());
  EXPECT_TRUE(blockOn(tryLease()));
}

// Tests that a sign-out while a sign-in's save is out drops the sign-in: nothing is cached, and
// the sign-out's removal, which waits for the lease, leaves nothing saved.
TEST_F(TokenSessionTest, SignOutDuringSignInSaveDropsTheSignIn) {
  store_->writeGate.emplace();
  auto signIn = spawn(session_->acceptSignedInSession(tokens("signed-in", "signed-in-refresh")));
  spinUntil([&] { return store_->writes == 1; });
  auto signOut = spawn(session_->signOutSharedSession());
  spinFor(20ms);
  EXPECT_FALSE(signOut.isDone()) << "the sign-in holds the lease";
  store_->writeGate->resume();
  EXPECT_THROW(blockOn(signIn.value()), CancellationError);
  blockOn(signOut.value());
  EXPECT_EQ(store_->saved(kAccount), std::nullopt);
  EXPECT_THROW(tokenNow(), HostedAccountFailure) << "the signed-out session's token was cached";
}

// A read of the saved token that waits until the test lets it go.
Task<std::optional<std::string>> gatedRead(Continuation<std::optional<std::string>> gate) {
  co_return co_await gate;
}

Task<std::optional<std::string>> failingRead() {
  throw DesktopServiceError::server("Could not read the saved sign-in session.");
  co_return std::nullopt;
}

// Tests the timed read: a value and an error in time pass through unchanged.
TEST(ReadSavedSessionTest, ResultInTimePassesThrough) {
  Continuation<std::optional<std::string>> value, nothing;
  value.resume(std::optional<std::string>("token"));
  nothing.resume(std::nullopt);
  EXPECT_EQ(blockOn(HostedTokenSession::readSavedSession(gatedRead(value), 60s)), "token");
  EXPECT_EQ(blockOn(HostedTokenSession::readSavedSession(gatedRead(nothing), 60s)), std::nullopt);
  try {
    blockOn(HostedTokenSession::readSavedSession(failingRead(), 60s));
    FAIL() << "expected the store's error";
  } catch (const DesktopServiceError& error) {
    EXPECT_STREQ(error.what(), "Could not read the saved sign-in session.");
  }
}

// Tests that a read still out at the deadline ends the wait with the time-out message. (The
// outer limit only keeps a broken race from hanging the suite.)
TEST(ReadSavedSessionTest, HangingReadTimesOut) {
  Continuation<std::optional<std::string>> gate;
  try {
    blockOn(withTimeout(60s, HostedTokenSession::readSavedSession(gatedRead(gate), 50ms)));
    FAIL() << "expected the time-out";
  } catch (const DesktopServiceError& error) {
    EXPECT_STREQ(error.what(), "Saved session could not be restored. Sign in again.");
  }
}

}  // namespace
}  // namespace tavix
