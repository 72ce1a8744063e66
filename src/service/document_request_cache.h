#pragma once
// A per-scope cache of asynchronous loads keyed by text. Within one scope, requests for the same
// key share one load (single flight); the outcome of a finished load, a value or a failure, is
// remembered and served without loading again, for the `maximumEntries` most recently used keys.
// A new scope cancels every load in flight and forgets everything. Cancellation errors are never
// remembered. The service object keeps one for the documents of jobs.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/async/spawn.h"
#include "platform/async/task.h"
#include "platform/crypto/random.h"

namespace tavix {

template <typename T>
class DocumentRequestCache {
 public:
  explicit DocumentRequestCache(long maximumEntries = 64)
      : maximumEntries_(static_cast<std::size_t>(std::max<long>(1, maximumEntries))) {}

  // A new scope cancels every load in flight and forgets every outcome; the active scope again
  // changes nothing.
  void activate(const std::string& scope) {
    if (scope_ == scope) return;
    for (auto& [key, load] : pending_) load.second.cancel();
    pending_.clear();
    results_.clear();
    generations_.clear();
    recent_.clear();
    scope_ = scope;
  }

  // Forgets one key: cancels its pending load and drops its outcome.
  void invalidate(const std::string& key) {
    if (auto found = pending_.find(key); found != pending_.end()) {
      found->second.second.cancel();
      pending_.erase(found);
    }
    results_.erase(key);
    generations_.erase(key);
    recent_.remove(key);
  }

  // Makes `value` the key's outcome at once, superseding a load in flight.
  void store(T value, const std::string& key) {
    invalidate(key);
    results_.insert_or_assign(key, Outcome(std::move(value)));
    generations_[key] = crypto::randomUuid();
    touch(key);
  }

  // The remembered outcome of `key`, else that of its load in flight, else of a new load; with
  // `forceRefresh` always a new load, which cancels the one in flight.
  Task<T> value(std::string key, bool forceRefresh, std::function<Task<T>()> load) {
    if (forceRefresh) invalidate(key);
    if (auto found = results_.find(key); found != results_.end()) {
      touch(key);
      if (const auto* failure = std::get_if<std::exception_ptr>(&found->second)) std::rethrow_exception(*failure);
      co_return std::get<T>(found->second);
    }
    if (auto running = pending_.find(key); running != pending_.end()) {
      const std::string id = running->second.first;
      const TaskHandle<T> handle = running->second.second;
      const std::optional<std::string> scope = scope_;
      T loaded = co_await handle.value();
      const auto generation = generations_.find(key);
      if (scope_ != scope || generation == generations_.end() || generation->second != id) throw CancellationError();
      co_return loaded;
    }
    const std::string id = crypto::randomUuid();
    const std::optional<std::string> scope = scope_;
    const TaskHandle<T> handle = spawn(load());
    pending_.insert_or_assign(key, std::make_pair(id, handle));
    generations_[key] = id;
    std::exception_ptr failure;
    std::optional<T> loaded;
    try {
      loaded.emplace(co_await handle.value());
    } catch (...) {
      failure = std::current_exception();
    }
    const auto running = pending_.find(key);
    const bool current = scope_ == scope && running != pending_.end() && running->second.first == id;
    if (loaded) {
      if (!current) throw CancellationError();
      pending_.erase(running);
      results_.insert_or_assign(key, Outcome(*loaded));
      touch(key);
      co_return std::move(*loaded);
    }
    if (current) {
      pending_.erase(running);
      if (!isCancellation(failure)) {
        results_.insert_or_assign(key, Outcome(failure));
        touch(key);
      }
    }
    std::rethrow_exception(failure);
  }

  [[nodiscard]] const std::optional<std::string>& scope() const noexcept { return scope_; }
  [[nodiscard]] std::size_t maximumEntries() const noexcept { return maximumEntries_; }

 private:
  using Outcome = std::variant<T, std::exception_ptr>;

  static bool isCancellation(const std::exception_ptr& failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const CancellationError&) {
      return true;
    } catch (...) {
      return false;
    }
  }

  // Marks the key most recently used and forgets the least recently used beyond the limit.
  void touch(const std::string& key) {
    recent_.remove(key);
    recent_.push_back(key);
    while (recent_.size() > maximumEntries_) {
      const std::string oldest = recent_.front();
      recent_.pop_front();
      results_.erase(oldest);
      generations_.erase(oldest);
    }
  }

  std::size_t maximumEntries_;
  std::optional<std::string> scope_;
  std::map<std::string, Outcome> results_;
  std::map<std::string, std::string> generations_;
  std::map<std::string, std::pair<std::string, TaskHandle<T>>> pending_;
  std::list<std::string> recent_;
};

}  // namespace tavix
