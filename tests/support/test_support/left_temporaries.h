// Temporaries of atomic writes, as a write killed long ago or a live one leaves them.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files/files.h"

namespace tavix::testing {

// Writes the temporary of `file` that an atomic write names with `suffix` (six characters) beside
// it: last changed well before files::kStaleTemporaryAge when `killedLongAgo`, else just now.
inline std::filesystem::path temporaryBeside(const std::filesystem::path& file, const std::string& suffix,
                                             bool killedLongAgo) {
  const auto path = file.parent_path() / ("." + file.filename().string() + ".tmp-" + suffix);
  files::writeAtomically(path, std::string_view("{\"cut short"));
  if (killedLongAgo) {
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - files::kStaleTemporaryAge - std::chrono::minutes(5));
  }
  return path;
}

}  // namespace tavix::testing
