#include "platform/settings/settings_storage.h"

#include <glib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "platform/files/files.h"
#include "platform/json/json.h"

namespace tavix {
namespace {

constexpr int kFileFormat = 1;

// The file holds something that no version of the application wrote: it is set aside.
class UnusableFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file was written by a later version of the application, in a format this one cannot read.
class NewerFormat : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string utcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

// The file's bytes, or nullopt when there is no file. Whatever stands at the path is opened
// without following a symbolic link and without waiting (a FIFO would block open() until a writer
// came), and only a regular file of at most kMaxFileSize bytes is read; anything else is
// UnusableFile. A failing system call is a FileError.
std::optional<std::string> readSettingsText(const std::filesystem::path& file) {
  try {
    return files::readFileIfExists(file, FileSettingsStorage::kMaxFileSize, /*noFollow=*/true);
  } catch (const files::RefusedFile& refused) {
    if (refused.reason() == files::RefusedFile::Reason::tooLarge) {
      throw UnusableFile("it is larger than " + std::to_string(FileSettingsStorage::kMaxFileSize) + " bytes");
    }
    throw UnusableFile("it is not a regular file");
  } catch (const files::FileError& error) {
    struct stat link {};
    if (error.code() == ELOOP && ::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      throw UnusableFile("it is a symbolic link");
    }
    throw;
  }
}

// The entries of a settings file of the current format. Throws NewerFormat for a later format,
// and DecodingError or std::invalid_argument for anything else that is not such a file. A file
// without a whole-number "format" was not written by any version (each wrote one), so it counts as
// damaged rather than as newer.
DefaultsDictionary parseSettingsFile(const std::string& contents) {
  const json::Json root = json::parse(contents);
  if (!root.is_object()) {
    throw std::invalid_argument("the root is not an object");
  }
  const auto format = root.find("format");
  if (format != root.end() && format->is_number_integer()) {
    const bool later = format->is_number_unsigned() ? format->get<std::uint64_t>() > kFileFormat
                                                    : format->get<std::int64_t>() > kFileFormat;
    if (later) {
      throw NewerFormat("format " + format->dump());
    }
  }
  if (format == root.end() || !format->is_number_integer() || format->get<std::int64_t>() != kFileFormat) {
    throw std::invalid_argument("unknown or missing \"format\"");
  }
  const auto values = root.find("values");
  if (values == root.end()) {
    throw std::invalid_argument("no \"values\"");
  }
  return decodeDefaultsDictionary(*values);
}

// "10 seconds", "1 second", "250 milliseconds".
std::string waitText(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) {
    const auto seconds = wait.count() / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  }
  return std::to_string(wait.count()) + " milliseconds";
}

// Takes the exclusive flock on `fd`, trying again every little while (never blocking in flock, so
// a holder that never lets go cannot hold the caller forever) until `timeout` has passed.
void lockWithin(int fd, const std::string& lockFile, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto pause = std::chrono::milliseconds(5);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      return;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno != EWOULDBLOCK) {
      throw files::FileError("Could not lock", lockFile, errno);
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      throw std::runtime_error("Settings are not saved: another program has held the settings lock " + lockFile +
                               " for more than " + waitText(timeout) +
                               ". Quit other copies of the application and try again.");
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

}  // namespace

DefaultsDictionary MemorySettingsStorage::load() {
  std::lock_guard lock(mutex_);
  return values_;
}

namespace {

void applyChanges(DefaultsDictionary& values, const DefaultsChanges& changes) {
  for (const auto& [key, value] : changes) {
    if (value) {
      values[key] = *value;
    } else {
      values.erase(key);
    }
  }
}

}  // namespace

void MemorySettingsStorage::save(const DefaultsChanges& changes) {
  std::lock_guard lock(mutex_);
  applyChanges(values_, changes);
}

DefaultsDictionary FileSettingsStorage::load() {
  std::lock_guard lock(mutex_);
  loadProblem_.reset();
  return readLocked();
}

DefaultsDictionary FileSettingsStorage::readLocked() {
  std::string reason;
  try {
    const std::optional<std::string> contents = readSettingsText(file_);
    if (!contents) {
      return {};
    }
    return parseSettingsFile(*contents);
  } catch (const files::FileError& error) {
    // The file may be perfectly good (too many open files, no permission right now): leave it.
    keepInPlace("The settings file " + file_.string() + " could not be read (" + error.what() + ")",
                "the settings file " + file_.string() + " could not be read");
    return {};
  } catch (const NewerFormat& error) {
    keepInPlace("The settings file " + file_.string() + " was written by a newer version of the application (" +
                    error.what() + ")",
                "the settings file " + file_.string() + " is of a newer version");
    return {};
  } catch (const std::exception& error) {
    reason = error.what();
  }

  // Keep the unreadable file for the user, out of the way of the next save.
  std::string aside = file_.string() + ".corrupt-" + utcStamp();
  for (int attempt = 1; ::access(aside.c_str(), F_OK) == 0; ++attempt) {
    aside = file_.string() + ".corrupt-" + utcStamp() + "-" + std::to_string(attempt);
  }
  std::string problem = "The settings file " + file_.string() + " could not be read (" + reason + ")";
  if (std::rename(file_.c_str(), aside.c_str()) == 0) {
    problem += "; it was kept as " + aside + " and the settings start empty.";
  } else {
    problem += " nor moved aside (" + std::string(std::strerror(errno)) +
               "); the settings start empty and will not be saved in this run.";
    saveRefusal_ = "the unreadable file " + file_.string() + " could not be moved aside";
  }
  g_warning("%s", problem.c_str());
  loadProblem_ = problem;
  return {};
}

void FileSettingsStorage::keepInPlace(const std::string& problem, std::string refusal) {
  loadProblem_ = problem + "; it is left as it is, and the settings start empty and will not be saved in this run.";
  g_warning("%s", loadProblem_->c_str());
  saveRefusal_ = std::move(refusal);
}

void FileSettingsStorage::save(const DefaultsChanges& changes) {
  std::lock_guard lock(mutex_);
  // Checked again after the read under the file lock, which may find the file unreadable.
  const auto refuseIfBlocked = [&] {
    if (saveRefusal_) {
      throw std::runtime_error("Settings are not saved: " + *saveRefusal_ + ".");
    }
  };
  refuseIfBlocked();
  if (file_.has_parent_path()) {
    files::createDirectories(file_.parent_path(), files::kPrivateFolderMode);
  }
  // Other copies of the application save under the same lock, so no write of theirs falls between
  // our read and our rename.
  const std::string lockFile = file_.string() + ".lock";
  const files::UniqueFd lockFd = files::openFile(lockFile, O_RDWR | O_CREAT, files::kPrivateFileMode);
  lockWithin(lockFd.get(), lockFile, lockTimeout_);
  DefaultsDictionary values = readLocked();
  refuseIfBlocked();
  applyChanges(values, changes);
  const nlohmann::json root = {{"format", kFileFormat}, {"values", encodeDefaultsDictionary(values)}};
  // Invalid UTF-8 in a string is written with replacement characters rather than failing the save.
  const std::string text = root.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > kMaxFileSize) {
    // Such a file would be refused at the next launch.
    throw std::length_error("Settings are not saved: they take " + std::to_string(text.size()) +
                            " bytes, more than the " + std::to_string(kMaxFileSize) + " a settings file may hold.");
  }
  files::writeAtomically(file_, text, files::kPrivateFileMode);
}  // closing lockFd releases the lock

std::optional<std::string> FileSettingsStorage::loadProblem() const {
  std::lock_guard lock(mutex_);
  return loadProblem_;
}

}  // namespace tavix
