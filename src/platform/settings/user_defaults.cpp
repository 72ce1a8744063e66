/*
 * Holds a dictionary of settings in memory and passes changes to one writer thread. The first
 * access fills values_ from the storage. Setters then alter values_ and unsaved_ under mutex_,
 * raise requested_ and wake the writer. The writer copies unsaved_, saves that copy with the mutex
 * released, and brings written_ up to the count it took, which is what flush() waits for. Methods
 * whose names end in Locked rely on the caller holding mutex_.
 */
#include "platform/settings/user_defaults.h"

#include <glib.h>

#include "platform/files/store_notices.h"
#include "platform/folders/folders.h"

namespace tavix {
namespace {

// A function-local static is built on first use, so code running during static initialization can
// already ask for the standard store.
std::mutex& standardMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<UserDefaults>& standardSlot() {
  static std::shared_ptr<UserDefaults> slot;
  return slot;
}

}  // namespace

UserDefaults::UserDefaults(std::unique_ptr<SettingsStorage> storage) : storage_(std::move(storage)) {}

UserDefaults::~UserDefaults() {
  {
    // Set under the mutex so that the writer cannot miss it between testing its wait condition and
    // going to sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // The join must end before members are destroyed, because the thread uses them. A store that
  // never had a change has no thread.
  if (writer_.joinable()) writer_.join();  // the writer first writes what is still pending
}

std::filesystem::path UserDefaults::standardFile() { return folders::applicationConfig() / "defaults.json"; }

// Looking and creating happen under one lock, so two first callers get the same store. After
// setStandard(nullptr) the next call makes a file-backed one again.
std::shared_ptr<UserDefaults> UserDefaults::standardShared() {
  std::lock_guard lock(standardMutex());
  auto& slot = standardSlot();
  if (!slot) {
    slot = std::make_shared<UserDefaults>(std::make_unique<FileSettingsStorage>(standardFile()));
  }
  return slot;
}

UserDefaults& UserDefaults::standard() {
  // The slot keeps the object alive until it is replaced; callers that may outlive a replacement
  // hold standardShared() instead.
  return *standardShared();
}

void UserDefaults::setStandard(std::shared_ptr<UserDefaults> defaults) {
  std::lock_guard lock(standardMutex());
  // If the slot was the last owner, the old store is destroyed here, and its destructor waits for
  // its pending writes.
  standardSlot() = std::move(defaults);
}

std::shared_ptr<UserDefaults> UserDefaults::inMemory(DefaultsDictionary initial) {
  return std::make_shared<UserDefaults>(std::make_unique<MemorySettingsStorage>(std::move(initial)));
}

// The returned reference is only good while mutex_ is held. If load() throws, values_ stays empty
// and the next access loads again.
const DefaultsDictionary& UserDefaults::loadedLocked() const {
  if (!values_) {
    values_ = storage_->load();
  }
  return *values_;
}

std::optional<DefaultsValue> UserDefaults::object(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const DefaultsDictionary& values = loadedLocked();
  const auto entry = values.find(std::string(key));
  if (entry == values.end()) {
    return std::nullopt;
  }
  // Returned as a copy, since the entry may change once the lock is released.
  return entry->second;
}

template <class T>
DefaultsLookup<T> UserDefaults::lookup(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const DefaultsDictionary& values = loadedLocked();
  const auto entry = values.find(std::string(key));
  if (entry == values.end()) {
    return DefaultsLookup<T>::absent();
  }
  // A null pointer here is what separates a value of another type from a missing key.
  if (const T* value = entry->second.as<T>()) {
    return DefaultsLookup<T>::found(*value);
  }
  return DefaultsLookup<T>::otherType();
}

DefaultsLookup<bool> UserDefaults::boolean(std::string_view key) const { return lookup<bool>(key); }
DefaultsLookup<std::int64_t> UserDefaults::integer(std::string_view key) const { return lookup<std::int64_t>(key); }
DefaultsLookup<double> UserDefaults::floating(std::string_view key) const { return lookup<double>(key); }
DefaultsLookup<std::string> UserDefaults::string(std::string_view key) const { return lookup<std::string>(key); }
DefaultsLookup<DefaultsData> UserDefaults::data(std::string_view key) const { return lookup<DefaultsData>(key); }
DefaultsLookup<DefaultsArray> UserDefaults::array(std::string_view key) const { return lookup<DefaultsArray>(key); }
DefaultsLookup<DefaultsDictionary> UserDefaults::dictionary(std::string_view key) const {
  return lookup<DefaultsDictionary>(key);
}

DefaultsDictionary UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  return loadedLocked();
}

void UserDefaults::set(std::string_view key, DefaultsValue value) {
  std::lock_guard lock(mutex_);
  // Tested before anything is touched, so a refused value leaves the key's earlier value in place,
  // in memory and in the pending changes.
  if (!isWithinDefaultsNesting(value)) {
    // Kept as a change it would fail every later save too; so it is not kept at all. Reported on
    // its own, so that no write in flight clears the report.
    refusedChange_ = "The value for \"" + std::string(key) + "\" nests more than " +
                     std::to_string(kMaxDefaultsNesting) + " levels deep and is not stored.";
    g_warning("%s", refusedChange_->c_str());
    return;
  }
  refusedChange_.reset();
  // Must come first: values_ is an empty optional until the load, and the next line dereferences
  // it.
  loadedLocked();
  (*values_)[std::string(key)] = value;
  // There is one entry per key, so setting a key twice before a write sends only the later value.
  unsaved_[std::string(key)] = std::move(value);
  saveLocked();
}

void UserDefaults::remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  refusedChange_.reset();
  loadedLocked();
  // Written even when this copy never saw the key: another copy may have stored it meanwhile.
  values_->erase(std::string(key));
  // An entry holding nullopt means "delete this key"; a key with no entry is simply unchanged.
  unsaved_[std::string(key)] = std::nullopt;
  saveLocked();
}

void UserDefaults::saveLocked() {
  ++requested_;
  // A thread started here first blocks on mutex_, which the caller still holds, so it sees the
  // raised count.
  if (!writer_.joinable()) writer_ = std::thread([this] { writeChanges(); });
  changed_.notify_all();
}

void UserDefaults::writeChanges() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Comparing the counts also catches changes made during a save, when nobody was waiting for
    // the notification.
    changed_.wait(lock, [&] { return stopping_ || written_ != requested_; });
    if (written_ == requested_) return;  // stopping, and nothing is pending
    // Count and changes are taken under the same lock, so they match. With requested_ at 3, a set
    // during the save makes it 4; written_ becomes 3 and the loop runs again.
    const std::uint64_t target = requested_;
    const DefaultsChanges changes = unsaved_;
    lock.unlock();
    std::optional<std::string> failure;
    try {
      storage_->save(changes);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    lock.lock();
    if (failure) {
      // unsaved_ is left alone on failure, so the next write carries these changes too.
      lastSaveError_ = failure;
      g_warning("Settings could not be saved: %s", failure->c_str());
      if (!saveFailureSaid_) {
        saveFailureSaid_ = true;
        store_notices::post(saveFailureNotice(*failure, unsavedKeysLocked()));
      }
    } else {
      // What changed again meanwhile stays for the next write.
      for (const auto& [key, value] : changes) {
        const auto pending = unsaved_.find(key);
        // Compared by value: a key changed and then set back to what was just written counts as
        // saved.
        if (pending != unsaved_.end() && pending->second == value) unsaved_.erase(pending);
      }
      lastSaveError_.reset();
    }
    // Advanced after a failure as well; otherwise flush() would wait forever and the loop would
    // retry without pause.
    written_ = target;
    saved_.notify_all();
  }
}

std::vector<std::string> UserDefaults::unsavedKeysLocked() const {
  std::vector<std::string> keys;
  for (const auto& [key, value] : unsaved_) keys.push_back(key);
  return keys;
}

std::string UserDefaults::saveFailureNotice(const std::string& failure, const std::vector<std::string>& keys) {
  std::string named;
  // The separator is added only once a name is there, so keys a and b give "a, b".
  for (const auto& key : keys) named += (named.empty() ? "" : ", ") + key;
  return "Tavix could not save your settings, and changes made now are lost when it quits. Not kept: " +
         (named.empty() ? std::string("no setting yet") : named) + ". (" + failure + ")";
}

void UserDefaults::flushLocked(std::unique_lock<std::mutex>& lock) const {
  // Fixed at the call, so later changes do not prolong the wait. The writer may jump from 2 to 5
  // and pass a target of 3, hence >= in the test.
  const std::uint64_t target = requested_;
  saved_.wait(lock, [&] { return written_ >= target; });
}

void UserDefaults::flush() {
  std::unique_lock lock(mutex_);
  flushLocked(lock);
}

std::optional<std::string> UserDefaults::lastSaveError() const {
  std::lock_guard lock(mutex_);
  return refusedChange_ ? refusedChange_ : lastSaveError_;
}

std::optional<std::string> UserDefaults::loadProblem() const {
  std::lock_guard lock(mutex_);
  // Forces the load, so the answer is meaningful even before the first read of a key.
  loadedLocked();
  return storage_->loadProblem();
}

}  // namespace tavix
