#include "ui/copilot/plan_card.h"

#include "platform/async/spawn_holding.h"
#include "ui/copilot/answer_editor.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"
#include "ui/copilot/plan_metric.h"

namespace tavix {

namespace {

using Case = ApplicationForm::AssistState::Case;

constexpr std::size_t kRestrictedShown = 3;

// A label that wraps over as many lines as it needs at the width it is given.
Gtk::Label* wrappingLabel(const std::string& text, const ThemeFont& font, const char* colourClass) {
  auto* label = makeLabel(text, font, colourClass);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_max_width_chars(1);
  return label;
}

// An upper-case section label with its symbol, in amber.
Gtk::Box* sectionLabel(const char* symbol, const char* text) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
  auto* image = makeSymbol(symbol, 10);
  image->get_style_context()->add_class("amber-text");
  auto* label = makeLabel(text, AppTheme::body(8, FontWeight::bold), "amber-text");
  label->get_style_context()->add_class(trackingClass(1.0));
  row->pack_start(*image, false, false);
  row->pack_start(*label, false, false);
  return row;
}

}  // namespace

namespace plan_card {

bool shouldShow(bool hasPlan, const ApplicationForm::AssistState& state) {
  return hasPlan || (state.kind != Case::idle && state.kind != Case::planned);
}

std::string assistProgressLabel(const ApplicationForm::AssistState& state) {
  switch (state.kind) {
    case Case::scanning: return "Reading visible form fields…";
    case Case::drafting: return "Checking Context and drafting missing answers…";
    case Case::filling: return "Filling reviewed values…";
    default: return "Working…";
  }
}

SaveStatus answerSaveStatus(const AnswerMemoryAutosaver::State& state) {
  using Saver = AnswerMemoryAutosaver::State::Case;
  switch (state.kind) {
    case Saver::idle: return {"tray.and.arrow.down.fill", "Answers save to Context automatically"};
    case Saver::pending:
    case Saver::saving: return {std::nullopt, "Saving answers to Context…"};
    case Saver::saved: return {"checkmark.circle.fill", "Answers saved to Context"};
    case Saver::failed: return {"exclamationmark.triangle.fill", "Couldn’t save to Context", true, state.message};
  }
  return {};
}

std::vector<std::string> restrictedLines(const std::vector<PlannedField>& fields) {
  std::vector<std::string> lines;
  for (std::size_t index = 0; index < fields.size() && index < kRestrictedShown; ++index) {
    lines.push_back("• " + fields[index].label);
  }
  if (fields.size() > kRestrictedShown) {
    lines.push_back("+ " + std::to_string(fields.size() - kRestrictedShown) + " more on the page");
  }
  return lines;
}

}  // namespace plan_card

AnswerSaveStatusRow::AnswerSaveStatusRow(std::shared_ptr<BrowserModel> browser)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), browser_(std::move(browser)) {
  set_name("planCard.saveStatus");
  get_style_context()->add_class("answer-save-status");
  text_.set_name("planCard.saveStatus.text");
  text_.set_xalign(0);
  text_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(9, FontWeight::semibold)));
  text_.get_style_context()->add_class("ink");
  symbol_.set_pixel_size(12);
  retry_.set_name("planCard.saveStatus.retry");
  retry_.set_label("Retry");
  retry_.set_relief(Gtk::RELIEF_NONE);
  retry_.get_style_context()->add_class("answer-save-retry");
  retry_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(9, FontWeight::semibold)));
  // Each click starts its own retry; the row follows the autosaver's state as it saves.
  retry_.signal_clicked().connect([this] { spawnHolding(browser_, browser_->form().retryAnswerAutosave()); });
  for (Gtk::Widget* child : std::initializer_list<Gtk::Widget*>{&symbol_, &spinner_, &retry_}) child->set_no_show_all(true);
  pack_start(symbol_, false, false);
  pack_start(spinner_, false, false);
  pack_start(text_, false, false);
  pack_end(retry_, false, false);
  text_.show();
}

void AnswerSaveStatusRow::show(const AnswerMemoryAutosaver::State& state) {
  const auto status = plan_card::answerSaveStatus(state);
  symbol_.set_visible(status.symbol.has_value());
  if (status.symbol) symbol_.set_from_icon_name(AppTheme::symbol(*status.symbol), Gtk::ICON_SIZE_BUTTON);
  spinner_.set_visible(!status.symbol);
  if (status.symbol) {
    spinner_.stop();
  } else {
    spinner_.start();
  }
  text_.set_text(status.text);
  if (status.help) {
    text_.set_tooltip_text(*status.help);
  } else {
    text_.set_has_tooltip(false);
  }
  retry_.set_visible(status.retry);
}

PlanCard::PlanCard(std::shared_ptr<BrowserModel> browser)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), browser_(std::move(browser)) {
  set_name("planCard");
  get_style_context()->add_class("plan-card");
  status_.set_name("planCard.status");
  planSection_.set_name("planCard.plan");
  pack_start(status_, false, false);
  pack_start(planSection_, false, false);

  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* title = makeLabel("ANSWER REVIEW", AppTheme::body(9, FontWeight::bold));
  title->get_style_context()->add_class(trackingClass(1.2));
  titles->pack_start(*title, false, false);
  titles->pack_start(*makeLabel("Edit before filling", AppTheme::body(9), "muted-ink"), false, false);
  titles->set_valign(Gtk::ALIGN_END);
  metrics_.set_name("planCard.metrics");
  metrics_.set_valign(Gtk::ALIGN_END);
  header_.pack_start(*titles, false, false);
  header_.pack_end(metrics_, false, false);
  planSection_.pack_start(header_, false, false);
  plannedBox_.set_name("planCard.planned");
  planSection_.pack_start(plannedBox_, false, false);
  for (auto& row : saveRows_) row = std::make_unique<AnswerSaveStatusRow>(browser_);
  planSection_.pack_start(*saveRows_[0], false, false);

  needsYou_.set_name("planCard.needsYou");
  needsYou_.set_margin_top(2);
  needsYou_.pack_start(*sectionLabel("hand.raised.fill", "NEEDS YOU"), false, false);
  needsYou_.pack_start(*wrappingLabel("Choose or enter an answer here. It saves to Context automatically.",
                                      AppTheme::body(8), "muted-ink"),
                       false, false);
  manualBox_.set_name("planCard.manual");
  needsYou_.pack_start(manualBox_, false, false);
  saveRows_[1]->set_margin_top(5);
  needsYou_.pack_start(*saveRows_[1], false, false);
  planSection_.pack_start(needsYou_, false, false);

  separate_.set_name("planCard.separateAction");
  separate_.pack_start(*sectionLabel("lock.fill", "SEPARATE ACTION"), false, false);
  restrictedBox_.set_name("planCard.restricted");
  separate_.pack_start(restrictedBox_, false, false);
  planSection_.pack_start(separate_, false, false);

  planSection_.pack_start(*wrappingLabel("Your edits save to Context automatically. Unedited agent drafts are saved "
                                         "when you click Fill approved fields.",
                                         AppTheme::body(8), "muted-ink"),
                          false, false);
  show_all_children();
  for (Gtk::Widget* hidden : std::initializer_list<Gtk::Widget*>{&status_, &planSection_, &needsYou_, &separate_}) {
    hidden->set_no_show_all(true);
    hidden->hide();
  }
  set_no_show_all(true);
  connections_.push_back(browser_->objectWillChange().connect([this] { scheduleRender(); }));
  render();
}

PlanCard::~PlanCard() {
  pendingRender_.disconnect();
  for (auto& connection : connections_) connection.disconnect();
}

void PlanCard::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void PlanCard::render() {
  pendingRender_.disconnect();
  const auto& plan = browser_->form().plan.get();
  const ApplicationForm::AssistState state = browser_->form().assistState.get();
  set_visible(plan_card::shouldShow(plan.has_value(), state));
  renderStatus(state);
  planSection_.set_visible(plan.has_value());
  if (!plan) return;

  const std::pair<int, int> counts{plan->summary.safe, plan->summary.manual};
  if (shownMetrics_ != counts) {
    shownMetrics_ = counts;
    metrics_.clear();
    auto* ready = Gtk::make_managed<PlanMetric>(counts.first, "ready", AppTheme::signal);
    auto* manual = Gtk::make_managed<PlanMetric>(counts.second, "manual", AppTheme::amber);
    metrics_.append(ready);
    metrics_.append(manual);
    metrics_.show_all();
  }
  renderEditors(plannedBox_, planned_, plannedFields_, plan->planned);
  for (auto& row : saveRows_) row->show(browser_->form().answerMemoryState.get());

  const auto editable = browser_->form().editableManualFields();
  needsYou_.set_visible(!editable.empty());
  renderEditors(manualBox_, manual_, manualFields_, editable);

  const auto lines = plan_card::restrictedLines(browser_->form().restrictedManualFields());
  separate_.set_visible(!lines.empty());
  if (lines != shownRestricted_) {
    shownRestricted_ = lines;
    restrictedBox_.clear();
    const std::size_t fieldLines = std::min(lines.size(), kRestrictedShown);
    for (std::size_t index = 0; index < lines.size(); ++index) {
      Gtk::Label* line;
      if (index < fieldLines) {
        line = wrappingLabel(lines[index], AppTheme::body(9), "muted-ink");
        line->set_lines(2);
        line->set_ellipsize(Pango::ELLIPSIZE_END);
      } else {
        line = makeLabel(lines[index], AppTheme::body(9, FontWeight::semibold), "muted-ink");
      }
      line->set_name("planCard.restrictedLine");
      restrictedBox_.append(line);
    }
    restrictedBox_.show_all();
  }
}

void PlanCard::renderStatus(const ApplicationForm::AssistState& state) {
  if (shownStatus_ == state) return;
  shownStatus_ = state;
  status_.clear();
  switch (state.kind) {
    case Case::complete:
      status_.append(Gtk::make_managed<StatusNote>("checkmark.circle.fill", state.message, AppTheme::signal));
      break;
    case Case::failed:
      status_.append(Gtk::make_managed<StatusNote>("exclamationmark.triangle.fill", state.message, AppTheme::coral));
      break;
    case Case::scanning:
    case Case::drafting:
    case Case::filling: {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
      auto* spinner = Gtk::make_managed<Gtk::Spinner>();
      spinner->start();
      auto* label = makeLabel(plan_card::assistProgressLabel(state), AppTheme::body(10, FontWeight::medium), "ink");
      label->set_name("planCard.progress");
      row->pack_start(*spinner, false, false);
      row->pack_start(*label, false, false);
      status_.append(row);
      break;
    }
    case Case::idle:
    case Case::planned: break;
  }
  // The slot is no-show-all, and GTK's show_all does nothing on such a widget: show what it holds.
  for (auto* child : status_.get_children()) child->show_all();
  status_.set_visible(!status_.get_children().empty());
}

// Editors are rebuilt only when the fields change, so typing keeps its editor and its focus.
void PlanCard::renderEditors(Gtk::Box& box, std::vector<std::unique_ptr<AnswerEditor>>& editors,
                             std::vector<PlannedField>& shown, const std::vector<PlannedField>& fields) {
  if (shown == fields && editors.size() == fields.size()) return;
  shown = fields;
  for (auto& editor : editors) box.remove(*editor);
  editors.clear();
  for (const auto& field : fields) {
    editors.push_back(std::make_unique<AnswerEditor>(browser_, field));
    box.pack_start(*editors.back(), false, false);
    editors.back()->show();
  }
}

}  // namespace tavix
