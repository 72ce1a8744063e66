#include "platform/settings/settings_storage.h"

#include <glib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/files/files.h"

namespace tavix {
namespace {

constexpr int kFileFormat = 1;

std::string utcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

DefaultsDictionary parseSettingsFile(const std::string& contents) {
  const nlohmann::json root = nlohmann::json::parse(contents);  // throws parse_error
  if (!root.is_object()) {
    throw std::invalid_argument("the root is not an object");
  }
  const auto format = root.find("format");
  if (format == root.end() || !format->is_number_integer() || format->get<std::int64_t>() != kFileFormat) {
    throw std::invalid_argument("unknown or missing \"format\"");
  }
  const auto values = root.find("values");
  if (values == root.end()) {
    throw std::invalid_argument("no \"values\"");
  }
  return decodeDefaultsDictionary(*values);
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
    const std::optional<std::string> contents = files::readFileIfExists(file_);
    if (!contents) {
      return {};
    }
    return parseSettingsFile(*contents);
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
    saveBlocked_ = true;
  }
  g_warning("%s", problem.c_str());
  loadProblem_ = problem;
  return {};
}

void FileSettingsStorage::save(const DefaultsChanges& changes) {
  std::lock_guard lock(mutex_);
  // Checked again after the read under the file lock, which may find the file unreadable.
  const auto refuseIfBlocked = [&] {
    if (saveBlocked_) {
      throw std::runtime_error("Settings are not saved: the unreadable file " + file_.string() +
                               " could not be moved aside.");
    }
  };
  refuseIfBlocked();
  if (file_.has_parent_path()) {
    files::createDirectories(file_.parent_path(), files::kPrivateFolderMode);
  }
  // Other copies of the application save under the same lock, so no write of theirs falls between
  // our read and our rename.
  const files::UniqueFd lockFd = files::openFile(file_.string() + ".lock", O_RDWR | O_CREAT, files::kPrivateFileMode);
  while (::flock(lockFd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      throw files::FileError("Could not lock", file_.string() + ".lock", errno);
    }
  }
  DefaultsDictionary values = readLocked();
  refuseIfBlocked();
  applyChanges(values, changes);
  const nlohmann::json root = {{"format", kFileFormat}, {"values", encodeDefaultsDictionary(values)}};
  // Invalid UTF-8 in a string is written with replacement characters rather than failing the save.
  files::writeAtomically(file_, root.dump(1, '\t', false, nlohmann::json::error_handler_t::replace),
                         files::kPrivateFileMode);
}  // closing lockFd releases the lock

std::optional<std::string> FileSettingsStorage::loadProblem() const {
  std::lock_guard lock(mutex_);
  return loadProblem_;
}

}  // namespace tavix
