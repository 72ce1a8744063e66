#pragma once

// The résumé editor's model: the last saved state of one job's tailored résumé, the user's working
// copy of its points, a local history of text edits (undo and redo, newest first, at most 100
// snapshots), the tailoring conditions and the status texts the editor sheet shows. It saves
// through the update function it was given and steps through the saved versions once the local
// history is used up. A failed save keeps the working points and the whole local history.
//
// Main context only. `busy` is the one guard: a load or update that arrives while another runs
// returns at once, and edits are ignored meanwhile. Hold the model in a shared_ptr and start its
// coroutines with spawnHolding, so a sheet that closes mid-save does not end the model under it.

#include <sigc++/sigc++.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/wire_resume_editor.h"
#include "platform/async/task.h"

namespace tavix {

class ResumeEditorModel {
 public:
  // Fetches the job's current saved state; throws an error whose what() is shown.
  using LoadAction = std::function<Task<ResumeEditorState>()>;
  // Saves a new version from (state current at the start, working points, action, conditions);
  // returns the new state and the path of its PDF (none when there is none). Throws.
  using UpdateAction = std::function<Task<std::pair<ResumeEditorState, std::optional<std::string>>>(
      ResumeEditorState, std::vector<ResumeEditorPoint>, std::string, std::string)>;

  static constexpr std::size_t kHistoryLimit = 100;
  static constexpr std::size_t kLongestConditions = 2'000;
  static constexpr std::size_t kLongestPoint = 4'000;
  static constexpr const char* kInitialMessage = "Manual updates save your words as written.";
  static constexpr const char* kUnsavedMessage = "Unsaved changes · preview shows the last saved PDF.";
  static constexpr const char* kSavedMessage =
      "PDF updated. Reattach this version on any application where you already uploaded a résumé.";
  static constexpr const char* kPreservedMessage = "Your draft and the last saved PDF are preserved.";
  static constexpr const char* kConditionsError =
      "Enter tailoring conditions (up to 2,000 characters) before updating with AI.";
  static constexpr const char* kPointError = "Each résumé point needs text and may contain at most 4,000 characters.";

  ResumeEditorModel(std::optional<std::string> previewPath, LoadAction load, UpdateAction update);
  ResumeEditorModel(const ResumeEditorModel&) = delete;
  ResumeEditorModel& operator=(const ResumeEditorModel&) = delete;

  // Fetches the saved state and replaces the working copy (and its history). Never throws.
  Task<void> load();
  // Sets the text of the point with that id; one history snapshot per change.
  void edit(const std::string& id, const std::string& text);
  // "manual" (save as written), "ai" (retailor with the conditions), "undo", "redo" (saved versions).
  Task<void> update(std::string action);
  // Locally first, else through the service.
  Task<void> undo();
  Task<void> redo();
  // The sheet's conditions field writes here.
  void setConditions(std::string conditions);

  [[nodiscard]] const std::optional<ResumeEditorState>& state() const { return state_; }
  [[nodiscard]] const std::vector<ResumeEditorPoint>& points() const { return points_; }
  [[nodiscard]] const std::string& conditions() const { return conditions_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] const std::optional<std::string>& error() const { return error_; }
  [[nodiscard]] const std::string& message() const { return message_; }
  [[nodiscard]] const std::optional<std::string>& previewPath() const { return previewPath_; }

  [[nodiscard]] bool dirty() const;
  [[nodiscard]] bool canUndo() const;
  [[nodiscard]] bool canRedo() const;
  [[nodiscard]] bool canSave() const;
  [[nodiscard]] bool canUseAI() const;
  [[nodiscard]] std::size_t undoDepth() const { return undoDrafts_.size(); }
  [[nodiscard]] std::size_t redoDepth() const { return redoDrafts_.size(); }

  // Emitted after every change of what the sheet shows.
  sigc::signal<void>& changed() { return changed_; }

 private:
  void install(ResumeEditorState state);
  void notify() { changed_.emit(); }

  std::optional<ResumeEditorState> state_;
  std::vector<ResumeEditorPoint> points_;
  std::string conditions_;
  bool busy_ = false;
  std::optional<std::string> error_;
  std::string message_ = kInitialMessage;
  std::optional<std::string> previewPath_;
  std::vector<std::vector<ResumeEditorPoint>> undoDrafts_;
  std::vector<std::vector<ResumeEditorPoint>> redoDrafts_;
  LoadAction loadAction_;
  UpdateAction updateAction_;
  sigc::signal<void> changed_;
};

}  // namespace tavix
