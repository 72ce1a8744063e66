/*
 * Owns one reference to a one-shot GLib timeout source: construction creates and attaches it, a
 * move hands the pointer over, and cancel() destroys and releases it. A null source_ means nothing
 * is owned, so a repeated cancel does nothing.
 */
#include "platform/async/timer.h"

#include <algorithm>
#include <utility>

namespace tavix {

MainTimer::MainTimer(std::chrono::milliseconds delay, std::function<void()> onFire) {
  // A delay of -5 becomes 0, and one above G_MAXUINT is capped, because the cast to guint would
  // wrap it.
  const auto ms = std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, G_MAXUINT);
  source_ = g_timeout_source_new(static_cast<guint>(ms));
  g_source_set_name(source_, kSourceName);
  g_source_set_callback(
      source_,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(onFire)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  // The context takes its own reference, so source_ stays valid after firing until cancel() drops
  // ours.
  g_source_attach(source_, nullptr);
}

MainTimer::MainTimer(MainTimer&& other) noexcept : source_(std::exchange(other.source_, nullptr)) {}

MainTimer& MainTimer::operator=(MainTimer&& other) noexcept {
  if (this != &other) {
    cancel();
    source_ = std::exchange(other.source_, nullptr);
  }
  return *this;
}

void MainTimer::cancel() {
  // GLib keeps the source and its callback alive until a dispatch in progress has returned.
  if (GSource* source = std::exchange(source_, nullptr)) {
    g_source_destroy(source);
    g_source_unref(source);
  }
}

}  // namespace tavix
