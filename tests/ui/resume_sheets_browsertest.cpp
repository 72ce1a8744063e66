// Tests of the résumé card's lower half and its sheets, in-process over a browser model and a
// documents client whose cloud is scripted: the changes list and the preview, a download over an
// existing file and of a vanished one, the editor sheet's journey (edit, undo, redo, a failed save
// that keeps the edits, a save whose PDF replaces the card's), closing with unsaved edits, the size
// sheet, and the custom-résumé sheet with its request identifier. Views are driven by widget name.
#include <cairo-pdf.h>
#include <cairo.h>

#include <fstream>

#include "app/widget_test_support.h"
#include "browser/attachment/document_attachment.h"
#include "browser/browser_test_support.h"
#include "cloud/desktop_service_error.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "resume/resume_sheet_rules.h"
#include "ui/resume/custom_resume_view.h"
#include "ui/resume/resume_document_card.h"
#include "ui/resume/resume_editor_view.h"
#include "ui/resume/resume_size_view.h"
#include "ui/theme/app_theme.h"

namespace tavix::testing {
namespace {

// The job every test works on: the fixture puts it in the browser and the card, and the scripted
// editor states return it as their job_id.
constexpr const char* kSheetsJobURL = "https://jobs.example/roles/backend-developer";

// Cairo hands a stream surface's output over in pieces and may call this many times, so each piece
// is appended. The closure is the string being filled, which has to outlive the surface.
cairo_status_t appendSheetsPdfBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A one-page PDF showing the lines.
std::string sheetsPdfOf(const std::vector<std::string>& lines) {
  std::string pdf;
  // The page is 612 by 792 points. The first baseline is 72 points down and each further line is
  // 18 lower, so two lines land at 72 and 90.
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendSheetsPdfBytes, &pdf, 612, 792);
  cairo_t* context = cairo_create(surface);
  cairo_select_font_face(context, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(context, 12);
  double y = 72;
  for (const auto& line : lines) {
    cairo_move_to(context, 72, y);
    cairo_show_text(context, line.c_str());
    y += 18;
  }
  cairo_show_page(context);
  cairo_destroy(context);
  // Finishing the surface writes the rest of the PDF through the callback, so it has to come
  // before the string is returned. The context is released first because it draws on the surface.
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return pdf;
}

// Each PDF is rendered once and kept, because the tests compare file contents byte for byte and a
// second rendering need not give identical bytes. The two show different text, so a comparison
// also tells which reply a file came from.
const std::string kSheetsTailoredPDF = sheetsPdfOf({"Ada Lovelace", "Built billing APIs in Go."});
const std::string kSheetsEditedPDF = sheetsPdfOf({"Ada Lovelace", "Built the billing APIs in Go and Java."});

::tavix::json::Json sheetsTransferOf(const std::string& content, const std::string& name) {
  // Size, hash and base64 text are all computed from the same content, so the transfer is
  // consistent with itself whichever PDF is passed in.
  return {{"filename", name},
          {"content_type", "application/pdf"},
          {"size", content.size()},
          {"sha256", crypto::sha256Hex(content)},
          {"content_base64", crypto::base64Encode(content)}};
}

::tavix::json::Json sheetsChanges() {
  // The counts agree with the arrays below: two experience changes and one skill category. The
  // first change has both texts. The second is a removal with an empty tailored text, which the
  // changes list shows under its own heading and without an AFTER part. Changing an entry here
  // also changes the expected labels in ChangesPreviewAndDownload.
  return {{"experience_change_count", 2},
          {"skill_category_change_count", 1},
          {"experience_changes",
           {{{"role", "Engineer"}, {"company", "Northwind"}, {"role_id", "r1"}, {"bullet_number", 3},
             {"original", "Built APIs."}, {"tailored", "Built billing APIs in Go."}},
            {{"change_type", "removed_for_page_limit"}, {"role", "Engineer"}, {"company", "Contoso"},
             {"role_id", "r2"}, {"bullet_number", 1}, {"original", "Kept scripts."}, {"tailored", ""}}}},
          {"technical_skill_changes",
           {{{"category", "Databases"}, {"original_order", {"MySQL", "Redis"}}, {"tailored_order", {"Redis", "MySQL"}},
             {"added", ::tavix::json::Json::array()}, {"removed", ::tavix::json::Json::array()}}}}};
}

::tavix::json::Json sheetsDocumentsEnvelope(const std::string& content, const std::string& name) {
  // The name goes into the document fields and the transfer alike, while the bytes travel only in
  // the transfer. Tests that script an editor or custom-résumé reply start from this envelope and
  // add an "editor" or "job" key to it.
  return {{"documents",
           {{"resume", name}, {"resume_name", name}, {"resume_is_tailored", true}, {"tailoring_changes", sheetsChanges()}}},
          {"transfer", {{"resume", sheetsTransferOf(content, name)}}}};
}

::tavix::json::Json sheetsEditorState(const std::string& revision, const std::vector<std::string>& texts, int version,
                                bool canUndo, std::optional<int> growth = std::nullopt,
                                std::optional<bool> spacing = std::nullopt) {
  ::tavix::json::Json points = ::tavix::json::Json::array();
  // Identifiers follow the position, so three texts become p1, p2 and p3. The first two points
  // belong to Northwind and the later ones to Contoso. Tests find a point's text view by these
  // identifiers.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    points.push_back({{"id", "p" + std::to_string(i + 1)},
                      {"section", "Experience"},
                      {"heading", i < 2 ? "Engineer · Northwind" : "Engineer · Contoso"},
                      {"text", texts[i]}});
  }
  ::tavix::json::Json state = {{"job_id", kSheetsJobURL},  {"revision", revision},     {"source_sha256", "abc"},
                               {"version_number", version}, {"total_versions", version}, {"can_undo", canUndo},
                               {"can_redo", false}, {"origin", "tailoring"},      {"points", points},
                               {"base_pages", 2}};
  // The two size settings are written only when given. A state built without them has no such keys
  // at all, which differs from sending zero or false.
  if (growth) state["page_growth_percent"] = *growth;
  if (spacing) state["use_original_spacing"] = *spacing;
  return state;
}

// A signed-in cloud account whose documents are a tailored résumé; the editor calls are answered
// by `editor` when it is set.
class ResumeSheetsCloud : public FakeCloudAccount {
 public:
  ResumeSheetsCloud() {
    // The account has to look configured and connected from the start, because the fixture's card
    // asks for its documents without any sign-in step.
    configured_ = true;
    connected_ = true;
    url_ = "https://cloud.example/";
  }
  Task<CloudDocumentData> documentData(std::string, bool, std::optional<std::string>) override {
    // Every documents request gets the same tailored résumé, whatever the arguments. It is
    // therefore the card's starting point in each test, until a scripted editor reply replaces it.
    co_return CloudDocumentData{sheetsDocumentsEnvelope(kSheetsTailoredPDF, "Tailored.pdf").dump(), std::nullopt};
  }
};

// Holds a service, a browser model and a card of its own, built on the local service, fakes and
// store of the base fixture. Tests set `cloud_->reply` to script the editor and custom-résumé
// calls, act on the widgets, then read `cloud_->calls`, the card's state and `toasts_`.
class ResumeSheetsTest : public BrowserFixture {
 protected:
  // The toolkit has to be ready before the first fixture object is built, since the offscreen
  // window is a member and is constructed ahead of the constructor's body.
  static void SetUpTestSuite() { widget_test::initGtkmm(); }

  ResumeSheetsTest() {
    AppTheme::install();
    DesktopService::Options options;
    // The service gets the same cloud object the tests keep, so a reply scripted later in a test
    // takes effect on this running service.
    options.cloud = cloud_;
    options.unitTestHost = true;
    sheetService_ = DesktopService::create(localService_.url(), "token", options);
    sheetBrowser_ = BrowserModel::create(sheetService_, fakes_->dependencies(), store_);
    job_ = jobAt("job-backend", kSheetsJobURL);
    job_.title = "Backend Developer";
    job_.company = "Northwind";
    // The browser's selected job is the one the card is built for. The save test relies on this
    // link when it looks for the update message in the browser's form.
    sheetBrowser_->selectedJob = job_;
    card_ = std::make_unique<ResumeDocumentCard>(sheetService_, sheetBrowser_, job_,
                                                 [this](const std::string& text) { toasts_.push_back(text); });
    front_.set_default_size(340, 900);
    front_.add(*card_);
    front_.get_style_context()->add_class("paper");
    front_.show_all();
    // Several tests ask whether a widget is mapped, which can only be true once the window itself
    // is mapped.
    widget_test::runUntil([&] { return front_.get_mapped(); });
  }
  ~ResumeSheetsTest() override {
    // The card belongs to `card_` and not to the window, so it is taken out of the window before
    // it is destroyed. The service stops last, when no card is left to use it.
    front_.remove();
    card_.reset();
    sheetService_->stop();
  }

  bool waitForLoaded() {
    // Both conditions are needed: documents can be present while a load is still running, and
    // loading can be false before any documents have arrived.
    return waitUntil([&] { return card_->state().documents && !card_->state().isLoading; });
  }
  // Renders the card before searching, so the lookup reflects a state change made just before it,
  // such as a click. The result is null when the card has no widget of that name.
  template <class W = Gtk::Widget>
  W* inCard(const std::string& name) {
    card_->render();
    return widget_test::find<W>(*card_, name);
  }
  // Copies the recorded editor calls in the order they were made. Opening a sheet sends a "load",
  // so that call is at index 0 and saves or layouts follow it.
  std::vector<FakeCloudAccount::Call> editorCalls() {
    std::vector<FakeCloudAccount::Call> found;
    for (const auto& call : cloud_->calls) {
      if (call.path == "v1/jobs/resume-editor") found.push_back(call);
    }
    return found;
  }

  std::shared_ptr<ResumeSheetsCloud> cloud_ = std::make_shared<ResumeSheetsCloud>();
  std::shared_ptr<DesktopService> sheetService_;
  std::shared_ptr<BrowserModel> sheetBrowser_;
  Job job_;
  // The card's callback appends here, so this is declared before `card_` and outlives it.
  std::vector<std::string> toasts_;
  Gtk::OffscreenWindow front_;
  std::unique_ptr<ResumeDocumentCard> card_;
};

// Collects label texts depth first, in the order the containers list their children, so a
// comparison checks the order as well as the wording. A label counts when its own visible flag is
// set; a hidden parent does not exclude it.
std::vector<std::string> sheetsLabelsUnder(Gtk::Widget& root) {
  std::vector<std::string> texts;
  // The lambda calls itself through the captured variable, which is why it is a std::function with
  // a written type and not `auto`.
  std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_visible()) texts.push_back(label->get_text());
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
      for (auto* child : container->get_children()) walk(*child);
    }
  };
  walk(root);
  return texts;
}

// Tests the changes list and the preview, which never show together, and the download of the
// résumé over an existing file and of a file that has gone.
TEST_F(ResumeSheetsTest, ChangesPreviewAndDownload) {
  ASSERT_TRUE(waitForLoaded());
  EXPECT_TRUE(inCard("resume.tailoredActions")->get_mapped());
  inCard<Gtk::Button>("resume.changesToggle")->clicked();
  ASSERT_TRUE(inCard("resume.changes") != nullptr);
  const auto texts = sheetsLabelsUnder(*inCard("resume.changes"));
  // Follows from sheetsChanges: the counts 2 and 1 make the summary line. The first bullet shows
  // its number and both texts, the removed one shows the page-limit wording in place of a number
  // and only its BEFORE text, and the skill section shows its two orders joined with dots.
  const std::vector<std::string> expected = {"2 experience bullets rewritten · 1 skill section reordered",
                                             "Engineer · Northwind · Bullet 3", "BEFORE", "Built APIs.", "AFTER",
                                             "Built billing APIs in Go.", "Engineer · Contoso · Removed to fit page limit",
                                             "BEFORE", "Kept scripts.", "Databases skills", "BEFORE", "MySQL · Redis",
                                             "AFTER", "Redis · MySQL"};
  EXPECT_EQ(texts, expected);
  widget_test::screenshot(front_, "resume-card-changes");

  inCard<Gtk::Button>("resume.preview.toggle")->clicked();
  // Opening the preview closes the changes list, and the second changes click below does the
  // reverse. The pane can still be found by name while closed, so the test checks that it is not
  // mapped.
  EXPECT_FALSE(card_->state().isShowingChanges);
  EXPECT_FALSE(inCard("resume.changesPane")->get_mapped());
  EXPECT_TRUE(inCard("resume.previewFrame")->get_mapped());
  // The PDF loads in the background, so a page count of 1 is the sign that it can be drawn.
  ASSERT_TRUE(waitUntil([&] { return card_->preview().pageCount() == 1; }));
  widget_test::settle();
  widget_test::screenshot(front_, "resume-card-preview");
  inCard<Gtk::Button>("resume.changesToggle")->clicked();
  EXPECT_FALSE(card_->state().isPreviewing);

  // A download over an existing file replaces it (the chooser asked before) and names the file.
  gchar* made = g_dir_make_tmp("resume-download-XXXXXX", nullptr);
  ASSERT_NE(made, nullptr);
  // The path copies the string, so the buffer that GLib allocated can be freed right after.
  const std::filesystem::path folder = made;
  g_free(made);
  const auto target = folder / "Ada.pdf";
  // Different content is put there first, so the byte comparison proves a replacement and not just
  // that a file exists.
  files::writeAtomically(target, "an older file");
  card_->downloadResumeTo(target.string());
  EXPECT_EQ(files::readFile(target), kSheetsTailoredPDF);
  EXPECT_EQ(toasts_.back(), "Résumé downloaded to Ada.pdf");
  // Deletes the card's own local copy while its state still points to it, so the next download has
  // no source. It has to report the failure in a toast and leave no partial Again.pdf behind.
  std::filesystem::remove(*card_->state().documents->resume);
  card_->downloadResumeTo((folder / "Again.pdf").string());
  EXPECT_TRUE(toasts_.back().starts_with("Download failed: ")) << toasts_.back();
  EXPECT_FALSE(std::filesystem::exists(folder / "Again.pdf"));
  std::filesystem::remove_all(folder);
}

// Tests the editor's journey from the card: the points load beside the saved PDF, an edit is
// undone and redone, a failed save keeps every edit, a save replaces the card's documents and PDF
// and tells the browser, and the new saved version's PDF shows.
TEST_F(ResumeSheetsTest, EditUndoRedoAndSave) {
  const std::string kTyped = "Built billing APIs in Go. Also Java.";
  ASSERT_TRUE(waitForLoaded());
  int saves = 0;
  // Stands in for the editor endpoint. A load returns revision r1, the first save throws and the
  // second returns r2, so one handler serves the whole journey.
  cloud_->reply = [&](const FakeCloudAccount::Call& call) -> ::tavix::json::Json {
    if (call.path != "v1/jobs/resume-editor") return nullptr;
    if (call.body->at("action") == "load") {
      return {{"editor", sheetsEditorState("r1", {"Built billing APIs in Go.", "Led the queue move.", "Kept scripts."}, 1, false)}};
    }
    if (++saves == 1) throw DesktopServiceError::server("Tavix Cloud could not render the résumé.");
    auto reply = sheetsDocumentsEnvelope(kSheetsEditedPDF, "Tailored-2.pdf");
    // The returned text is deliberately not what was typed, and the PDF differs from the first
    // one, so the saved state can be told apart from the local draft.
    reply["editor"] = sheetsEditorState("r2", {"Built the billing APIs in Go and Java.", "Led the queue move.", "Kept scripts."},
                                  2, true);
    return reply;
  };
  inCard<Gtk::Button>("resume.edit")->clicked();
  ASSERT_NE(card_->editor(), nullptr);
  ResumeEditorView& sheet = *card_->editor();
  ASSERT_TRUE(waitUntil([&] { return sheet.model().state().has_value(); }));
  widget_test::settle();
  EXPECT_EQ(widget_test::labelText(sheet, "resumeEditor.title"), "Backend Developer · Northwind");
  EXPECT_EQ(widget_test::labelText(sheet, "resumeEditor.version"), "Version 1 of 1");
  ASSERT_TRUE(waitUntil([&] { return sheet.pdf().pageCount() == 1; }));
  auto* save = widget_test::find<Gtk::Button>(sheet, "resumeEditor.save");
  auto* undo = widget_test::find<Gtk::Button>(sheet, "resumeEditor.undo");
  auto* redo = widget_test::find<Gtk::Button>(sheet, "resumeEditor.redo");
  // A freshly loaded editor has nothing to save or undo; both buttons depend on local edits.
  EXPECT_FALSE(save->get_sensitive());
  EXPECT_FALSE(undo->get_sensitive());

  // Typing at the end of the first point: one change.
  auto buffer = widget_test::find<Gtk::TextView>(sheet, "resumeEditor.p1")->get_buffer();
  // A single insertion makes a single history step: one undo takes away all of " Also Java." and
  // one redo brings it all back.
  buffer->insert(buffer->end(), " Also Java.");
  widget_test::settle();
  EXPECT_TRUE(save->get_sensitive());
  EXPECT_EQ(widget_test::labelText(sheet, "resumeEditor.pdfNote"), "Save your edits to refresh this preview.");
  widget_test::screenshot(sheet, "resume-editor-edited");
  undo->clicked();
  widget_test::settle();
  EXPECT_EQ(std::string(sheet.pointEditor("p1")->get_buffer()->get_text()), "Built billing APIs in Go.");
  ASSERT_TRUE(redo->get_sensitive());
  redo->clicked();
  widget_test::settle();
  EXPECT_EQ(std::string(sheet.pointEditor("p1")->get_buffer()->get_text()), kTyped);

  // Copied before the save, to show further down that a failed save leaves the card on the same
  // file.
  const auto before = card_->state().documents->resume;
  save->clicked();
  ASSERT_TRUE(waitUntil([&] { return sheet.model().error().has_value(); }));
  widget_test::settle();
  EXPECT_EQ(widget_test::labelText(sheet, "resumeEditor.error"), "Tavix Cloud could not render the résumé.");
  EXPECT_EQ(widget_test::labelText(sheet, "resumeEditor.message"), "Your draft and the last saved PDF are preserved.");
  EXPECT_EQ(std::string(sheet.pointEditor("p1")->get_buffer()->get_text()), kTyped);
  EXPECT_TRUE(undo->get_sensitive()) << "the local history survives the failure";
  EXPECT_EQ(card_->state().documents->resume, before);
  widget_test::screenshot(sheet, "resume-editor-failed-save");

  save->clicked();
  // The new revision marks the end of the save. Waiting for the error to clear would not prove
  // that a reply had been taken over.
  ASSERT_TRUE(waitUntil([&] { return sheet.model().state()->revision == "r2"; }));
  const auto calls = editorCalls();
  // The three calls are the load, the failed save and the successful one, so index 2 is the save
  // that went through.
  ASSERT_EQ(calls.size(), 3u);
  // A point is sent as its identifier and text only; section and heading stay out of the request.
  EXPECT_EQ(calls[2].body->at("points")[0], (::tavix::json::Json{{"id", "p1"}, {"text", kTyped}}));
  // The failed attempt did not move the revision on, so the retry still names r1, the revision the
  // edits were made on.
  EXPECT_EQ(calls[2].body->at("revision"), "r1");
  EXPECT_EQ(calls[2].body->at("action"), "manual");
  EXPECT_FALSE(calls[2].body->contains("page_growth_percent"));
  EXPECT_EQ(files::readFile(*card_->state().documents->resume), kSheetsEditedPDF);
  // Sheet and card point to the same new file, so the sheet's preview and a download from the card
  // give the same résumé.
  EXPECT_EQ(sheet.model().previewPath(), card_->state().documents->resume);
  EXPECT_EQ(sheetBrowser_->form().assistState.get().message,
            "Résumé updated. Attach this version again before submitting an application that already has a résumé.");
  // The path alone is not enough, because it can already be the new one while the pages are still
  // loading.
  ASSERT_TRUE(waitUntil([&] { return sheet.pdf().path() == card_->state().documents->resume && !sheet.pdf().isLoading(); }));
  widget_test::settle();
  EXPECT_EQ(widget_test::labelText(sheet, "resumeEditor.version"), "Version 2 of 2");
  EXPECT_TRUE(toasts_.empty()) << "an editor update shows no toast";
  widget_test::screenshot(sheet, "resume-editor-saved");
}

// Tests Close with unsaved edits: the question keeps the edits on "Keep editing" and closes the sheet
// on "Discard edits"; without edits Close closes at once.
TEST_F(ResumeSheetsTest, CloseAsksBeforeDiscardingEdits) {
  ASSERT_TRUE(waitForLoaded());
  cloud_->reply = [&](const FakeCloudAccount::Call& call) -> ::tavix::json::Json {
    if (call.path != "v1/jobs/resume-editor") return nullptr;
    return {{"editor", sheetsEditorState("r1", {"One.", "Two."}, 1, false)}};
  };
  card_->openEditor();
  ResumeEditorView* sheet = card_->editor();
  ASSERT_TRUE(waitUntil([&] { return sheet->model().state().has_value(); }));
  widget_test::settle();
  auto second = sheet->pointEditor("p2")->get_buffer();
  // With text "Two." loaded for p2, this gives "Two. Rewritten.", the unsaved edit that makes
  // Close ask.
  second->insert(second->end(), " Rewritten.");
  widget_test::find<Gtk::Button>(*sheet, "resumeEditor.close")->clicked();
  ASSERT_NE(sheet->discardQuestion(), nullptr);
  EXPECT_EQ(sheet->discardQuestion()->property_text().get_value().raw(), "Discard unsaved résumé edits?");
  sheet->discardQuestion()->response(Gtk::RESPONSE_CANCEL);
  widget_test::settle();
  // The same pointer shows that the sheet stayed open, not that a new one took its place.
  ASSERT_EQ(card_->editor(), sheet);
  EXPECT_EQ(std::string(sheet->pointEditor("p2")->get_buffer()->get_text()), "Two. Rewritten.");
  // Closing from code asks the same question as the button, and asks again after an earlier "Keep
  // editing".
  sheet->close();
  sheet->discardQuestion()->response(Gtk::RESPONSE_ACCEPT);
  // The card lets go of the sheet some time after the answer, so the test waits for it. `sheet`
  // must not be used from here on.
  EXPECT_TRUE(waitUntil([&] { return card_->editor() == nullptr; }));
  EXPECT_EQ(editorCalls().size(), 1u) << "discarding saves nothing";

  // A reopened sheet loads again and has no edits, so this close needs no answer to go through.
  card_->openEditor();
  ASSERT_TRUE(waitUntil([&] { return card_->editor()->model().state().has_value(); }));
  card_->editor()->close();
  EXPECT_TRUE(waitUntil([&] { return card_->editor() == nullptr; }));
}

// Tests the size sheet: the loaded settings fill the field and the switch, the page line follows the
// field, a bad percentage is refused without a request, and an update sends the choice, replaces the
// card's documents and closes the sheet.
TEST_F(ResumeSheetsTest, SizeSheetSendsTheNewLimit) {
  ASSERT_TRUE(waitForLoaded());
  cloud_->reply = [&](const FakeCloudAccount::Call& call) -> ::tavix::json::Json {
    if (call.path != "v1/jobs/resume-editor") return nullptr;
    // The loaded state carries 30 percent growth and original spacing on, values the field and the
    // switch have to pick up. The update's reply carries 50 and off.
    if (call.body->at("action") == "load") return {{"editor", sheetsEditorState("r1", {"One.", "Two."}, 1, false, 30, true)}};
    auto reply = sheetsDocumentsEnvelope(kSheetsEditedPDF, "Tailored-2.pdf");
    reply["editor"] = sheetsEditorState("r2", {"One.", "Two."}, 2, true, 50, false);
    return reply;
  };
  inCard<Gtk::Button>("resume.size")->clicked();
  ResumeSizeView* sheet = card_->sizer();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(waitUntil([&] { return sheet->state().has_value(); }));
  auto* percent = widget_test::find<Gtk::Entry>(*sheet, "resumeSize.percent");
  auto* spacing = widget_test::find<Gtk::Switch>(*sheet, "resumeSize.originalSpacing");
  EXPECT_EQ(std::string(percent->get_text()), "30");
  EXPECT_TRUE(spacing->get_active());
  // Spaces around the number are accepted. The state has 2 base pages, so 50 percent growth gives
  // 2 × 1.5 = 3 pages in the summary, which changes with the text and before anything is sent.
  percent->set_text(" 50 ");
  EXPECT_EQ(widget_test::labelText(*sheet, "resumeSize.summary"),
            "Uploaded master: 2 page(s) · New limit: 3 page(s), up to 10.");
  widget_test::screenshot(*sheet, "resume-size");

  percent->set_text("12.5");
  widget_test::find<Gtk::Button>(*sheet, "resumeSize.apply")->clicked();
  ASSERT_TRUE(waitUntil([&] { return sheet->error().has_value(); }));
  EXPECT_EQ(widget_test::labelText(*sheet, "resumeSize.error"), resume_rules::kPercentError);
  // Only the load was recorded, so the bad percentage was stopped in the sheet.
  EXPECT_EQ(editorCalls().size(), 1u);

  percent->set_text("50");
  spacing->set_active(false);  // turned off after it was on: laid out again, not retailored
  widget_test::find<Gtk::Button>(*sheet, "resumeSize.apply")->clicked();
  // A successful update closes the sheet by itself. The sheet and its field and switch pointers
  // are not used after this.
  ASSERT_TRUE(waitUntil([&] { return card_->sizer() == nullptr; }));
  const auto calls = editorCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].body->at("action"), "layout");
  // The field's text is sent as a number, and the switch below as a boolean.
  EXPECT_EQ(calls[1].body->at("page_growth_percent"), 50);
  EXPECT_EQ(calls[1].body->at("use_original_spacing"), false);
  EXPECT_EQ(calls[1].body->at("conditions"), resume_rules::kSizeConditions);
  EXPECT_EQ(files::readFile(*card_->state().documents->resume), kSheetsEditedPDF);
}

// Tests the custom-résumé sheet: the form's first failing check, a failed request retried with the
// same identifier, a changed input with a new one, and the result with its name and PDF.
TEST_F(ResumeSheetsTest, CustomResumeFromAPastedDescription) {
  // Counts only custom-résumé requests, so the waits below can tell the first attempt from the
  // retry. The first is made to fail and the second succeeds.
  int requests = 0;
  cloud_->reply = [&](const FakeCloudAccount::Call& call) -> ::tavix::json::Json {
    if (call.path != "v1/jobs/custom-resume") return nullptr;
    if (++requests == 1) throw DesktopServiceError::server("Tavix Cloud is busy. Try again.");
    auto reply = sheetsDocumentsEnvelope(kSheetsTailoredPDF, "Custom_Ada.pdf");
    reply["job"] = {{"id", "custom-1"},   {"url", "https://custom.example/1"}, {"target_url", "https://custom.example/1"},
                    {"company", "Acme"},  {"title", "Platform Engineer"},    {"has_resume", true},
                    {"has_cover_letter", false}, {"policy", {{"mode", "guided"}, {"reason", "Custom."}}}};
    return reply;
  };
  Gtk::Window window;
  bool dismissed = false;
  // This sheet is not opened by the card, so it gets a window of its own, which owns it once
  // added. The callback is how the sheet asks to be closed, and here it just sets a flag.
  auto* sheet = Gtk::make_managed<CustomResumeView>(sheetService_, [&] { dismissed = true; });
  window.add(*sheet);
  window.show_all();
  widget_test::settle();
  // A one-letter title is refused. The description is still empty too, yet the title's message is
  // the one shown.
  widget_test::find<Gtk::Entry>(*sheet, "customResume.title")->set_text("Q");
  widget_test::find<Gtk::Button>(*sheet, "customResume.generate")->clicked();
  ASSERT_TRUE(waitUntil([&] { return sheet->state().error.has_value(); }));
  EXPECT_EQ(widget_test::labelText(*sheet, "customResume.error"), resume_rules::kTitleError);

  widget_test::find<Gtk::Entry>(*sheet, "customResume.title")->set_text("Platform Engineer");
  widget_test::find<Gtk::TextView>(*sheet, "customResume.description")->get_buffer()->set_text(std::string(120, 'd'));
  widget_test::find<Gtk::Button>(*sheet, "customResume.generate")->clicked();
  // The count rises while the request is still running, so the test also waits until the sheet is
  // no longer busy. A count of 1 here also shows that the refused form sent nothing.
  ASSERT_TRUE(waitUntil([&] { return requests == 1 && !sheet->state().busy; }));
  EXPECT_EQ(widget_test::labelText(*sheet, "customResume.error"), "Tavix Cloud is busy. Try again.");
  // Nothing is edited between the two clicks, which is what makes this a retry of the same
  // request.
  widget_test::find<Gtk::Button>(*sheet, "customResume.generate")->clicked();
  ASSERT_TRUE(waitUntil([&] { return requests == 2 && !sheet->state().busy; }));
  std::vector<std::string> ids;
  for (const auto& call : cloud_->calls) {
    if (call.path == "v1/jobs/custom-resume") ids.push_back(call.body->at("request_id"));
  }
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], ids[1]) << "an unchanged retry carries the same identifier";
  EXPECT_EQ(ids[0].size(), 36u);

  widget_test::settle();
  // The name is the upload name the documents client gives this application.
  ASSERT_TRUE(sheet->state().result && sheet->state().result->second.resumeName);
  EXPECT_EQ(widget_test::labelText(*sheet, "customResume.resultName"), *sheet->state().result->second.resumeName);
  EXPECT_EQ(files::readFile(*sheet->state().result->second.resume), kSheetsTailoredPDF);
  ASSERT_TRUE(waitUntil([&] { return sheet->pdf().pageCount() == 1; }));
  widget_test::settle();
  widget_test::screenshot(window, "custom-resume-result");
  // Starting over changes the identifier at once, before any request is made, and brings the form
  // back in place of the result.
  widget_test::find<Gtk::Button>(*sheet, "customResume.new")->clicked();
  EXPECT_NE(sheet->state().requestID, ids[0]) << "a new custom résumé gets a new identifier";
  EXPECT_TRUE(widget_test::find(*sheet, "customResume.title")->is_visible());
  widget_test::find<Gtk::Button>(*sheet, "customResume.close")->clicked();
  EXPECT_TRUE(dismissed);
}

}  // namespace
}  // namespace tavix::testing
