// Tests of the answer-review card and its answer editors in-process over a browser model: which
// sections show for which state, the exact texts, each editor's control and its edits, Reset and
// the save-status row's Retry; and a screenshot of the card with a planned form.
#include "ui/copilot/plan_card.h"

#include "app/widget_test_support.h"
#include "browser/browser_test_support.h"
#include "browser/form/application_form.h"
#include "platform/async/spawn.h"
#include "ui/copilot/answer_editor.h"
#include "ui/copilot/plan_metric.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/searchable_option_picker.h"

namespace tavix::testing {
namespace {

using Assist = ApplicationForm::AssistState;
using Saver = AnswerMemoryAutosaver::State;
using answer_editor::Control;

// A missing value means the plan has no answer for the field, and missing options mean the field
// has no list of choices. Both differ from an empty text or an empty list.
PlannedField fieldOf(std::string id, std::string label, std::string type, std::optional<std::string> value = {},
                     std::optional<std::vector<FormOption>> options = {}) {
  PlannedField field;
  field.id = std::move(id);
  field.label = std::move(label);
  field.type = std::move(type);
  field.value = std::move(value);
  field.options = std::move(options);
  return field;
}

// The count may be at most 14, the length of the table.
std::vector<FormOption> states(int count) {
  static const char* names[] = {"Alabama", "Alaska",   "Arizona", "Arkansas", "California", "Colorado", "Connecticut",
                                "Delaware", "Florida", "Georgia", "Hawaii",   "Idaho",      "Illinois", "Indiana"};
  std::vector<FormOption> options;
  // The value is the first two letters as spelled, so California gets "Ca" and Idaho "Id". Values
  // may repeat: Alabama and Alaska both get "Al". A test that checks a stored value should
  // therefore choose a state whose letters are its own.
  for (int index = 0; index < count; ++index) options.push_back({names[index], std::string(names[index]).substr(0, 2)});
  return options;
}

// A planned form with several kinds of fields, two manual fields the user can answer and five
// that need the page.
FieldPlan fixturePlan() {
  FieldPlan plan;
  // The fields differ in type and number of options so that each kind of control appears. The
  // state's planned "CA" differs in case from the option value "Ca", and the picker must still
  // show California.
  plan.planned = {
      fieldOf("name", "Preferred name", "text", "Ada Lovelace"),
      fieldOf("sponsor", "Will you now or in the future require sponsorship?", "select", "No",
              std::vector<FormOption>{{"Yes", "yes"}, {"No", "no"}}),
      fieldOf("state", "State of residence", "combobox", "CA", states(13)),
      fieldOf("skills", "Which languages do you use?", "checkbox-group", "C++, Python",
              std::vector<FormOption>{{"C++", "cpp"}, {"Python", "py"}, {"Rust", "rs"}}),
      fieldOf("why", "Why do you want to work here?", "textarea", std::nullopt),
  };
  plan.planned[0].source = "profile";
  plan.planned[1].required = true;
  plan.planned[2].source = "answer memory";
  plan.planned[4].reason = "No approved answer is stored.";
  // A text field among the manual ones can be answered in the card, so it gets an editor. The file
  // fields below can only be listed.
  auto manual = fieldOf("salary", "Desired salary", "text");
  manual.reason = "No approved answer is stored.";
  plan.manual.push_back(manual);
  for (const char* label : {"Upload a cover letter", "Record a video introduction that tells us about you in "
                                                     "two minutes or less, and upload it with the form's own recorder",
                            "Portfolio", "Signature", "Transcript"}) {
    auto restricted = fieldOf(std::string("r-") + label, label, "file");
    restricted.reason = "File uploads need the page.";
    plan.manual.push_back(restricted);
  }
  // Set by hand and unlike the lists, which hold 5 planned and 6 manual fields. The counts on the
  // card can then be seen to come from the summary and not from the list sizes.
  plan.summary.safe = 7;
  plan.summary.manual = 9;
  return plan;
}

class PlanCardTest : public BrowserFixture {
 protected:
  // gtkmm must be initialised before the first widget exists, and the fixture has widgets as
  // members.
  static void SetUpTestSuite() { widget_test::initGtkmm(); }

  PlanCardTest() {
    AppTheme::install();
    card_ = std::make_unique<PlanCard>(browser_);
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.add(*card_);
    // The narrow width matters: it is what makes the long manual label wrap in the planned card
    // test.
    front_.set_default_size(330, 1000);
    front_.add(scroller_);
    front_.get_style_context()->add_class("paper");
    front_.show_all();
    // Later checks need a window that is really on screen, for example to count wrapped lines or
    // to send a wheel event to the menu.
    widget_test::runUntil([&] { return front_.get_mapped(); });
  }
  // The card belongs to the unique_ptr and not to its container, so it is taken out of the
  // containers before it is destroyed. Resetting it here also ends it before the base fixture's
  // browser, which it was built on.
  ~PlanCardTest() override {
    front_.remove();
    scroller_.remove();
    card_.reset();
  }
  // Tests call this after each change to the model, so that the widgets and their layout are up to
  // date before anything is read.
  void render() {
    card_->render();
    widget_test::settle();
  }
  // Looks only at direct children. A child with the given name must be a label, because the cast
  // result is used unchecked.
  std::vector<std::string> texts(Gtk::Container& box, const std::string& name) {
    std::vector<std::string> found;
    for (auto* child : box.get_children()) {
      if (child->get_name() == name) found.push_back(dynamic_cast<Gtk::Label*>(child)->get_text());
    }
    return found;
  }
  // at() throws on a wrong index, so a card with too few editors fails the test instead of reading
  // past the end.
  AnswerEditor& editor(std::size_t index) { return *card_->plannedEditors().at(index); }

  Gtk::Window front_;
  Gtk::ScrolledWindow scroller_;
  std::unique_ptr<PlanCard> card_;
};

struct VisibilityCase {
  const char* name;
  bool plan;
  Assist state;
  bool shown;
  std::string statusText;  // the note's text or the progress label; "" for none
};

// Makes GoogleTest print the case's name in messages instead of the bytes of the struct.
void PrintTo(const VisibilityCase& c, std::ostream* out) { *out << c.name; }

// The base fixture is not a parameterised one, so the parameter interface is added beside it.
class PlanCardVisibilityTest : public PlanCardTest, public ::testing::WithParamInterface<VisibilityCase> {};

// Tests when the card, its status line and its plan section show.
TEST_P(PlanCardVisibilityTest, ShowsWhatTheStateAsks) {
  const VisibilityCase& c = GetParam();
  // An empty plan is enough: the plan section depends on whether a plan exists, not on what it
  // holds.
  if (c.plan) browser_->form().plan = FieldPlan{};
  browser_->form().assistState = c.state;
  render();
  EXPECT_EQ(card_->get_visible(), c.shown);
  EXPECT_EQ(card_->planSection().get_visible(), c.plan);
  EXPECT_EQ(card_->statusSlot().get_visible(), !c.statusText.empty());
  if (c.statusText.empty()) return;
  // The text itself is shown, not only the slot that holds it.
  auto* text = widget_test::find<Gtk::Label>(card_->statusSlot(), "statusNote.text");
  if (!text) text = widget_test::find<Gtk::Label>(card_->statusSlot(), "planCard.progress");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->is_visible());
  auto* note = widget_test::find<StatusNote>(card_->statusSlot(), "statusNote");
  if (c.state.kind == Assist::Case::complete || c.state.kind == Assist::Case::failed) {
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), c.state.message);
    EXPECT_EQ(note->icon(), c.state.kind == Assist::Case::complete ? "checkmark.circle.fill" : "exclamationmark.triangle.fill");
  } else {
    // A running scan must not leave a note in the slot beside the progress label.
    EXPECT_EQ(note, nullptr);
    EXPECT_EQ(widget_test::labelText(card_->statusSlot(), "planCard.progress"), c.statusText);
  }
}

// Without a plan the card shows only if there is something to tell: idle and planned hide it,
// while a failure or a running scan shows it. With a plan it shows even when the status line is
// empty.
INSTANTIATE_TEST_SUITE_P(
    Card, PlanCardVisibilityTest,
    ::testing::Values(VisibilityCase{"idle_no_plan", false, Assist::idle(), false, ""},
                      VisibilityCase{"planned_no_plan", false, Assist::planned(), false, ""},
                      VisibilityCase{"failed_no_plan", false, Assist::failed("Choose a job before scanning the form."),
                                     true, "Choose a job before scanning the form."},
                      VisibilityCase{"scanning", false, Assist::scanning(), true, "Reading visible form fields…"},
                      VisibilityCase{"planned_plan", true, Assist::planned(), true, ""},
                      VisibilityCase{"complete_plan", true, Assist::complete("Filled 2 approved fields."), true,
                                     "Filled 2 approved fields."}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests the planned card: the summary's counts, one editor per field with its control, the two
// save rows, the manual sections with their exact texts; and saves a screenshot.
TEST_F(PlanCardTest, APlannedFormShowsEveryPart) {
  browser_->form().plan = fixturePlan();
  browser_->form().assistState = Assist::planned();
  render();
  std::vector<std::pair<std::string, std::string>> metrics;
  for (auto* child : card_->metricsSlot().get_children()) {
    auto* metric = dynamic_cast<PlanMetric*>(child);
    ASSERT_NE(metric, nullptr);
    metrics.emplace_back(metric->valueLabel().get_text(), metric->captionLabel().get_text());
  }
  EXPECT_EQ(metrics, (std::vector<std::pair<std::string, std::string>>{{"7", "READY"}, {"9", "MANUAL"}}));
  std::vector<Control> controls;
  for (const auto& editor : card_->plannedEditors()) controls.push_back(editor->control());
  // One control per planned field, in plan order: text and textarea give free text, the two-option
  // select a menu, the combobox with 13 states a searchable picker and the checkbox group a
  // comma-separated text.
  EXPECT_EQ(controls, (std::vector<Control>{Control::freeText, Control::menu, Control::searchablePicker,
                                            Control::commaSeparated, Control::freeText}));
  // The star is added for the required field; the label in the plan has none.
  EXPECT_EQ(editor(1).questionLabel().get_text(), "Will you now or in the future require sponsorship? *");
  EXPECT_EQ(editor(2).tagLabel().get_text(), "ANSWER MEMORY");
  // This field has no answer, so the tag asks for one instead of naming a source.
  EXPECT_EQ(editor(4).tagLabel().get_text(), "NEEDS YOU");
  EXPECT_EQ(editor(2).picker()->shownLabel().get_text(), "California");
  EXPECT_EQ(editor(3).captionLabel()->get_text(), "Available: C++, Python, Rust");
  // The smallest and largest number of lines the text box shows; a textarea starts with this range
  // even while it is empty.
  EXPECT_EQ(editor(4).shownLineRange(), (std::pair{3, 7}));
  EXPECT_EQ(editor(4).placeholderLabel()->get_text(), "Answer");
  EXPECT_TRUE(editor(4).placeholderLabel()->get_visible());

  ASSERT_TRUE(card_->needsYouSection().get_visible());
  // Of the six manual fields only the salary gets an editor; the five file fields become lines in
  // the separate section.
  ASSERT_EQ(card_->manualEditors().size(), 1u);
  EXPECT_EQ(card_->manualEditors()[0]->field().id, "salary");
  EXPECT_TRUE(card_->manualSaveStatus().get_visible());
  EXPECT_EQ(card_->saveStatus().textLabel().get_text(), "Answers save to Context automatically");
  EXPECT_EQ(card_->manualSaveStatus().textLabel().get_text(), "Answers save to Context automatically");
  ASSERT_TRUE(card_->separateActionSection().get_visible());
  const auto lines = texts(card_->restrictedLinesBox(), "planCard.restrictedLine");
  // Three of the five file fields are listed and the last line counts the rest: 5 - 3 = 2.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "• Upload a cover letter");
  EXPECT_EQ(lines[3], "+ 2 more on the page");
  // Child 1 is the video introduction, the one label too long for the card's width.
  auto* longLine = dynamic_cast<Gtk::Label*>(card_->restrictedLinesBox().get_children()[1]);
  EXPECT_EQ(longLine->get_layout()->get_line_count(), 2) << "a long label wraps to two lines and is cut";
  widget_test::screenshot(front_, "plan_card");
}

// Tests that a plan without manual fields has one save row and neither manual section.
TEST_F(PlanCardTest, WithoutManualFieldsOneSaveRowShows) {
  FieldPlan plan = fixturePlan();
  plan.manual.clear();
  // The planned fields go too, which shows that the save row stays even when there is no editor
  // above it.
  plan.planned.clear();
  browser_->form().plan = plan;
  render();
  EXPECT_TRUE(card_->plannedEditors().empty());
  EXPECT_TRUE(card_->saveStatus().get_visible());
  EXPECT_FALSE(card_->needsYouSection().get_visible());
  EXPECT_FALSE(card_->separateActionSection().get_visible());
}

// Tests typing, the edited marks, Reset, the menu's "Select…" and choosing in the picker: each
// writes the model's draft, and the row follows it.
TEST_F(PlanCardTest, EditorsWriteTheDraftAndResetRestoresIt) {
  browser_->form().plan = fixturePlan();
  render();
  // This reference is used after several renders, so the test relies on the card keeping its
  // editors while the plan stays the same.
  const PlannedField& name = editor(0).field();
  EXPECT_TRUE(editor(0).tagLabel().get_visible());
  EXPECT_FALSE(editor(0).resetButton().get_visible());
  // The text differs from the planned answer only by a space at the end. It must count as an edit
  // and must not be trimmed in the draft.
  editor(0).textView()->get_buffer()->set_text("Ada Lovelace ");
  render();
  EXPECT_EQ(browser_->form().answerDraft(name), "Ada Lovelace ") << "stored as typed";
  EXPECT_TRUE(editor(0).resetButton().get_visible());
  // The source tag and the Reset button take turns: an edited answer no longer comes from the
  // profile.
  EXPECT_FALSE(editor(0).tagLabel().get_visible());
  EXPECT_TRUE(editor(0).textFrame()->get_style_context()->has_class("edited"));
  editor(0).resetButton().clicked();
  render();
  EXPECT_EQ(browser_->form().answerDraft(name), "Ada Lovelace");
  EXPECT_EQ(editor(0).textView()->get_buffer()->get_text(), "Ada Lovelace");
  EXPECT_FALSE(editor(0).resetButton().get_visible());
  EXPECT_FALSE(editor(0).textFrame()->get_style_context()->has_class("edited"));

  // The planned "No" is the label of the option valued "no": the menu shows it chosen.
  EXPECT_EQ(editor(1).menu()->get_active_text(), "No");
  // Row 0 is "Select…", which stores an empty draft. The options follow from row 1, so row 1 is
  // Yes and stores its value "yes", not its label.
  editor(1).menu()->set_active(0);
  render();
  EXPECT_EQ(browser_->form().answerDraft(editor(1).field()), "");
  editor(1).menu()->set_active(1);
  render();
  EXPECT_EQ(browser_->form().answerDraft(editor(1).field()), "yes");
  // A wheel over the closed menu scrolls the card; it does not step to the next answer.
  for (const auto direction : {GDK_SCROLL_DOWN, GDK_SCROLL_UP, GDK_SCROLL_UP}) {
    GdkEvent* wheel = gdk_event_new(GDK_SCROLL);
    // gdk_event_free releases the event's window, so the event needs a reference of its own;
    // without it the menu's window would lose one on each pass.
    wheel->scroll.window = GDK_WINDOW(g_object_ref(editor(1).menu()->get_window()->gobj()));
    wheel->scroll.direction = direction;
    wheel->scroll.send_event = TRUE;
    // GTK expects input events to name a device, and an event made by hand has none until it is
    // set here.
    gdk_event_set_device(wheel, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(editor(1).menu()->gobj()), wheel);
    gdk_event_free(wheel);
  }
  render();
  // If the wheel stepped the menu, down would go from Yes to No and the two ups back to Yes and on
  // to "Select…", leaving an empty draft. With only one up the menu would end on Yes again and
  // hide the change.
  EXPECT_EQ(browser_->form().answerDraft(editor(1).field()), "yes");

  auto* picker = editor(2).picker();
  picker->clicked();
  picker->searchField().set_text("ida");
  widget_test::settle();
  // Rows are counted within the filtered list. "ida" matches inside a name and in any case, so row
  // 0 is Florida and row 1 is Idaho.
  picker->chooseRow(1);  // Florida, Idaho
  render();
  // The draft holds the option's value, while the picker shows its label.
  EXPECT_EQ(browser_->form().answerDraft(editor(2).field()), "Id");
  EXPECT_EQ(picker->shownLabel().get_text(), "Idaho");
  EXPECT_TRUE(editor(2).resetButton().get_visible());

  editor(4).textView()->get_buffer()->set_text(std::string(120, 'w'));
  render();
  EXPECT_FALSE(editor(4).placeholderLabel()->get_visible());
  // A long answer gives the single-line question the same range of lines as the textarea.
  editor(0).textView()->get_buffer()->set_text(std::string(91, 'n'));
  render();
  EXPECT_EQ(editor(0).shownLineRange(), (std::pair{3, 7}));
}

// Tests that a failed save shows the fixed text with the message as help, and Retry saves again.
TEST_F(PlanCardTest, AFailedSaveOffersRetry) {
  browser_->form().plan = fixturePlan();
  render();
  // Without a service the save has nowhere to go, which brings about the failed state.
  browser_->setService(nullptr);
  browser_->form().updateAnswerDraft("Grace", editor(0).field());
  // spawn only starts the save; waitUntil below keeps things running until the state changes.
  spawn(browser_->form().retryAnswerAutosave());
  ASSERT_TRUE(waitUntil([&] { return browser_->form().answerMemoryState.get().kind == Saver::Case::failed; }));
  render();
  // Both rows show the one save state of the form, so both must report the failure and offer
  // Retry.
  for (auto* row : {&card_->saveStatus(), &card_->manualSaveStatus()}) {
    EXPECT_EQ(row->textLabel().get_text(), "Couldn’t save to Context");
    EXPECT_EQ(row->textLabel().get_tooltip_text(), "Context is disconnected. Reconnect and retry saving.");
    EXPECT_TRUE(row->retryButton().get_visible());
  }
  browser_->setService(service_);
  // The service and its reply must be in place before the click, because Retry starts the save at
  // once.
  localService_.replyJson(200, R"({"saved": 1, "skipped": 0})");
  card_->saveStatus().retryButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return browser_->form().answerMemoryState.get() == Saver::saved(); }));
  render();
  EXPECT_EQ(card_->saveStatus().textLabel().get_text(), "Answers saved to Context");
  EXPECT_FALSE(card_->saveStatus().retryButton().get_visible());
}

}  // namespace
}  // namespace tavix::testing
