// A page script refused or failed: what() is the JavaScript error's message, passed on unchanged
// to the user (the frame layer's "Error: " prefix removed). Also the test that tells an ending
// that is no failure (a cancellation) from one that is.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace tavix {

class PageScriptError : public std::runtime_error {
 public:
  explicit PageScriptError(const std::string& reported);
};

// True when `error` holds a CancellationError: the work ended quietly, nothing to report.
[[nodiscard]] bool isCancellation(const std::exception_ptr& error);

}  // namespace tavix
