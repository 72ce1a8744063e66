#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/file_error.h"
#include "platform/files/unique_fd.h"

namespace tavix::files {

inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kPrivateFolderMode = 0700;

// Replaces `file` with `bytes` so that a reader sees either the old or the new contents, never a
// mix: a temporary file in the same folder gets the contents and `mode` (set at creation, not
// after), is flushed with fsync, renamed over `file`, and the folder is synced. The folder must
// exist. On failure the temporary file is removed, `file` is left as it was, and FileError is thrown.
void writeAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                     mode_t mode = kPrivateFileMode);
void writeAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode = kPrivateFileMode);

// Creates `folder` and any missing parents, each new one with `mode` exactly (not narrowed by the
// umask). Folders that already exist are accepted and keep their mode. Throws FileError when a
// component exists but is not a folder, or a folder cannot be made.
void createDirectories(const std::filesystem::path& folder, mode_t mode = kPrivateFolderMode);

// The largest file the read helpers take by default.
inline constexpr std::size_t kMaxReadSize = std::size_t{64} << 20;

// The whole contents of `file`. Only a regular file of at most `maxSize` bytes is read: anything
// else at the path (a FIFO, a device such as /dev/zero, a folder, also behind a symbolic link) is
// refused at once, without waiting for a writer or reading without end. Throws FileError: ENOENT
// when it does not exist; and RefusedFile: EISDIR for a folder, EINVAL for another file that is
// not regular, EFBIG when it is larger than `maxSize` (also when it grows past it while being read).
[[nodiscard]] std::string readFile(const std::filesystem::path& file, std::size_t maxSize = kMaxReadSize);

// The contents, or nullopt when the file does not exist (ENOENT, or ENOTDIR: a component of the
// path is a file, so nothing can exist there). Other failures, and the refusals of readFile, throw
// FileError. With `noFollow`, a symbolic link as the last path component is not followed: opening
// it fails with ELOOP.
[[nodiscard]] std::optional<std::string> readFileIfExists(const std::filesystem::path& file,
                                                          std::size_t maxSize = kMaxReadSize, bool noFollow = false);

// The name beside `item` that setAside() and writeAside() use: "<name>.corrupt-<UTC time>", or
// with "-2", "-3", … added when that is taken.
// Moves what stands at `item` (a file, a folder, or a symbolic link itself, never what it points
// to) to that name, replacing nothing, so that what could not be read is kept for the user and out
// of the way; returns the new path. Throws FileError.
std::filesystem::path setAside(const std::filesystem::path& item);

// Writes `bytes` into a new file of that name beside `item`, with `mode`; returns its path. Throws
// FileError, leaving no partial file behind.
std::filesystem::path writeAside(const std::filesystem::path& item, std::string_view bytes,
                                 mode_t mode = kPrivateFileMode);

// open(2) with O_CLOEXEC, and with O_NOFOLLOW when `noFollow`: a symbolic link as the last path
// component then fails with ELOOP instead of being followed. Throws FileError.
[[nodiscard]] UniqueFd openFile(const std::filesystem::path& file, int flags, mode_t mode = kPrivateFileMode,
                                bool noFollow = true);

}  // namespace tavix::files
