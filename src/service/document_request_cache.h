#pragma once
// A per-scope cache of document records keyed by text. The service object keeps one for the
// documents of jobs and moves it to a new scope when its lifecycle ends, which drops every stored
// entry and cancels every load in flight. Within one scope, requests for the same key share one
// load; a loaded value is kept until the scope changes, the key is invalidated or a forced
// refresh replaces it. A failed load is not kept: the next request loads again.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/async/spawn.h"
#include "platform/async/task.h"

namespace tavix {

template <typename T>
class DocumentRequestCache {
 public:
  explicit DocumentRequestCache(std::size_t maximumEntries = 64) : maximumEntries_(maximumEntries) {}

  // A new scope cancels every load in flight and drops every stored entry; the active scope again
  // changes nothing.
  void activate(const std::string& scope) {
    if (scope == scope_) return;
    for (auto& [key, load] : loads_) load.cancel();
    loads_.clear();
    entries_.clear();
    scope_ = scope;
  }

  // Forgets one key: cancels its pending load and drops its stored value.
  void invalidate(const std::string& key) {
    if (auto found = loads_.find(key); found != loads_.end()) {
      found->second.cancel();
      loads_.erase(found);
    }
    entries_.erase(key);
  }

  // The stored value of `key`, else the outcome of its load in flight, else of a new load; with
  // `forceRefresh` always a new load, which takes the place of one in flight (whose callers still
  // get its outcome).
  Task<T> value(std::string key, bool forceRefresh, std::function<Task<T>()> load) {
    if (!forceRefresh) {
      if (auto stored = entries_.find(key); stored != entries_.end()) co_return stored->second;
    }
    auto running = loads_.find(key);
    if (forceRefresh || running == loads_.end()) {
      running = loads_.insert_or_assign(key, spawn(load())).first;
    }
    const TaskHandle<T> handle = running->second;
    const std::string scope = scope_;
    try {
      T loaded = co_await handle.value();
      finish(scope, key, handle, &loaded);
      co_return loaded;
    } catch (...) {
      finish(scope, key, handle, nullptr);
      throw;
    }
  }

  [[nodiscard]] const std::string& scope() const noexcept { return scope_; }
  [[nodiscard]] std::size_t maximumEntries() const noexcept { return maximumEntries_; }

 private:
  // The first awaiter of a finished load files its outcome, unless the scope or the key's load
  // changed meanwhile.
  void finish(const std::string& scope, const std::string& key, const TaskHandle<T>& handle, const T* loaded) {
    if (scope != scope_) return;
    auto running = loads_.find(key);
    if (running == loads_.end() || running->second.state() != handle.state()) return;
    loads_.erase(running);
    if (!loaded) return;
    if (entries_.size() >= maximumEntries_ && !entries_.contains(key)) entries_.erase(entries_.begin());
    entries_.insert_or_assign(key, *loaded);
  }

  std::size_t maximumEntries_;
  std::string scope_;
  std::map<std::string, T> entries_;
  std::map<std::string, TaskHandle<T>> loads_;
};

}  // namespace tavix
