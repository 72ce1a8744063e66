#include "ui/popups/auto_apply_questions_popup.h"

#include <algorithm>
#include <initializer_list>

#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "browser/prompts/browser_prompts.h"
#include "platform/async/spawn_holding.h"
#include "platform/text/text.h"
#include "sites/location_choice.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/searchable_option_picker.h"

namespace tavix {

namespace {

constexpr int kPopupWidth = 620;
constexpr int kListHeightLimit = 430;
constexpr int kTextLineHeight = 19;  // body 12 with its leading


Gtk::Label* wrappingLabel(const std::string& text, const ThemeFont& font, const char* colour) {
  auto* label = makeLabel(text, font, colour);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_xalign(0);
  label->set_max_width_chars(60);
  return label;
}

// A label kept to one line: a longer text ends in an ellipsis.
Gtk::Label* oneLineLabel(const ThemeFont& font, const char* colour) {
  auto* label = makeLabel("", font, colour);
  label->set_xalign(0);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_single_line_mode(true);
  label->set_max_width_chars(40);
  return label;
}

bool isBlank(const std::string& text) { return !nilIfBlank(std::string_view(text)); }

}  // namespace

bool isSingleApplication(const AutoApplyQuestionRequest& request) {
  std::set<std::string> urls;
  for (const auto& question : request.questions) {
    for (const auto& job : question.jobs) urls.insert(job.url);
  }
  return urls.size() == 1;
}

std::string questionApplicationsLine(const AutoApplyQuestion& question) {
  const std::size_t count = question.jobs.size();
  std::set<std::string> entries;  // ordered by plain byte comparison
  for (const auto& job : question.jobs) entries.insert(job.company + " · " + job.displayTitle());
  std::string line = std::to_string(count) + " application" + (count == 1 ? "" : "s") + " · ";
  bool first = true;
  for (const auto& entry : entries) {
    line += (first ? "" : ", ") + entry;
    first = false;
  }
  return line;
}

std::string missingAnswerLinkTitle(const std::vector<AutoApplyQuestion>& missing) {
  if (missing.empty()) return "";
  std::string title = "Still needed: " + AutoApplyQuestion::shownText(missing.front().field);
  if (missing.size() >= 2) title += " and " + std::to_string(missing.size() - 1) + " more";
  return title + " · Show field";
}

ContextSaveLine contextSaveLine(const AnswerMemoryAutosaver::State& state) {
  using Saver = AnswerMemoryAutosaver::State::Case;
  switch (state.kind) {
    case Saver::idle: return {};
    case Saver::pending:
    case Saver::saving: return {"Saving your answers to Context…"};
    case Saver::saved: return {"Your answers are saved to Context."};
    case Saver::failed: return {state.message, true};
  }
  return {};
}

std::set<std::string> checkboxChoices(const std::string& answer) {
  std::set<std::string> values;
  std::size_t start = 0;
  while (start <= answer.size()) {
    const std::size_t comma = std::min(answer.find(',', start), answer.size());
    const std::string piece = text::trimWhitespaceAndNewlines(std::string_view(answer).substr(start, comma - start));
    if (!piece.empty()) values.insert(piece);
    start = comma + 1;
  }
  return values;
}

std::string toggledCheckboxAnswer(const std::vector<FormOption>& options, const std::string& answer,
                                  const std::string& value, bool ticked) {
  std::set<std::string> chosen = checkboxChoices(answer);
  if (ticked) {
    chosen.insert(value);
  } else {
    chosen.erase(value);
  }
  std::string result;
  for (const auto& option : options) {
    if (chosen.contains(option.value)) result += (result.empty() ? "" : ", ") + option.value;
  }
  return result;
}

AutoApplyQuestionsPopup::OptionEditor makeQuestionOptionEditor(const std::vector<FormOption>& options,
                                                               std::function<void(const std::string&)> changed) {
  // The picker stores the chosen option's value; the popup owns the answer and writes it back.
  auto value = std::make_shared<std::string>();
  auto* picker = Gtk::make_managed<SearchableOptionPicker>(
      options, TextBinding{[value] { return *value; },
                           [value, changed](const std::string& chosen) {
                             *value = chosen;
                             changed(chosen);
                           }});
  picker->set_name("autoApply.optionPicker");
  return {picker, [picker, value](const std::string& shown) {
            *value = shown;
            picker->refresh();
          }};
}

AutoApplyQuestionsPopup::AutoApplyQuestionsPopup(std::shared_ptr<BrowserModel> browser, AutoApplyQuestionRequest request)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 18), browser_(std::move(browser)), request_(std::move(request)) {
  set_name("autoApply.questions");
  addStyleClass(*this, "canvas");
  set_border_width(24);
  set_size_request(kPopupWidth, -1);
  const bool single = isSingleApplication(request_);

  auto* title = makeLabel(single ? "Finish this application" : "Finish your applications",
                          AppTheme::display(22, FontWeight::semibold), "ink");
  title->set_name("autoApply.title");
  title->set_xalign(0);
  pack_start(*title, false, false);
  auto* subtitle = wrappingLabel(single ? "Answer the missing questions for this job. Auto Apply will prepare it for "
                                          "your review; final Submit stays manual."
                                        : "Answer the missing questions to prepare these applications for review. "
                                          "Final Submit stays manual.",
                                 AppTheme::body(12), "muted-ink");
  subtitle->set_name("autoApply.subtitle");
  pack_start(*subtitle, false, false);

  // The question list grows with its cards up to its limit, then scrolls; the link sits below it.
  auto* listArea = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  list_.set_name("autoApply.questionList");
  list_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  list_.set_propagate_natural_height(true);
  list_.set_max_content_height(kListHeightLimit);
  cards_.reserve(request_.questions.size());
  for (const auto& question : request_.questions) {
    cards_.push_back(Card{.question = question});
    cardsBox_.pack_start(*buildCard(cards_.back()), false, false);
  }
  list_.add(cardsBox_);
  listArea->pack_start(list_, false, false);
  missingLink_ = Gtk::make_managed<Gtk::Button>();
  missingLink_->set_name("autoApply.firstMissingAnswer");
  missingLink_->set_relief(Gtk::RELIEF_NONE);
  addStyleClass(*missingLink_, "plain-button");
  auto* linkLabel = makeLabel("", AppTheme::body(11), "amber-text");
  linkLabel->set_xalign(0);
  linkLabel->set_line_wrap(true);
  missingLink_->add(*linkLabel);
  missingLink_->set_halign(Gtk::ALIGN_START);
  missingLink_->set_no_show_all(true);
  linkLabel->show();
  missingLink_->signal_clicked().connect([this] { scrollToFirstMissing(); });
  listArea->pack_start(*missingLink_, false, false);
  pack_start(*listArea, false, false);

  auto* draftRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  draftButton_ = Gtk::make_managed<Gtk::Button>("Draft missing answers");
  draftButton_->set_name("autoApply.draftAnswers");
  draftButton_->signal_clicked().connect([this] { draftAnswers(); });
  draftRow->pack_start(*draftButton_, false, false);
  draftStatusLabel_ = wrappingLabel("", AppTheme::body(10), "muted-ink");
  draftStatusLabel_->set_name("autoApply.draftStatus");
  draftStatusLabel_->set_no_show_all(true);
  draftRow->pack_start(*draftStatusLabel_, true, true);
  pack_start(*draftRow, false, false);

  error_ = wrappingLabel("", AppTheme::body(11), "coral-text");
  error_->set_name("autoApply.error");
  error_->set_no_show_all(true);
  pack_start(*error_, false, false);

  // Typed answers reach Context through the browser's autosaver; this line follows it: the
  // progress or saved text, or a failure's message with "Retry saving answers" beside it. Both are
  // one line in a slot whose room is kept whatever it shows (and while it is empty), so that the
  // line appearing, changing or failing never pushes the action row away from under the pointer.
  // A message too long for the line ends in an ellipsis; its whole text is the line's tooltip.
  saveLine_ = oneLineLabel(AppTheme::body(10), "muted-ink");
  saveLine_->set_name("autoApply.contextSave");
  saveLine_->set_no_show_all(true);
  saveSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  saveSlot_->set_name("autoApply.contextSaveSlot");
  saveSlot_->pack_start(*saveLine_, false, false);
  saveFailureRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  saveFailure_ = oneLineLabel(AppTheme::body(11), "coral-text");
  saveFailure_->set_name("autoApply.contextSaveFailure");
  saveFailure_->set_hexpand(true);
  saveFailureRow_->pack_start(*saveFailure_, true, true);
  retrySave_ = Gtk::make_managed<Gtk::Button>("Retry saving answers");
  retrySave_->set_name("autoApply.retrySave");
  retrySave_->set_relief(Gtk::RELIEF_NONE);
  addStyleClass(*retrySave_, "plain-button");
  addStyleClass(*retrySave_, "signal-text");
  retrySave_->set_valign(Gtk::ALIGN_CENTER);
  retrySave_->signal_clicked().connect([this] { spawnHolding(browser_, browser_->form().retryAnswerAutosave()); });
  saveFailureRow_->pack_end(*retrySave_, false, false);
  saveFailureRow_->set_name("autoApply.contextSaveFailed");
  saveFailureRow_->set_no_show_all(true);
  saveFailure_->show();
  retrySave_->show();
  saveSlot_->pack_start(*saveFailureRow_, false, false);
  for (Gtk::Widget* measured : std::initializer_list<Gtk::Widget*>{saveLine_, saveFailure_, retrySave_}) {
    measured->signal_style_updated().connect([this] { reserveSaveLine(); });
  }
  signal_hierarchy_changed().connect([this](Gtk::Widget*) { reserveSaveLine(); });
  pack_start(*saveSlot_, false, false);

  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* keep = Gtk::make_managed<Gtk::Button>("Leave unfinished in Review");
  keep->set_name("autoApply.keepInReview");
  keep->signal_clicked().connect([this] { browser_->prompts().keepAutoApplyQuestionsInReview(); });
  actions->pack_start(*keep, false, false);
  primary_ = Gtk::make_managed<Gtk::Button>();
  primary_->set_name("autoApply.submit");
  addStyleClass(*primary_, "suggested-action");
  primary_->set_can_default(true);
  primary_->signal_clicked().connect([this] {
    if (!primary_->get_sensitive()) return;
    spawn([](std::shared_ptr<BrowserModel> model, std::string id, std::map<std::string, std::string> answers)
              -> Task<void> { co_await model->prompts().submitAutoApplyQuestions(std::move(id), std::move(answers)); }(
        browser_, request_.id, answers_));
  });
  actions->pack_end(*primary_, false, false);
  // The action row sits at the bottom: rows that go away above it (the missing-answer link once
  // every answer is given) leave their room, and the buttons stay where the user aims.
  pack_end(*actions, false, false);

  connections_.push_back(browser_->objectWillChange().connect([this] { scheduleRender(); }));
  show_all();
  render();
}

AutoApplyQuestionsPopup::~AutoApplyQuestionsPopup() {
  *alive_ = false;
  pendingRender_.disconnect();
  for (auto& connection : connections_) connection.disconnect();
}

Gtk::Widget* AutoApplyQuestionsPopup::buildCard(Card& card) {
  const AutoApplyQuestion& question = card.question;
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  card.box = box;
  box->set_name("autoApply.question");
  addStyleClass(*box, "question-card");
  box->set_border_width(14);

  auto* text = wrappingLabel(ApplicationLocationChoice::isAmbiguousCity(question.field)
                                 ? "Which city and county match your home address?"
                                 : AutoApplyQuestion::shownText(question.field),
                             AppTheme::body(12, FontWeight::semibold), "ink");
  text->set_name("autoApply.questionText");
  text->set_selectable(true);
  // The text stays copyable, but arriving focus (the keyboard's, or the window's first focus)
  // selects nothing.
  text->signal_grab_focus().connect([text] { text->select_region(0, 0); }, true);
  box->pack_start(*text, false, false);
  auto* applications = wrappingLabel(questionApplicationsLine(question), AppTheme::body(10), "muted-ink");
  applications->set_name("autoApply.applications");
  box->pack_start(*applications, false, false);

  auto* suggestion = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
  suggestion->set_name("autoApply.suggested");
  auto* sparkles = makeSymbol("sparkles", 10);
  addStyleClass(*sparkles, "signal-text");
  suggestion->pack_start(*sparkles, false, false);
  suggestion->pack_start(*makeLabel("Suggested answer · verify before continuing", AppTheme::body(10), "signal-text"),
                         false, false);
  suggestion->show_all();
  suggestion->set_no_show_all(true);
  card.suggestion = suggestion;
  box->pack_start(*suggestion, false, false);

  if (question.field.reason == std::string(AutoApplyQuestion::requiredChoiceReview)) {
    box->pack_start(*wrappingLabel(AutoApplyQuestion::requiredChoiceReview, AppTheme::body(11), "muted-ink"), false,
                    false);
  }

  const std::vector<FormOption> options = question.options();
  const std::string id = question.id;
  if (question.field.type == "checkbox-group" && !options.empty()) {
    for (const auto& option : options) {
      auto* check = Gtk::make_managed<Gtk::CheckButton>();
      check->set_name("autoApply.choice");
      check->add(*makeLabel(option.label, AppTheme::body(11), "ink"));
      check->signal_toggled().connect([this, &card, check, value = option.value] {
        if (writing_) return;
        const auto found = answers_.find(card.question.id);
        const std::string current = found == answers_.end() ? "" : found->second;
        const std::string next = toggledCheckboxAnswer(card.question.options(), current, value, check->get_active());
        answerChanged(card, next);
      });
      card.checkBoxes.emplace_back(option.value, check);
      if (!card.editor) card.editor = check;
      box->pack_start(*check, false, false);
    }
  } else if (!options.empty()) {
    OptionEditor editor = makeQuestionOptionEditor(options, [this, &card](const std::string& value) {
      if (!writing_) answerChanged(card, value);
    });
    card.setOption = editor.set;
    card.editor = editor.widget;
    editor.widget->set_halign(Gtk::ALIGN_FILL);
    box->pack_start(*editor.widget, false, false);
  } else {
    if (question.needsChoiceOptions()) {
      // The site's list showed no choices: the answer is typed as the site should receive it.
      auto* typed = wrappingLabel("The website lists no choices for this question. Type your answer as the website "
                                  "should receive it.",
                                  AppTheme::body(11), "muted-ink");
      typed->set_name("autoApply.typedChoice");
      box->pack_start(*typed, false, false);
    }
    box->pack_start(*buildTextEditor(card), false, false);
  }

  const char* reuse = question.savesReviewedChoice() ? "Saved to Context and reused when the same question offers the "
                                                       "same choices."
                      : AutoApplyQuestion::reusable(question.field)
                          ? "Saved to your Context and reused for matching questions across employers."
                          : "Used only for the listed application.";
  auto* note = wrappingLabel(reuse, AppTheme::body(10), "muted-ink");
  note->set_name("autoApply.reuseNote");
  box->pack_start(*note, false, false);
  return box;
}

// A text field that grows with its text: 3 to 7 lines for a text area, else 1 to 4.
Gtk::Widget* AutoApplyQuestionsPopup::buildTextEditor(Card& card) {
  const bool area = card.question.field.type == "textarea";
  auto* frame = Gtk::make_managed<Gtk::Frame>();
  frame->set_shadow_type(Gtk::SHADOW_IN);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_propagate_natural_height(true);
  scroller->set_min_content_height((area ? 3 : 1) * kTextLineHeight + 8);
  scroller->set_max_content_height((area ? 7 : 4) * kTextLineHeight + 8);
  auto* view = Gtk::make_managed<Gtk::TextView>();
  view->set_name("autoApply.answer");
  view->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  view->set_left_margin(6);
  view->set_right_margin(6);
  view->set_top_margin(4);
  view->set_bottom_margin(4);
  view->set_accepts_tab(false);
  addStyleClass(*view, AppTheme::fontClass(AppTheme::body(12)));
  card.text = view->get_buffer();
  card.editor = view;
  scroller->add(*view);
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->add(*scroller);
  card.placeholder = makeLabel("Your answer", AppTheme::body(12), "muted-ink");
  card.placeholder->set_name("autoApply.answerPlaceholder");
  card.placeholder->set_halign(Gtk::ALIGN_START);
  card.placeholder->set_valign(Gtk::ALIGN_START);
  card.placeholder->set_margin_start(8);
  card.placeholder->set_margin_top(4);
  overlay->add_overlay(*card.placeholder);
  overlay->set_overlay_pass_through(*card.placeholder, true);
  card.text->signal_changed().connect([this, &card] {
    const std::string text = card.text->get_text();
    card.placeholder->set_visible(text.empty());
    if (!writing_) answerChanged(card, text);
  });
  frame->add(*overlay);
  return frame;
}

Gtk::Widget* AutoApplyQuestionsPopup::initialFocus() const {
  for (const auto& card : cards_) {
    if (card.editor) return card.editor;
  }
  return nullptr;
}

void AutoApplyQuestionsPopup::setAnswer(const std::string& questionID, const std::string& text) {
  for (auto& card : cards_) {
    if (card.question.id != questionID) continue;
    answerChanged(card, text);
    showAnswer(card);
  }
}

// Every change of an answer that was not drafted is kept by the model at once.
void AutoApplyQuestionsPopup::answerChanged(const Card& card, const std::string& text) {
  answers_[card.question.id] = text;
  if (!drafts_.contains(card.question.id)) browser_->prompts().saveAutoApplyQuestionDraft(request_.id, card.question, text);
  scheduleRender();
}

// Shows the stored answer in the card's editor without reporting it as an edit.
void AutoApplyQuestionsPopup::showAnswer(Card& card) {
  const auto found = answers_.find(card.question.id);
  const std::string answer = found == answers_.end() ? "" : found->second;
  writing_ = true;
  const std::set<std::string> ticked = checkboxChoices(answer);
  for (auto& [value, check] : card.checkBoxes) check->set_active(ticked.contains(value));
  if (card.setOption) card.setOption(answer);
  if (card.text && card.text->get_text() != answer) card.text->set_text(answer);
  writing_ = false;
}

std::vector<AutoApplyQuestion> AutoApplyQuestionsPopup::missing() const { return request_.unanswered(answers_); }

void AutoApplyQuestionsPopup::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void AutoApplyQuestionsPopup::reserveSaveLine() {
  // The slot keeps the room of the taller of its two lines. The line is hidden until it has a
  // text: its font is read from its style, which is current also while it is not shown; the
  // failure row is measured as it would show (an empty label is one line high).
  auto layout = saveLine_->create_pango_layout("Saving your answers to Context…");
  layout->set_font_description(saveLine_->get_style_context()->get_font());
  int width = 0, lineHeight = 0;
  layout->get_pixel_size(width, lineHeight);
  int minimum = 0, failureHeight = 0;
  saveFailureRow_->get_preferred_height(minimum, failureHeight);
  saveSlot_->set_size_request(-1, std::max(lineHeight, failureHeight));
}

void AutoApplyQuestionsPopup::render() {
  pendingRender_.disconnect();
  // The height the rows ask for before this drawing changes them is the least height from now on.
  int minimum = 0, natural = 0;
  if (get_mapped()) get_preferred_height(minimum, natural);
  if (natural > tallest_) {
    tallest_ = natural;
    set_size_request(kPopupWidth, tallest_);
  }
  const auto& model = *browser_;
  const std::vector<AutoApplyQuestion> stillMissing = missing();
  const bool saving = model.prompts().isSavingAutoApplyAnswers.get();

  for (auto& card : cards_) card.suggestion->set_visible(drafts_.contains(card.question.id));
  const std::string link = missingAnswerLinkTitle(stillMissing);
  missingLink_->set_visible(!link.empty());
  dynamic_cast<Gtk::Label*>(missingLink_->get_child())->set_text(link);
  missingLink_->get_accessible()->set_name(link);

  const bool draftable = std::any_of(stillMissing.begin(), stillMissing.end(), [&](const AutoApplyQuestion& question) {
    const auto found = answers_.find(question.id);
    return question.canDraft() && (found == answers_.end() || isBlank(found->second));
  });
  draftButton_->set_label(drafting_ ? "Drafting…" : "Draft missing answers");
  draftButton_->set_sensitive(!drafting_ && !saving && draftable);
  draftStatusLabel_->set_visible(draftStatus_.has_value());
  draftStatusLabel_->set_text(draftStatus_.value_or(""));

  const auto& error = model.prompts().autoApplyQuestionError.get();
  error_->set_visible(error.has_value());
  error_->set_text(error.value_or(""));

  const ContextSaveLine save = contextSaveLine(model.form().answerMemoryState.get());
  saveLine_->set_visible(save.text && !save.failed);
  saveLine_->set_text(save.failed ? "" : save.text.value_or(""));
  saveLine_->set_tooltip_text(saveLine_->get_text());
  saveFailureRow_->set_visible(save.failed);
  saveFailure_->set_text(save.failed ? save.text.value_or("") : "");
  saveFailure_->set_tooltip_text(saveFailure_->get_text());

  const bool single = isSingleApplication(request_);
  primary_->set_label(saving ? "Saving…" : single ? "Use answers & continue" : "Use answers & finish applications");
  primary_->set_sensitive(!drafting_ && !saving && stillMissing.empty());
}

void AutoApplyQuestionsPopup::draftAnswers() {
  std::vector<AutoApplyQuestion> candidates;
  for (const auto& question : missing()) {
    const auto found = answers_.find(question.id);
    if (found == answers_.end() || isBlank(found->second)) candidates.push_back(question);
  }
  drafting_ = true;
  render();
  spawn([](AutoApplyQuestionsPopup* popup, std::shared_ptr<bool> alive, std::shared_ptr<BrowserModel> model,
           std::string requestID, std::vector<AutoApplyQuestion> candidates) -> Task<void> {
    std::optional<std::map<std::string, std::string>> drafted;
    std::optional<std::string> status;
    try {
      drafted = co_await model->prompts().draftAutoApplyAnswers(std::move(requestID), std::move(candidates));
    } catch (const CancellationError&) {
    } catch (...) {
      status = "Couldn’t draft answers. Try again or enter them below.";
    }
    if (!*alive) co_return;
    popup->drafting_ = false;
    if (drafted) {
      // Only answers still blank take a suggestion: text typed meanwhile stays.
      for (const auto& [id, value] : *drafted) {
        const auto found = popup->answers_.find(id);
        if (found != popup->answers_.end() && !isBlank(found->second)) continue;
        popup->answers_[id] = value;
        popup->drafts_.insert(id);
        for (auto& card : popup->cards_) {
          if (card.question.id == id) popup->showAnswer(card);
        }
      }
      status = drafted->empty() ? "Add a few details to answer the remaining questions."
                                : "Check the suggested answers before continuing.";
    }
    if (status) popup->draftStatus_ = status;
    popup->render();
  }(this, alive_, browser_, request_.id, std::move(candidates)));
}

// Brings the first missing question's card to the top of the list.
void AutoApplyQuestionsPopup::scrollToFirstMissing() {
  const std::vector<AutoApplyQuestion> stillMissing = missing();
  if (stillMissing.empty()) return;
  for (auto& card : cards_) {
    if (card.question.id != stillMissing.front().id) continue;
    int x = 0, y = 0;
    if (card.box->translate_coordinates(cardsBox_, 0, 0, x, y)) {
      auto adjustment = list_.get_vadjustment();
      adjustment->set_value(std::min<double>(y, adjustment->get_upper() - adjustment->get_page_size()));
    }
    return;
  }
}

}  // namespace tavix
