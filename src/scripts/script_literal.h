#pragma once
// Access to the page-script files compiled into the binary, and the placeholder substitution
// that assembles one script from others.
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavix::scripts {

// Raised when a script file is missing from the compiled resources (a build fault).
class ScriptResourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of `/tavix/scripts/<fileName>`, without trailing white space.
std::string loadScriptLiteral(std::string_view fileName);

// `text` with every occurrence of `placeholder` replaced by `replacement`. Occurrences inside the
// inserted text are not searched again.
std::string replacingAll(std::string text, std::string_view placeholder, std::string_view replacement);

}  // namespace tavix::scripts
