#include "cloud/hosted_token_session.h"

#include <thread>

#include <glib.h>

#include "cloud/desktop_service_error.h"
#include "cloud/hosted_session_lease.h"
#include "cloud/keychain_refresh_token_store.h"
#include "platform/crypto/random.h"
#include "platform/folders/folders.h"

namespace tavix {

// -- SavedSessionRead ------------------------------------------------------------------------------

std::optional<Continuation<SavedSessionRead::Result>> SavedSessionRead::takeReader() {
  std::lock_guard guard(lock_);
  return std::exchange(continuation_, std::nullopt);
}

void SavedSessionRead::finish(Result value) {
  // The reader resumes on the main context; the resumption happens outside the lock.
  if (auto reader = takeReader()) {
    postToMain([reader = std::move(*reader), value = std::move(value)]() mutable { reader.resume(std::move(value)); });
  }
}

void SavedSessionRead::finish(std::exception_ptr error) {
  if (auto reader = takeReader()) {
    postToMain([reader = std::move(*reader), error]() mutable { reader.fail(error); });
  }
}

// -- HostedTokenSession ----------------------------------------------------------------------------

std::filesystem::path HostedTokenSession::defaultCoordinationDirectory() {
  return folders::homeRelative("Library/Caches/Tavix/SessionLocks");
}

std::shared_ptr<HostedTokenSession> HostedTokenSession::make(std::string api) {
  return make(std::move(api), std::make_shared<KeychainRefreshTokenStore>());
}

std::shared_ptr<HostedTokenSession> HostedTokenSession::make(std::string api, std::shared_ptr<RefreshTokenStore> store,
                                                             std::optional<std::filesystem::path> coordinationDirectory) {
  auto directory = coordinationDirectory ? *coordinationDirectory : defaultCoordinationDirectory();
  return std::shared_ptr<HostedTokenSession>(new HostedTokenSession(std::move(api), std::move(store), std::move(directory)));
}

HostedTokenSession::HostedTokenSession(std::string api, std::shared_ptr<RefreshTokenStore> store,
                                       std::filesystem::path directory)
    : store_(std::move(store)),
      account_(std::move(api)),
      coordinationDirectory_(std::move(directory)),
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

  std::optional<std::string> saved;
  if (dynamic_cast<const KeychainRefreshTokenStore*>(self->store_.get())) {
    // Named, not a temporary inside the co_await: GCC 12 can destroy such a temporary twice.
    std::function<std::optional<std::string>()> read = [store = self->store_, account = self->account_] {
      return store->read(account);
    };
    saved = co_await readSavedSession(std::move(read));
  } else {
    saved = self->store_->read(self->account_);
  }
  co_await self->checkCurrent(generation);
  if (!saved) throw HostedAccountFailure(401, "missing_session", kMissingSessionMessage);

  HostedAuthTokens tokens = co_await refresh(*saved);
  co_await self->checkCurrent(generation);

  // Another copy may have rotated or removed the saved token while the refresh was out.
  if (self->store_->read(self->account_) != saved) throw CancellationError();
  self->accept(tokens, now);
  co_return tokens.accessToken;
}

void HostedTokenSession::accept(const HostedAuthTokens& tokens, Clock::time_point now) {
  if (tokens.accessToken.empty() || tokens.expiresIn <= 0 ||
      g_ascii_strcasecmp(tokens.tokenType.c_str(), "bearer") != 0) {
    throw DesktopServiceError::server(kInvalidSessionMessage);
  }
  if (tokens.refreshToken) store_->write(*tokens.refreshToken, account_);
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
  accept(tokens, Clock::now());
}

Task<void> HostedTokenSession::signOutSharedSession() {
  auto self = shared_from_this();
  resetLocalSession();  // before the lease, so the local state is reset even without it
  auto lease = co_await HostedSessionLease::acquire(account_, coordinationDirectory_);
  store_->remove(account_);
}

void HostedTokenSession::signOut() {
  resetLocalSession();
  store_->remove(account_);
}

Task<std::optional<std::string>> HostedTokenSession::readSavedSession(
    std::function<std::optional<std::string>()> operation, std::chrono::milliseconds timeout) {
  Continuation<SavedSessionRead::Result> reader;
  auto box = std::make_shared<SavedSessionRead>(reader);
  const auto deadline = std::chrono::steady_clock::now() + timeout;

  // The read, off the main context. It is not interrupted by the timer; a late result is dropped.
  std::thread([box, operation = std::move(operation), deadline] {
    try {
      auto value = operation();
      if (std::chrono::steady_clock::now() < deadline) {
        box->finish(std::move(value));
      } else {
        box->finish(std::make_exception_ptr(DesktopServiceError::server(kSavedSessionTimeoutMessage)));
      }
    } catch (...) {
      box->finish(std::current_exception());
    }
  }).detach();

  // The timer, on the main context's monotonic clock.
  auto* timerBox = new std::shared_ptr<SavedSessionRead>(box);
  const auto delay = static_cast<guint>(std::max<std::int64_t>(0, timeout.count()));
  const guint timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, delay,
      [](gpointer data) -> gboolean {
        (*static_cast<std::shared_ptr<SavedSessionRead>*>(data))
            ->finish(std::make_exception_ptr(DesktopServiceError::server(kSavedSessionTimeoutMessage)));
        return G_SOURCE_REMOVE;
      },
      timerBox, [](gpointer data) { delete static_cast<std::shared_ptr<SavedSessionRead>*>(data); });

  // Whoever finished first, the timer is no longer needed; it may have fired and gone already.
  struct TimerGuard {
    guint id;
    ~TimerGuard() {
      if (GSource* source = g_main_context_find_source_by_id(nullptr, id)) g_source_destroy(source);
    }
  } guard{timer};
  co_return co_await reader;
}

}  // namespace tavix
