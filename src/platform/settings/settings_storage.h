#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/settings/defaults_value.h"

namespace tavix {

// Where a UserDefaults keeps its entries. A store is read once, when the defaults first need it,
// and written whole after each change.
class SettingsStorage {
 public:
  virtual ~SettingsStorage() = default;
  // Never throws: whatever cannot be read comes back as an empty dictionary (see loadProblem()).
  [[nodiscard]] virtual DefaultsDictionary load() = 0;
  // Throws std::exception (files::FileError for the file store) when the entries cannot be kept.
  virtual void save(const DefaultsDictionary& values) = 0;
  // Why the last load() came back empty although something was there, for the log and for tests.
  [[nodiscard]] virtual std::optional<std::string> loadProblem() const { return std::nullopt; }
};

// Keeps the entries in memory only; for tests. `load()` returns what the last `save()` stored,
// so two UserDefaults over one storage behave like two launches over one file.
class MemorySettingsStorage final : public SettingsStorage {
 public:
  MemorySettingsStorage() = default;
  explicit MemorySettingsStorage(DefaultsDictionary initial) : values_(std::move(initial)) {}
  [[nodiscard]] DefaultsDictionary load() override;
  void save(const DefaultsDictionary& values) override;

 private:
  mutable std::mutex mutex_;
  DefaultsDictionary values_;
};

// The typed JSON file, {"format": 1, "values": {...}} (see encodeDefaultsDictionary), written
// atomically with mode 0600 in a folder created 0700.
//
// A file that cannot be read or parsed is renamed aside to "<name>.corrupt-<UTC time>" and the
// defaults start empty, so the user's old file survives for inspection and the next save does not
// overwrite it. If it cannot even be moved aside, saving is refused for the life of this storage.
class FileSettingsStorage final : public SettingsStorage {
 public:
  explicit FileSettingsStorage(std::filesystem::path file) : file_(std::move(file)) {}
  [[nodiscard]] DefaultsDictionary load() override;
  void save(const DefaultsDictionary& values) override;
  [[nodiscard]] std::optional<std::string> loadProblem() const override;

  [[nodiscard]] const std::filesystem::path& file() const noexcept { return file_; }

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::optional<std::string> loadProblem_;
  bool saveBlocked_ = false;
};

}  // namespace tavix
