#include "resume/resume_editor_model.h"

#include <algorithm>
#include <exception>

#include "platform/text/text.h"

namespace tavix {

ResumeEditorModel::ResumeEditorModel(std::optional<std::string> previewPath, LoadAction load, UpdateAction update)
    : previewPath_(std::move(previewPath)), loadAction_(std::move(load)), updateAction_(std::move(update)) {}

bool ResumeEditorModel::dirty() const { return state_ && points_ != state_->points; }
bool ResumeEditorModel::canUndo() const { return !busy_ && (!undoDrafts_.empty() || (state_ && state_->canUndo)); }
bool ResumeEditorModel::canRedo() const {
  return !busy_ && (!redoDrafts_.empty() || (!dirty() && state_ && state_->canRedo));
}
bool ResumeEditorModel::canSave() const { return !busy_ && state_ && dirty(); }
bool ResumeEditorModel::canUseAI() const { return !busy_ && state_.has_value(); }

void ResumeEditorModel::install(ResumeEditorState state) {
  points_ = state.points;
  state_ = std::move(state);
  undoDrafts_.clear();
  redoDrafts_.clear();
}

void ResumeEditorModel::setConditions(std::string conditions) {
  if (conditions == conditions_) return;
  conditions_ = std::move(conditions);
  notify();
}

Task<void> ResumeEditorModel::load() {
  if (busy_) co_return;
  busy_ = true;
  error_.reset();
  notify();
  std::optional<ResumeEditorState> loaded;
  std::optional<std::string> failure;
  try {
    loaded = co_await loadAction_();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (loaded) {
    install(std::move(*loaded));
  } else {
    error_ = std::move(failure);
  }
  busy_ = false;
  notify();
}

void ResumeEditorModel::edit(const std::string& id, const std::string& text) {
  if (busy_) return;
  auto point = std::find_if(points_.begin(), points_.end(), [&](const ResumeEditorPoint& p) { return p.id == id; });
  if (point == points_.end() || point->text == text) return;
  undoDrafts_.push_back(points_);
  if (undoDrafts_.size() > kHistoryLimit) undoDrafts_.erase(undoDrafts_.begin());
  redoDrafts_.clear();
  point->text = text;
  error_.reset();
  message_ = kUnsavedMessage;
  notify();
}

Task<void> ResumeEditorModel::update(std::string action) {
  if (busy_ || !state_) co_return;
  if (action == "ai" &&
      (text::isBlank(conditions_) || text::graphemeCount(conditions_) > kLongestConditions)) {
    error_ = kConditionsError;
    notify();
    co_return;
  }
  if (action == "manual" || action == "ai") {
    for (const auto& point : points_) {
      if (text::isBlank(point.text) || text::graphemeCount(point.text) > kLongestPoint) {
        error_ = kPointError;
        notify();
        co_return;
      }
    }
  }
  busy_ = true;
  error_.reset();
  message_ = action == "ai"                        ? "Updating with AI…"
             : action == "undo" || action == "redo" ? "Restoring saved version…"
                                                    : "Updating résumé…";
  notify();
  std::optional<std::pair<ResumeEditorState, std::optional<std::string>>> saved;
  std::optional<std::string> failure;
  try {
    saved = co_await updateAction_(*state_, points_, action, conditions_);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (saved) {
    install(std::move(saved->first));
    previewPath_ = std::move(saved->second);
    message_ = kSavedMessage;
  } else {
    // The working points, the preview and the whole local history stay as they were.
    error_ = std::move(failure);
    message_ = kPreservedMessage;
  }
  busy_ = false;
  notify();
}

Task<void> ResumeEditorModel::undo() {
  if (!canUndo()) co_return;
  if (!undoDrafts_.empty()) {
    redoDrafts_.push_back(points_);
    points_ = std::move(undoDrafts_.back());
    undoDrafts_.pop_back();
    error_.reset();
    notify();
    co_return;
  }
  co_await update("undo");
}

Task<void> ResumeEditorModel::redo() {
  if (!canRedo()) co_return;
  if (!redoDrafts_.empty()) {
    undoDrafts_.push_back(points_);
    points_ = std::move(redoDrafts_.back());
    redoDrafts_.pop_back();
    error_.reset();
    notify();
    co_return;
  }
  co_await update("redo");
}

}  // namespace tavix
