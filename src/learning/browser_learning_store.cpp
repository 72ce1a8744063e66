#include "learning/browser_learning_store.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/files/files.h"
#include "platform/files/store_notices.h"
#include "platform/folders/folders.h"
#include "platform/json/foundation_writer.h"

namespace tavix {

namespace {

// The stores alive in this process, by folder.
std::map<std::filesystem::path, std::weak_ptr<BrowserLearningStore>>& registry() {
  static std::map<std::filesystem::path, std::weak_ptr<BrowserLearningStore>> stores;
  return stores;
}

std::filesystem::path registryKey(const std::filesystem::path& folder) {
  std::error_code error;
  auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, error), error);
  if (error) resolved = std::filesystem::absolute(folder).lexically_normal();
  // "…/Learning/" and "…/Learning" are one folder.
  if (!resolved.has_filename() && resolved.has_parent_path()) resolved = resolved.parent_path();
  return resolved;
}

// Errors that say what stands at the path is not an events file at all (as opposed to a file that
// cannot be read right now).
bool isForeignItem(const files::FileError& error) {
  if (dynamic_cast<const files::RefusedFile*>(&error) != nullptr) return true;
  return error.code() == ELOOP;  // a symbolic link, which is not followed
}

}  // namespace

std::filesystem::path BrowserLearningStore::defaultDirectory() {
  return folders::applicationSupport() / "VornApply" / "Learning";
}

std::shared_ptr<BrowserLearningStore> BrowserLearningStore::forFolder(std::optional<std::filesystem::path> baseDirectory,
                                                                      std::shared_ptr<UserDefaults> defaults) {
  const std::filesystem::path folder = baseDirectory ? *baseDirectory : defaultDirectory();
  auto& stores = registry();
  const auto key = registryKey(folder);
  if (auto existing = stores[key].lock()) return existing;
  for (auto it = stores.begin(); it != stores.end();) it = it->second.expired() ? stores.erase(it) : std::next(it);
  auto store = std::make_shared<BrowserLearningStore>(Passkey{}, folder, std::move(defaults));
  stores[key] = store;
  return store;
}

BrowserLearningStore::BrowserLearningStore(Passkey, std::filesystem::path directory,
                                           std::shared_ptr<UserDefaults> defaults)
    : defaults_(std::move(defaults)),
      directory_(std::move(directory)),
      eventsURL_(directory_ / kEventsFileName),
      sftURL_(directory_ / kSupervisedFileName),
      preferenceURL_(directory_ / kPreferenceFileName),
      framesDirectory_(directory_ / kFramesFolderName) {
  // Learning mode is on unless the setting holds a Boolean false; reading it writes nothing.
  const auto stored = defaults_->boolean(learningModeKey);
  learningMode_.set(stored.hasValue() ? stored.value() : true);
  prepareDirectory();
  // What older builds left too open, and the temporaries of killed writes.
  files::prepareStoreFolder(directory_, [](std::string_view name) {
    return name == kEventsFileName || name == kSupervisedFileName || name == kPreferenceFileName ||
           name.ends_with(".jpg");
  });
  load();
  // The waiting proposal survives a restart only while it can still be approved.
  bool restored = false;
  if (learningMode()) {
    const auto saved = defaults_->string(awaitingFeedbackKey);
    const auto id = saved.hasValue() ? learning::canonicalUuid(saved.value()) : std::nullopt;
    if (id) {
      const auto& list = events.get();
      const auto found = std::find_if(list.begin(), list.end(), [&](const auto& event) { return event.id == *id; });
      if (found != list.end() && !found->reward && found->state == "guard-approved") {
        awaitingFeedbackID = *id;
        restored = true;
      }
    }
  }
  if (!restored) defaults_->remove(awaitingFeedbackKey);
}

BrowserLearningStore::~BrowserLearningStore() = default;

void BrowserLearningStore::prepareDirectory() const {
  // Each step runs whether or not the one before it worked.
  try {
    files::createDirectories(framesDirectory_, files::kPrivateFolderMode);
  } catch (const std::exception&) {
  }
  (void)::chmod(directory_.c_str(), files::kPrivateFolderMode);
  (void)::chmod(framesDirectory_.c_str(), files::kPrivateFolderMode);
}

void BrowserLearningStore::load() {
  std::optional<std::string> text;
  try {
    text = files::readFileIfExists(eventsURL_, kMaxEventsFileBytes, /*noFollow=*/true);
  } catch (const files::FileError& error) {
    if (isForeignItem(error)) {
      setAsideEventsFile(error.what());
    } else {
      // It may be a good file this process cannot read now: it is not replaced.
      savesRefused_ = true;
      loadProblem_ = "The learning events file could not be read (" + std::string(error.what()) +
                     "); it is left as it is and this run does not save learning events.";
      g_warning("%s", loadProblem_->c_str());
      store_notices::post("The learning records could not be read just now, so learning starts with no events and "
                          "none of this run's are saved. The file is left as it is: " +
                          eventsURL_.string());
    }
    return;
  }
  if (!text) return;
  json::Json document;
  try {
    document = json::parse(*text);
  } catch (const std::exception& error) {
    setAsideEventsFile(error.what());
    return;
  }
  if (document.is_object()) {
    const auto format = document.find("format");
    if (format != document.end() && format->is_number_integer() && format->get<std::int64_t>() > kEventsFormat) {
      savesRefused_ = true;
      loadProblem_ = "The learning events file was written by a later version (format " +
                     std::to_string(format->get<std::int64_t>()) +
                     "); it is left as it is and this run does not save learning events.";
      g_warning("%s", loadProblem_->c_str());
      store_notices::post("The learning records were saved by a newer version of Tavix, so this one starts with no "
                          "events and saves none. The file is left as it is: " +
                          eventsURL_.string());
      return;
    }
    setAsideEventsFile("it is not a list of events");
    return;
  }
  if (!document.is_array()) {
    setAsideEventsFile("it is not a list of events");
    return;
  }
  std::vector<BrowserLearningEvent> loaded;
  loaded.reserve(document.size());
  try {
    for (std::size_t index = 0; index < document.size(); ++index) {
      try {
        loaded.push_back(BrowserLearningEvent::fromJson(document[index]));
      } catch (json::DecodingError& error) {
        error.prependIndex(index);
        throw;
      }
    }
  } catch (const json::DecodingError& error) {
    setAsideEventsFile(error.what());
    return;
  }
  if (loaded.size() > kMaxEvents) loaded.erase(loaded.begin(), loaded.end() - static_cast<std::ptrdiff_t>(kMaxEvents));
  events = std::move(loaded);
}

void BrowserLearningStore::setAsideEventsFile(const std::string& reason) {
  std::filesystem::path aside;
  try {
    aside = files::setAside(eventsURL_);
  } catch (const std::exception& error) {
    savesRefused_ = true;
    loadProblem_ = "The learning events file could not be read (" + reason + ") nor set aside (" + error.what() +
                   "); it is left as it is and this run does not save learning events.";
    g_warning("%s", loadProblem_->c_str());
    store_notices::post("The learning records could not be read nor moved out of the way, so learning starts with "
                        "no events and none of this run's are saved. The damaged file is left as it is: " +
                        eventsURL_.string());
    return;
  }
  DefaultsArray named = defaults_->array(setAsideKey).valueOr(DefaultsArray{});
  const DefaultsValue entry(aside.string());
  named.push_back(entry);
  defaults_->set(setAsideKey, std::move(named));
  loadProblem_ = "The learning events file could not be read (" + reason + "); it was kept as " + aside.string() +
                 " and learning starts with no events.";
  g_warning("%s", loadProblem_->c_str());
  store_notices::post("The learning records could not be read, so learning starts with no events. A copy was kept "
                      "as " +
                      aside.string());
}

void BrowserLearningStore::persist() {
  if (savesRefused_) return;
  prepareDirectory();
  std::optional<std::string> text;
  try {
    json::OrderedJson array = json::OrderedJson::array();
    for (const auto& event : events.get()) array.push_back(event.toJson());
    text = json::dumpFoundation(array);
  } catch (const std::exception&) {
  }
  if (text) {
    try {
      files::writeAtomically(eventsURL_, *text, files::kPrivateFileMode);
    } catch (const std::exception&) {
    }
  }
  writeExports();
}

void BrowserLearningStore::setLearningMode(bool on) {
  learningMode_ = on;
  defaults_->set(learningModeKey, DefaultsValue(on));
  if (!on) {
    awaitingFeedbackID = std::nullopt;
    correctionCaptureID = std::nullopt;
    defaults_->remove(awaitingFeedbackKey);
  }
}

std::vector<BrowserLearningEvent> BrowserLearningStore::recentEvents() const {
  const auto& list = events.get();
  const std::size_t count = std::min(list.size(), kRecentEvents);
  return {list.rbegin(), list.rbegin() + static_cast<std::ptrdiff_t>(count)};
}

std::optional<BrowserLearningEvent> BrowserLearningStore::awaitingFeedbackEvent() const {
  const auto& waiting = awaitingFeedbackID.get();
  if (!waiting) return std::nullopt;
  for (const auto& event : events.get()) {
    if (event.id == *waiting) return event;
  }
  return std::nullopt;
}

void BrowserLearningStore::clearAwaitingKey() { defaults_->remove(awaitingFeedbackKey); }

}  // namespace tavix
