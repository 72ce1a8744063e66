/*
 * Builds its widgets once in the constructor, then keeps them current by writing texts, style
 * classes and visibility into them; the trace rows alone are torn down and made again. A store
 * change or a flipped switch goes through scheduleRender() to an idle callback, where render()
 * reads the store and hands on to renderPanel() and renderTrace(). The verdict handlers change
 * nothing on the card but the note, so the new state shows once the store signals it. buildPanel()
 * has to run before the first render(), because renderPanel() writes through the steps_ pointers
 * it sets.
 */
#include "ui/linkedin/linkedin_learning_card.h"

#include "learning/browser_learning_store.h"
#include "platform/async/spawn_holding.h"
#include "platform/text/text.h"
#include "ui/linkedin/linkedin_view_pieces.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/copilot_theme.h"

namespace tavix {

namespace {

// These two states have instructions of their own in teachingSteps(). This one also decides
// whether renderPanel() offers Approve, so both places change together if the state is renamed.
constexpr const char* kGuardApproved = "guard-approved";
constexpr const char* kInferenceTimeout = "inference-timeout";

// "MODEL THOUGHT · " and the thought, when it is not blank.
std::optional<std::string> thoughtLine(const std::optional<std::string>& thought) {
  // The blank check comes before the dereference because the thought may be absent. What is shown
  // is the thought as stored, not the value nilIfBlank() returns.
  if (!text::nilIfBlank(thought)) return std::nullopt;
  return "MODEL THOUGHT \u00b7 " + *thought;
}

// `colour` is a style class and may be null, as it is for the step and action lines, which then
// get no colour class here. An xalign of 0 puts the text at the edge of the row instead of its
// middle.
Gtk::Label* traceRowLabel(const std::string& content, const ThemeFont& font, const char* colour, bool wraps) {
  auto* label = makeLabel(content, font, colour);
  if (wraps) wrapLabel(*label);
  label->set_xalign(0);
  return label;
}

// One row of the trace for `event`.
Gtk::Widget* traceRow(const BrowserLearningEvent& event) {
  // The row and all it holds are managed widgets, so the container that takes the returned row
  // also frees it. The thought and the model's output are left out when blank, which makes a row
  // three to five lines high.
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
  row->set_name("linkedin.traceRow");
  row->set_margin_top(5);
  row->set_margin_bottom(5);
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  // Step 3 in the state "guard-approved" reads "STEP 3 · GUARD-APPROVED". This label takes the
  // spare width and so pushes the feedback label to the far end.
  top->pack_start(*traceRowLabel("STEP " + std::to_string(event.step) + " \u00b7 " + text::uppercased(event.state),
                                 AppTheme::body(8, FontWeight::bold), nullptr, false),
                  true, true);
  // A reward of exactly -1 is coloured; every other value gets the muted class.
  auto* label = makeLabel(event.feedbackLabel(), ThemeFont{AppTheme::kBodyFamily, 7, FontWeight::bold},
                          event.reward == -1 ? "coral-text" : "muted-ink");
  label->set_name("linkedin.traceRow.feedback");
  top->pack_end(*label, false, false);
  row->pack_start(*top, false, false);
  row->pack_start(*traceRowLabel(event.action, AppTheme::body(9, FontWeight::semibold), nullptr, true), false, false);
  if (const auto thought = thoughtLine(event.modelThought)) {
    row->pack_start(*traceRowLabel(*thought, AppTheme::body(8, FontWeight::semibold), "ink-text", true), false, false);
  }
  row->pack_start(*traceRowLabel(event.rationale, AppTheme::body(8), "muted-ink", true), false, false);
  if (text::nilIfBlank(event.modelOutput)) {
    auto* output = traceRowLabel("MODEL \u00b7 " + *event.modelOutput, AppTheme::body(8), "muted-ink", true);
    // traceRowLabel() has already put the body font's class on the label. It has to go before the
    // monospaced class is added, or two font classes would compete for the same text.
    output->get_style_context()->remove_class(AppTheme::fontClass(AppTheme::body(8)));
    addStyleClass(*output, "mono-8");
    // GTK honours the line limit only on a label that both wraps and ellipsizes, so this works
    // together with the wrapping asked for above and the ellipsis set next. Output that needs ten
    // lines shows three, the last one cut with an ellipsis.
    output->set_lines(3);
    output->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*output, false, false);
  }
  return row;
}

}  // namespace

// Returns exactly as many lines as steps_ has labels, so renderPanel() can fill them index by
// index; a fifth line would need a fifth label.
std::array<std::string, 4> LinkedInLearningCard::teachingSteps(const BrowserLearningEvent& event) {
  if (event.state == kGuardApproved) {
    return {"Compare the model target with the highlighted control in the LinkedIn browser.",
            "If it is the exact safe next action, click Approve +1 and continue. Tavix will recheck and click it.",
            "If it is wrong, add a short reason, click Teach: choose correct click, then click the correct control "
            "once in LinkedIn.",
            "If no safe next action exists, click Reject and stop."};
  }
  if (event.state == kInferenceTimeout) {
    return {"The application agent took too long, so Tavix stopped waiting and did not click anything.",
            "Click Teach: choose correct click.",
            "Click the correct continuation control once in the LinkedIn browser. Tavix will save your demonstrated "
            "coordinate and continue.",
            "If the page should not continue, click Reject and stop."};
  }
  // Every state without a branch of its own ends here, a state added later included. Such a state
  // needs its own branch if this wording does not fit it.
  return {"The safety gate blocked the model target, so Tavix has not clicked anything.",
          "Optionally describe the mistake, such as \u2018Next is at the bottom right.\u2019",
          "Click Teach: choose correct click, then click the correct control once in the LinkedIn browser.",
          "If the page should not continue, click Reject and stop."};
}

// The order matters: the widgets are built and packed, the store's signal is connected, everything
// is shown, the conditional parts are exempted from show_all(), and then the first rendering
// decides which of those are visible.
LinkedInLearningCard::LinkedInLearningCard(std::shared_ptr<LinkedInInspectorDelegate> delegate,
                                           std::shared_ptr<BrowserLearningStore> store)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), delegate_(std::move(delegate)), store_(std::move(store)) {
  set_name("linkedin.learningCard");
  addStyleClass(*this, "learning-card");
  pack_start(*buildHeader(), false, false);
  modeLine_.set_name("linkedin.learningMode");
  styleLabel(modeLine_, AppTheme::body(8, FontWeight::bold));
  wrapLabel(modeLine_);
  pack_start(modeLine_, false, false);
  readiness_.set_name("linkedin.readiness");
  styleLabel(readiness_, AppTheme::body(8, FontWeight::bold));
  wrapLabel(readiness_);
  pack_start(readiness_, false, false);
  buildPanel();
  pack_start(panel_, false, false);
  emptyTrace_.set_name("linkedin.traceEmpty");
  emptyTrace_.set_text("The first run will appear here. Screenshots and feedback stay on this computer.");
  styleLabel(emptyTrace_, AppTheme::body(9), "muted-ink");
  wrapLabel(emptyTrace_);
  pack_start(emptyTrace_, false, false);
  trace_.set_name("linkedin.trace");
  pack_start(trace_, false, false);
  exports_.set_name("linkedin.openExports");
  setButtonText(exports_, "Open RL training exports", AppTheme::body(9, FontWeight::semibold));
  addStyleClass(exports_, "linkedin-plain");
  exports_.set_halign(Gtk::ALIGN_START);
  exports_.signal_clicked().connect([this] { store_->revealExports(); });
  pack_start(exports_, false, false);
  // The callback only schedules a rendering, so the store is read after its signal has returned
  // and not in the middle of the change. The connection is kept for the destructor.
  changed_ = store_->objectWillChange().connect([this] { scheduleRender(); });
  // This must come before the loop below. show_all() skips a widget marked no-show-all together
  // with everything inside it, so marking panel_ first would leave its labels hidden even after
  // render() makes the panel visible.
  show_all();
  // What render() shows and hides stays as it leaves it when a container shows all it holds.
  for (Gtk::Widget* managed : std::initializer_list<Gtk::Widget*>{
           &panel_, &proposalThought_, &proposalTarget_, &approve_, &emptyTrace_, &trace_}) {
    managed->set_no_show_all(true);
  }
  // Rendered directly and not through the idle callback, so the card is already filled when the
  // constructor returns.
  render();
}

// Both callbacks capture a plain `this`. The store is shared and may live longer than the card,
// and an idle callback may still be queued, so either could otherwise run on a destroyed card.
LinkedInLearningCard::~LinkedInLearningCard() {
  changed_.disconnect();
  pendingRender_.disconnect();
}

// The titles are managed and need no pointers because they keep their text. The switch is a
// member, since render() and modeSwitched() go on reading and setting it.
Gtk::Widget* LinkedInLearningCard::buildHeader() {
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* eyebrowRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* sparkle = makeSparkle(12);
  addStyleClass(*sparkle, "sparkle");
  eyebrowRow->pack_start(*sparkle, false, false);
  auto* eyebrow = makeLabel("ACTION TRACE", AppTheme::body(8, FontWeight::bold));
  addStyleClass(*eyebrow, trackingClass(1.1));
  eyebrowRow->pack_start(*eyebrow, false, false);
  titles->pack_start(*eyebrowRow, false, false);
  auto* subtitle = makeLabel("Agent state, action, rationale, and reward", AppTheme::body(9), "muted-ink");
  subtitle->set_xalign(0);
  titles->pack_start(*subtitle, false, false);
  header->pack_start(*titles, true, true);
  switch_.set_name("linkedin.learningSwitch");
  switch_.set_valign(Gtk::ALIGN_CENTER);
  // The switch carries no text of its own, so a screen reader needs this name.
  switch_.get_accessible()->set_name("Learning mode");
  // This signal fires for the user's clicks and for set_active() in render() alike; modeSwitched()
  // tells the two apart by rendering_.
  switch_.property_active().signal_changed().connect([this] { modeSwitched(); });
  header->pack_end(switch_, false, false);
  return header;
}

// Runs once and packs the panel from top to bottom, with the proposal's texts and the step labels
// still empty. renderPanel() fills them for each proposal and later adds no widget.
void LinkedInLearningCard::buildPanel() {
  panel_.set_name("linkedin.proposal");
  addStyleClass(panel_, "proposal-panel");
  proposalTitle_.set_name("linkedin.proposal.title");
  styleLabel(proposalTitle_, AppTheme::body(8, FontWeight::bold), "muted-ink");
  proposalAction_.set_name("linkedin.proposal.action");
  styleLabel(proposalAction_, AppTheme::body(11, FontWeight::bold));
  proposalThought_.set_name("linkedin.proposal.thought");
  styleLabel(proposalThought_, AppTheme::body(9, FontWeight::semibold), "ink-text");
  proposalRationale_.set_name("linkedin.proposal.rationale");
  styleLabel(proposalRationale_, AppTheme::body(9), "muted-ink");
  proposalTarget_.set_name("linkedin.proposal.target");
  styleLabel(proposalTarget_, AppTheme::body(8), "muted-ink");
  // Exchanges the font class styleLabel() has just added for the monospaced one, so the
  // coordinates are not styled by both.
  proposalTarget_.get_style_context()->remove_class(AppTheme::fontClass(AppTheme::body(8)));
  addStyleClass(proposalTarget_, "mono-8-semibold");
  for (auto* label : {&proposalTitle_, &proposalAction_, &proposalThought_, &proposalRationale_, &proposalTarget_}) {
    wrapLabel(*label);
    panel_.pack_start(*label, false, false);
  }
  auto* now = makeLabel("WHAT YOU DO NOW", AppTheme::body(8, FontWeight::bold));
  addStyleClass(*now, trackingClass(0.8));
  now->set_xalign(0);
  now->set_margin_top(2);
  panel_.pack_start(*now, false, false);
  // The badges are numbered from 1 while steps_ counts from 0: badge "1" stands beside steps_[0].
  // The labels are managed, so steps_ only borrows them and stays valid while panel_ holds the
  // rows.
  for (std::size_t index = 0; index < steps_.size(); ++index) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 7);
    auto* badge = Gtk::make_managed<Gtk::Box>();
    addStyleClass(*badge, "step-badge");
    badge->set_size_request(17, 17);
    // Keeps the badge beside the first line when the instruction wraps over several.
    badge->set_valign(Gtk::ALIGN_START);
    auto* number = makeLabel(std::to_string(index + 1), AppTheme::body(8, FontWeight::bold));
    number->set_halign(Gtk::ALIGN_CENTER);
    badge->pack_start(*number, true, true);
    row->pack_start(*badge, false, false);
    steps_[index] = makeLabel("", AppTheme::body(9));
    steps_[index]->set_name("linkedin.proposal.step");
    wrapLabel(*steps_[index]);
    steps_[index]->set_valign(Gtk::ALIGN_START);
    row->pack_start(*steps_[index], true, true);
    panel_.pack_start(*row, false, false);
  }
  note_.set_name("linkedin.proposal.note");
  note_.set_placeholder_text("Optional: explain why the model was wrong");
  note_.get_accessible()->set_name("Optional: explain why the model was wrong");
  addStyleClass(note_, AppTheme::fontClass(AppTheme::body(9)));
  panel_.pack_start(note_, false, false);

  // The two buttons side by side; the second goes under the first where the column is too narrow.
  auto* verdicts = Gtk::make_managed<Gtk::FlowBox>();
  // A flow box lets its children be selected by default; here they are just buttons to press.
  verdicts->set_selection_mode(Gtk::SELECTION_NONE);
  verdicts->set_column_spacing(8);
  verdicts->set_row_spacing(6);
  verdicts->set_max_children_per_line(2);
  verdicts->set_homogeneous(false);
  approve_.set_name("linkedin.proposal.approve");
  setButtonText(approve_, "Approve +1 and continue", AppTheme::body(10, FontWeight::semibold));
  addStyleClass(approve_, "linkedin-prominent");
  addStyleClass(approve_, "signal-tint");
  // The waiting event is looked up at the click and not captured when the panel was drawn, so the
  // verdict goes to the proposal waiting now. If none is waiting, the click just empties the note.
  // The note's text is not passed on with an approval.
  approve_.signal_clicked().connect([this] {
    if (const auto event = store_->awaitingFeedbackEvent()) store_->markCorrect(event->id);
    note_.set_text("");
  });
  verdicts->add(approve_);
  teach_.set_name("linkedin.proposal.teach");
  setButtonText(teach_, "Teach: choose correct click", AppTheme::body(10, FontWeight::semibold));
  addStyleClass(teach_, "linkedin-bordered");
  // The note is copied out before the field is emptied; the other way round the teaching would get
  // an empty note. Unlike the other two verdicts this one passes no event id and goes to the
  // delegate, not the store.
  teach_.signal_clicked().connect([this] {
    std::string note = note_.get_text();
    note_.set_text("");
    spawnHolding(delegate_, delegate_->teachNextBrowserClick(std::move(note)));
  });
  verdicts->add(teach_);
  // The flow box wraps each button in a child widget of its own, and that wrapper is the parent
  // found here. It is exempted too, so that a show_all() from outside cannot bring back an empty
  // place while Approve is hidden.
  if (auto* slot = approve_.get_parent()) slot->set_no_show_all(true);
  panel_.pack_start(*verdicts, false, false);
  reject_.set_name("linkedin.proposal.reject");
  setButtonText(reject_, "Reject and stop", AppTheme::body(9, FontWeight::semibold));
  addStyleClass(reject_, "linkedin-plain");
  addStyleClass(reject_, "coral-text");
  reject_.set_halign(Gtk::ALIGN_START);
  // The note goes with the rejection, so it is read before the field is emptied. With no event
  // waiting nothing is rejected and the text is dropped.
  reject_.signal_clicked().connect([this] {
    if (const auto event = store_->awaitingFeedbackEvent()) store_->rejectAndStop(event->id, note_.get_text());
    note_.set_text("");
  });
  panel_.pack_start(reject_, false, false);
  footnote_.set_name("linkedin.proposal.footnote");
  styleLabel(footnote_, AppTheme::body(8), "muted-ink");
  wrapLabel(footnote_);
  panel_.pack_start(footnote_, false, false);
}

// A live connection means that a rendering is already queued. Three store changes before the main
// loop is idle therefore cost one rendering, which reads the state after the third. Returning
// false makes the callback run once.
void LinkedInLearningCard::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

// Changes that render() makes to the switch are ignored. Without this check, showing the store's
// mode would be sent back to the store as a request from the user.
void LinkedInLearningCard::modeSwitched() {
  if (rendering_) return;
  // The store decides; the switch then shows what it holds (a refused switch-off returns to on).
  store_->requestLearningMode(switch_.get_active());
  // Scheduled here as well, so the switch is corrected even if a refused request leads to no
  // change signal. It waits for the idle callback because this runs inside the switch's own
  // notification.
  scheduleRender();
}

// Drops a queued rendering first, since this one already reads the latest state. The text in the
// note field is left alone, so typing survives store changes.
void LinkedInLearningCard::render() {
  pendingRender_.disconnect();
  rendering_ = true;
  const bool learning = store_->learningMode();
  const bool ready = store_->autopilotReady();
  // set_active() calls modeSwitched() before it returns, so rendering_ has to be true around this
  // line and false again right after it, when the next change may be the user's.
  if (switch_.get_active() != learning) switch_.set_active(learning);
  rendering_ = false;
  switch_.set_tooltip_text(ready ? "Switch between supervised learning and autopilot"
                                 : "Learning mode remains on until the agent passes the readiness threshold");
  modeLine_.set_text(learning ? "LEARNING MODE \u00b7 each visual action waits for your feedback"
                              : "AUTOPILOT MODE \u00b7 verified visual actions continue automatically");
  setStyleClass(modeLine_, "coral-text", learning);
  setStyleClass(modeLine_, "signal-text", !learning);
  readiness_.set_text(store_->readinessSummary());
  setStyleClass(readiness_, "signal-text", ready);
  setStyleClass(readiness_, "muted-ink", !ready);

  // With nothing waiting the panel is only hidden and keeps its old texts; renderPanel()
  // overwrites them before the next proposal is seen.
  const auto waiting = store_->awaitingFeedbackEvent();
  panel_.set_visible(waiting.has_value());
  if (waiting) renderPanel(*waiting);

  auto recent = store_->recentEvents();
  // Keeps the first rows in the order the store gives them: of nine events, the first six stay.
  if (recent.size() > kTraceRows) recent.resize(kTraceRows);
  emptyTrace_.set_visible(recent.empty());
  renderTrace(recent);
}

// `approved` picks the title, the footnote and whether Approve is offered. Teach and Reject stay
// available for every waiting proposal.
void LinkedInLearningCard::renderPanel(const BrowserLearningEvent& event) {
  const bool approved = event.state == kGuardApproved;
  proposalTitle_.set_text(approved ? "GEMINI PROPOSES" : "GEMINI NEEDS GUIDANCE");
  proposalAction_.set_text(event.action);
  const auto thought = thoughtLine(event.modelThought);
  proposalThought_.set_visible(thought.has_value());
  proposalThought_.set_text(thought.value_or(""));
  proposalRationale_.set_text(event.rationale);
  // Both coordinates must be present, and presence is what is tested, not the value: a target at x
  // 0 is shown, while one with an x but no y is not.
  const bool target = event.proposedX && event.proposedY;
  proposalTarget_.set_visible(target);
  if (target) {
    proposalTarget_.set_text("MODEL TARGET \u00b7 x " + std::to_string(*event.proposedX) + ", y " +
                             std::to_string(*event.proposedY) + " on the 0\u20131000 screenshot grid");
  }
  const auto lines = teachingSteps(event);
  for (std::size_t index = 0; index < lines.size(); ++index) steps_[index]->set_text(lines[index]);
  approve_.set_visible(approved);
  if (auto* slot = approve_.get_parent()) slot->set_visible(approved);  // its place in the row goes too
  footnote_.set_text(approved ? "Approve records a positive example. Teach records this proposal as rejected and your "
                                "next browser click as the chosen action."
                              : "Teach records the blocked proposal as rejected and your next browser click as the "
                                "chosen action.");
}

void LinkedInLearningCard::renderTrace(const std::vector<BrowserLearningEvent>& shown) {
  // Skips the rebuild when the events compare equal to those on show, so unrelated store changes
  // leave the rows in place. traceShown_ starts empty, so without traceBuilt_ a first empty list
  // would count as already shown and the visibility below would not be set.
  if (traceBuilt_ && shown == traceShown_) return;
  traceBuilt_ = true;
  traceShown_ = shown;
  trace_.clear();
  trace_.set_visible(!shown.empty());
  for (const auto& event : shown) {
    trace_.append(traceRow(event));
    // A hairline between two rows; none after the last one shown.
    if (event.id != shown.back().id) trace_.append(makeHairline());
  }
  // Each child is shown by itself because trace_ is exempt from show_all(), so calling it on
  // trace_ would do nothing.
  for (auto* child : trace_.get_children()) child->show_all();
}

}  // namespace tavix
