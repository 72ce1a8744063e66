#pragma once

// One row of the answer-review card: the editor of one planned answer. It shows the question, where
// the planned answer came from (or Reset once the answer was edited), and one control chosen by the
// field's type and options: a free-text field, a field of comma-separated choices with the list of
// choices under it, a menu for up to 12 options, or the searchable option picker beyond that.
// Every edit goes at once to the browser model as the field's answer draft; the editor keeps no
// copy and follows the model's published changes.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/plan.h"

namespace tavix {

class BrowserModel;
class SearchableOptionPicker;

// The editor's rules, without a display.
namespace answer_editor {

enum class Control { searchText, commaSeparated, freeText, menu, searchablePicker };

// Above this many cleaned options the menu gives way to the searchable picker.
inline constexpr std::size_t kMenuOptionLimit = 12;
// A free-text draft longer than this many characters gets the long field.
inline constexpr std::size_t kLongAnswerLength = 90;

// The field's options cleaned for review (none when it has none).
[[nodiscard]] std::vector<FormOption> answerOptions(const PlannedField& field);
[[nodiscard]] Control control(const PlannedField& field, const std::vector<FormOption>& options);
// The placeholder of a text control ("" for the menu and the picker).
[[nodiscard]] std::string placeholder(Control control);
// The value the menu and the picker show for a draft: the value of the first option whose value,
// else label, equals the trimmed draft ignoring case; otherwise the trimmed draft.
[[nodiscard]] std::string choiceValue(const std::vector<FormOption>& options, const std::string& draft);
// "textarea", or a draft of more than 90 user-perceived characters.
[[nodiscard]] bool isLongAnswer(const PlannedField& field, const std::string& draft);
// The line range of a text control: 3-7 for a long answer, else 1-3.
[[nodiscard]] std::pair<int, int> lineRange(Control control, bool longAnswer);
// The question, with " *" when the field is required; a required marker the page wrote at the end
// of the label is not repeated.
[[nodiscard]] std::string question(const PlannedField& field);
// The source tag, upper-cased: the source when present (even empty), else "PROFILE" without a
// reason and "NEEDS YOU" with one.
[[nodiscard]] std::string sourceTag(const PlannedField& field);
// "Available: " and the field's own option labels, as given, joined by ", ".
[[nodiscard]] std::string availableChoices(const PlannedField& field);

}  // namespace answer_editor

class AnswerEditor : public Gtk::Box {
 public:
  AnswerEditor(std::shared_ptr<BrowserModel> browser, PlannedField field);
  ~AnswerEditor() override;
  AnswerEditor(const AnswerEditor&) = delete;
  AnswerEditor& operator=(const AnswerEditor&) = delete;

  [[nodiscard]] const PlannedField& field() const { return field_; }
  [[nodiscard]] answer_editor::Control control() const { return control_; }
  // Brings the model's state on screen now (it otherwise follows on the next idle turn).
  void render();

  // The parts a test reaches.
  [[nodiscard]] Gtk::Label& questionLabel() { return question_; }
  [[nodiscard]] Gtk::Label& tagLabel() { return tag_; }
  [[nodiscard]] Gtk::Button& resetButton() { return reset_; }
  [[nodiscard]] Gtk::TextView* textView() { return text_.get(); }
  [[nodiscard]] Gtk::Widget* textFrame() { return frame_.get(); }
  [[nodiscard]] Gtk::Label* placeholderLabel() { return placeholder_.get(); }
  [[nodiscard]] Gtk::Label* captionLabel() { return caption_.get(); }
  [[nodiscard]] Gtk::ComboBoxText* menu() { return menu_.get(); }
  [[nodiscard]] SearchableOptionPicker* picker() { return picker_.get(); }
  // The lines the text control currently grows between.
  [[nodiscard]] std::pair<int, int> shownLineRange() const { return lines_; }

 private:
  void buildTextControl();
  void buildMenu();
  void scheduleRender();
  void write(const std::string& text);

  std::shared_ptr<BrowserModel> browser_;
  const PlannedField field_;
  const std::vector<FormOption> options_;
  const answer_editor::Control control_;

  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label question_;
  Gtk::Label tag_;
  Gtk::Button reset_;
  std::unique_ptr<Gtk::Box> frame_;
  std::unique_ptr<Gtk::Overlay> overlay_;
  std::unique_ptr<Gtk::ScrolledWindow> scroller_;
  std::unique_ptr<Gtk::TextView> text_;
  std::unique_ptr<Gtk::Label> placeholder_;
  std::unique_ptr<Gtk::Label> caption_;
  std::unique_ptr<Gtk::ComboBoxText> menu_;
  std::unique_ptr<SearchableOptionPicker> picker_;
  std::pair<int, int> lines_{1, 3};
  int lineHeight_ = 0;
  bool rendering_ = false;
  std::vector<sigc::connection> connections_;
  sigc::connection pendingRender_;
};

}  // namespace tavix
