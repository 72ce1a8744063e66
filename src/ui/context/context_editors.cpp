/*
 * Keeps one card in step with the draft of a saved profile field or a saved answer. The shared
 * base lays out the header and, on request, a text field, while the two subclasses choose the
 * control and forward reading, writing, resetting and the edited test to the service. A subclass
 * constructor has to call buildHeader(), add its control and end with finish(). User input goes
 * through writeDraft() to the service, and refresh() carries the service's state back into the
 * widgets. The flag refreshing_ is raised during that return trip, so that a programmatic change
 * is not taken for input.
 */
#include "ui/context/context_editors.h"

#include "platform/text/text.h"
#include "service/desktop_service.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/searchable_option_picker.h"

namespace tavix {

// ---- The shared card ----

ContextRowEditor::ContextRowEditor(std::shared_ptr<DesktopService> service, bool isEditing, int spacing,
                                   const std::string& cssClass)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing), service_(std::move(service)), isEditing_(isEditing) {
  get_style_context()->add_class(cssClass);
}

// The subclass part is already destroyed here, so a late change of the buffer would reach
// writeDraft() where it is still pure virtual.
ContextRowEditor::~ContextRowEditor() { textChanged_.disconnect(); }

void ContextRowEditor::buildHeader(const std::string& titleText, const ThemeFont& titleFont,
                                   const std::string& tagText, const ThemeFont& tagFont) {
  title_.set_text(titleText);
  title_.set_name("contextEditor.title");
  styleLabel(title_, titleFont, nullptr);
  title_.set_line_wrap(true);
  title_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // A natural width of one character lets the title take the width the row gives it and wrap,
  // instead of widening the card to fit a long question.
  title_.set_max_width_chars(1);
  title_.set_hexpand(true);
  tag_.set_text(tagText);
  tag_.set_name("contextEditor.tag");
  styleLabel(tag_, tagFont, "muted-ink");
  tag_.get_style_context()->add_class(trackingClass(0.6));
  tag_.set_valign(Gtk::ALIGN_START);
  // finish() shows the children all at once; the tag and Reset are exempt because refresh()
  // decides which of the two is visible.
  tag_.set_no_show_all(true);
  reset_.set_label("Reset");
  reset_.set_name("contextEditor.reset");
  reset_.set_relief(Gtk::RELIEF_NONE);
  reset_.get_style_context()->add_class("answer-reset");
  reset_.get_style_context()->add_class("coral-text");
  reset_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(8, FontWeight::semibold)));
  reset_.set_valign(Gtk::ALIGN_START);
  reset_.set_no_show_all(true);
  reset_.signal_clicked().connect([this] { resetDraft(); });
  header_.pack_start(title_, true, true);
  header_.pack_end(reset_, false, false);
  header_.pack_end(tag_, false, false);
  pack_start(header_, false, false);
}

void ContextRowEditor::buildTextControl(const std::string& placeholderText, context_rules::LineRange range,
                                        int fontSize) {
  lineRange_ = range;
  frame_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  frame_->set_name("contextEditor.field");
  frame_->get_style_context()->add_class("answer-field");
  overlay_ = std::make_unique<Gtk::Overlay>();
  text_ = std::make_unique<Gtk::TextView>();
  text_->set_name("contextEditor.text");
  text_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  text_->set_accepts_tab(false);
  text_->get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(fontSize)));
  text_->get_style_context()->add_class("ink");
  text_->get_accessible()->set_name(placeholderText);
  int width = 0;
  int lineHeight = 0;
  // The layout takes the font of the text view, so the font class has to be added before
  // measuring. With a line height of 15 pixels and a minimum of 2 lines, the view requests 30
  // pixels.
  text_->create_pango_layout("Ag")->get_pixel_size(width, lineHeight);
  // The field grows with its text from the least to the most lines of its range.
  text_->set_size_request(-1, lineHeight * range.minimum);
  placeholder_ = std::make_unique<Gtk::Label>(placeholderText);
  placeholder_->set_name("contextEditor.placeholder");
  placeholder_->set_halign(Gtk::ALIGN_START);
  placeholder_->set_valign(Gtk::ALIGN_START);
  placeholder_->get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(fontSize)));
  placeholder_->get_style_context()->add_class("answer-placeholder");
  placeholder_->set_no_show_all(true);
  overlay_->add(*text_);
  overlay_->add_overlay(*placeholder_);
  overlay_->set_overlay_pass_through(*placeholder_, true);
  frame_->pack_start(*overlay_, true, true);
  pack_start(*frame_, false, false);
  text_->set_sensitive(isEditing_);
  // Replacing a buffer's text deletes the old text before inserting the new, and both steps raise
  // this signal. Without the flag, refresh() would write an empty draft halfway through.
  textChanged_ = text_->get_buffer()->signal_changed().connect([this] {
    if (!refreshing_) writeDraft(text_->get_buffer()->get_text());
  });
}

// Has to be the last call of a subclass constructor: refresh() calls the virtual functions, which
// need the subclass's field or answer and its control in place.
void ContextRowEditor::finish() {
  show_all_children();
  refresh();
}

bool ContextRowEditor::outlinedAsEdited() const {
  return frame_ && frame_->get_style_context()->has_class("edited");
}

void ContextRowEditor::refresh() {
  refreshing_ = true;
  const bool isEdited = edited();
  // Out of edit mode the tag stays even on an edited row, while the outline below follows the
  // draft in both modes.
  reset_.set_visible(isEditing_ && isEdited);
  tag_.set_visible(!(isEditing_ && isEdited));
  if (text_) {
    const std::string shown = draft();
    if (text_->get_buffer()->get_text() != shown) text_->get_buffer()->set_text(shown);
    placeholder_->set_visible(shown.empty());
    if (isEdited) {
      frame_->get_style_context()->add_class("edited");
    } else {
      frame_->get_style_context()->remove_class("edited");
    }
  }
  refreshValue();
  // Lowered only after refreshValue(), since switching the segments there raises their toggled
  // signals too.
  refreshing_ = false;
}

// ---- Profile fields ----

ContextProfileEditor::ContextProfileEditor(std::shared_ptr<DesktopService> service, ContextProfileField field,
                                           bool isEditing)
    : ContextRowEditor(std::move(service), isEditing, 6, "context-profile-editor"), field_(std::move(field)) {
  set_name("contextProfileEditor." + field_.id);
  buildHeader(field_.label, AppTheme::body(8, FontWeight::semibold), text::uppercased(field_.kind),
              AppTheme::body(6, FontWeight::bold));
  if (field_.kind == "boolean") {
    segments_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    segments_->set_name("contextEditor.segments");
    segments_->get_accessible()->set_name("Value");
    for (auto* segment : {&yes_, &no_}) {
      const std::string value = segment == &yes_ ? "Yes" : "No";
      *segment = std::make_unique<Gtk::ToggleButton>(value);
      (*segment)->set_name("contextEditor." + value);
      (*segment)->get_style_context()->add_class("segment");
      (*segment)->set_sensitive(isEditing_);
      (*segment)->signal_toggled().connect([this, value] {
        // Writes the button's own value whichever way it toggled, so a click on the chosen segment
        // repeats the value instead of clearing the draft, and the next refresh() presses it
        // again.
        if (!refreshing_) writeDraft(value);
      });
      segments_->pack_start(**segment, true, true);
    }
    pack_start(*segments_, false, false);
  } else {
    buildTextControl(context_rules::profilePlaceholder(field_.kind), context_rules::profileLineRange(field_), 9);
  }
  finish();
}

std::string ContextProfileEditor::draft() const { return service_->profileDraft(field_); }
void ContextProfileEditor::writeDraft(const std::string& text) { service_->updateProfileDraft(text, field_); }
void ContextProfileEditor::resetDraft() { service_->resetProfileDraft(field_); }
bool ContextProfileEditor::edited() const { return service_->contextProfileWasEdited(field_); }

// Compares the draft with the labels exactly: "Yes" presses the first segment, and an empty draft
// or "yes" presses neither. When the draft goes from "Yes" to "No", releasing the first button
// raises its signal, whose handler would write "Yes" back if refreshing_ were not set.
void ContextProfileEditor::refreshValue() {
  if (!segments_) return;
  const std::string value = draft();
  for (auto* segment : {yes_.get(), no_.get()}) {
    const bool chosen = segment->get_label() == value;
    segment->set_active(chosen);
    if (chosen) {
      segment->get_style_context()->add_class("selected");
    } else {
      segment->get_style_context()->remove_class("selected");
    }
  }
}

// ---- Answers ----

ContextAnswerEditor::ContextAnswerEditor(std::shared_ptr<DesktopService> service, ContextAnswer answer, bool isEditing)
    : ContextRowEditor(std::move(service), isEditing, 7, "context-answer-editor"), answer_(std::move(answer)) {
  set_name("contextAnswerEditor." + std::to_string(answer_.id));
  buildHeader(answer_.question, AppTheme::body(9, FontWeight::semibold), context_rules::answerTag(answer_),
              AppTheme::body(7, FontWeight::bold));
  title().set_lines(4);
  title().set_ellipsize(Pango::ELLIPSIZE_END);
  // An answer with matching choices gets the picker and one without gets the text field, so
  // picker_ and the base's text control exclude each other.
  const auto choices = context_rules::matchingChoices(answer_);
  if (!choices.empty()) {
    picker_ = std::make_unique<SearchableOptionPicker>(
        choices, TextBinding{[this] { return draft(); }, [this](const std::string& text) { writeDraft(text); }});
    picker_->set_sensitive(isEditing_);
    pack_start(*picker_, false, false);
  } else {
    buildTextControl("Reusable answer", context_rules::answerLineRange(answer_), 9);
  }
  finish();
}

// Defined here because the header only forward-declares SearchableOptionPicker, and deleting it
// through unique_ptr needs the complete type.
ContextAnswerEditor::~ContextAnswerEditor() = default;

std::string ContextAnswerEditor::draft() const { return service_->contextDraft(answer_); }
void ContextAnswerEditor::writeDraft(const std::string& text) { service_->updateContextDraft(text, answer_); }
void ContextAnswerEditor::resetDraft() { service_->resetContextDraft(answer_); }
bool ContextAnswerEditor::edited() const { return service_->contextAnswerWasEdited(answer_); }

void ContextAnswerEditor::refreshValue() {
  if (picker_) picker_->refresh();
}

}  // namespace tavix
