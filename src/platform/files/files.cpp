/*
 * Writes, reads, sets aside and tidies files with direct system calls; the functions that throw
 * carry the errno value in a FileError. New contents go into a hidden temporary that is renamed
 * into place, and the same name pattern lets prepareStoreFolder recognise temporaries left behind.
 * UniqueFd holds the descriptors and TemporaryFile the unfinished files, so an exception closes
 * the one and deletes the other. Damaged items are kept under a stamped name beside the original,
 * moved or written afresh, through one shared search for a free name.
 */
#include "platform/files/files.h"

#include <glib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/files/store_notices.h"

namespace tavix::files {

// The base class is initialised before the members, so the message is built from path before path
// is moved from.
FileError::FileError(const std::string& action, std::filesystem::path path, int code)
    : std::runtime_error(action + " " + path.string() + ": " + std::strerror(code)), path_(std::move(path)),
      code_(code) {}

// The descriptor held so far is closed first, so fd must be a different one. With the default -1
// the object ends up owning nothing.
void UniqueFd::reset(int fd) noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = fd;
}

namespace {

// write may take fewer bytes than offered, so the loop advances by what was taken: if the first
// call takes 4096 of 10000 bytes, the next is offered 5904. Empty input makes no call. The path
// serves only the error message.
void writeAll(int fd, const std::uint8_t* data, std::size_t size, const std::filesystem::path& path) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw FileError("Could not write", path, errno);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Removes the temporary file unless the write reached the rename.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!committed_) {
      ::unlink(path_.c_str());
    }
  }
  // From here on the destructor leaves the path alone. Call it only once the file is complete or
  // renamed.
  void commit() { committed_ = true; }

 private:
  std::string path_;
  bool committed_ = false;
};

}  // namespace

// The order carries the guarantee: mode, contents, fsync, close, and only then the rename. A
// rename before the flush could leave the final name on an empty or partial file after a power
// loss.
void writeAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, mode_t mode) {
  // A bare name such as "a.json" has no parent path, so "." stands for the current folder. The
  // temporary goes there because rename cannot cross file systems.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // "data/a.json" gives "data/.a.json.tmp-XXXXXX". mkostemp overwrites the X's in place, so
  // pattern holds the real name afterwards. temporaryTarget parses this form; change both
  // together.
  std::string pattern = (folder / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
  // mkostemp creates the file 0600; fchmod gives the chosen mode before any byte is written.
  UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd) {
    throw FileError("Could not create a temporary file in", folder, errno);
  }
  TemporaryFile temporary(pattern);
  if (::fchmod(fd.get(), mode) != 0) {
    throw FileError("Could not set the mode of", pattern, errno);
  }
  writeAll(fd.get(), bytes.data(), bytes.size(), pattern);
  if (::fsync(fd.get()) != 0) {
    throw FileError("Could not flush", pattern, errno);
  }
  // Closed by hand because close can report a late write error, which a destructor would swallow.
  // release() gives up ownership first, so the descriptor is not closed twice.
  if (::close(fd.release()) != 0) {
    throw FileError("Could not close", pattern, errno);
  }
  if (::rename(pattern.c_str(), file.c_str()) != 0) {
    throw FileError("Could not replace", file, errno);
  }
  temporary.commit();
  // Make the rename itself durable. The new contents are already in place, so a failure here is
  // not reported as a failed write.
  UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderFd) {
    ::fsync(folderFd.get());
  }
}

void writeAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
  writeAtomically(file, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), mode);
}

// Goes down one level per step: "a/b/c" tries "a", "a/b", then "a/b/c", each being the parent the
// next needs. Folders made before a later failure stay.
void createDirectories(const std::filesystem::path& folder, mode_t mode) {
  std::filesystem::path prefix;
  for (const auto& part : folder) {
    prefix /= part;
    // These parts join the prefix but need no mkdir; an empty part comes from a trailing slash.
    if (part.empty() || part == "/" || part == "." || part == "..") {
      continue;
    }
    if (::mkdir(prefix.c_str(), mode) == 0) {
      if (::chmod(prefix.c_str(), mode) != 0) {  // the umask narrowed mkdir's mode
        throw FileError("Could not set the mode of", prefix, errno);
      }
      continue;
    }
    const int error = errno;
    if (error != EEXIST) {
      throw FileError("Could not create the folder", prefix, error);
    }
    struct stat info {};
    // stat follows links, so a symbolic link that leads to a folder is accepted as one.
    if (::stat(prefix.c_str(), &info) != 0) {
      throw FileError("Could not inspect", prefix, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
      throw FileError("Could not create the folder", prefix, ENOTDIR);
    }
  }
}

std::optional<std::string> temporaryTarget(std::string_view name) {
  constexpr std::string_view kInfix = ".tmp-";
  constexpr std::size_t kSuffix = 6;  // mkostemp's XXXXXX
  // The shortest match has 13 characters: the dot, one character of the target's name, five of the
  // infix and six of the suffix.
  if (name.size() < 2 + kInfix.size() + kSuffix || name.front() != '.') return std::nullopt;
  // Counted from the end, since the target's own name may contain ".tmp-" too.
  // ".defaults.json.tmp-Ab12Cd" has 25 characters, so infix is 14 and the 13 characters after the
  // dot are the target.
  const std::size_t infix = name.size() - kSuffix - kInfix.size();
  if (name.substr(infix, kInfix.size()) != kInfix) return std::nullopt;
  for (const char c : name.substr(name.size() - kSuffix)) {
    // isalnum is undefined for negative values, which a plain char can hold; hence the cast.
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return std::string(name.substr(1, infix - 1));
}

bool tightenMode(const std::filesystem::path& item, mode_t mode) {
  // Looked at through a descriptor of the item itself, so that what is inspected is what is
  // changed; O_PATH opens anything (a symbolic link itself, a FIFO without waiting, a file the
  // owner may not read) and touches nothing.
  const UniqueFd fd(::open(item.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return false;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode))) return false;
  // The mask drops the file type but keeps the set-ID and sticky bits, so 02700 does not count as
  // 0700.
  if ((info.st_mode & 07777) == mode) return true;
  // fchmod refuses an O_PATH descriptor, so the change goes through its /proc entry, which leads
  // to the item just inspected.
  const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd.get());
  if (::chmod(byDescriptor.c_str(), mode) == 0) return true;
  // Without /proc: by name, after the look above.
  return errno == ENOENT && ::fchmodat(AT_FDCWD, item.c_str(), mode, 0) == 0;
}

void prepareStoreFolder(const std::filesystem::path& folder,
                        const std::function<bool(std::string_view fileName)>& ownsTemporaryOf,
                        std::chrono::seconds staleAfter) {
  // A missing folder is no link, so it passes this check and ends the function at tightenMode,
  // which cannot open it.
  std::error_code looked;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(folder, looked))) {
    // A store never keeps its data behind a link to another place: the link itself is set aside,
    // and the store makes its own folder there when it next writes.
    try {
      const std::filesystem::path aside = setAside(folder);
      g_warning("The store folder %s was a symbolic link; the link was kept as %s.", folder.c_str(), aside.c_str());
      store_notices::post("A folder where Tavix keeps its data, " + folder.string() +
                          ", was a link to another place. The link was set aside as " + aside.string() +
                          " and Tavix keeps this data in a new folder of its own there.");
    } catch (const FileError& error) {
      g_warning("The store folder %s is a symbolic link that could not be set aside: %s", folder.c_str(), error.what());
      store_notices::post("A folder where Tavix keeps its data, " + folder.string() +
                          ", is a link to another place and could not be set aside. Remove the link so that "
                          "Tavix can make a folder of its own there.");
    }
    return;
  }
  if (!tightenMode(folder, kPrivateFolderMode)) return;
  std::error_code error;
  std::filesystem::recursive_directory_iterator entry(
      folder, std::filesystem::directory_options::skip_permission_denied, error);
  const auto staleBefore = std::filesystem::file_time_type::clock::now() - staleAfter;
  // The error-code forms keep the walk from throwing; the first error ends it, and what was mended
  // before stays mended.
  for (const std::filesystem::recursive_directory_iterator end; !error && entry != end; entry.increment(error)) {
    const std::filesystem::path& path = entry->path();
    std::error_code gone;
    const auto status = entry->symlink_status(gone);
    if (gone) continue;  // removed since the folder was listed (another process's write or cache)
    // The walk enters a folder only at the next increment, so one that lacked the owner's read
    // permission can be opened by then.
    if (std::filesystem::is_directory(status)) {
      (void)tightenMode(path, kPrivateFolderMode);
      continue;
    }
    if (!std::filesystem::is_regular_file(status)) continue;
    // Without ownsTemporaryOf no temporary is removed; each is treated like any other file.
    const auto target = ownsTemporaryOf ? temporaryTarget(path.filename().string()) : std::nullopt;
    if (target && ownsTemporaryOf(*target)) {
      std::error_code unreadable;
      const auto modified = std::filesystem::last_write_time(path, unreadable);
      // A temporary that is too young or could not be removed falls through and has its mode
      // tightened.
      if (!unreadable && modified <= staleBefore && ::unlink(path.c_str()) == 0) continue;
    }
    (void)tightenMode(path, kPrivateFileMode);
  }
}

namespace {

std::optional<std::string> readFileImpl(const std::filesystem::path& file, std::size_t maxSize, bool missingIsError,
                                        bool noFollow) {
  // O_NONBLOCK: opening a FIFO would otherwise wait until a writer came; it is refused below anyway.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0)));
  if (!fd) {
    if ((errno == ENOENT || errno == ENOTDIR) && !missingIsError) {
      return std::nullopt;
    }
    throw FileError("Could not open", file, errno);
  }
  struct stat info {};
  // Asks the open descriptor, not the path, so the file checked is the file read even if the name
  // is replaced meanwhile.
  if (::fstat(fd.get(), &info) != 0) {
    throw FileError("Could not inspect", file, errno);
  }
  using Reason = RefusedFile::Reason;
  if (S_ISDIR(info.st_mode)) {
    throw RefusedFile(Reason::notRegular, "Could not read the folder", file, EISDIR);
  }
  if (!S_ISREG(info.st_mode)) {
    throw RefusedFile(Reason::notRegular, "Did not read what is not a regular file:", file, EINVAL);
  }
  const auto tooLarge = [&] {
    return RefusedFile(Reason::tooLarge, "Did not read the file larger than " + std::to_string(maxSize) + " bytes:",
                       file, EFBIG);
  };
  if (static_cast<std::uintmax_t>(info.st_size) > maxSize) {
    throw tooLarge();
  }
  std::string contents;
  // Only a hint: some files, such as those under /proc, report size 0 and still deliver bytes, so
  // the loop reads until end of file.
  contents.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw FileError("Could not read", file, errno);
    }
    if (count == 0) {
      break;
    }
    contents.append(buffer, static_cast<std::size_t>(count));
    // Tested after each append, so contents exceeds maxSize by at most one 64 KiB buffer before
    // the throw.
    if (contents.size() > maxSize) {  // it grew while being read
      throw tooLarge();
    }
  }
  return contents;
}

}  // namespace

std::string readFile(const std::filesystem::path& file, std::size_t maxSize) {
  // Dereferencing is valid because, with missingIsError true, a missing file throws instead of
  // giving nullopt.
  return *readFileImpl(file, maxSize, true, false);
}

std::optional<std::string> readFileIfExists(const std::filesystem::path& file, std::size_t maxSize, bool noFollow) {
  return readFileImpl(file, maxSize, false, noFollow);
}

namespace {

// "20261216T020304Z".
std::string utcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

// Calls `place` with each name beside `item` in turn until it takes one (returns true) or fails.
template <class Place>
std::filesystem::path firstFreeAsideName(const std::filesystem::path& item, Place place) {
  // Stamped once, so all attempts share the time and differ only in the number. The loop has no
  // limit of its own: it ends with a free name or an exception from place.
  const std::string base = item.string() + ".corrupt-" + utcStamp();
  for (int attempt = 1;; ++attempt) {
    std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    if (place(name)) return name;
  }
}

}  // namespace

std::filesystem::path setAside(const std::filesystem::path& item) {
  return firstFreeAsideName(item, [&](const std::string& name) {
    // The flag makes the check for a free name and the move a single step, so a file created
    // meanwhile is not overwritten.
    if (::renameat2(AT_FDCWD, item.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throw FileError("Could not set aside", item, errno);
    // A file system without RENAME_NOREPLACE: look first, then rename.
    struct stat taken {};
    // lstat also finds a dangling symbolic link, which counts as a taken name.
    if (::lstat(name.c_str(), &taken) == 0) return false;
    if (std::rename(item.c_str(), name.c_str()) != 0) throw FileError("Could not set aside", item, errno);
    return true;
  });
}

std::filesystem::path writeAside(const std::filesystem::path& item, std::string_view bytes, mode_t mode) {
  return firstFreeAsideName(item, [&](const std::string& name) {
    // O_EXCL fails on a name that exists, even as a dangling link, so earlier copies survive and
    // the next number is tried.
    UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd) {
      if (errno == EEXIST) return false;
      throw FileError("Could not create", name, errno);
    }
    // Set up only after the open succeeded, so a file that already had this name is never deleted
    // here.
    TemporaryFile partial(name);
    // The umask may have narrowed the mode given to open; this sets it exactly, before any byte is
    // written.
    if (::fchmod(fd.get(), mode) != 0) throw FileError("Could not protect", name, errno);
    writeAll(fd.get(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), name);
    if (::fsync(fd.get()) != 0) throw FileError("Could not write", name, errno);
    partial.commit();
    return true;
  });
}

// mode matters only when flags ask for the file to be created, and the umask then narrows it.
UniqueFd openFile(const std::filesystem::path& file, int flags, mode_t mode, bool noFollow) {
  flags |= O_CLOEXEC;
  if (noFollow) {
    flags |= O_NOFOLLOW;
  }
  UniqueFd fd(::open(file.c_str(), flags, mode));
  if (!fd) {
    throw FileError("Could not open", file, errno);
  }
  return fd;
}

}  // namespace tavix::files
