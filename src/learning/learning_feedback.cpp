// Recording events, the verdicts on proposals and the screenshot frames of the learning store.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "learning/browser_learning_store.h"
#include "platform/crypto/random.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

constexpr auto kFeedbackPoll = std::chrono::milliseconds(150);

std::int64_t clampToGrid(std::int64_t value) { return std::clamp<std::int64_t>(value, 0, 1000); }

std::optional<std::string> trimmedNote(const std::string& note) {
  std::string trimmed = text::trimWhitespaceAndNewlines(learning::validText(note));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

}  // namespace

std::filesystem::path BrowserLearningStore::saveFrame(const std::string& jpeg, const std::string& id) {
  const auto name = learning::canonicalUuid(id);
  if (!name) throw std::invalid_argument("A frame is named by a UUID, not \"" + id + "\".");
  const std::filesystem::path file = framesDirectory_ / (*name + ".jpg");
  files::writeAtomically(file, jpeg, files::kPrivateFileMode);
  (void)::chmod(file.c_str(), files::kPrivateFileMode);
  pruneFrames(kMaxFrames);
  return file;
}

void BrowserLearningStore::pruneFrames(std::size_t keeping) const {
  struct Entry {
    std::filesystem::path path;
    std::optional<std::filesystem::file_time_type> modified;
  };
  std::vector<Entry> entries;
  std::error_code error;
  std::filesystem::directory_iterator listing(framesDirectory_, error);
  if (error) return;
  for (const auto& item : listing) {
    const std::string name = item.path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code dateError;
    // The entry's own date: a symbolic link is not followed.
    const auto status = std::filesystem::symlink_status(item.path(), dateError);
    std::optional<std::filesystem::file_time_type> modified;
    if (!dateError && status.type() != std::filesystem::file_type::symlink) {
      const auto time = std::filesystem::last_write_time(item.path(), dateError);
      if (!dateError) modified = time;
    }
    entries.push_back({item.path(), modified});
  }
  if (entries.size() <= keeping) return;
  // Oldest first; an entry without a date counts as the most distant past; equal dates by name.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.modified.has_value() != b.modified.has_value()) return !a.modified.has_value();
    if (a.modified && *a.modified != *b.modified) return *a.modified < *b.modified;
    return a.path < b.path;
  });
  const std::size_t excess = entries.size() - keeping;
  for (std::size_t index = 0; index < excess; ++index) {
    std::error_code removeError;
    std::filesystem::remove(entries[index].path, removeError);
  }
}

std::string BrowserLearningStore::record(const Job& job, std::int64_t step, std::string phase, std::string state,
                                         std::string action, std::string rationale, std::string context,
                                         std::optional<std::string> model, std::optional<std::string> thinkingLevel,
                                         std::optional<std::string> modelOutput,
                                         std::optional<std::string> modelThought,
                                         std::optional<std::string> screenshotPath,
                                         std::optional<std::int64_t> proposedX,
                                         std::optional<std::int64_t> proposedY) {
  BrowserLearningEvent event;
  event.id = crypto::randomUuid();
  event.timestamp = currentDate();
  using learning::validText;
  event.jobID = validText(job.id);
  event.jobTitle = validText(job.displayTitle());
  event.company = validText(job.company);
  event.step = step;
  event.phase = validText(std::move(phase));
  event.state = validText(std::move(state));
  event.action = validText(std::move(action));
  event.rationale = validText(std::move(rationale));
  event.context = validText(std::move(context));
  event.model = validText(std::move(model));
  event.thinkingLevel = validText(std::move(thinkingLevel));
  event.modelOutput = validText(std::move(modelOutput));
  event.modelThought = validText(std::move(modelThought));
  event.screenshotPath = validText(std::move(screenshotPath));
  event.proposedX = proposedX;
  event.proposedY = proposedY;
  const std::string id = event.id;
  events.modify([&](std::vector<BrowserLearningEvent>& list) {
    list.push_back(std::move(event));
    if (list.size() > kMaxEvents) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(kMaxEvents));
  });
  persist();
  return id;
}

void BrowserLearningStore::beginFeedback(const std::string& id) {
  if (!learningMode()) return;
  const auto& list = events.get();
  if (std::none_of(list.begin(), list.end(), [&](const auto& event) { return event.id == id; })) return;
  awaitingFeedbackID = id;
  defaults_->set(awaitingFeedbackKey, DefaultsValue(id));
}

Task<BrowserLearningFeedback> BrowserLearningStore::awaitFeedback(std::string id) {
  beginFeedback(id);
  while (learningMode()) {
    co_await checkCancellation();
    if (auto verdict = feedback(id)) co_return *verdict;
    co_await sleepFor(kFeedbackPoll);
  }
  co_return BrowserLearningFeedback{1, false};
}

std::optional<BrowserLearningFeedback> BrowserLearningStore::feedback(const std::string& id) const {
  for (const auto& event : events.get()) {
    if (event.id != id) continue;
    if (!event.reward) return std::nullopt;
    return BrowserLearningFeedback{*event.reward, event.correctedX.has_value()};
  }
  return std::nullopt;
}

template <class Mutation>
void BrowserLearningStore::update(const std::string& id, Mutation mutation) {
  const auto& list = events.get();
  const auto found = std::find_if(list.begin(), list.end(), [&](const auto& event) { return event.id == id; });
  if (found == list.end()) return;
  const auto index = static_cast<std::size_t>(found - list.begin());
  events.modify([&](std::vector<BrowserLearningEvent>& copy) { mutation(copy[index]); });
  persist();
}

void BrowserLearningStore::markCorrect(const std::string& id) {
  update(id, [](BrowserLearningEvent& event) {
    event.reward = 1;
    event.correction = std::nullopt;
  });
  if (awaitingFeedbackID.get() == id) awaitingFeedbackID = std::nullopt;
  if (correctionCaptureID.get() == id) correctionCaptureID = std::nullopt;
  clearAwaitingKey();
}

void BrowserLearningStore::armCorrection(const std::string& id, const std::string& note) {
  if (awaitingFeedbackID.get() != id) return;
  update(id, [&](BrowserLearningEvent& event) { event.correction = trimmedNote(note); });
  correctionCaptureID = id;
}

std::optional<std::string> BrowserLearningStore::captureCorrection(const std::string& label, std::int64_t x,
                                                                   std::int64_t y) {
  const auto armed = correctionCaptureID.get();
  if (!armed) return std::nullopt;
  const std::string choice = "User chose " + (text::isBlank(label) ? std::string("browser control") : learning::validText(label));
  update(*armed, [&](BrowserLearningEvent& event) {
    event.reward = -1;
    std::vector<std::string> parts;
    if (event.correction && !text::isBlank(*event.correction)) parts.push_back(*event.correction);
    parts.push_back(choice);
    std::string joined;
    for (const auto& part : parts) joined += (joined.empty() ? "" : " · ") + part;
    event.correction = joined;
    event.correctedX = clampToGrid(x);
    event.correctedY = clampToGrid(y);
  });
  correctionCaptureID = std::nullopt;
  awaitingFeedbackID = std::nullopt;
  clearAwaitingKey();
  return armed;
}

void BrowserLearningStore::rejectAndStop(const std::string& id, const std::string& note) {
  update(id, [&](BrowserLearningEvent& event) {
    event.reward = -1;
    event.correction = trimmedNote(note).value_or("Rejected by user");
  });
  correctionCaptureID = std::nullopt;
  awaitingFeedbackID = std::nullopt;
  clearAwaitingKey();
}

}  // namespace tavix
