#include "cloud/hosted_token_session.h"

#include <glib.h>

#include "cloud/desktop_service_error.h"
#include "cloud/hosted_session_lease.h"
#include "cloud/keychain_refresh_token_store.h"
#include "platform/crypto/random.h"
#include "platform/folders/folders.h"

namespace tavix {
namespace {

// A read of the saved refresh token that keeps the store alive until it ends, whoever waits for
// it: a timed-out read is cancelled, not waited for.
Task<std::optional<std::string>> readFrom(std::shared_ptr<RefreshTokenStore> store, std::string account) {
  co_return co_await store->read(std::move(account));
}

}  // namespace

std::filesystem::path HostedTokenSession::defaultCoordinationDirectory() {
  return folders::homeRelative("Library/Caches/Tavix/SessionLocks");
}

std::shared_ptr<HostedTokenSession> HostedTokenSession::make(std::string api) {
  return make(std::move(api), std::make_shared<KeychainRefreshTokenStore>());
}

std::shared_ptr<HostedTokenSession> HostedTokenSession::make(std::string api, std::shared_ptr<RefreshTokenStore> store,
                                                             std::optional<std::filesystem::path> coordinationDirectory,
                                                             std::chrono::milliseconds savedSessionTimeout) {
  auto directory = coordinationDirectory ? *coordinationDirectory : defaultCoordinationDirectory();
  return std::shared_ptr<HostedTokenSession>(
      new HostedTokenSession(std::move(api), std::move(store), std::move(directory), savedSessionTimeout));
}

HostedTokenSession::HostedTokenSession(std::string api, std::shared_ptr<RefreshTokenStore> store,
                                       std::filesystem::path directory, std::chrono::milliseconds savedSessionTimeout)
    : store_(std::move(store)),
      account_(std::move(api)),
      coordinationDirectory_(std::move(directory)),
      savedSessionTimeout_(savedSessionTimeout),
      generation_(crypto::randomUuid()) {}

void HostedTokenSession::dropCachedToken() {
  accessToken_.reset();
  expiresAt_ = Clock::time_point{};
}

Task<std::string> HostedTokenSession::token(std::optional<std::string> rejecting, double minimumValidity,
                                            RefreshFunction refresh, Clock::time_point now) {
  auto self = shared_from_this();
  if (rejecting && accessToken_ == rejecting) dropCachedToken();
  if (accessToken_ && std::chrono::duration<double>(expiresAt_ - now).count() > minimumValidity) {
    co_return *accessToken_;
  }
  if (renewal_) {
    const auto running = *renewal_;  // the slot may be cleared while we wait
    co_return co_await running.value();
  }
  // Nothing between the check above and storing the handle suspends: no second renewal can start.
  const auto id = ++renewalId_;
  auto handle = spawn(runRenewal(self, generation_, std::move(refresh), now, id));
  renewal_ = handle;
  co_return co_await handle.value();
}

Task<std::string> HostedTokenSession::runRenewal(std::shared_ptr<HostedTokenSession> self, std::string generation,
                                                 RefreshFunction refresh, Clock::time_point now, std::uint64_t id) {
  // The renewal empties its own slot when it ends, unless a sign-in or sign-out has already
  // replaced it. (A waiting caller that is cancelled stops waiting at once, so the slot cannot be
  // left to the caller: a second renewal would start while the first still runs.)
  auto finished = [&] {
    if (self->generation_ == generation && self->renewalId_ == id) self->renewal_.reset();
  };
  try {
    auto token = co_await renew(self, generation, std::move(refresh), now);
    finished();
    co_return token;
  } catch (...) {
    finished();
    throw;
  }
}

Task<void> HostedTokenSession::checkCurrent(const std::string& generation) const {
  co_await checkCancellation();
  if (generation_ != generation) throw CancellationError();
}

Task<std::string> HostedTokenSession::renew(std::shared_ptr<HostedTokenSession> self, std::string generation,
                                            RefreshFunction refresh, Clock::time_point now) {
  // Held until this body ends, on every path.
  auto lease = co_await HostedSessionLease::acquire(self->account_, self->coordinationDirectory_);

  auto read = readFrom(self->store_, self->account_);
  const std::optional<std::string> saved = co_await readSavedSession(std::move(read), self->savedSessionTimeout_);
  co_await self->checkCurrent(generation);
  if (!saved) throw HostedAccountFailure(401, "missing_session", kMissingSessionMessage);

  HostedAuthTokens tokens = co_await refresh(*saved);
  co_await self->checkCurrent(generation);

  // Another copy may have rotated or removed the saved token while the refresh was out.
  const std::optional<std::string> current = co_await readFrom(self->store_, self->account_);
  co_await self->checkCurrent(generation);
  if (current != saved) throw CancellationError();
  co_await self->accept(tokens, now);
  co_return tokens.accessToken;
}

void HostedTokenSession::validate(const HostedAuthTokens& tokens) {
  if (tokens.accessToken.empty() || tokens.expiresIn <= 0 ||
      g_ascii_strcasecmp(tokens.tokenType.c_str(), "bearer") != 0) {
    throw DesktopServiceError::server(kInvalidSessionMessage);
  }
}

Task<void> HostedTokenSession::accept(HostedAuthTokens tokens, Clock::time_point now) {
  auto self = shared_from_this();
  validate(tokens);
  const std::string generation = generation_;
  if (tokens.refreshToken) {
    co_await store_->write(*tokens.refreshToken, account_);
    // A sign-in or sign-out meanwhile owns the session now; its own save or removal follows
    // under the lease.
    if (generation_ != generation) throw CancellationError();
  }
  accessToken_ = tokens.accessToken;
  expiresAt_ = now + std::chrono::seconds(tokens.expiresIn);
}

void HostedTokenSession::resetLocalSession() {
  generation_ = crypto::randomUuid();
  if (renewal_) renewal_->cancel();
  renewal_.reset();
  dropCachedToken();
}

Task<void> HostedTokenSession::acceptSignedInSession(HostedAuthTokens tokens) {
  auto self = shared_from_this();
  auto lease = co_await HostedSessionLease::acquire(account_, coordinationDirectory_);
  generation_ = crypto::randomUuid();
  if (renewal_) renewal_->cancel();
  renewal_.reset();
  co_await accept(std::move(tokens), Clock::now());
}

Task<void> HostedTokenSession::signOutSharedSession() {
  auto self = shared_from_this();
  resetLocalSession();  // before the lease, so the local state is reset even without it
  auto lease = co_await HostedSessionLease::acquire(account_, coordinationDirectory_);
  co_await store_->remove(account_);
}

Task<void> HostedTokenSession::signOut() {
  auto self = shared_from_this();
  resetLocalSession();
  co_await store_->remove(account_);
}

Task<std::optional<std::string>> HostedTokenSession::savedRefreshToken() const {
  return readFrom(store_, account_);
}

Task<std::optional<std::string>> HostedTokenSession::readSavedSession(Task<std::optional<std::string>> read,
                                                                      std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<std::string> value;
  bool timedOut = false;
  try {
    value = co_await withTimeout(timeout, std::move(read));
  } catch (const TimeoutError&) {
    timedOut = true;
  }
  if (timedOut || std::chrono::steady_clock::now() >= deadline) {
    throw DesktopServiceError::server(kSavedSessionTimeoutMessage);
  }
  co_return value;
}

}  // namespace tavix
