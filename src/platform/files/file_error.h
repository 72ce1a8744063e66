#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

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

// The read helpers (files.h) did not read what stands at the path: it is not a regular file (a
// folder among them) or it is larger than they were allowed to read.
class RefusedFile : public FileError {
 public:
  enum class Reason { notRegular, tooLarge };
  RefusedFile(Reason reason, const std::string& action, std::filesystem::path path, int code)
      : FileError(action, std::move(path), code), reason_(reason) {}

  [[nodiscard]] Reason reason() const noexcept { return reason_; }

 private:
  Reason reason_;
};

}  // namespace tavix::files
