#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloud/hosted_auth_records.h"
#include "cloud/refresh_token_store.h"
#include "platform/async/task.h"

namespace tavix {

// The cloud access token of one API base address, renewed from the saved refresh token.
//
// - A cached token is served from memory while it stays valid for longer than the caller asks.
// - Inside one process at most one renewal runs; every caller that needs a token meanwhile waits
//   for that same renewal (single flight). A caller that stops waiting does not stop it.
// - Across running copies, renewal, sign-in acceptance and shared sign-out hold the session lease.
// - A renewal that started before a sign-in or sign-out never caches or saves its result
//   (generation guard).
// The refresh token is never kept in memory: each renewal reads it from the store under the
// lease, so a token that another copy has just rotated is the one used.
//
// Owned by the account object through a shared_ptr; a running renewal holds the session too, so
// letting it go never cuts a renewal short. Main context only.
class HostedTokenSession : public std::enable_shared_from_this<HostedTokenSession> {
 public:
  using Clock = std::chrono::system_clock;
  using RefreshFunction = std::function<Task<HostedAuthTokens>(std::string refreshToken)>;

  static constexpr std::chrono::milliseconds kSavedSessionTimeout{10'000};
  static constexpr const char* kSavedSessionTimeoutMessage = "Saved session could not be restored. Sign in again.";
  static constexpr const char* kInvalidSessionMessage = "Invalid sign-in session.";
  static constexpr const char* kMissingSessionMessage = "Sign in to connect to your account.";

  // The keychain store and the default lock folder ($XDG_CACHE_HOME/Tavix/SessionLocks).
  [[nodiscard]] static std::shared_ptr<HostedTokenSession> make(std::string api);
  // `savedSessionTimeout` limits the renewal's read of the saved refresh token.
  [[nodiscard]] static std::shared_ptr<HostedTokenSession> make(
      std::string api, std::shared_ptr<RefreshTokenStore> store,
      std::optional<std::filesystem::path> coordinationDirectory = std::nullopt,
      std::chrono::milliseconds savedSessionTimeout = kSavedSessionTimeout);

  // An access token valid for more than `minimumValidity` seconds at `now`, from the cache or from
  // a renewal (joined when one runs; a joined renewal's token is returned whatever its validity).
  // `rejecting` equal to the cached token drops it first. Throws what the renewal throws.
  [[nodiscard]] Task<std::string> token(std::optional<std::string> rejecting, double minimumValidity,
                                        RefreshFunction refresh, Clock::time_point now = Clock::now());

  // Validates the tokens (non-empty access token, positive lifetime, type "bearer" in any case),
  // saves a returned refresh token, and caches the access token until now + expiresIn. A failed
  // save changes nothing else; a sign-in or sign-out while the save is out ends it with
  // CancellationError and nothing cached.
  [[nodiscard]] Task<void> accept(HostedAuthTokens tokens, Clock::time_point now = Clock::now());

  // Starts a new generation with the tokens of a sign-in, under the lease; a running renewal is
  // cancelled.
  [[nodiscard]] Task<void> acceptSignedInSession(HostedAuthTokens tokens);

  // Resets the local session (new generation, renewal cancelled, cached token dropped) at once,
  // then removes the saved refresh token under the lease.
  [[nodiscard]] Task<void> signOutSharedSession();
  // The same local reset, then the removal without the lease.
  [[nodiscard]] Task<void> signOut();

  // The saved refresh token, read directly: no lease, no time-out.
  [[nodiscard]] Task<std::optional<std::string>> savedRefreshToken() const;

  // Races the read against a `timeout` timer; the first to finish wins. The timer, or a result
  // that arrives at or after the deadline, gives DesktopServiceError::server("Saved session could
  // not be restored. Sign in again."); the read is then cancelled and its late result dropped. A
  // read error before the deadline passes on unchanged.
  [[nodiscard]] static Task<std::optional<std::string>> readSavedSession(
      Task<std::optional<std::string>> read, std::chrono::milliseconds timeout = kSavedSessionTimeout);

  [[nodiscard]] const std::string& account() const noexcept { return account_; }
  [[nodiscard]] const std::filesystem::path& coordinationDirectory() const noexcept { return coordinationDirectory_; }

  // The default lock folder: "Library/Caches/Tavix/SessionLocks" mapped to the XDG cache folder.
  [[nodiscard]] static std::filesystem::path defaultCoordinationDirectory();

 private:
  HostedTokenSession(std::string api, std::shared_ptr<RefreshTokenStore> store, std::filesystem::path directory,
                     std::chrono::milliseconds savedSessionTimeout);

  static Task<std::string> renew(std::shared_ptr<HostedTokenSession> self, std::string generation,
                                 RefreshFunction refresh, Clock::time_point now);
  static Task<std::string> runRenewal(std::shared_ptr<HostedTokenSession> self, std::string generation,
                                      RefreshFunction refresh, Clock::time_point now, std::uint64_t id);
  Task<void> checkCurrent(const std::string& generation) const;
  static void validate(const HostedAuthTokens& tokens);
  void resetLocalSession();
  void dropCachedToken();

  std::shared_ptr<RefreshTokenStore> store_;
  std::string account_;
  std::filesystem::path coordinationDirectory_;
  std::chrono::milliseconds savedSessionTimeout_;
  std::optional<std::string> accessToken_;
  Clock::time_point expiresAt_{};  // the distant past while nothing is cached
  std::optional<TaskHandle<std::string>> renewal_;
  std::uint64_t renewalId_ = 0;
  std::string generation_;
};

}  // namespace tavix
