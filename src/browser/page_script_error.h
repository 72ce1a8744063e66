// A page script refused or failed: what() is the JavaScript error's message, passed on unchanged
// to the user (the frame layer's "Error: " prefix removed).
#pragma once

#include <stdexcept>
#include <string>

namespace tavix {

class PageScriptError : public std::runtime_error {
 public:
  explicit PageScriptError(const std::string& reported);
};

}  // namespace tavix
