#include <functional>
#include <thread>

#include <glib.h>

#include "platform/async/awaiters.h"

namespace tavix::detail {
namespace {

void runJob(gpointer data, gpointer) {
  std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
  (*job)();
}

GThreadPool* pool() {
  // Shared by all off-main work (decoding, keychain reads, text recognition); never freed.
  static GThreadPool* p = [] {
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    return g_thread_pool_new(runJob, nullptr, static_cast<gint>(std::min(cores, 8u)), FALSE, nullptr);
  }();
  return p;
}

}  // namespace

void submitToPool(std::function<void()> job) {
  g_thread_pool_push(pool(), new std::function<void()>(std::move(job)), nullptr);
}

}  // namespace tavix::detail
