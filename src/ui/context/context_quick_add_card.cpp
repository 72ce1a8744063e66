/*
 * Takes one question and answer, typed, pasted or read from a screenshot, and stores the pair
 * through the service. Both import routes hand their text to applyImportedText(), which fills the
 * fields and words the status line but saves nothing; storing takes a separate click. The event
 * handlers change the fields, status_ and isReadingImage_, and render() derives the message, the
 * spinners and the buttons from them and from the service. Text recognition and saving run as
 * coroutines that call back just while the card exists.
 */
#include "ui/context/context_quick_add_card.h"

#include <filesystem>
#include <functional>

#include "answers/context_qa_paste.h"
#include "platform/async/spawn_holding.h"
#include "platform/text/text.h"
#include "recognition/screenshot_text.h"
#include "service/desktop_service.h"
#include "ui/copilot/panel_pieces.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"
#include "ui/tour/portal_tour_anchor.h"
#include "ui/tour/portal_tour_progress.h"

namespace tavix {

namespace {


// A caption over a growing text field with its placeholder.
Gtk::Box* makeEditor(const std::string& caption, const std::string& placeholder, Gtk::TextView& text, int minLines,
                     const std::string& name) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 5);
  auto* title = makeLabel(caption, AppTheme::body(7, FontWeight::bold), "muted-ink");
  title->set_xalign(0);
  addStyleClass(*title, trackingClass(0.7));
  box->pack_start(*title, false, false);
  auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  addStyleClass(*frame, "answer-field");
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  text.set_name(name);
  text.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  text.set_accepts_tab(false);
  text.get_accessible()->set_name(placeholder);
  addStyleClass(text, AppTheme::fontClass(AppTheme::body(9)));
  addStyleClass(text, "ink");
  int width = 0;
  int lineHeight = 0;
  // Measured once the font class is in place, since the layout uses the view's font: at 14 pixels
  // a line, two lines request 28 pixels.
  text.create_pango_layout("Ag")->get_pixel_size(width, lineHeight);
  text.set_size_request(-1, lineHeight * minLines);
  auto* hint = makeLabel(placeholder, AppTheme::body(9));
  hint->set_name(name + ".placeholder");
  hint->set_halign(Gtk::ALIGN_START);
  hint->set_valign(Gtk::ALIGN_START);
  addStyleClass(*hint, "answer-placeholder");
  hint->set_no_show_all(true);
  hint->set_visible(true);
  // setQuestion() and setAnswer() raise this signal as typing does, so the hint also gives way to
  // imported text and comes back after a save has emptied the field.
  text.get_buffer()->signal_changed().connect([&text, hint] { hint->set_visible(text.get_buffer()->get_text().empty()); });
  overlay->add(text);
  overlay->add_overlay(*hint);
  overlay->set_overlay_pass_through(*hint, true);
  frame->pack_start(*overlay, true, true);
  box->pack_start(*frame, false, false);
  return box;
}

Gtk::Box* importLabel(const std::string& symbol, const std::string& title) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  row->set_halign(Gtk::ALIGN_CENTER);
  row->pack_start(*makeSymbol(symbol, 12), false, false);
  row->pack_start(*makeLabel(title, AppTheme::body(8, FontWeight::semibold), "ink"), false, false);
  return row;
}

// Reads the image and hands its text, or the reason it could not be read, to `done` unless the
// card is gone by then.
Task<void> readImage(std::string path, std::weak_ptr<ContextQuickAddCard*> card,
                     std::function<void(std::optional<std::string>, std::optional<std::string>)> done) {
  std::optional<std::string> text;
  std::optional<std::string> failure;
  // A failure has to reach the callback as text: the callback is what ends the reading state, and
  // an exception escaping here would leave the screenshot button disabled.
  try {
    text = co_await recognition::recognizeContextText(path);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (card.lock()) done(std::move(text), std::move(failure));
}

// Adds the pair, tells the guided tour of a saved answer (also when the card is gone by then) and
// hands the service's verdict to `done` unless the card is gone.
Task<void> addAnswer(std::shared_ptr<DesktopService> service, std::string question, std::string answer,
                     std::weak_ptr<ContextQuickAddCard*> card, std::function<void(bool)> done) {
  const bool stored = co_await service->addContextAnswer(std::move(question), std::move(answer));
  if (stored) PortalTourProgress::shared().record(PortalTourProgress::Event::contextSaved);
  if (card.lock()) done(stored);
}

}  // namespace

// The card is the lasting owner of self_, so the weak pointers handed to the coroutines expire
// with it. render() closes the constructor because show_all() leaves out the switching symbols,
// the spinners and the message, whose visibility depends on the state.
ContextQuickAddCard::ContextQuickAddCard(std::shared_ptr<DesktopService> service, bool contextIsBeingEdited)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      service_(std::move(service)),
      contextIsBeingEdited_(contextIsBeingEdited),
      self_(std::make_shared<ContextQuickAddCard*>(this)) {
  set_name("contextQuickAdd");
  portalTourAnchor(*this, PortalTourStep::context);
  addStyleClass(*this, "context-quick-add");

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* title = makeLabel("QUICK ADD ANSWER", AppTheme::body(9, FontWeight::bold), "ink");
  title->set_xalign(0);
  addStyleClass(*title, trackingClass(1));
  titles->pack_start(*title, false, false);
  titles->pack_start(*panel_pieces::wrapLeading(makeLabel("Paste a Q&A or extract text from a screenshot, then review it before saving.",
                                        AppTheme::body(8), "muted-ink")),
                     false, false);
  header->pack_start(*titles, true, true);
  auto* badge = makeSymbol("text.badge.plus", 15);
  badge->set_size_request(32, 32);
  addStyleClass(*badge, "context-quick-add-badge");
  badge->set_valign(Gtk::ALIGN_START);
  header->pack_start(*badge, false, false);
  pack_start(*header, false, false);

  auto* imports = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  imports->set_homogeneous(true);
  paste_.set_name("contextQuickAdd.paste");
  addStyleClass(paste_, "context-import-button");
  paste_.add(*importLabel("doc.on.clipboard", "Paste Q&A"));
  paste_.signal_clicked().connect([this] {
    // Both waits last until the clipboard's owner has answered, and the main loop keeps running
    // meanwhile. No text at all is passed on as an empty optional, which pasteText() treats like
    // blank text.
    const auto clipboard = Gtk::Clipboard::get();
    if (!clipboard->wait_is_text_available()) return pasteText(std::nullopt);
    pasteText(std::string(clipboard->wait_for_text()));
  });
  screenshot_.set_name("contextQuickAdd.screenshot");
  addStyleClass(screenshot_, "context-import-button");
  auto* shotRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  shotRow->set_halign(Gtk::ALIGN_CENTER);
  screenshotSymbol_ = makeSymbol("photo", 12);
  screenshotSymbol_->set_no_show_all(true);
  screenshotSpinner_.set_no_show_all(true);
  screenshotLabel_.set_name("contextQuickAdd.screenshot.label");
  addStyleClass(screenshotLabel_, AppTheme::fontClass(AppTheme::body(8, FontWeight::semibold)));
  addStyleClass(screenshotLabel_, "ink");
  shotRow->pack_start(screenshotSpinner_, false, false);
  shotRow->pack_start(*screenshotSymbol_, false, false);
  shotRow->pack_start(screenshotLabel_, false, false);
  screenshot_.add(*shotRow);
  screenshot_.signal_clicked().connect([this] { chooseScreenshot(); });
  imports->pack_start(paste_, true, true);
  imports->pack_start(screenshot_, true, true);
  pack_start(*imports, false, false);

  pack_start(*makeEditor("QUESTION", "Paste or type the application question", question_, 2, "contextQuickAdd.question"),
             false, false);
  pack_start(*makeEditor("ANSWER", "Paste or type the reusable answer", answer_, 1, "contextQuickAdd.answer"), false,
             false);
  // An edit can change whether saving is allowed. The render is scheduled, not run at once,
  // because replacing a field's text can raise the signal more than once.
  question_.get_buffer()->signal_changed().connect([this] { scheduleRender(); });
  answer_.get_buffer()->signal_changed().connect([this] { scheduleRender(); });

  message_.set_name("contextQuickAdd.message");
  panel_pieces::wrapLeading(&message_);
  addStyleClass(message_, AppTheme::fontClass(AppTheme::body(8, FontWeight::medium)));
  message_.set_no_show_all(true);
  pack_start(message_, false, false);

  save_.set_name("contextQuickAdd.save");
  addStyleClass(save_, "context-save");
  auto* saveRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  saveSymbol_ = makeSymbol("plus.circle.fill", 14);
  saveSymbol_->set_no_show_all(true);
  saveSpinner_.set_no_show_all(true);
  saveRow->pack_start(saveSpinner_, false, false);
  saveRow->pack_start(*saveSymbol_, false, false);
  saveRow->pack_start(*makeLabel("Add to Context", AppTheme::body(10, FontWeight::semibold)), false, false);
  save_.add(*saveRow);
  save_.signal_clicked().connect([this] { save(); });
  pack_start(save_, false, false);

  serviceChanged_ = service_->objectWillChange().connect([this] { scheduleRender(); });
  show_all();
  render();
}

ContextQuickAddCard::~ContextQuickAddCard() {
  pendingRender_.disconnect();
  serviceChanged_.disconnect();
}

std::string ContextQuickAddCard::question() const { return question_.get_buffer()->get_text(); }
std::string ContextQuickAddCard::answer() const { return answer_.get_buffer()->get_text(); }
void ContextQuickAddCard::setQuestion(const std::string& text) { question_.get_buffer()->set_text(text); }
void ContextQuickAddCard::setAnswer(const std::string& text) { answer_.get_buffer()->set_text(text); }

// Decides both whether the button is enabled and whether save() goes ahead. The panel must not be
// in edit mode, no save may be running and neither field may be blank, so a question with an empty
// answer is refused.
bool ContextQuickAddCard::canSave() const {
  return !contextIsBeingEdited_ && !service_->isSavingContext.get() && !text::isBlank(question()) &&
         !text::isBlank(answer());
}

// A missing text and a blank one get the same error, and the fields keep what they held.
void ContextQuickAddCard::pasteText(const std::optional<std::string>& clipboard) {
  if (clipboard && !text::isBlank(*clipboard)) return applyImportedText(*clipboard, "clipboard");
  statusIsError_ = true;
  status_ = "The clipboard does not contain text.";
  render();
}

void ContextQuickAddCard::applyImportedText(const std::string& text, const std::string& source) {
  // One pair per import: of a text holding several labelled pairs only the first is taken, and the
  // user is told, so that no merged question is saved unnoticed.
  // An answer before any question makes a pair without a question, which is nothing to import.
  std::vector<ParsedContextQA> pairs;
  // The count is taken after the pairs without a question are dropped: of three labelled pairs
  // with one lacking a question, two remain, the first is imported and the message says 2.
  for (ParsedContextQA& pair : labelledContextQAPairs(text)) {
    if (!pair.question.empty()) pairs.push_back(std::move(pair));
  }
  // With no pair or a single one the whole text goes to parseContextQAPaste(), so text without
  // labels is parsed as well.
  const ParsedContextQA parsed = pairs.size() > 1 ? pairs.front() : parseContextQAPaste(text);
  // The question is replaced even by an empty one, while an answer already in its field stays if
  // the import brought none.
  setQuestion(parsed.question);
  if (!parsed.answer.empty()) setAnswer(parsed.answer);
  // Several pairs count as an error although one was imported, so the message is drawn in the
  // error colour.
  statusIsError_ = parsed.question.empty() || pairs.size() > 1;
  if (pairs.size() > 1) {
    status_ = "Found " + std::to_string(pairs.size()) + " question-and-answer pairs in the " + source +
              ". Only the first was imported: review and save it, then import each other pair on its own.";
  } else if (parsed.question.empty()) {
    status_ = "No question was found in the " + source + ".";
  } else if (parsed.answer.empty()) {
    status_ = "Question imported from " + source + ". Enter the answer, review both fields, then save.";
  } else {
    status_ = "Question and answer imported from " + source + ". Review both fields before saving.";
  }
  render();
}

void ContextQuickAddCard::chooseScreenshot() {
  // For a card outside a window the toplevel is some other widget; the cast then yields null and
  // the dialog opens without a parent.
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::FileChooserDialog dialog("Choose a question screenshot", Gtk::FILE_CHOOSER_ACTION_OPEN);
  if (window) dialog.set_transient_for(*window);
  dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("Extract Text", Gtk::RESPONSE_ACCEPT);
  dialog.set_select_multiple(false);
  auto images = Gtk::FileFilter::create();
  images->set_name("Images");
  images->add_pixbuf_formats();
  dialog.add_filter(images);
  // run() blocks in a loop of its own until the dialog is answered. Cancelling or closing it ends
  // here without touching the card.
  if (dialog.run() != Gtk::RESPONSE_ACCEPT) return;
  const std::string path = dialog.get_filename();
  if (path.empty()) return;
  readScreenshot(path);
}

// Puts the card into its reading state before the work starts, which disables the screenshot
// button and so keeps a second reading from starting there. The old status is cleared, so that an
// earlier result does not stand beside the spinner.
void ContextQuickAddCard::readScreenshot(const std::string& imagePath) {
  isReadingImage_ = true;
  status_.reset();
  render();
  // Messages name the file without its folders: "/tmp/shots/q1.png" becomes "q1.png".
  const std::string source = std::filesystem::path(imagePath).filename().string();
  spawnHolding(service_, readImage(imagePath, self_,
                                   [this, source](std::optional<std::string> text, std::optional<std::string> failure) {
                                     if (failure) {
                                       statusIsError_ = true;
                                       status_ = "Could not read that image: " + *failure;
                                     } else if (!text || text::isBlank(*text)) {
                                       statusIsError_ = true;
                                       status_ = "No readable text was found in that image.";
                                     } else {
                                       applyImportedText(*text, source);
                                     }
                                     // Cleared on all three outcomes. applyImportedText() has
                                     // rendered while the flag was still set, so a further
                                     // render() is needed to bring the button back.
                                     isReadingImage_ = false;
                                     render();
                                   }));
}

void ContextQuickAddCard::save() {
  // The button can lag behind the state, as its update may still be waiting for the idle callback,
  // so the conditions are tested again.
  if (!canSave()) return;
  spawnHolding(service_, addAnswer(service_, question(), answer(), self_, [this](bool stored) {
                 statusIsError_ = !stored;
                 // The service's message serves for both outcomes; if there is none, render() has
                 // no status to show.
                 status_ = service_->contextMessage.get();
                 // An answer that was not stored stays in the fields, so it can be tried again.
                 if (stored) {
                   setQuestion("");
                   setAnswer("");
                 }
                 render();
               }));
}

void ContextQuickAddCard::setContextIsBeingEdited(bool editing) {
  contextIsBeingEdited_ = editing;
  render();
}

std::optional<std::string> ContextQuickAddCard::shownMessage() const {
  // get_visible() reads the label's own flag, set by render(), so the result does not depend on
  // whether the card itself is shown.
  if (!message_.get_visible()) return std::nullopt;
  return std::string(message_.get_text());
}

void ContextQuickAddCard::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void ContextQuickAddCard::render() {
  pendingRender_.disconnect();
  screenshotLabel_.set_text(isReadingImage_ ? "Reading…" : "Attach image");
  screenshotSpinner_.set_visible(isReadingImage_);
  if (isReadingImage_) screenshotSpinner_.start();
  screenshotSymbol_->set_visible(!isReadingImage_);
  screenshot_.set_sensitive(!isReadingImage_);
  // The label keeps its style classes between runs, so the previous colour has to go first or two
  // would apply together.
  for (const char* colour : {"amber-text", "coral-text", "muted-ink"}) message_.get_style_context()->remove_class(colour);
  // The edit notice takes precedence over the status. status_ is kept meanwhile, so the result of
  // an earlier import shows again once edit mode ends.
  if (contextIsBeingEdited_) {
    message_.set_text("Save or cancel the Context edits above before adding this answer.");
    addStyleClass(message_, "amber-text");
    message_.set_visible(true);
  } else if (status_) {
    message_.set_text(*status_);
    addStyleClass(message_, statusIsError_ ? "coral-text" : "muted-ink");
    message_.set_visible(true);
  } else {
    message_.set_visible(false);
  }
  const bool saving = service_->isSavingContext.get();
  // canSave() is false during a save, so the button is disabled while its spinner runs.
  const bool enabled = canSave();
  save_.set_sensitive(enabled);
  setStyleClass(save_, "changed", enabled);
  saveSpinner_.set_visible(saving);
  if (saving) saveSpinner_.start();
  saveSymbol_->set_visible(!saving);
}

}  // namespace tavix
