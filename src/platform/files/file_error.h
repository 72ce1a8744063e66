#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tavix::files {

// A file-system call failed. `code()` is the errno value, `path()` the file or folder concerned;
// what() reads "<action> <path>: <strerror>".
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& action, std::filesystem::path path, int code);

  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
  [[nodiscard]] int code() const noexcept { return code_; }

 private:
  std::filesystem::path path_;
  int code_;
};

}  // namespace tavix::files
