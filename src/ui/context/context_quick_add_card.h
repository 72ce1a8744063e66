#pragma once

// The quick-add answer card of the applicant Context panel: a question and the answer to reuse
// whenever it comes up again, typed, pasted from the clipboard ("Paste Q&A") or read out of a
// screenshot ("Attach image"). Imported text is split into the two fields, which the user reviews
// before "Add to Context" hands the pair to the local service client. While the panel is in edit
// mode the card does not save and says so; typing and importing still work.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

namespace tavix {

class DesktopService;

class ContextQuickAddCard : public Gtk::Box {
 public:
  ContextQuickAddCard(std::shared_ptr<DesktopService> service, bool contextIsBeingEdited);
  ~ContextQuickAddCard() override;
  ContextQuickAddCard(const ContextQuickAddCard&) = delete;
  ContextQuickAddCard& operator=(const ContextQuickAddCard&) = delete;

  // The clipboard's text (nothing when it holds none) into the fields.
  void pasteText(const std::optional<std::string>& clipboard);
  // Reads the screenshot at `imagePath` on a pool thread and brings its text into the fields.
  void readScreenshot(const std::string& imagePath);
  // Splits `text` into the question (always replaced) and the answer (replaced when one was
  // found), and says what was found in `source`.
  void applyImportedText(const std::string& text, const std::string& source);
  void save();
  // The panel entered or left edit mode.
  void setContextIsBeingEdited(bool editing);

  [[nodiscard]] bool canSave() const;
  [[nodiscard]] std::string question() const;
  [[nodiscard]] std::string answer() const;
  void setQuestion(const std::string& text);
  void setAnswer(const std::string& text);
  [[nodiscard]] const std::optional<std::string>& status() const { return status_; }
  [[nodiscard]] bool statusIsError() const { return statusIsError_; }
  [[nodiscard]] bool isReadingImage() const { return isReadingImage_; }
  // What the message line shows, when it shows.
  [[nodiscard]] std::optional<std::string> shownMessage() const;
  [[nodiscard]] Gtk::Button& saveButton() { return save_; }
  [[nodiscard]] Gtk::Button& screenshotButton() { return screenshot_; }
  [[nodiscard]] Gtk::Label& messageLabel() { return message_; }

 private:
  void chooseScreenshot();
  void scheduleRender();
  void render();

  std::shared_ptr<DesktopService> service_;
  bool contextIsBeingEdited_;
  std::optional<std::string> status_;
  bool statusIsError_ = false;
  bool isReadingImage_ = false;
  // Kept by the tasks the card starts, so that a late result is dropped once the card is gone.
  std::shared_ptr<ContextQuickAddCard*> self_;

  Gtk::TextView question_;
  Gtk::TextView answer_;
  Gtk::Button paste_;
  Gtk::Button screenshot_;
  Gtk::Label screenshotLabel_;
  Gtk::Spinner screenshotSpinner_;
  Gtk::Image* screenshotSymbol_ = nullptr;
  Gtk::Label message_;
  Gtk::Button save_;
  Gtk::Spinner saveSpinner_;
  Gtk::Image* saveSymbol_ = nullptr;
  sigc::connection pendingRender_;
  sigc::connection serviceChanged_;
};

}  // namespace tavix
