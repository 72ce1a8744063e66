// Tests of the quick-add answer card in-process: the imports from the clipboard's text and from a
// screenshot (drawn by the test and read by the recogniser) with their messages, the save that
// empties the fields and the one that keeps them, and the notice while the panel edits the Context.
#include "ui/context/context_quick_add_card.h"

#include <cairomm/cairomm.h>

#include "app/widget_test_support.h"
#include "recognition/screenshot_text.h"
#include "service/service_test_support.h"
#include "support/test_support/temporary_folder.h"

#include <fstream>
#include "ui/theme/app_theme.h"
#include "ui/tour/portal_tour_progress.h"

namespace tavix {
namespace {

using json::Json;
using widget_test::runUntil;

// Draws `lines` in black on white, one under the other, into a PNG at `path`.
void drawText(const std::string& path, const std::vector<std::string>& lines) {
  // The height grows with the lines: two lines give 120 + 160 = 280 pixels, with baselines at 100
  // and 180. No lines at all still give a valid white image of 1200 by 120, which the test of an
  // image without text relies on.
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 1200, 120 + 80 * static_cast<int>(lines.size()));
  auto cairo = Cairo::Context::create(surface);
  cairo->set_source_rgb(1, 1, 1);
  // A new RGB24 surface is black, so without this white ground the black text could not be seen.
  cairo->paint();
  cairo->set_source_rgb(0, 0, 0);
  cairo->select_font_face("DejaVu Sans", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
  cairo->set_font_size(40);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    cairo->move_to(60, 100 + 80 * static_cast<double>(index));
    cairo->show_text(lines[index]);
  }
  surface->write_to_png(path);
}

// Holds a quick-add card in a shown window over a DesktopService with a fake cloud. The temporary
// folder it inherits takes the images that the screenshot test writes. No Context is loaded first;
// the card's saves work without one.
class QuickAddTest : public testing::TemporaryFolderTest {
 protected:
  static void SetUpTestSuite() { widget_test::initGtkmm(); }
  QuickAddTest() : TemporaryFolderTest("quick-add") {
    AppTheme::install();
    cloud_ = std::make_shared<FakeCloudAccount>();
    cloud_->configured_ = true;
    cloud_->connected_ = true;
    cloud_->url_ = "https://cloud.example/";
    // Answers any call as one saved answer, or throws while saveFails_ is set. The flag is read at
    // each call, so one test can have a failed save followed by one that succeeds.
    cloud_->reply = [this](const FakeCloudAccount::Call& call) -> Json {
      if (saveFails_) throw DesktopServiceError::backendUnavailable("The Context service is busy.");
      return {{"saved", 1}, {"skipped", 0}, {"profile_saved", 0}, {"profile_skipped", 0},
              {"context", {{"profile_fields", Json::array()}, {"answers", Json::array()},
                           {"summary", {{"profile_fields", 0}, {"saved_answers", 1}}}, {"resume_ready", false}}}};
    };
    DesktopService::Options options;
    options.cloud = cloud_;
    service_ = DesktopService::create(options);
    card_ = std::make_unique<ContextQuickAddCard>(service_, false);
    window_.add(*card_);
    window_.show_all();
  }
  ~QuickAddTest() override {
    // The card leaves the window before it is destroyed, and the service it uses is stopped last.
    window_.remove();
    card_.reset();
    service_->stop();
  }
  static void redraw() {
    // Handles what is pending and returns without waiting, so the reply to a save or a finished
    // image read has to be awaited with runUntil.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  bool saveFails_ = false;
  std::shared_ptr<FakeCloudAccount> cloud_;
  std::shared_ptr<DesktopService> service_;
  Gtk::Window window_;
  std::unique_ptr<ContextQuickAddCard> card_;
};

// One paste and what the card shows after it. No value in clipboard means that the clipboard holds
// no text. Question and answer are the expected contents of the fields, which start as "Typed
// question" and "Typed answer", so those words in a case mean that the field was left alone.
struct ImportCase {
  const char* name;
  std::optional<std::string> clipboard;
  std::string question;
  std::string answer;
  std::string message;
  bool error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ImportCase. A failure then prints the case's name and not its raw bytes.
void PrintTo(const ImportCase& c, std::ostream* out) { *out << c.name; }

// QuickAddTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class QuickAddImportTest : public QuickAddTest, public ::testing::WithParamInterface<ImportCase> {};

// Tests a paste over fields typed before: which field is replaced, and the message and its colour.
TEST_P(QuickAddImportTest, FillsFieldsAndSays) {
  const ImportCase& c = GetParam();
  card_->setQuestion("Typed question");
  card_->setAnswer("Typed answer");
  // The text is handed over directly, so the test does not depend on the desktop's real clipboard.
  card_->pasteText(c.clipboard);
  redraw();
  EXPECT_EQ(card_->question(), c.question);
  EXPECT_EQ(card_->answer(), c.answer);
  EXPECT_EQ(card_->shownMessage(), std::optional<std::string>(c.message));
  EXPECT_EQ(card_->statusIsError(), c.error);
  // The colour class must match the error flag both ways: present for an error and gone for a
  // success.
  EXPECT_EQ(card_->messageLabel().get_style_context()->has_class("coral-text"), c.error);
}

// An answer alone empties the question, so the pasted "Yes" does not end up under the typed
// question, while a question alone keeps the typed answer. Two pairs fill the fields with the
// first and still count as an error, because the second was left out. An answer ahead of the first
// question belongs to no pair: the count stays 2 and its "Yes" is dropped. Case names become parts
// of test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    QuickAdd, QuickAddImportTest,
    ::testing::Values(
        ImportCase{"no_text", std::nullopt, "Typed question", "Typed answer", "The clipboard does not contain text.",
                   true},
        ImportCase{"blank_text", std::string(" \n\t"), "Typed question", "Typed answer",
                   "The clipboard does not contain text.", true},
        ImportCase{"answer_only", std::string("Intro\nA: Yes"), "", "Yes", "No question was found in the clipboard.",
                   true},
        ImportCase{"question_only", std::string("Why us?"), "Why us?", "Typed answer",
                   "Question imported from clipboard. Enter the answer, review both fields, then save.", false},
        ImportCase{"both", std::string("Q: Why us?\nA: The people"), "Why us?", "The people",
                   "Question and answer imported from clipboard. Review both fields before saving.", false},
        ImportCase{"two_pairs_keep_the_first", std::string("Q: Why us?\nA: The people\nQ: Notice?\nA: Two weeks"),
                   "Why us?", "The people",
                   "Found 2 question-and-answer pairs in the clipboard. Only the first was imported: review and save "
                   "it, then import each other pair on its own.",
                   true},
        ImportCase{"an_answer_before_two_pairs",
                   std::string("A: Yes\nQ: Why us?\nA: The people\nQ: Notice?\nA: Two weeks"), "Why us?",
                   "The people",
                   "Found 2 question-and-answer pairs in the clipboard. Only the first was imported: review and save "
                   "it, then import each other pair on its own.",
                   true}),
    [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

// Tests the save button's state, a failed save that keeps the fields, and a save that empties them.
TEST_F(QuickAddTest, SaveKeepsOrEmptiesTheFields) {
  card_->setQuestion("  ");
  card_->setAnswer("Yes");
  redraw();
  EXPECT_FALSE(card_->saveButton().get_sensitive()) << "a blank question cannot be saved";
  card_->setQuestion("Are you over 18?");
  redraw();
  EXPECT_TRUE(card_->saveButton().get_sensitive());

  // No redraw() follows, so the setter has to update the button and the notice before it returns.
  card_->setContextIsBeingEdited(true);
  EXPECT_FALSE(card_->saveButton().get_sensitive());
  EXPECT_EQ(card_->shownMessage(),
            std::optional<std::string>("Save or cancel the Context edits above before adding this answer."));
  // The block must be lifted first, as a click on the disabled button would not start a save.
  card_->setContextIsBeingEdited(false);

  saveFails_ = true;
  card_->saveButton().clicked();
  // The card has no status before its first save, so any status means that the reply has arrived.
  ASSERT_TRUE(runUntil([&] { return card_->status().has_value(); }));
  EXPECT_TRUE(card_->statusIsError());
  EXPECT_EQ(card_->question(), "Are you over 18?");
  EXPECT_EQ(card_->answer(), "Yes");

  saveFails_ = false;
  card_->saveButton().clicked();
  // The status of the failed save is still set here, so waiting for has_value() could return at
  // once. The wait is for the error to go.
  ASSERT_TRUE(runUntil([&] { return !card_->statusIsError(); }));
  redraw();
  EXPECT_EQ(card_->shownMessage(), std::optional<std::string>("Saved 1 answer to Context."));
  EXPECT_TRUE(card_->messageLabel().get_style_context()->has_class("muted-ink"));
  EXPECT_EQ(card_->question(), "");
  EXPECT_EQ(card_->answer(), "");
  EXPECT_FALSE(card_->saveButton().get_sensitive());
}

// Tests that an answer saved to the Context moves the guided tour on from its Context step, and
// only from that step of an active tour; a refused save tells the tour nothing.
TEST_F(QuickAddTest, ASavedAnswerTellsTheTour) {
  // One save with the tour in a given state: whether it is active, its step before, whether the
  // cloud accepts the save, and the step expected after it.
  struct Case {
    bool active;
    PortalTourStep step;
    bool saves;
    PortalTourStep after;
  };
  // Only the first case moves on, from context to employer. Each of the others changes one
  // condition, the outcome, the step or the active tour, and must leave the step as it was.
  const Case cases[] = {
      {true, PortalTourStep::context, true, PortalTourStep::employer},
      {true, PortalTourStep::context, false, PortalTourStep::context},
      {true, PortalTourStep::scan, true, PortalTourStep::scan},
      {false, PortalTourStep::context, true, PortalTourStep::context},
  };
  // The tour is one shared object that outlives a case, so each case sets its step and ends with
  // stop(), which leaves it inactive for the last one.
  auto& tour = PortalTourProgress::shared();
  for (const auto& c : cases) {
    if (c.active) tour.start();
    // Set after start(), so that the case's step holds whichever step a started tour begins with.
    tour.step = c.step;
    saveFails_ = !c.saves;
    // A fresh card for each case has no status yet, so the wait below cannot be met by the save of
    // the case before.
    ContextQuickAddCard card(service_, false);
    card.setQuestion("Are you over 18?");
    card.setAnswer("Yes");
    card.save();
    ASSERT_TRUE(runUntil([&] { return card.status().has_value(); }));
    EXPECT_EQ(card.statusIsError(), !c.saves);
    EXPECT_EQ(tour.step.get(), c.after) << "active " << c.active << ", saves " << c.saves;
    tour.stop();
  }
}

// Tests a screenshot read by the recogniser into the two fields, and a file that is no image.
TEST_F(QuickAddTest, ScreenshotImport) {
  const std::string shot = (root_ / "shot.png").string();
  drawText(shot, {"Why do you want this role?", "Because of the mission."});
  // The read goes on after the call returns. The card must report it, and disable the button,
  // before the main loop has run at all.
  card_->readScreenshot(shot);
  EXPECT_TRUE(card_->isReadingImage());
  EXPECT_FALSE(card_->screenshotButton().get_sensitive());
  ASSERT_TRUE(runUntil([&] { return !card_->isReadingImage(); }));
  EXPECT_EQ(card_->question(), "Why do you want this role?");
  EXPECT_EQ(card_->answer(), "Because of the mission.");
  // The message names the file without its folder.
  EXPECT_EQ(card_->shownMessage(),
            std::optional<std::string>("Question and answer imported from shot.png. Review both fields before saving."));
  EXPECT_TRUE(card_->screenshotButton().get_sensitive());

  const std::string notImage = (root_ / "notes.png").string();
  // The unnamed stream is destroyed at the end of this statement, which writes and closes the file
  // before the card opens it. The name ends in .png, so the refusal has to come from the content.
  std::ofstream(notImage) << "not an image";
  card_->readScreenshot(notImage);
  ASSERT_TRUE(runUntil([&] { return !card_->isReadingImage(); }));
  EXPECT_EQ(card_->shownMessage(),
            std::optional<std::string>("Could not read that image: The file is missing or is not an image."));
  EXPECT_TRUE(card_->statusIsError());
  EXPECT_EQ(card_->question(), "Why do you want this role?") << "a failed read keeps the fields";

  const std::string blank = (root_ / "blank.png").string();
  // An image that can be read but holds no text gets its own message, apart from the one for a
  // file that is no image.
  drawText(blank, {});
  card_->readScreenshot(blank);
  ASSERT_TRUE(runUntil([&] { return !card_->isReadingImage(); }));
  EXPECT_EQ(card_->shownMessage(), std::optional<std::string>("No readable text was found in that image."));
  EXPECT_EQ(card_->answer(), "Because of the mission.") << "an image without text keeps the fields";
}

// Tests that the recogniser's boxes are normalised with the origin at the lower left: the line
// drawn first (at the top) lies higher.
class ScreenshotRecognitionTest : public testing::TemporaryFolderTest {
 protected:
  // A fixture with a folder only: the recogniser is called directly, so no card, service or window
  // is needed.
  ScreenshotRecognitionTest() : TemporaryFolderTest("recognition") {}
};

TEST_F(ScreenshotRecognitionTest, BoxesFromTheLowerLeft) {
  const std::string shot = (root_ / "two.png").string();
  drawText(shot, {"First line on top", "Second line below"});
  const auto pieces = recognition::recognizedPieces(shot);
  ASSERT_EQ(pieces.size(), 2u);
  // The order in which the pieces come back is not relied on. They are told apart by their text,
  // and if neither has the first line's text, the two checks below fail.
  const auto& top = pieces[0].text == "First line on top" ? pieces[0] : pieces[1];
  const auto& bottom = &top == &pieces[0] ? pieces[1] : pieces[0];
  EXPECT_EQ(top.text, "First line on top");
  EXPECT_EQ(bottom.text, "Second line below");
  // In an image 280 pixels high the baselines lie 100 and 180 from the top. Measured from the
  // bottom that is 180/280, about 0.64, and 100/280, about 0.36, so the first line has the larger
  // y.
  EXPECT_GT(top.midY(), bottom.midY());
  // The boxes are fractions of the image, and the text is drawn with a margin on all sides, so
  // each edge must lie strictly between 0 and 1. Values in pixels would fail here.
  for (const auto& piece : pieces) {
    EXPECT_GT(piece.minX, 0.0);
    EXPECT_LT(piece.minX + piece.width, 1.0);
    EXPECT_GT(piece.minY, 0.0);
    EXPECT_LT(piece.minY + piece.height, 1.0);
  }
}

}  // namespace
}  // namespace tavix
