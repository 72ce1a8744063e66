#pragma once

// The editors of the applicant Context panel: one card per saved profile field and one per saved
// answer. An editor shows its row's draft, held by the local service client (never in the view),
// writes every keystroke or choice to it at once, marks a row whose draft differs from the saved
// value (the signal outline and, in edit mode, "Reset" in place of the kind or source tag) and
// resets the row on "Reset". Outside edit mode every control is disabled. Saving and discarding
// all drafts is the panel's business.
//
// The panel builds the editors for the loaded context and calls refresh() whenever the service
// published a change; refresh() leaves a control alone while it already shows the draft, so typing
// keeps the cursor.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/wire_context.h"
#include "ui/context/context_rules.h"

namespace tavix {

class DesktopService;
class SearchableOptionPicker;

class ContextRowEditor : public Gtk::Box {
 public:
  ~ContextRowEditor() override;
  ContextRowEditor(const ContextRowEditor&) = delete;
  ContextRowEditor& operator=(const ContextRowEditor&) = delete;

  void refresh();

  [[nodiscard]] Gtk::Label& title() { return title_; }
  [[nodiscard]] Gtk::Label& tag() { return tag_; }
  [[nodiscard]] Gtk::Button& resetButton() { return reset_; }
  // The text control, when the row has one.
  [[nodiscard]] Gtk::TextView* textView() { return text_.get(); }
  [[nodiscard]] Gtk::Label* placeholderLabel() { return placeholder_.get(); }
  [[nodiscard]] std::optional<context_rules::LineRange> lineRange() const { return lineRange_; }
  // True when the text control is drawn with the edited (signal) outline.
  [[nodiscard]] bool outlinedAsEdited() const;

 protected:
  ContextRowEditor(std::shared_ptr<DesktopService> service, bool isEditing, int spacing, const std::string& cssClass);
  // Builds the header; `titleFont` is the title's font.
  void buildHeader(const std::string& titleText, const ThemeFont& titleFont, const std::string& tagText,
                   const ThemeFont& tagFont);
  void buildTextControl(const std::string& placeholderText, context_rules::LineRange range, int fontSize);
  void finish();

  [[nodiscard]] virtual std::string draft() const = 0;
  virtual void writeDraft(const std::string& text) = 0;
  virtual void resetDraft() = 0;
  [[nodiscard]] virtual bool edited() const = 0;
  // Shows the draft in a control that is not a text field.
  virtual void refreshValue() {}

  std::shared_ptr<DesktopService> service_;
  const bool isEditing_;
  bool refreshing_ = false;

 private:
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label title_;
  Gtk::Label tag_;
  Gtk::Button reset_;
  std::unique_ptr<Gtk::Box> frame_;
  std::unique_ptr<Gtk::Overlay> overlay_;
  std::unique_ptr<Gtk::TextView> text_;
  std::unique_ptr<Gtk::Label> placeholder_;
  std::optional<context_rules::LineRange> lineRange_;
  sigc::connection textChanged_;
};

class ContextProfileEditor : public ContextRowEditor {
 public:
  ContextProfileEditor(std::shared_ptr<DesktopService> service, ContextProfileField field, bool isEditing);

  [[nodiscard]] const ContextProfileField& field() const { return field_; }
  // The "Yes" and "No" segments of a "boolean" field.
  [[nodiscard]] Gtk::ToggleButton* yesSegment() { return yes_.get(); }
  [[nodiscard]] Gtk::ToggleButton* noSegment() { return no_.get(); }

 protected:
  std::string draft() const override;
  void writeDraft(const std::string& text) override;
  void resetDraft() override;
  bool edited() const override;
  void refreshValue() override;

 private:
  const ContextProfileField field_;
  std::unique_ptr<Gtk::Box> segments_;
  std::unique_ptr<Gtk::ToggleButton> yes_;
  std::unique_ptr<Gtk::ToggleButton> no_;
};

class ContextAnswerEditor : public ContextRowEditor {
 public:
  ContextAnswerEditor(std::shared_ptr<DesktopService> service, ContextAnswer answer, bool isEditing);
  ~ContextAnswerEditor() override;

  [[nodiscard]] const ContextAnswer& answer() const { return answer_; }
  [[nodiscard]] SearchableOptionPicker* picker() { return picker_.get(); }

 protected:
  std::string draft() const override;
  void writeDraft(const std::string& text) override;
  void resetDraft() override;
  bool edited() const override;
  void refreshValue() override;

 private:
  const ContextAnswer answer_;
  std::unique_ptr<SearchableOptionPicker> picker_;
};

}  // namespace tavix
