#pragma once

// The end-of-batch questions popup: every open question of a batch once, with the applications
// that ask it and an editor for its kind, the answers still needed, planner drafting, and the way on
// (answers saved and preparation continues) or out (the applications stay unfinished in Review).
// The popup holds only what the user is typing; it never closes itself: the browser column takes it
// away when the model clears its request.

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "answers/auto_apply_question.h"
#include "browser/browser_model.h"
#include "browser/form/answer_memory_autosaver.h"

namespace tavix {

// The request asks for one application: its questions' jobs have exactly one distinct url.
[[nodiscard]] bool isSingleApplication(const AutoApplyQuestionRequest& request);
// "N application(s) · company · title, …": distinct entries in plain character-code order.
[[nodiscard]] std::string questionApplicationsLine(const AutoApplyQuestion& question);
// "Still needed: <label>[ and N more] · Show field" for the missing questions; "" when none is.
[[nodiscard]] std::string missingAnswerLinkTitle(const std::vector<AutoApplyQuestion>& missing);
// The line about saving typed answers to Context: nothing while idle, the progress or saved text,
// or, after a failure, the failure message (shown in coral beside "Retry saving answers").
struct ContextSaveLine {
  std::optional<std::string> text;
  bool failed = false;
  bool operator==(const ContextSaveLine&) const = default;
};
[[nodiscard]] ContextSaveLine contextSaveLine(const AnswerMemoryAutosaver::State& state);
// The values ticked in a check-box answer: its comma-separated pieces, trimmed, blanks dropped.
[[nodiscard]] std::set<std::string> checkboxChoices(const std::string& answer);
// The answer after ticking (or unticking) `value`: the ticked values in option order, ", "-joined.
[[nodiscard]] std::string toggledCheckboxAnswer(const std::vector<FormOption>& options, const std::string& answer,
                                                const std::string& value, bool ticked);

class AutoApplyQuestionsPopup : public Gtk::Box {
 public:
  // Builds one option editor bound to an answer: the widget, shown with `set`, reporting the
  // chosen option's value through `changed`.
  struct OptionEditor {
    Gtk::Widget* widget = nullptr;
    std::function<void(const std::string& value)> set;
  };

  AutoApplyQuestionsPopup(std::shared_ptr<BrowserModel> browser, AutoApplyQuestionRequest request);
  ~AutoApplyQuestionsPopup() override;
  AutoApplyQuestionsPopup(const AutoApplyQuestionsPopup&) = delete;
  AutoApplyQuestionsPopup& operator=(const AutoApplyQuestionsPopup&) = delete;

  [[nodiscard]] const AutoApplyQuestionRequest& request() const { return request_; }
  [[nodiscard]] const std::map<std::string, std::string>& answers() const { return answers_; }
  [[nodiscard]] const std::set<std::string>& drafts() const { return drafts_; }
  [[nodiscard]] bool isDrafting() const { return drafting_; }
  // The primary button, bound to Return in the window that shows the popup.
  [[nodiscard]] Gtk::Button& primaryButton() { return *primary_; }
  // Where the keyboard starts when the popup opens: the first question's editor, or nothing when
  // no question has one.
  [[nodiscard]] Gtk::Widget* initialFocus() const;
  // Brings the model's state on screen now (it otherwise follows on the next idle turn).
  void render();
  // Writes an answer as the user's typing or choosing would.
  void setAnswer(const std::string& questionID, const std::string& text);
  // "Draft missing answers".
  void draftAnswers();

 private:
  struct Card {
    AutoApplyQuestion question;
    Gtk::Box* box = nullptr;
    Gtk::Widget* suggestion = nullptr;
    Gtk::Widget* editor = nullptr;  // the first control that takes the answer
    std::vector<std::pair<std::string, Gtk::CheckButton*>> checkBoxes;  // option value -> box
    Glib::RefPtr<Gtk::TextBuffer> text;
    Gtk::Label* placeholder = nullptr;
    std::function<void(const std::string&)> setOption;
  };
  Gtk::Widget* buildCard(Card& card);
  Gtk::Widget* buildTextEditor(Card& card);
  void answerChanged(const Card& card, const std::string& text);
  void showAnswer(Card& card);
  void scheduleRender();
  void scrollToFirstMissing();
  void reserveSaveLine();
  [[nodiscard]] std::vector<AutoApplyQuestion> missing() const;

  std::shared_ptr<BrowserModel> browser_;
  const AutoApplyQuestionRequest request_;
  std::map<std::string, std::string> answers_;
  std::set<std::string> drafts_;
  bool drafting_ = false;
  std::optional<std::string> draftStatus_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool writing_ = false;  // the popup itself writes into an editor

  std::vector<Card> cards_;
  Gtk::ScrolledWindow list_;
  Gtk::Box cardsBox_{Gtk::ORIENTATION_VERTICAL, 18};
  Gtk::Button* missingLink_ = nullptr;
  Gtk::Button* draftButton_ = nullptr;
  Gtk::Label* draftStatusLabel_ = nullptr;
  Gtk::Label* error_ = nullptr;
  Gtk::Label* saveLine_ = nullptr;
  Gtk::Box* saveSlot_ = nullptr;  // keeps the room of the taller of the save line and the failure row
  int tallest_ = 0;                // the popup's tallest height so far: it never shrinks under the pointer
  Gtk::Box* saveFailureRow_ = nullptr;
  Gtk::Label* saveFailure_ = nullptr;
  Gtk::Button* retrySave_ = nullptr;
  Gtk::Button* primary_ = nullptr;
  std::vector<sigc::connection> connections_;
  sigc::connection pendingRender_;
};

// The editor used for option lists (the searchable picker once it is available).
[[nodiscard]] AutoApplyQuestionsPopup::OptionEditor makeQuestionOptionEditor(
    const std::vector<FormOption>& options, std::function<void(const std::string&)> changed);

}  // namespace tavix
