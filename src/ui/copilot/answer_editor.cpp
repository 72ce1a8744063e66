/*
 * Edits the answer to one planned form field. Free functions choose the kind of control and work
 * out its texts, and the constructor builds that one control for the editor's whole life. The
 * draft itself lives in the browser model: an edit is written there, the model's change signal
 * queues an idle render, and render copies the draft back into the widgets. A flag set during
 * render keeps those updates from being taken for the user's edits.
 */
#include "ui/copilot/answer_editor.h"

#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "answers/review_options.h"
#include "platform/text/text.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/searchable_option_picker.h"
#include "ui/theme/wheel_scrolls_panel.h"

namespace tavix {

namespace answer_editor {

// A field without an options list is treated like one with an empty list.
std::vector<FormOption> answerOptions(const PlannedField& field) {
  return normalizedReviewOptions(field.options.value_or(std::vector<FormOption>{}));
}

// The order of the tests matters. A combobox without options is searched by text, before the
// general rule would make it free text. A checkbox group with choices accepts several answers, so
// it is taken out before the single-choice menu and picker. A list of exactly kMenuOptionLimit
// options still gets the menu.
Control control(const PlannedField& field, const std::vector<FormOption>& options) {
  if (field.type == "combobox" && options.empty()) return Control::searchText;
  if (field.type == "checkbox-group" && field.options && !field.options->empty()) return Control::commaSeparated;
  if (options.empty()) return Control::freeText;
  return options.size() <= kMenuOptionLimit ? Control::menu : Control::searchablePicker;
}

std::string placeholder(Control control) {
  switch (control) {
    case Control::searchText: return "Search for an option";
    case Control::commaSeparated: return "Comma-separated choices";
    case Control::freeText: return "Answer";
    case Control::menu:
    case Control::searchablePicker: return "";
  }
  return "";
}

// Maps a draft to an option's value, ignoring case and outer whitespace. With value "Y" and label
// "Yes", the draft " yes " gives "Y". Values are tried across the whole list before labels, so a
// draft equal to one option's value is not caught by an earlier option's label. A draft that
// matches nothing comes back trimmed, which lets render tell it from a known choice.
std::string choiceValue(const std::vector<FormOption>& options, const std::string& draft) {
  const std::string trimmed = text::trimWhitespaceAndNewlines(draft);
  for (const auto& option : options) {
    if (text::caseInsensitiveEquals(option.value, trimmed)) return option.value;
  }
  for (const auto& option : options) {
    if (text::caseInsensitiveEquals(option.label, trimmed)) return option.value;
  }
  return trimmed;
}

// Length is counted in graphemes, not bytes, so accented letters and emoji do not make an answer
// long early. A draft of exactly kLongAnswerLength is still short.
bool isLongAnswer(const PlannedField& field, const std::string& draft) {
  return field.type == "textarea" || text::graphemeCount(draft) > kLongAnswerLength;
}

// Least and greatest visible line counts. Search text and comma-separated answers stay at one to
// three lines, however long the draft is.
std::pair<int, int> lineRange(Control control, bool longAnswer) {
  return control == Control::freeText && longAnswer ? std::pair{3, 7} : std::pair{1, 3};
}

std::string question(const PlannedField& field) {
  // `required` is optional: an absent value is handled like false, and the label is then returned
  // untouched, with any asterisk it has.
  if (field.required != true) return field.label;
  // Pages often write their own required marker into the label ("First Name *"); the mark is
  // shown once, in the editor's own form.
  constexpr std::string_view kHeavyAsterisk = "\u2731";
  std::string_view label = field.label;
  while (!label.empty()) {
    // The heavy asterisk takes several bytes in UTF-8, so it is removed as a whole, while the
    // other marks are single characters. For "First Name * " the loop drops the space, the
    // asterisk and the next space, and the return adds " *" to "First Name".
    if (label.ends_with(kHeavyAsterisk)) {
      label.remove_suffix(kHeavyAsterisk.size());
    } else if (label.back() == '*' || label.back() == ' ' || label.back() == '\t' || label.back() == '\n' ||
               label.back() == '\r') {
      label.remove_suffix(1);
    } else {
      break;
    }
  }
  return std::string(label) + " *";
}

// A known source wins, so "resume" shows as "RESUME" even when a reason is present. Without a
// source, a reason marks the field as one the user has to answer.
std::string sourceTag(const PlannedField& field) {
  if (field.source) return text::uppercased(*field.source);
  return field.reason ? "NEEDS YOU" : "PROFILE";
}

std::string availableChoices(const PlannedField& field) {
  std::string caption = "Available: ";
  // value_or returns a temporary, whose life this const reference extends to the end of the
  // function. Labels "Red" and "Blue" give "Available: Red, Blue".
  const auto& options = field.options.value_or(std::vector<FormOption>{});
  for (std::size_t index = 0; index < options.size(); ++index) {
    if (index) caption += ", ";
    caption += options[index].label;
  }
  return caption;
}

}  // namespace answer_editor

using answer_editor::Control;

// options_ is computed from field_, and control_ from both. Members are initialised in the order
// the class declares them, so these three must stay declared in that order.
AnswerEditor::AnswerEditor(std::shared_ptr<BrowserModel> browser, PlannedField field)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 7),
      browser_(std::move(browser)),
      field_(std::move(field)),
      options_(answer_editor::answerOptions(field_)),
      control_(answer_editor::control(field_, options_)) {
  set_name("answerEditor");
  get_style_context()->add_class("answer-editor");
  set_hexpand(true);

  question_.set_name("answerEditor.question");
  question_.set_text(answer_editor::question(field_));
  question_.set_xalign(0);
  question_.set_line_wrap(true);
  question_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // A long question is cut with an ellipsis after three lines. The tiny width request further down
  // makes it wrap at the width it is given instead of widening the editor.
  question_.set_lines(3);
  question_.set_ellipsize(Pango::ELLIPSIZE_END);
  question_.set_max_width_chars(1);
  question_.set_hexpand(true);
  question_.set_valign(Gtk::ALIGN_BASELINE);
  question_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(9, FontWeight::semibold)));
  question_.get_style_context()->add_class("ink");
  tag_.set_name("answerEditor.source");
  tag_.set_text(answer_editor::sourceTag(field_));
  tag_.set_valign(Gtk::ALIGN_BASELINE);
  tag_.set_margin_start(6);
  tag_.get_style_context()->add_class("body-7-bold");
  tag_.get_style_context()->add_class(trackingClass(0.7));
  tag_.get_style_context()->add_class("muted-ink");
  reset_.set_name("answerEditor.reset");
  reset_.set_label("Reset");
  reset_.set_relief(Gtk::RELIEF_NONE);
  reset_.set_valign(Gtk::ALIGN_BASELINE);
  reset_.set_margin_start(6);
  reset_.get_style_context()->add_class("answer-reset");
  reset_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(8, FontWeight::semibold)));
  reset_.get_style_context()->add_class("coral-text");
  // Keeps show_all_children from revealing the reset button; the source tag gets the same setting.
  // render then shows one of the two, depending on whether the answer was edited.
  reset_.set_no_show_all(true);
  tag_.set_no_show_all(true);
  header_.pack_start(question_, true, true);
  header_.pack_end(reset_, false, false);
  header_.pack_end(tag_, false, false);
  pack_start(header_, false, false);
  connections_.push_back(reset_.signal_clicked().connect([this] { browser_->form().resetAnswerDraft(field_); }));

  switch (control_) {
    case Control::searchText:
    case Control::commaSeparated:
    case Control::freeText: buildTextControl(); break;
    case Control::menu: buildMenu(); break;
    case Control::searchablePicker:
      // The picker stores no answer of its own: it reads the draft through the first function,
      // mapped to an option's value, and stores a choice through the second. render tells it when
      // to read again.
      picker_ = std::make_unique<SearchableOptionPicker>(
          options_, TextBinding{[this] { return answer_editor::choiceValue(options_, browser_->form().answerDraft(field_)); },
                                [this](const std::string& value) { write(value); }});
      pack_start(*picker_, false, false);
      break;
  }
  if (control_ == Control::commaSeparated) {
    caption_ = std::make_unique<Gtk::Label>(answer_editor::availableChoices(field_));
    caption_->set_name("answerEditor.available");
    caption_->set_xalign(0);
    caption_->set_line_wrap(true);
    caption_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    caption_->set_max_width_chars(1);
    caption_->get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(8)));
    caption_->get_style_context()->add_class("muted-ink");
    pack_start(*caption_, false, false);
  }
  show_all_children();
  connections_.push_back(browser_->objectWillChange().connect([this] { scheduleRender(); }));
  // Fills the new widgets from the model at once, without waiting for a first change.
  render();
}

AnswerEditor::~AnswerEditor() {
  // A queued render or a model signal would otherwise call into a destroyed editor.
  pendingRender_.disconnect();
  for (auto& connection : connections_) connection.disconnect();
}

void AnswerEditor::buildTextControl() {
  frame_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  frame_->set_name("answerEditor.field");
  frame_->get_style_context()->add_class("answer-field");
  overlay_ = std::make_unique<Gtk::Overlay>();
  scroller_ = std::make_unique<Gtk::ScrolledWindow>();
  // No scrollbar: its own least height would hold a one-line field at three lines. The text still
  // scrolls with the cursor and the wheel past the upper line count.
  scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_EXTERNAL);
  scroller_->set_propagate_natural_height(true);
  text_ = std::make_unique<Gtk::TextView>();
  text_->set_name("answerEditor.text");
  text_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  // Tab moves the focus to the next control instead of entering a tab character.
  text_->set_accepts_tab(false);
  text_->get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(10)));
  text_->get_style_context()->add_class("ink");
  text_->get_accessible()->set_name(answer_editor::placeholder(control_));
  placeholder_ = std::make_unique<Gtk::Label>(answer_editor::placeholder(control_));
  placeholder_->set_name("answerEditor.placeholder");
  placeholder_->set_halign(Gtk::ALIGN_START);
  placeholder_->set_valign(Gtk::ALIGN_START);
  placeholder_->get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(10)));
  placeholder_->get_style_context()->add_class("answer-placeholder");
  placeholder_->set_no_show_all(true);
  scroller_->add(*text_);
  overlay_->add(*scroller_);
  overlay_->add_overlay(*placeholder_);
  // Lets a click on the placeholder reach the text view beneath it.
  overlay_->set_overlay_pass_through(*placeholder_, true);
  frame_->pack_start(*overlay_, true, true);
  pack_start(*frame_, false, false);
  int width = 0;
  // Measured after the font class is added, because render multiplies this height by the line
  // counts. The width is required by the call but not used.
  text_->create_pango_layout("Ag")->get_pixel_size(width, lineHeight_);
  connections_.push_back(text_->get_buffer()->signal_changed().connect([this] {
    // Setting the buffer's text first deletes the old text and then inserts the new, with a change
    // signal on the way. Without the guard, a render could write an empty draft to the model.
    if (!rendering_) write(text_->get_buffer()->get_text());
  }));
}

void AnswerEditor::buildMenu() {
  menu_ = std::make_unique<Gtk::ComboBoxText>();
  menu_->set_name("answerEditor.menu");
  menu_->get_accessible()->set_name("Answer");
  menu_->get_style_context()->add_class("answer-menu");
  menu_->get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(10, FontWeight::medium)));
  // This extra first row shifts the options by one: row 0 means no answer, and row 3 is
  // options_[2]. The handler below and render both rely on that shift.
  menu_->append("Select…");
  letWheelScrollThePanel(*menu_);
  for (const auto& option : options_) menu_->append(option.label);
  pack_start(*menu_, false, false);
  connections_.push_back(menu_->signal_changed().connect([this] {
    if (rendering_) return;
    const int row = menu_->get_active_row_number();
    // No active row, as render sets for an unknown draft, is not an answer and must not overwrite
    // the draft.
    if (row < 0) return;
    write(row == 0 ? std::string() : options_[static_cast<std::size_t>(row - 1)].value);
  }));
}

void AnswerEditor::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void AnswerEditor::write(const std::string& text) { browser_->form().updateAnswerDraft(text, field_); }

void AnswerEditor::render() {
  pendingRender_.disconnect();
  // The widgets emit their change signals during the calls that set them, so the flag has to cover
  // this whole pass and is lowered at its end.
  rendering_ = true;
  const std::string draft = browser_->form().answerDraft(field_);
  const bool edited = browser_->form().answerWasEdited(field_);
  reset_.set_visible(edited);
  tag_.set_visible(!edited);
  if (text_) {
    auto buffer = text_->get_buffer();
    // After typing, the buffer already equals the draft. Setting it again would move the cursor
    // and lose the selection.
    if (buffer->get_text() != draft) buffer->set_text(draft);
    placeholder_->set_visible(draft.empty());
    auto style = frame_->get_style_context();
    if (edited) {
      style->add_class("edited");
    } else {
      style->remove_class("edited");
    }
    lines_ = answer_editor::lineRange(control_, answer_editor::isLongAnswer(field_, draft));
    // GTK rejects a minimum above the maximum already set. Growing from 1–3 to 3–7 lines passes
    // because the new minimum equals the old maximum. With a line height of 15, the field then
    // ranges from 45 to 105 pixels.
    scroller_->set_min_content_height(lines_.first * lineHeight_);
    scroller_->set_max_content_height(lines_.second * lineHeight_);
  }
  if (menu_) {
    const std::string value = answer_editor::choiceValue(options_, draft);
    // An empty value selects "Select…" and skips the search. A value found at index 2 selects row
    // 3. An unknown value stays at -1, so the menu shows no selection while the draft in the model
    // remains as it was.
    int row = value.empty() ? 0 : -1;
    for (std::size_t index = 0; row < 0 && index < options_.size(); ++index) {
      if (options_[index].value == value) row = static_cast<int>(index) + 1;
    }
    if (menu_->get_active_row_number() != row) menu_->set_active(row);
  }
  if (picker_) picker_->refresh();
  rendering_ = false;
}

}  // namespace tavix
