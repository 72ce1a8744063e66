#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/settings/defaults_value.h"
#include "platform/settings/settings_storage.h"

namespace tavix {

// The answer of a typed getter: the key is absent, present with a value of another type, or
// present with a value of the asked type. Rules such as "a stored object that is not a Bool reads
// as true" need the middle case.
template <class T>
class DefaultsLookup {
 public:
  static DefaultsLookup absent() { return DefaultsLookup(State::absent, std::nullopt); }
  static DefaultsLookup otherType() { return DefaultsLookup(State::otherType, std::nullopt); }
  static DefaultsLookup found(T value) { return DefaultsLookup(State::found, std::move(value)); }

  [[nodiscard]] bool isAbsent() const noexcept { return state_ == State::absent; }
  [[nodiscard]] bool isOtherType() const noexcept { return state_ == State::otherType; }
  [[nodiscard]] bool hasValue() const noexcept { return state_ == State::found; }
  explicit operator bool() const noexcept { return hasValue(); }

  // Precondition: hasValue().
  [[nodiscard]] const T& value() const { return value_.value(); }
  [[nodiscard]] const T& operator*() const { return value(); }
  [[nodiscard]] const T* operator->() const { return &value(); }
  // The value, or `fallback` when absent or of another type.
  [[nodiscard]] T valueOr(T fallback) const { return hasValue() ? *value_ : std::move(fallback); }
  [[nodiscard]] const std::optional<T>& optional() const noexcept { return value_; }

 private:
  enum class State { absent, otherType, found };
  DefaultsLookup(State state, std::optional<T> value) : state_(state), value_(std::move(value)) {}
  State state_;
  std::optional<T> value_;
};

// The application's settings (the counterpart of UserDefaults): a typed key-value store, read from
// its storage once and kept in memory. A set or remove changes the memory at once and returns; the
// store's own writer thread then writes the changes over what the storage holds at that moment
// (keys that another copy of the application changed are kept), so no caller waits for the file,
// its lock or its sync. Changes made while a write runs go out together in the next one; flush()
// waits for them, and the destructor writes what is still pending before it returns. Safe to use
// from any thread.
//
// A write that fails keeps the new value in memory (reads stay consistent for this run), logs a
// warning and is reported by lastSaveError(); the next successful write stores every change since.
// The first failure of a store is also posted as a notice for the user (store_notices.h), once,
// naming the keys whose changes were not kept.
// A value nested deeper than kMaxDefaultsNesting is refused by set() at once (reported the same
// way until the next change) and changes nothing.
class UserDefaults {
 public:
  explicit UserDefaults(std::unique_ptr<SettingsStorage> storage);
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;
  ~UserDefaults();

  // The process's settings over $XDG_CONFIG_HOME/Tavix/defaults.json, made on first use (the
  // environment is read then). Tests replace it with setStandard().
  [[nodiscard]] static UserDefaults& standard();
  [[nodiscard]] static std::shared_ptr<UserDefaults> standardShared();
  static void setStandard(std::shared_ptr<UserDefaults> defaults);
  // A fresh in-memory store, for tests.
  [[nodiscard]] static std::shared_ptr<UserDefaults> inMemory(DefaultsDictionary initial = {});
  // Where standard() keeps its file.
  [[nodiscard]] static std::filesystem::path standardFile();

  [[nodiscard]] std::optional<DefaultsValue> object(std::string_view key) const;
  [[nodiscard]] DefaultsLookup<bool> boolean(std::string_view key) const;
  [[nodiscard]] DefaultsLookup<std::int64_t> integer(std::string_view key) const;
  [[nodiscard]] DefaultsLookup<double> floating(std::string_view key) const;
  [[nodiscard]] DefaultsLookup<std::string> string(std::string_view key) const;
  [[nodiscard]] DefaultsLookup<DefaultsData> data(std::string_view key) const;
  [[nodiscard]] DefaultsLookup<DefaultsArray> array(std::string_view key) const;
  [[nodiscard]] DefaultsLookup<DefaultsDictionary> dictionary(std::string_view key) const;
  [[nodiscard]] DefaultsDictionary dictionaryRepresentation() const;

  void set(std::string_view key, DefaultsValue value);
  void remove(std::string_view key);

  // Waits until every change made so far has been written, or its write has failed.
  void flush();

  // Why the last change was refused, or else why the last write that ended failed; it does not
  // wait for the writes in flight (flush() first for the outcome of every change so far).
  [[nodiscard]] std::optional<std::string> lastSaveError() const;
  // Why the stored settings could not be read at load, when that happened.
  [[nodiscard]] std::optional<std::string> loadProblem() const;

 private:
  template <class T>
  DefaultsLookup<T> lookup(std::string_view key) const;
  const DefaultsDictionary& loadedLocked() const;
  // Hands the changes in unsaved_ to the writer thread, starting it the first time.
  void saveLocked();
  void flushLocked(std::unique_lock<std::mutex>& lock) const;
  void writeChanges();
  [[nodiscard]] std::vector<std::string> unsavedKeysLocked() const;
  [[nodiscard]] static std::string saveFailureNotice(const std::string& failure, const std::vector<std::string>& keys);

  std::unique_ptr<SettingsStorage> storage_;
  mutable std::mutex mutex_;
  mutable std::optional<DefaultsDictionary> values_;
  DefaultsChanges unsaved_;  // changes not yet written (or whose write failed)
  std::optional<std::string> lastSaveError_;
  std::optional<std::string> refusedChange_;  // the last change, when set() refused it
  std::uint64_t requested_ = 0;  // counts the changes handed to the writer
  std::uint64_t written_ = 0;    // the count the writer has dealt with
  bool stopping_ = false;
  bool saveFailureSaid_ = false;  // the notice of a failed write was posted
  std::condition_variable changed_;        // the writer waits on it for changes
  mutable std::condition_variable saved_;  // flush() waits on it for the writer
  std::thread writer_;
};

}  // namespace tavix
