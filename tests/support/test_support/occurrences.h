// How often a text holds a part, counting non-overlapping occurrences from the start.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavix::testing {

inline std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

}  // namespace tavix::testing
