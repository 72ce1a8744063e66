#pragma once
// MainTimer: the one timer of the async runtime. A one-shot GLib timeout on the default main
// context (monotonic clock) that belongs to its owner: when the timer is destroyed or cancelled its
// source leaves the main context, whether or not it has fired.

#include <chrono>
#include <functional>

#include <glib.h>

namespace tavix {

class MainTimer {
 public:
  // The name every timer's GLib source carries (g_source_get_name).
  static constexpr const char* kSourceName = "tavix.timer";

  MainTimer() = default;
  // Arms the timer: `onFire` runs once on the main context after `delay` (negative counts as none),
  // unless the timer has ended first.
  MainTimer(std::chrono::milliseconds delay, std::function<void()> onFire);
  MainTimer(MainTimer&& other) noexcept;
  MainTimer& operator=(MainTimer&& other) noexcept;
  MainTimer(const MainTimer&) = delete;
  MainTimer& operator=(const MainTimer&) = delete;
  ~MainTimer() { cancel(); }

  // Removes the source from the main context; after this `onFire` never runs. Safe from `onFire` itself.
  void cancel();

 private:
  GSource* source_ = nullptr;
};

}  // namespace tavix
