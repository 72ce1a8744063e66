#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings/defaults_value.h"

namespace tavix {

struct UnreadableSettingsEntry;

// What the user calls the settings whose keys start with a prefix ("your Auto Apply queue"), for
// the notices that name what was set aside. Any thread; registered before the settings are read.
namespace settings_names {
void nameKeys(std::string prefix, std::string name);
// The name of the longest registered prefix of `key`, else none.
[[nodiscard]] std::optional<std::string> nameOf(std::string_view key);
}  // namespace settings_names

// Changes to write: a value to store under its key, or nullopt to remove the key.
using DefaultsChanges = std::map<std::string, std::optional<DefaultsValue>>;

// Where a UserDefaults keeps its entries. A store is read once, when the defaults first need it;
// each change is then written over what is stored at that moment, so that another copy of the
// application writing other keys of the same store loses nothing.
class SettingsStorage {
 public:
  virtual ~SettingsStorage() = default;
  // Never throws: whatever cannot be read comes back as an empty dictionary (see loadProblem()).
  [[nodiscard]] virtual DefaultsDictionary load() = 0;
  // Applies `changes` to the stored entries. Throws std::exception (files::FileError for the file
  // store) when they cannot be kept; nothing is then written.
  virtual void save(const DefaultsChanges& changes) = 0;
  // What the last load() found that it could not read, and what became of it, for the log and for
  // tests.
  [[nodiscard]] virtual std::optional<std::string> loadProblem() const { return std::nullopt; }
};

// Keeps the entries in memory only; for tests. `load()` returns what the saves so far stored, so
// two UserDefaults over one storage behave like two copies of the application over one file.
class MemorySettingsStorage final : public SettingsStorage {
 public:
  MemorySettingsStorage() = default;
  explicit MemorySettingsStorage(DefaultsDictionary initial) : values_(std::move(initial)) {}
  [[nodiscard]] DefaultsDictionary load() override;
  void save(const DefaultsChanges& changes) override;

 private:
  mutable std::mutex mutex_;
  DefaultsDictionary values_;
};

// The typed JSON file, {"format": 1, "values": {...}} (see encodeDefaultsDictionary), written
// atomically with mode 0600 in a folder created 0700. A save holds an flock on "<name>.lock" beside
// it while it re-reads the file, applies its changes and writes the result. It waits for that lock
// at most `lockTimeout`: when another process holds it longer, the save fails with an error that
// says so and writes nothing. What stands at the lock's path that is no regular file (a folder, a
// symbolic link) is set aside as "<name>.lock.corrupt-<UTC time>" and the lock made anew.
//
// load() first gives the folder 0700 and every file in it 0600, whatever older builds left, and
// removes the temporaries of killed saves: all of them while it can take the lock, else those not
// changed for files::kStaleTemporaryAge (a live save's temporary is never that old).
//
// What load() finds damaged, and a file it must leave as it is, is also posted as a notice for the
// user (store_notices.h), naming where the copy lies.
//
// What load() finds at the path decides what happens to it:
//  - nothing: the defaults start empty;
//  - a file that cannot be read at the moment (too many open files, no permission, an I/O error):
//    it is left where it is, the defaults start empty and saving is refused for the life of this
//    storage, so a passing failure never costs the user's settings;
//  - a file of a later format (a whole-number "format" above 1): kept as it is, not overwritten;
//    the defaults start empty and saving is refused likewise;
//  - a settings file in which some entries cannot be read (of an unknown form, or nested too
//    deeply): every other entry is read; the unreadable ones are copied, each member byte for
//    byte as the file holds it, into a settings file of their own beside it,
//    "<name>.corrupt-<UTC time>", and leave the settings file (loadProblem() names them and that
//    file). If they cannot be copied aside, saving is refused, so that no save drops them;
//  - anything else that is not a settings file of this format (not JSON, nested too deeply, no
//    "format", no "values" object, or not a regular file of at most kMaxFileSize bytes: a
//    symbolic link, a FIFO, a folder): renamed aside to "<name>.corrupt-<UTC time>" and the
//    defaults start empty, so the old file survives for inspection and the next save does not
//    overwrite it. If it cannot even be moved aside, saving is refused as well.
// The path is opened without following a symbolic link and without waiting on a FIFO.
class FileSettingsStorage final : public SettingsStorage {
 public:
  // The largest file read, and written: far above what settings hold, small enough to read at once.
  static constexpr std::size_t kMaxFileSize = std::size_t{64} << 20;

  // How long a save waits for another holder of the settings lock.
  static constexpr std::chrono::milliseconds kLockTimeout{10'000};

  explicit FileSettingsStorage(std::filesystem::path file, std::chrono::milliseconds lockTimeout = kLockTimeout)
      : file_(std::move(file)), lockTimeout_(lockTimeout) {}
  [[nodiscard]] DefaultsDictionary load() override;
  void save(const DefaultsChanges& changes) override;
  [[nodiscard]] std::optional<std::string> loadProblem() const override;

  [[nodiscard]] const std::filesystem::path& file() const noexcept { return file_; }
  // "<name>.lock" beside the file.
  [[nodiscard]] std::filesystem::path lockFile() const { return file_.string() + ".lock"; }

 private:
  // Gives the folder and the files in it the private modes, and removes what killed saves left.
  void prepareFolder() const;
  // Reads the file; one that cannot be used is moved aside, or left in place with saving refused.
  DefaultsDictionary readLocked();
  // Re-reads the file under the settings lock, applies `changes` and writes the result.
  void writeLocked(const DefaultsChanges& changes);
  // Copies the entries not yet kept aside by this storage into a file beside the settings.
  void setAsideUnreadable(const std::vector<UnreadableSettingsEntry>& entries);
  // Records a file left where it is: the problem for loadProblem(), the refusal for every save.
  void keepInPlace(const std::string& problem, std::string refusal);

  std::filesystem::path file_;
  std::chrono::milliseconds lockTimeout_;
  mutable std::mutex mutex_;
  std::optional<std::string> loadProblem_;
  std::optional<std::string> saveRefusal_;  // why saving is refused for the life of this storage
  std::set<std::string> setAsideMembers_;     // the unreadable entries already copied aside
};

}  // namespace tavix
