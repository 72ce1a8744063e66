#pragma once

#include <sys/types.h>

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

// The whole contents of `file`. Throws FileError (code ENOENT when it does not exist).
[[nodiscard]] std::string readFile(const std::filesystem::path& file);

// The contents, or nullopt when the file does not exist (ENOENT, or ENOTDIR: a component of the
// path is a file, so nothing can exist there). Other failures throw FileError.
[[nodiscard]] std::optional<std::string> readFileIfExists(const std::filesystem::path& file);

// open(2) with O_CLOEXEC, and with O_NOFOLLOW when `noFollow`: a symbolic link as the last path
// component then fails with ELOOP instead of being followed. Throws FileError.
[[nodiscard]] UniqueFd openFile(const std::filesystem::path& file, int flags, mode_t mode = kPrivateFileMode,
                                bool noFollow = true);

}  // namespace tavix::files
