#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "platform/async/task.h"

namespace tavix {

// Runs one task per key value and restarts it when the key changes (the counterpart of
// SwiftUI's .task(id:)): update() with a key different from the last one cancels the running task
// and starts a new one for the new key; the same key again does nothing, even when its task has
// already finished. The body re-checks its state after every await, since a newer key may have
// replaced it meanwhile. Going away (or stop()) cancels the running task. Main context only.
template <class Key>
class KeyedTask {
 public:
  using Body = std::function<Task<void>(Key)>;

  explicit KeyedTask(Body body) : body_(std::move(body)) {}
  KeyedTask(const KeyedTask&) = delete;
  KeyedTask& operator=(const KeyedTask&) = delete;
  ~KeyedTask() { stop(); }

  void update(const Key& key) {
    if (key_ == key) {
      return;
    }
    handle_.cancel();
    key_ = key;
    handle_ = spawn(body_(key));
  }

  // Cancels the running task and forgets the key, so the next update() starts afresh.
  void stop() {
    handle_.cancel();
    handle_ = {};
    key_.reset();
  }

  [[nodiscard]] const std::optional<Key>& key() const noexcept { return key_; }
  [[nodiscard]] bool isRunning() const { return handle_.valid() && !handle_.isDone(); }
  // The current run, for tests and owners that need to await it.
  [[nodiscard]] const TaskHandle<void>& handle() const noexcept { return handle_; }

 private:
  Body body_;
  std::optional<Key> key_;
  TaskHandle<void> handle_;
};

}  // namespace tavix
