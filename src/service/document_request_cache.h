#pragma once
// A per-scope cache of document records keyed by text. The service object keeps one for the
// documents of jobs and moves it to a new scope when its lifecycle ends, which drops every stored
// entry and cancels every load in flight. Loading through it comes with the documents client.

#include <cstddef>
#include <map>
#include <string>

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

  [[nodiscard]] const std::string& scope() const noexcept { return scope_; }
  [[nodiscard]] std::size_t maximumEntries() const noexcept { return maximumEntries_; }

 private:
  std::size_t maximumEntries_;
  std::string scope_;
  std::map<std::string, T> entries_;
  std::map<std::string, TaskHandle<T>> loads_;
};

}  // namespace tavix
