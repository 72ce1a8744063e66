// The failure of an account operation, read inside its `catch (...)` block.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "platform/async/cancellation.h"

namespace tavix {

// The message to publish for the exception being handled, or nullopt for a cancellation (the
// session changed meanwhile, and whatever changed it publishes its own state). Anything thrown
// that is not a std::exception passes on.
inline std::optional<std::string> accountOperationFailure(std::exception_ptr thrown) {
  try {
    std::rethrow_exception(std::move(thrown));
  } catch (const CancellationError&) {
    return std::nullopt;
  } catch (const std::exception& error) {
    return error.what();
  }
}

}  // namespace tavix
