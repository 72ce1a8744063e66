// Word-level case changes of display texts.
#pragma once

#include <string>

namespace tavix::text {

// Each word's first letter upper-cased and its other letters lower-cased; words are separated by
// white space (ASCII letters change, other bytes stay as they are).
[[nodiscard]] std::string capitalizedWords(const std::string& text);

}  // namespace tavix::text
