#include "ui/sidebar/queue_views.h"

#include "platform/text/text.h"
#include "queue/auto_apply_queue.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {

// A label whose colour depends on the card being selected.
Gtk::Label* cardLabel(const std::string& text, const ThemeFont& font, bool selected, const char* onDark,
                      const char* onLight) {
  return makeLabel(text, font, selected ? onDark : onLight);
}

Gtk::Button* iconButton(const std::string& name, const char* symbol, int frame, int pixels) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(name);
  addStyleClass(*button, "row-icon-button");
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_size_request(frame, frame);
  button->set_valign(Gtk::ALIGN_START);
  button->add(*makeSymbol(symbol, pixels));
  // The button's release ends here: passed on, it would also reach the row and select the job.
  button->signal_button_release_event().connect([](GdkEventButton*) { return true; }, true);
  return button;
}

}  // namespace

// ---- JobRow ----

JobRow::JobRow(JobRowDelegate& sidebar, Inputs inputs) : sidebar_(sidebar), inputs_(std::move(inputs)) {
  const Job& job = inputs_.job;
  const bool selected = inputs_.selected;
  set_name("job." + job.id);
  set_visible_window(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  // A row takes the keyboard like a list row: Tab reaches it, Return or Space opens its job.
  set_can_focus(true);

  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 11);
  addStyleClass(*card, "job-card");
  if (selected) addStyleClass(*card, "selected");

  // The company monogram.
  auto* mark = makeLabel(companyMonogram(job.company), AppTheme::display(15, FontWeight::semibold),
                         selected ? "white-text" : "signal-text");
  mark->set_name("job.mark");
  addStyleClass(*mark, "company-mark");
  mark->set_size_request(34, 34);
  mark->set_xalign(0.5);
  mark->set_valign(Gtk::ALIGN_START);
  card->pack_start(*mark, false, false);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 5);
  column->set_hexpand(true);

  // Line 1: company, badge, score, toggle, trash.
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* company = cardLabel(text::uppercased(job.company), AppTheme::body(8, FontWeight::bold), selected, "white-65",
                            "muted-ink");
  company->set_name("job.company");
  company->set_ellipsize(Pango::ELLIPSIZE_END);
  company->set_valign(Gtk::ALIGN_CENTER);
  top->pack_start(*company, true, true);
  // The skill matcher runs once for the card: the count and the score follow from its skills.
  const auto skills = job.effectiveMatchedSkills();
  const std::int64_t skillCount = job.skillMatchCount.value_or(static_cast<std::int64_t>(skills.size()));
  if (skillCount > 0) {
    auto* badge = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 3);
    badge->set_name("job.skillsBadge");
    addStyleClass(*badge, "skills-badge");
    badge->pack_start(*makeSymbol("sparkles", 8), false, false);
    badge->pack_start(*makeLabel(std::to_string(skillCount) + " skills", AppTheme::body(8, FontWeight::bold)), false, false);
    badge->set_valign(Gtk::ALIGN_CENTER);
    top->pack_start(*badge, false, false);
  }
  if (const auto score = job.fitScore ? job.fitScore : fitScoreForSkillCount(skillCount)) {
    auto* fit = makeLabel(fitScoreText(*score), AppTheme::body(10, FontWeight::bold),
                          *score >= 8 ? "signal-text" : (selected ? "white-text" : "ink"));
    fit->set_name("job.fitScore");
    fit->set_valign(Gtk::ALIGN_CENTER);
    top->pack_start(*fit, false, false);
  }
  if (inputs_.showsAutoApplyToggle) {
    const bool queued = inputs_.queuedForAutoApply;
    auto* toggle = iconButton("job.autoApplyToggle", queued ? "minus.circle" : "plus.circle", 22, 14);
    const char* text = queued ? "Remove from Auto Apply" : "Add to Auto Apply";
    // A toggle locked while a batch runs offers nothing to explain: no tooltip rises over the list
    // the batch keeps changing.
    if (inputs_.queueIsEditable) toggle->set_tooltip_text(text);
    toggle->get_accessible()->set_name(text);
    addStyleClass(*toggle, selected ? "white-text" : "signal-text");
    const bool eligible = queued || !AutoApplyQueue::eligibleJobs({job}).empty();
    toggle->set_sensitive(autoApplyToggleEnabled(queued, inputs_.queueIsEditable, eligible));
    toggle->signal_clicked().connect([this] { sidebar_.toggleRowAutoApply(inputs_.job); });
    top->pack_start(*toggle, false, false);
  }
  auto* trash = iconButton("job.delete", "trash", 18, 10);
  trash->set_tooltip_text("Delete from application queue");
  trash->get_accessible()->set_name("Delete " + job.displayTitle());
  addStyleClass(*trash, selected ? "white-80" : "coral-text");
  trash->signal_clicked().connect([this] { sidebar_.removeRowJob(inputs_.job); });
  top->pack_start(*trash, false, false);
  column->pack_start(*top, false, false);

  // Line 2: the title, at most two lines.
  auto* title = cardLabel(job.displayTitle(), AppTheme::body(12, FontWeight::semibold), selected, "white-text", "ink");
  title->set_name("job.title");
  title->set_line_wrap(true);
  title->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  title->set_lines(2);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_max_width_chars(20);
  column->pack_start(*title, false, false);

  // Line 3: up to four matched skills.
  if (!skills.empty()) {
    auto* line = cardLabel(skillsLine(skills), AppTheme::body(9, FontWeight::medium), selected, "white-85", "signal-text");
    line->set_name("job.skills");
    line->set_ellipsize(Pango::ELLIPSIZE_END);
    column->pack_start(*line, false, false);
  }

  // Line 4: state, location and posted age.
  auto* facts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
  auto* dot = Gtk::make_managed<Gtk::Box>();
  dot->set_name("job.stateDot");
  dot->set_size_request(5, 5);
  dot->set_valign(Gtk::ALIGN_CENTER);
  const JobStateColour colour = jobStateColour(job.state);
  addStyleClass(*dot, "state-dot");
  addStyleClass(*dot, colour == JobStateColour::amber    ? "amber"
                      : colour == JobStateColour::signal ? "signal"
                                                         : "muted");
  facts->pack_start(*dot, false, false);
  const char* factColour = selected ? "white-62" : "muted-ink";
  auto* where = makeLabel(job.displayState() + " · " + job.displayLocation(), AppTheme::body(9), factColour);
  where->set_name("job.facts");
  where->set_ellipsize(Pango::ELLIPSIZE_END);
  facts->pack_start(*where, true, true);
  where->set_xalign(0);
  if (const auto age = job.postedAgeLabel()) {
    auto* posted = makeLabel(*age, AppTheme::body(9, FontWeight::semibold),
                             postedAgeIsFresh(job.postedAgeHours()) ? "signal-text" : factColour);
    posted->set_name("job.postedAge");
    posted->set_margin_start(2);
    facts->pack_end(*posted, false, false);
  }
  column->pack_start(*facts, false, false);

  card->pack_start(*column, true, true);
  add(*card);
  card_ = card;
  get_accessible()->set_name(job.company + ", " + job.displayTitle() + ", " + job.displayState() + ", " +
                             job.displayLocation());
}

void JobRow::click() { sidebar_.selectRowJob(inputs_.job); }

bool JobRow::on_key_press_event(GdkEventKey* event) {
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      click();
      return true;
    default:
      return Gtk::EventBox::on_key_press_event(event);
  }
}

// The card shows the keyboard's place: an event box draws no focus of its own.
bool JobRow::on_focus_in_event(GdkEventFocus* event) {
  if (card_) card_->get_style_context()->add_class("keyboard-focus");
  return Gtk::EventBox::on_focus_in_event(event);
}

bool JobRow::on_focus_out_event(GdkEventFocus* event) {
  if (card_) card_->get_style_context()->remove_class("keyboard-focus");
  return Gtk::EventBox::on_focus_out_event(event);
}

bool JobRow::on_button_release_event(GdkEventButton* event) {
  if (event->button == 1) {
    click();
    return true;
  }
  return Gtk::EventBox::on_button_release_event(event);
}

// ---- QueueBucketHeader ----

QueueBucketHeader::QueueBucketHeader(const JobBucket& bucket, std::size_t jobCount) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
  set_name("bucket." + bucket.id);
  set_margin_start(3);
  set_margin_end(3);
  auto* title = makeLabel(bucket.title, AppTheme::body(8, FontWeight::bold), "ink");
  title->set_name("bucket.title");
  auto attributes = Pango::AttrList();
  auto spacing = Pango::Attribute::create_attr_letter_spacing(1 * PANGO_SCALE);
  attributes.insert(spacing);
  title->set_attributes(attributes);
  auto* detail = makeLabel(bucket.detail, AppTheme::body(8), "muted-ink");
  detail->set_name("bucket.detail");
  detail->set_ellipsize(Pango::ELLIPSIZE_END);
  auto* count = makeLabel(std::to_string(jobCount), AppTheme::body(8, FontWeight::bold), "muted-ink");
  count->set_name("bucket.count");
  addStyleClass(*count, "count-capsule");
  pack_start(*title, false, false);
  pack_start(*detail, true, true);
  detail->set_xalign(0);
  pack_end(*count, false, false);
  for (auto* label : {title, detail, count}) label->set_valign(Gtk::ALIGN_BASELINE);
}

// ---- EmptyQueue ----

EmptyQueue::EmptyQueue(std::function<void()> onDiscover) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
  set_name("queue.empty");
  set_hexpand(true);
  set_margin_top(34);
  set_margin_bottom(34);
  auto* image = makeSymbol("line.3.horizontal.decrease.circle", 22);
  auto* heading = makeLabel("No jobs match this view", AppTheme::body(11, FontWeight::semibold), "ink");
  auto* hint = makeLabel("Change the filter or search to discover jobs.", AppTheme::body(9), "muted-ink");
  for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{image, heading, hint}) {
    widget->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*widget, false, false);
  }
  if (onDiscover) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("queue.discover");
    addStyleClass(*button, "discover-button");
    button->add(*makeLabel("Discover fresh jobs", AppTheme::body(10, FontWeight::semibold)));
    button->set_halign(Gtk::ALIGN_CENTER);
    button->set_margin_top(4);
    button->signal_clicked().connect(std::move(onDiscover));
    pack_start(*button, false, false);
  }
}

// ---- ServiceIndicator ----

ServiceIndicator::ServiceIndicator() {
  set_name("sidebar.serviceIndicator");
  set_size_request(7, 7);
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_CENTER);
  get_style_context()->add_class("service-dot");
  setState(ServiceConnection::starting);
}

void ServiceIndicator::setState(ServiceConnection state) {
  if (state_ == state) return;
  state_ = state;
  auto style = get_style_context();
  for (const char* colour : {"amber", "green", "coral"}) style->remove_class(colour);
  const auto look = serviceIndicatorLook(state);
  style->add_class(look.colour);
  set_tooltip_text(look.label);
}

}  // namespace tavix
