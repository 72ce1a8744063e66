// BrowserLearningStore: the model object of learning mode. It holds the learning events (oldest
// first, at most 500), saves them in the learning folder and reads them back when it is made, keeps
// the learning-mode setting and the proposal still waiting for the user's verdict, records
// proposals and verdicts with their screenshot frames, tells when autopilot may take over, and
// rebuilds the two training exports after every save.
//
// One store per learning folder: `forFolder` hands every browser of the application the same store
// for the same folder (a registry keyed by the folder), so no store's save replaces events another
// one recorded. The store takes itself to be the only writer of its folder within the process.
//
// Files (folders 0700, files 0600 from their creation, each written atomically):
//   browser-rl-events.json     a compact JSON array of the events
//   ui-tars-sft.jsonl          supervised training lines
//   ui-tars-preferences.jsonl  preference training lines
//   frames/<UUID>.jpg          screenshots the proposals were made on, at most 250, oldest removed first
// An events file that cannot be decoded (or is no regular file: a symbolic link, a folder, one over
// the size limit) is set aside byte for byte as "<name>.corrupt-<UTC time>"; its path is added to
// the settings under `setAsideKey` and named by `loadProblem()`, and the store starts empty. A
// file this version cannot read now (no permission, too many open files), one it could not set
// aside, and one a later version wrote (a JSON object whose "format" is above 1) are left as they
// are, and the store writes nothing into the folder but frames for the rest of its life. Each of
// these is also posted as a notice for the user (store_notices.h), naming the file or its copy.
// A new store gives the folder and everything in it 0700 and 0600, whatever older builds left, and
// removes the temporaries of its files' killed writes (those not changed for
// files::kStaleTemporaryAge).
//
// Main thread only. Owner: the registry holds each store weakly; browsers hold it strongly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "learning/browser_learning_event.h"
#include "model/job.h"
#include "platform/async/task.h"
#include "platform/observation/published.h"
#include "platform/settings/user_defaults.h"

namespace tavix {

class BrowserLearningStore : public ObservableObject {
  struct Passkey {};

 public:
  static constexpr const char* learningModeKey = "VornApply.uiTarsLearningMode.v2";
  static constexpr const char* awaitingFeedbackKey = "VornApply.uiTarsAwaitingFeedback.v1";
  // A list of texts: the paths of events files set aside because they could not be decoded.
  static constexpr const char* setAsideKey = "VornApply.uiTarsEventsSetAside.v1";

  static constexpr std::size_t kMaxEvents = 500;
  static constexpr std::size_t kMaxFrames = 250;
  static constexpr std::size_t kRecentEvents = 12;
  static constexpr std::size_t kMaxEventsFileBytes = std::size_t{64} << 20;
  static constexpr std::int64_t kEventsFormat = 1;  // the array form this version writes
  static constexpr const char* kEventsFileName = "browser-rl-events.json";
  static constexpr const char* kSupervisedFileName = "ui-tars-sft.jsonl";
  static constexpr const char* kPreferenceFileName = "ui-tars-preferences.jsonl";
  static constexpr const char* kFramesFolderName = "frames";

  // The store of the folder (`baseDirectory`, else "VornApply/Learning" in the application data
  // folder): the one already made for it while any browser still holds it, else a new one read
  // from the folder. `defaults` is used by a new store only.
  [[nodiscard]] static std::shared_ptr<BrowserLearningStore> forFolder(std::optional<std::filesystem::path> baseDirectory,
                                                                       std::shared_ptr<UserDefaults> defaults);
  [[nodiscard]] static std::filesystem::path defaultDirectory();

  BrowserLearningStore(Passkey, std::filesystem::path directory, std::shared_ptr<UserDefaults> defaults);
  ~BrowserLearningStore() override;

  // ---- State (published) ----
  Published<std::vector<BrowserLearningEvent>> events{*this};
  Published<std::optional<std::string>> awaitingFeedbackID{*this};
  Published<std::optional<std::string>> correctionCaptureID{*this};
  [[nodiscard]] bool learningMode() const { return learningMode_.get(); }
  [[nodiscard]] Published<bool>& learningModeChanges() { return learningMode_; }
  // Stores the setting; off ends any wait for a verdict and any armed correction.
  void setLearningMode(bool on);

  // The last 12 events, newest first.
  [[nodiscard]] std::vector<BrowserLearningEvent> recentEvents() const;
  [[nodiscard]] std::optional<BrowserLearningEvent> awaitingFeedbackEvent() const;
  [[nodiscard]] const std::filesystem::path& exportDirectory() const { return directory_; }
  [[nodiscard]] const std::filesystem::path& eventsFile() const { return eventsURL_; }
  [[nodiscard]] const std::filesystem::path& supervisedFile() const { return sftURL_; }
  [[nodiscard]] const std::filesystem::path& preferenceFile() const { return preferenceURL_; }
  [[nodiscard]] const std::filesystem::path& framesDirectory() const { return framesDirectory_; }
  // What happened to an events file that was not read (set aside, or left and why), else none.
  [[nodiscard]] const std::optional<std::string>& loadProblem() const { return loadProblem_; }
  // True while the store must not replace the events file (see the header comment).
  [[nodiscard]] bool savesRefused() const { return savesRefused_; }

  // ---- Recording, verdicts and frames (learning_feedback.cpp) ----
  // Writes the JPEG bytes as frames/<id>.jpg (0600) and trims the folder to 250 files; throws
  // FileError when the bytes cannot be written, std::invalid_argument for an id that is no UUID.
  std::filesystem::path saveFrame(const std::string& jpeg, const std::string& id);
  // Appends a new event (no verdict yet), drops the oldest beyond 500, saves; the new event's id.
  std::string record(const Job& job, std::int64_t step, std::string phase, std::string state, std::string action,
                     std::string rationale, std::string context, std::optional<std::string> model = std::nullopt,
                     std::optional<std::string> thinkingLevel = std::nullopt,
                     std::optional<std::string> modelOutput = std::nullopt,
                     std::optional<std::string> modelThought = std::nullopt,
                     std::optional<std::string> screenshotPath = std::nullopt,
                     std::optional<std::int64_t> proposedX = std::nullopt,
                     std::optional<std::int64_t> proposedY = std::nullopt);
  // Marks the proposal waiting (learning mode on) and polls every 150 ms until it has a verdict;
  // an approval at once, and at any poll, when learning mode is off. Throws CancellationError.
  Task<BrowserLearningFeedback> awaitFeedback(std::string id);
  [[nodiscard]] std::optional<BrowserLearningFeedback> feedback(const std::string& id) const;
  void markCorrect(const std::string& id);
  void armCorrection(const std::string& id, const std::string& note);
  // The corrected event's id, or none when no correction was armed.
  std::optional<std::string> captureCorrection(const std::string& label, std::int64_t x, std::int64_t y);
  void rejectAndStop(const std::string& id, const std::string& note);

  // ---- Readiness (learning_readiness.cpp) ----
  [[nodiscard]] std::int64_t reviewedProposalCount() const;
  [[nodiscard]] std::int64_t approvedProposalCount() const;
  [[nodiscard]] std::optional<std::int64_t> recentApprovalRate() const;
  [[nodiscard]] bool autopilotReady() const;
  [[nodiscard]] std::string readinessSummary() const;
  // On: always; off: only when autopilot is ready (otherwise nothing happens).
  void requestLearningMode(bool on);
  [[nodiscard]] std::string guidanceSummary(std::size_t limit = 4) const;

  // ---- Training exports (training_exports.cpp) ----
  void writeExports();
  // Shows the learning folder with the two export files selected in the file manager.
  void revealExports() const;
  [[nodiscard]] static std::optional<std::string> coordinateAction(std::optional<std::int64_t> x,
                                                                   std::optional<std::int64_t> y);
  [[nodiscard]] static json::Json exportMetadata(const BrowserLearningEvent& event,
                                                 std::optional<std::string> source = std::nullopt);
  [[nodiscard]] static std::optional<std::string> jsonLine(const json::Json& object);
  static void writeLines(const std::vector<std::string>& lines, const std::filesystem::path& file);

 private:
  void prepareDirectory() const;
  void load();
  void setAsideEventsFile(const std::string& reason);
  void persist();
  void beginFeedback(const std::string& id);
  template <class Mutation>
  void update(const std::string& id, Mutation mutation);
  void pruneFrames(std::size_t keeping) const;
  void clearAwaitingKey();

  std::shared_ptr<UserDefaults> defaults_;
  std::filesystem::path directory_;
  std::filesystem::path eventsURL_;
  std::filesystem::path sftURL_;
  std::filesystem::path preferenceURL_;
  std::filesystem::path framesDirectory_;
  Published<bool> learningMode_{*this, true};
  std::optional<std::string> loadProblem_;
  bool savesRefused_ = false;
};

}  // namespace tavix
