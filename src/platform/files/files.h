#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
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

// The name writeAtomically() gives the temporary file of `file` is "." + its name + ".tmp-" and six
// characters. A write that was killed leaves it behind; one not changed for this long is no live
// writer's: a write keeps its temporary open for the moments of one write and one sync.
inline constexpr std::chrono::minutes kStaleTemporaryAge{10};

// The name of the file whose temporary `name` is ("defaults.json" for ".defaults.json.tmp-Ab12Cd"),
// or nullopt when `name` is not of that pattern.
[[nodiscard]] std::optional<std::string> temporaryTarget(std::string_view name);

// Gives what stands at `item` the mode `mode` when it is a folder or a regular file and its mode is
// another; a symbolic link is never followed, and anything else is left alone. False when nothing
// stands there or its mode could not be changed (another user's file); never throws.
bool tightenMode(const std::filesystem::path& item, mode_t mode);

// What a store does when it opens its folder, so that what older builds or killed writes left is
// mended: the folder and every folder below it get kPrivateFolderMode, every regular file
// kPrivateFileMode (symbolic links are not followed, nor anything behind them); and each temporary
// of writeAtomically() whose file `ownsTemporaryOf` accepts by name, and that has not been changed
// for `staleAfter`, is removed. A folder that does not exist is left so; a symbolic link in the
// folder's place is set aside (said in a store notice), so the store makes a folder of its own
// there when it next writes; nothing throws.
void prepareStoreFolder(const std::filesystem::path& folder,
                        const std::function<bool(std::string_view fileName)>& ownsTemporaryOf = {},
                        std::chrono::seconds staleAfter = kStaleTemporaryAge);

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
