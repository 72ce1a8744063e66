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
#include <vector>
#include <string_view>
#include <mutex>
#include <map>

#include "platform/files/files.h"
#include "platform/files/store_notices.h"
#include "platform/json/json.h"

namespace tavix {

namespace settings_names {

namespace {

struct Names {
  std::mutex lock;
  std::map<std::string, std::string, std::less<>> byPrefix;
};

Names& names() {
  static Names registry;
  return registry;
}

}  // namespace

void nameKeys(std::string prefix, std::string name) {
  auto& registry = names();
  std::lock_guard guard(registry.lock);
  registry.byPrefix[std::move(prefix)] = std::move(name);
}

std::optional<std::string> nameOf(std::string_view key) {
  auto& registry = names();
  std::lock_guard guard(registry.lock);
  const std::pair<const std::string, std::string>* best = nullptr;
  for (const auto& entry : registry.byPrefix) {
    if (key.starts_with(entry.first) && (!best || entry.first.size() > best->first.size())) best = &entry;
  }
  if (!best) return std::nullopt;
  return best->second;
}

}  // namespace settings_names

// A settings entry that could not be read: its key, its member exactly as the file holds it
// ("key": value) and why.
struct UnreadableSettingsEntry {
  std::string key;
  std::string member;
  std::string reason;
};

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

// Positions in text that has already parsed as JSON, so that every value in it is well formed: the
// exact bytes of an object's members, which the parsed value no longer knows.
class JsonSpans {
 public:
  explicit JsonSpans(std::string_view text) : text_(text) {}

  // The start of the root value, after a byte-order mark and white space.
  [[nodiscard]] std::size_t root() const { return skipSpace(text_.starts_with("\xEF\xBB\xBF") ? 3 : 0); }
  [[nodiscard]] char at(std::size_t index) const { return index < text_.size() ? text_[index] : '\0'; }
  [[nodiscard]] std::string_view slice(std::size_t begin, std::size_t end) const {
    return text_.substr(begin, end - begin);
  }

  // Calls visit(key, memberBegin, valueBegin, valueEnd) for each member of the object at `at`, in
  // the order of the text; the member is its key, colon and value.
  template <class Visit>
  void members(std::size_t at, Visit visit) const {
    at = skipSpace(at + 1);
    while (at < text_.size() && text_[at] == '"') {
      const std::size_t keyEnd = skipString(at);
      const std::size_t valueBegin = skipSpace(skipSpace(keyEnd) + 1);
      const std::size_t valueEnd = skipValue(valueBegin);
      const json::Json key = json::parse(slice(at, keyEnd));
      visit(key.get_ref<const std::string&>(), at, valueBegin, valueEnd);
      at = skipSpace(valueEnd);
      if (at < text_.size() && text_[at] == ',') at = skipSpace(at + 1);
    }
  }

 private:
  [[nodiscard]] std::size_t skipSpace(std::size_t at) const {
    while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r')) ++at;
    return at;
  }
  // From the opening quote to just after the closing one.
  [[nodiscard]] std::size_t skipString(std::size_t at) const {
    for (++at; at < text_.size() && text_[at] != '"';) at += text_[at] == '\\' ? 2 : 1;
    return at + 1;
  }
  [[nodiscard]] std::size_t skipValue(std::size_t at) const {
    if (at < text_.size() && text_[at] == '"') return skipString(at);
    if (at < text_.size() && (text_[at] == '{' || text_[at] == '[')) {
      std::size_t depth = 0;
      while (at < text_.size()) {
        const char c = text_[at];
        if (c == '"') {
          at = skipString(at);
          continue;
        }
        ++at;
        if (c == '{' || c == '[') ++depth;
        if ((c == '}' || c == ']') && --depth == 0) break;
      }
      return at;
    }
    while (at < text_.size() && std::string_view(",}] \t\n\r").find(text_[at]) == std::string_view::npos) ++at;
    return at;
  }

  std::string_view text_;
};

struct SettingsFileContents {
  DefaultsDictionary values;
  std::vector<UnreadableSettingsEntry> unreadable;
};

// The members of the root's "values" object as the file holds them, by key (the last of a key
// written twice, as the parse keeps it).
std::map<std::string, std::string> valueMembers(const std::string& contents) {
  const JsonSpans spans(contents);
  std::map<std::string, std::string> found;
  spans.members(spans.root(), [&](const std::string& key, std::size_t, std::size_t valueBegin, std::size_t) {
    if (key != "values" || spans.at(valueBegin) != '{') return;
    found.clear();
    spans.members(valueBegin, [&](const std::string& entry, std::size_t begin, std::size_t, std::size_t end) {
      found[entry] = std::string(spans.slice(begin, end));
    });
  });
  return found;
}

// The entries of a settings file of the current format, and those of its entries that cannot be
// read. Throws NewerFormat for a later format, and DecodingError or std::invalid_argument for
// anything else that is not such a file. A file without a whole-number "format" was not written by
// any version (each wrote one), so it counts as damaged rather than as newer.
SettingsFileContents parseSettingsFile(const std::string& contents) {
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
  if (!values->is_object()) {
    throw std::invalid_argument("\"values\" holds " + std::string(values->type_name()));
  }
  SettingsFileContents result;
  std::optional<std::map<std::string, std::string>> members;  // found when an entry needs them
  for (auto entry = values->begin(); entry != values->end(); ++entry) {
    try {
      result.values.emplace(entry.key(), decodeDefaultsValue(entry.value()));
    } catch (const std::invalid_argument& error) {
      if (!members) members = valueMembers(contents);
      const auto member = members->find(entry.key());
      if (member == members->end()) throw;  // cannot happen in text that parsed; the file goes aside whole
      result.unreadable.push_back({entry.key(), member->second, error.what()});
    }
  }
  return result;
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

// Opens the settings lock, read-write, created 0600 when missing. What stands in its place that is
// no regular file (a folder, a symbolic link, a FIFO) would fail every save: it is set aside as
// "<name>.corrupt-<UTC time>" and the lock is made anew. Throws FileError.
files::UniqueFd openLock(const std::filesystem::path& lockFile) {
  for (int attempt = 1;; ++attempt) {
    files::UniqueFd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                              files::kPrivateFileMode));
    int error = errno;
    struct stat info {};
    if (fd) {
      if (::fstat(fd.get(), &info) != 0) throw files::FileError("Could not inspect", lockFile, errno);
      if (S_ISREG(info.st_mode)) return fd;
      error = EINVAL;
    } else if (error != ELOOP && error != EISDIR && error != ENXIO) {
      throw files::FileError("Could not open", lockFile, error);
    }
    if (attempt == 3) throw files::FileError("Could not open", lockFile, error);
    // Looked at again by name: a regular file that another copy made meanwhile is never moved.
    if (::lstat(lockFile.c_str(), &info) != 0 || S_ISREG(info.st_mode)) continue;
    const std::filesystem::path aside = files::setAside(lockFile);
    g_warning("The settings lock %s was not a plain file (%s); it was kept as %s and made anew.", lockFile.c_str(),
              std::strerror(error), aside.c_str());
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
  prepareFolder();
  const std::size_t setAsideBefore = setAsideMembers_.size();
  DefaultsDictionary values = readLocked();
  if (setAsideMembers_.size() != setAsideBefore) {
    // The entries kept aside leave the file now, so that the next launch does not keep them again.
    try {
      writeLocked({});
    } catch (const std::exception& error) {
      g_warning("The settings file %s still holds the entries kept aside: %s", file_.c_str(), error.what());
    }
  }
  return values;
}

void FileSettingsStorage::prepareFolder() const {
  if (!file_.has_parent_path()) return;
  // While the lock is had here, no other copy is between writing its temporary and renaming it:
  // every temporary is then one a killed save left. Else only those left long ago are. (Made here
  // when missing, as a save would: a copy that has not yet made it could make it and write next.)
  std::chrono::seconds staleAfter = files::kStaleTemporaryAge;
  const files::UniqueFd lockFd(::open(lockFile().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                                      files::kPrivateFileMode));
  struct stat info {};
  if (lockFd && ::fstat(lockFd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
      ::flock(lockFd.get(), LOCK_EX | LOCK_NB) == 0) {
    staleAfter = std::chrono::seconds(0);
  }
  const std::string name = file_.filename().string();
  files::prepareStoreFolder(
      file_.parent_path(), [&](std::string_view target) { return target == name; }, staleAfter);
}  // closing lockFd releases the lock

DefaultsDictionary FileSettingsStorage::readLocked() {
  std::string reason;
  try {
    const std::optional<std::string> contents = readSettingsText(file_);
    if (!contents) {
      return {};
    }
    SettingsFileContents parsed = parseSettingsFile(*contents);
    setAsideUnreadable(parsed.unreadable);
    return std::move(parsed.values);
  } catch (const files::FileError& error) {
    // The file may be perfectly good (too many open files, no permission right now): leave it.
    keepInPlace("The settings file " + file_.string() + " could not be read (" + error.what() + ")",
                "the settings file " + file_.string() + " could not be read");
    store_notices::post("Your settings could not be read just now, so Tavix starts with default settings and "
                        "keeps no change to them until it is opened again. The file is left as it is: " +
                        file_.string());
    return {};
  } catch (const NewerFormat& error) {
    keepInPlace("The settings file " + file_.string() + " was written by a newer version of the application (" +
                    error.what() + ")",
                "the settings file " + file_.string() + " is of a newer version");
    store_notices::post("Your settings were saved by a newer version of Tavix, so this one starts with default "
                        "settings and keeps no change to them. The file is left as it is: " +
                        file_.string());
    return {};
  } catch (const std::exception& error) {
    reason = error.what();
  }

  // Keep the unreadable file for the user, out of the way of the next save.
  std::string problem = "The settings file " + file_.string() + " could not be read (" + reason + ")";
  try {
    const std::filesystem::path aside = files::setAside(file_);
    problem += "; it was kept as " + aside.string() + " and the settings start empty.";
    store_notices::post("Your settings could not be read, so Tavix starts with default settings. A copy of the "
                        "damaged settings was kept as " +
                        aside.string());
  } catch (const files::FileError& error) {
    problem += " nor moved aside (" + std::string(std::strerror(error.code())) +
               "); the settings start empty and will not be saved in this run.";
    saveRefusal_ = "the unreadable file " + file_.string() + " could not be moved aside";
    store_notices::post("Your settings could not be read, so Tavix starts with default settings and keeps no "
                        "change to them until it is opened again. The damaged file is left as it is: " +
                        file_.string());
  }
  g_warning("%s", problem.c_str());
  loadProblem_ = problem;
  return {};
}

void FileSettingsStorage::setAsideUnreadable(const std::vector<UnreadableSettingsEntry>& entries) {
  std::vector<const UnreadableSettingsEntry*> fresh;
  for (const UnreadableSettingsEntry& entry : entries) {
    if (!setAsideMembers_.contains(entry.member)) fresh.push_back(&entry);
  }
  if (fresh.empty()) return;
  std::string named;
  std::string kept = "{\"format\":" + std::to_string(kFileFormat) + ",\"values\":{";
  for (const UnreadableSettingsEntry* entry : fresh) {
    if (!named.empty()) named += "; ";
    // The key as JSON text, so that a key with quotes or control characters reads unambiguously.
    named += json::Json(entry->key).dump(-1, ' ', false, json::Json::error_handler_t::replace) + " (" +
             entry->reason + ")";
    if (kept.back() != '{') kept += ",";
    kept += entry->member;
  }
  kept += "}}";
  std::string problem = "The settings file " + file_.string() + " holds " +
                        (fresh.size() == 1 ? std::string("a setting") : std::to_string(fresh.size()) + " settings") +
                        " that could not be read: " + named;
  try {
    const std::filesystem::path aside = files::writeAside(file_, kept, files::kPrivateFileMode);
    problem += ". " + std::string(fresh.size() == 1 ? "It was" : "They were") + " kept as " + aside.string() +
               ", and every other setting was read.";
    // The user's words for what was set aside where the setting has a name ("your Auto Apply queue").
    std::vector<std::string> userNames;
    std::size_t unnamed = 0;
    for (const UnreadableSettingsEntry* entry : fresh) {
      const auto name = settings_names::nameOf(entry->key);
      if (!name) {
        ++unnamed;
      } else if (std::find(userNames.begin(), userNames.end(), *name) == userNames.end()) {
        userNames.push_back(*name);
      }
    }
    std::string what;
    if (fresh.size() == 1) {
      what = userNames.empty() ? "One of your settings" : userNames.front();
    } else {
      what = "Some of your settings";
      if (!userNames.empty()) {
        what += " (";
        for (std::size_t index = 0; index < userNames.size(); ++index) what += (index ? ", " : "") + userNames[index];
        if (unnamed > 0) what += " and " + std::to_string(unnamed) + (unnamed == 1 ? " other" : " others");
        what += ")";
      }
    }
    if (!what.empty()) what[0] = static_cast<char>(g_ascii_toupper(what[0]));
    store_notices::post(what + " could not be read and Tavix goes on without " + (fresh.size() == 1 ? "it" : "them") +
                        "; every other setting was read. A copy was kept as " + aside.string());
    for (const UnreadableSettingsEntry* entry : fresh) setAsideMembers_.insert(entry->member);
  } catch (const files::FileError& error) {
    // Dropped from the file at the next save, they would be lost: nothing is saved instead.
    problem += ", nor kept aside (" + std::string(error.what()) +
               "); every other setting was read, and the settings will not be saved in this run.";
    saveRefusal_ = "settings that could not be read could not be kept aside";
    store_notices::post("Some of your settings could not be read nor copied aside, so Tavix keeps no change to "
                        "your settings until it is opened again. They are left as they are in " +
                        file_.string());
  }
  g_warning("%s", problem.c_str());
  loadProblem_ = loadProblem_ ? *loadProblem_ + " " + problem : problem;
}

void FileSettingsStorage::keepInPlace(const std::string& problem, std::string refusal) {
  loadProblem_ = problem + "; it is left as it is, and the settings start empty and will not be saved in this run.";
  g_warning("%s", loadProblem_->c_str());
  saveRefusal_ = std::move(refusal);
}

void FileSettingsStorage::save(const DefaultsChanges& changes) {
  std::lock_guard lock(mutex_);
  writeLocked(changes);
}

void FileSettingsStorage::writeLocked(const DefaultsChanges& changes) {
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
  const std::filesystem::path lockFile = this->lockFile();
  const files::UniqueFd lockFd = openLock(lockFile);
  lockWithin(lockFd.get(), lockFile.string(), lockTimeout_);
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
