// Tests of the applicant Context panel in-process over the local service client with a fake cloud
// account: the bodies of the loading, failed and loaded states, the counters, the answer search,
// edit mode with the editors' marks, Reset, Cancel, the save that ends edit mode and the one that
// does not, and the view state that starts afresh while the drafts stay.
#include "ui/context/context_panel.h"

#include "app/widget_test_support.h"
#include "browser/browser_model.h"
#include "browser/fake_browser_dependencies.h"
#include "platform/async/spawn.h"
#include "service/service_test_support.h"
#include "ui/context/context_editors.h"
#include "ui/copilot/plan_metric.h"
#include "ui/theme/app_theme.h"

namespace tavix {
namespace {

using json::Json;
using widget_test::runUntil;

// Builds the Context in the JSON shape that the fake cloud hands to the service. Only the e-mail
// varies, so a test can tell the Context it loaded from the one a save brought back. The summary
// says 5 and 9 while the lists hold two entries each, which lets a test see which of the two
// sources a number on screen came from.
Json panelContext(const std::string& email) {
  return {{"profile_fields",
           Json::array({{{"id", "p1"}, {"key", "personal.email"}, {"label", "E-mail"}, {"value", email}, {"kind", "text"}},
                        {{"id", "p2"}, {"key", "work.authorized"}, {"label", "Authorized"}, {"value", "Yes"},
                         {"kind", "boolean"}}})},
          {"answers", Json::array({{{"id", 7}, {"question", "Why us?"}, {"answer", "Because"}, {"source", "human"},
                                    {"outcome", "ok"}, {"field_type", "textarea"}},
                                   {{"id", 8}, {"question", "Notice period"}, {"answer", "Two weeks"}, {"source", "cloud"},
                                    {"outcome", "ok"}, {"field_type", "text"}}})},
          {"summary", {{"profile_fields", 5}, {"saved_answers", 9}}},
          {"resume_ready", false}};
}

// Puts a ContextPanel in a real window over a DesktopService whose cloud account is a fake. A test
// calls show(), then load() if it needs a Context, and redraw() after each change, because the
// widgets follow the service's published state only when the main loop runs.
class ContextPanelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { widget_test::initGtkmm(); }
  ContextPanelTest() {
    AppTheme::install();
    cloud_ = std::make_shared<FakeCloudAccount>();
    cloud_->configured_ = true;
    cloud_->connected_ = true;
    cloud_->url_ = "https://cloud.example/";
    // Runs for each cloud call and reads saveFails_ at that moment, so a test can switch the
    // outcome after the service exists. A GET is answered before the flag is looked at and never
    // fails. A save that succeeds echoes the first posted profile field as the e-mail, so its body
    // must hold the e-mail as first entry of profile_fields; at() throws if there is none.
    cloud_->reply = [this](const FakeCloudAccount::Call& call) -> Json {
      if (call.method == "GET") return panelContext("ada@example.com");
      if (saveFails_) throw DesktopServiceError::backendUnavailable("The Context service is busy.");
      Json saved = panelContext(call.body->at("profile_fields").at(0).at("value"));
      return {{"saved", 0}, {"skipped", 0}, {"profile_saved", 1}, {"profile_skipped", 0}, {"context", saved}};
    };
    DesktopService::Options options;
    options.cloud = cloud_;
    service_ = DesktopService::create(options);
  }
  ~ContextPanelTest() override {
    // The panel is taken out of the window before it is destroyed, and the service is stopped only
    // once the panel that uses it is gone.
    window_.remove();
    panel_.reset();
    service_->stop();
  }

  // Returns void because ASSERT_TRUE can only be used in a function without a return value. It
  // waits for the panel to be mapped, since visible() reports false for everything before that.
  void show() {
    browser_ = BrowserModel::create(service_, fakes_->dependencies(), WebsiteDataStore::nonPersistent());
    panel_ = std::make_unique<ContextPanel>(service_, browser_);
    window_.set_default_size(330, 900);
    window_.add(*panel_);
    window_.show_all();
    ASSERT_TRUE(runUntil([&] { return panel_->get_mapped(); }));
  }
  // Blocks until the refresh has finished, but the panel still shows its old body until redraw()
  // runs.
  void load() { blockOn(service_->refreshContext()); }
  template <class W = Gtk::Widget>
  W* find(const std::string& name) {
    // Gives null when no widget in the panel has that name, which the tests use to prove that a
    // part is absent and not merely hidden.
    return widget_test::find<W>(*panel_, name);
  }
  bool visible(const std::string& name) {
    auto* widget = find(name);
    return widget && widget->is_visible() && widget->get_mapped();
  }
  // Runs the pending main-loop work, among it the panel's redraw of what the service published.
  static void redraw() {
    // FALSE makes each turn return at once when nothing is ready, so the loop handles what is
    // already pending and never waits. Work that finishes later, such as a save, needs runUntil
    // instead.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  // Replaces the whole text of the buffer, so the editor sees a change of its buffer and no key
  // events.
  void type(ContextRowEditor& editor, const std::string& text) {
    editor.textView()->get_buffer()->set_text(text);
    redraw();
  }
  // Reads the titles from the editors in the order the panel gives them, so one comparison checks
  // both the filter and the order of the answers.
  std::vector<std::string> answerQuestions() {
    std::vector<std::string> questions;
    for (auto* editor : panel_->answerEditors()) questions.push_back(editor->title().get_text());
    return questions;
  }

  bool saveFails_ = false;
  std::shared_ptr<FakeCloudAccount> cloud_;
  std::shared_ptr<DesktopService> service_;
  std::shared_ptr<testing::FakeBrowserDependencies> fakes_ = testing::FakeBrowserDependencies::make();
  std::shared_ptr<BrowserModel> browser_;
  Gtk::Window window_;
  std::unique_ptr<ContextPanel> panel_;
};

// Tests the bodies without a context: loading, nothing, and a failed first load.
TEST_F(ContextPanelTest, BodiesWithoutContext) {
  show();
  // The state is set on the service directly, with no request behind it, so the panel has to react
  // to the published value alone.
  service_->isContextLoading = true;
  redraw();
  EXPECT_TRUE(visible("contextPanel.loading"));
  EXPECT_EQ(find("contextPanel.counters"), nullptr);
  EXPECT_FALSE(panel_->editButton().get_sensitive());
  EXPECT_FALSE(panel_->refreshButton().get_sensitive());

  // Not loading, no message and no Context: there is no note to show and nothing to edit, but
  // Refresh must work again, or the user could not get a Context at all.
  service_->isContextLoading = false;
  redraw();
  EXPECT_EQ(find("contextPanel.loading"), nullptr);
  EXPECT_EQ(panel_->statusNote(), nullptr);
  EXPECT_FALSE(panel_->editButton().get_sensitive());
  EXPECT_TRUE(panel_->refreshButton().get_sensitive());

  // With no Context loaded, a message takes the look of a failure, a coral triangle. The same kind
  // of message over a loaded Context is amber, as the failed save further down shows.
  service_->contextMessage = std::string("The Context could not be loaded.");
  redraw();
  ASSERT_NE(panel_->statusNote(), nullptr);
  EXPECT_EQ(panel_->statusNote()->text(), "The Context could not be loaded.");
  EXPECT_EQ(panel_->statusNote()->icon(), "exclamationmark.triangle.fill");
  EXPECT_EQ(panel_->statusNote()->color().css(), AppTheme::coral.css());
}

// Tests the loaded body: counters from the summary, the snapshot's own count, the search and its
// empty texts, and the import button outside edit mode.
TEST_F(ContextPanelTest, LoadedBodyAndSearch) {
  show();
  load();
  redraw();
  std::vector<std::pair<std::string, std::string>> counters;
  for (auto* counter : find<Gtk::Box>("contextPanel.counters")->get_children()) {
    counters.emplace_back(widget_test::labelText(*counter, "contextPanel.counter.value"),
                          widget_test::labelText(*counter, "contextPanel.counter.label"));
  }
  // 5 and 9 come from the summary, not from the two fields and two answers in the lists. The last
  // counter turns resume_ready, here false, into 0.
  EXPECT_EQ(counters, (std::vector<std::pair<std::string, std::string>>{
                          {"5", "PROFILE"}, {"9", "ANSWERS"}, {"0", "RÉSUMÉ"}}));
  // The snapshot counts the fields it lists, p1 and p2, and so differs from the 5 in the counter
  // above.
  EXPECT_EQ(widget_test::labelText(*panel_, "contextPanel.profile.count"), "2");
  EXPECT_TRUE(panel_->profileSnapshot()->get_expanded());
  EXPECT_EQ(answerQuestions(), (std::vector<std::string>{"Why us?", "Notice period"}));
  EXPECT_EQ(panel_->emptyAnswersLabel(), nullptr);
  ASSERT_NE(panel_->importButton(), nullptr);
  EXPECT_TRUE(visible("contextPanel.import"));
  EXPECT_EQ(find("contextPanel.save"), nullptr);
  EXPECT_TRUE(panel_->editButton().get_sensitive());

  // Trimmed and with case ignored, this is "weeks". It occurs only in the answer "Two weeks" and
  // in neither question, so the search has to cover the answers' text too.
  panel_->searchField()->set_text("  WEEKS ");
  redraw();
  EXPECT_EQ(answerQuestions(), (std::vector<std::string>{"Notice period"}));
  panel_->searchField()->set_text("nothing like it");
  redraw();
  EXPECT_TRUE(answerQuestions().empty());
  ASSERT_NE(panel_->emptyAnswersLabel(), nullptr);
  EXPECT_EQ(panel_->emptyAnswersLabel()->get_text(), "No matching questions.");
  ASSERT_NE(find<Gtk::Entry>("contextPanel.search"), nullptr) << "the search field outlives its results";
}

// Tests edit mode: enabled editors, the edited marks, Reset, the save button's state, and a save
// that ends edit mode with the green note.
TEST_F(ContextPanelTest, EditResetAndSave) {
  show();
  load();
  redraw();
  auto* email = panel_->profileEditors().at(0);
  EXPECT_FALSE(email->textView()->get_sensitive()) << "read mode disables the editors";
  EXPECT_TRUE(email->tag().is_visible());
  EXPECT_EQ(email->tag().get_text(), "TEXT");

  panel_->editButton().clicked();
  redraw();
  EXPECT_TRUE(panel_->isEditing());
  EXPECT_TRUE(panel_->cancelButton().is_visible());
  EXPECT_FALSE(panel_->editButton().is_visible());
  EXPECT_EQ(panel_->importButton(), nullptr) << "no import in edit mode";
  ASSERT_NE(panel_->saveButton(), nullptr);
  EXPECT_FALSE(panel_->saveButton()->get_sensitive()) << "nothing to save yet";
  // The editor is fetched again after the switch to edit mode. From here the pointer is kept over
  // typing, Reset and the choice of No, so those redraws must update the editor in place and not
  // replace it.
  email = panel_->profileEditors().at(0);
  EXPECT_TRUE(email->textView()->get_sensitive());
  EXPECT_FALSE(email->outlinedAsEdited());

  type(*email, "grace@example.com");
  // An edit swaps the TEXT tag for the Reset button, and Reset swaps them back.
  EXPECT_TRUE(email->outlinedAsEdited());
  EXPECT_TRUE(email->resetButton().is_visible());
  EXPECT_FALSE(email->tag().is_visible());
  EXPECT_TRUE(panel_->saveButton()->get_sensitive());
  EXPECT_TRUE(panel_->saveButton()->get_style_context()->has_class("changed"));

  // Reset brings back the loaded value. As this was the only edit, the save button has nothing
  // left to save and is disabled again.
  email->resetButton().clicked();
  redraw();
  EXPECT_EQ(email->textView()->get_buffer()->get_text(), "ada@example.com");
  EXPECT_FALSE(email->outlinedAsEdited());
  EXPECT_FALSE(panel_->saveButton()->get_sensitive());

  // The second field, p2, is of kind boolean with the value "Yes", so its editor has two segments
  // in place of free text.
  auto* authorized = panel_->profileEditors().at(1);
  ASSERT_NE(authorized->noSegment(), nullptr);
  EXPECT_TRUE(authorized->yesSegment()->get_active());
  authorized->noSegment()->clicked();
  redraw();
  // The draft is held by the service under its field and not by the editor, which is why it can
  // outlive the panel's view state.
  EXPECT_EQ(service_->profileDraft(authorized->field()), "No");
  EXPECT_TRUE(authorized->resetButton().is_visible());
  // Takes back the No before the save, which leaves the e-mail as the only edit.
  authorized->resetButton().clicked();
  redraw();

  type(*email, "grace@example.com");
  panel_->saveButton()->clicked();
  // The save runs on the main loop, so the test keeps the loop turning until edit mode ends.
  ASSERT_TRUE(runUntil([&] { return !panel_->isEditing(); }));
  redraw();
  ASSERT_NE(panel_->statusNote(), nullptr);
  EXPECT_EQ(panel_->statusNote()->text(), "Saved 1 Context change.");
  EXPECT_EQ(panel_->statusNote()->icon(), "checkmark.circle.fill");
  // The editors are fetched anew after the save. The reply's Context carries the posted address,
  // so the new value stays without a second load.
  EXPECT_EQ(panel_->profileEditors().at(0)->textView()->get_buffer()->get_text(), "grace@example.com");
  EXPECT_FALSE(panel_->profileEditors().at(0)->textView()->get_sensitive());
}

// Tests a failed save (edit mode and the draft stay, amber note), Cancel, and the view state that
// starts afresh when the panel is shown again while the drafts stay with the service.
TEST_F(ContextPanelTest, FailedSaveCancelAndAppearingAgain) {
  show();
  load();
  redraw();
  panel_->editButton().clicked();
  redraw();
  // Set after load(). The service keeps its loaded Context, and only the save that follows fails.
  saveFails_ = true;
  type(*panel_->answerEditors().at(0), "Because of you");
  panel_->saveButton()->clicked();
  // A failed save leaves edit mode on, so the message is the sign that the reply has arrived.
  ASSERT_TRUE(runUntil([&] { return service_->contextMessage.get().has_value(); }));
  redraw();
  EXPECT_TRUE(panel_->isEditing());
  ASSERT_NE(panel_->statusNote(), nullptr);
  EXPECT_EQ(panel_->statusNote()->icon(), "info.circle.fill");
  EXPECT_EQ(panel_->statusNote()->color().css(), AppTheme::amber.css());
  EXPECT_EQ(panel_->answerEditors().at(0)->textView()->get_buffer()->get_text(), "Because of you");

  // Changes the search and the expander while edit mode is still on, so that appear() has three
  // pieces of view state to put back.
  panel_->searchField()->set_text("why");
  panel_->profileSnapshot()->set_expanded(false);
  redraw();
  panel_->appear();
  redraw();
  EXPECT_FALSE(panel_->isEditing());
  EXPECT_EQ(panel_->search(), "");
  EXPECT_EQ(panel_->searchField()->get_text(), "");
  EXPECT_TRUE(panel_->profileSnapshot()->get_expanded());
  EXPECT_EQ(panel_->answerEditors().at(0)->textView()->get_buffer()->get_text(), "Because of you")
      << "the draft outlives the view state";

  // The draft from the failed save is still there. Edit mode is entered again to reach Cancel,
  // which drops the draft and brings back the loaded "Because".
  panel_->editButton().clicked();
  redraw();
  panel_->cancelButton().clicked();
  redraw();
  EXPECT_FALSE(panel_->isEditing());
  EXPECT_EQ(panel_->answerEditors().at(0)->textView()->get_buffer()->get_text(), "Because");
  EXPECT_EQ(panel_->statusNote(), nullptr) << "Cancel clears the message";
}

}  // namespace
}  // namespace tavix
