// What both manual preparation runs do after each of their waits (internal to manual/).
#pragma once

#include <glib.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "browser/preparation_state.h"
#include "platform/async/task.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"

namespace tavix::manual_run {

// The page check: CancellationError when the run's task was cancelled, the page revision changed or
// the tab no longer has a selected guided job; the page-changed error when the tab left the
// prepared page (another page of the same Workday requisition is taken as the prepared one).
inline Task<void> checkPage(std::shared_ptr<BrowserModel> model, std::string revision) {
  co_await checkCancellation();
  model->preparation().checkPreparationPage(revision);
}

// A deadline `duration` from now, on the monotonic clock, in microseconds.
inline std::int64_t deadlineAfter(std::chrono::milliseconds duration) {
  return g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}
inline bool passed(std::int64_t deadline) { return g_get_monotonic_time() >= deadline; }

// The lowercase hexadecimal SHA-256 of the whole file, read off the main thread; the read's error
// passes through.
inline Task<std::string> fileDigest(std::string path) {
  // Named before the wait: GCC 12 destroys a temporary of a co_await's operand twice.
  std::function<std::string()> read = [path = std::move(path)] {
    const std::string bytes = files::readFile(std::filesystem::path(path));
    return crypto::sha256Hex(std::string_view(bytes));
  };
  std::string digest = co_await runOnThreadPool(std::move(read));
  co_return digest;
}

// The description of an error as the user reads it.
inline std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& thrown) {
    return thrown.what();
  } catch (...) {
    return "Preparation failed.";
  }
}

}  // namespace tavix::manual_run
