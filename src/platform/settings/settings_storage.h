#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/settings/defaults_value.h"

namespace tavix {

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
  // Why the last load() came back empty although something was there, for the log and for tests.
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
// it while it re-reads the file, applies its changes and writes the result.
//
// A file that cannot be read or parsed is renamed aside to "<name>.corrupt-<UTC time>" and the
// defaults start empty, so the user's old file survives for inspection and the next save does not
// overwrite it. If it cannot even be moved aside, saving is refused for the life of this storage.
class FileSettingsStorage final : public SettingsStorage {
 public:
  explicit FileSettingsStorage(std::filesystem::path file) : file_(std::move(file)) {}
  [[nodiscard]] DefaultsDictionary load() override;
  void save(const DefaultsChanges& changes) override;
  [[nodiscard]] std::optional<std::string> loadProblem() const override;

  [[nodiscard]] const std::filesystem::path& file() const noexcept { return file_; }

 private:
  // Reads the file; one that cannot be used is moved aside (or, failing that, blocks saving).
  DefaultsDictionary readLocked();

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::optional<std::string> loadProblem_;
  bool saveBlocked_ = false;
};

}  // namespace tavix
