// Tests of the résumé card in-process over a browser model and a documents client whose cloud is
// scripted: the master résumé loaded when the card appears, a tailoring from the card with the typed
// conditions, the tailored résumé loaded with its status and the toast, and the browser told about
// the new file; a failed tailoring's toast; a browsed job added to the local service's list before a
// local tailoring; and a screenshot of the card before and after.
#include "ui/resume/resume_document_card.h"

#include <fstream>

#include "app/widget_test_support.h"
#include "browser/attachment/document_attachment.h"
#include "browser/browser_test_support.h"
#include "cloud/desktop_service_error.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "ui/theme/app_theme.h"

namespace tavix::testing {
namespace {

constexpr const char* kMasterPDF = "%PDF-1.7 master résumé of Ada Lovelace";
constexpr const char* kTailoredPDF = "%PDF-1.7 tailored résumé of Ada Lovelace: Java and Spring first";
constexpr const char* kJobURL = "https://jobs.example/roles/backend-developer";

// The reply of a documents download or a tailoring: the documents with their transferred résumé.
::tavix::json::Json resumeEnvelope(const std::string& content, bool tailored) {
  const ::tavix::json::Json resume = {{"filename", tailored ? "Tailored.pdf" : "Master.pdf"},
                             {"content_type", "application/pdf"},
                             {"size", content.size()},
                             {"sha256", crypto::sha256Hex(content)},
                             {"content_base64", crypto::base64Encode(content)}};
  return {{"documents", {{"resume", tailored ? "Tailored.pdf" : "Master.pdf"}, {"resume_is_tailored", tailored}}},
          {"transfer", {{"resume", resume}}}};
}

// A signed-in cloud account whose document downloads answer the master résumé.
class ResumeCardCloud : public FakeCloudAccount {
 public:
  ResumeCardCloud() {
    configured_ = true;
    connected_ = true;
    url_ = "https://cloud.example/";
  }
  Task<CloudDocumentData> documentData(std::string, bool, std::optional<std::string>) override {
    ++downloads;
    co_return CloudDocumentData{resumeEnvelope(master, false).dump(), std::nullopt};
  }
  std::string master = kMasterPDF;  // the master résumé the cloud holds now
  int downloads = 0;
};

class ResumeCardTest : public BrowserFixture {
 protected:
  static void SetUpTestSuite() { widget_test::initGtkmm(); }

  ResumeCardTest() {
    AppTheme::install();
    DesktopService::Options options;
    options.cloud = cloud_;
    options.unitTestHost = true;
    cardService_ = DesktopService::create(localService_.url(), "token", options);
    cardBrowser_ = BrowserModel::create(cardService_, fakes_->dependencies(), store_);
    job_ = jobAt("job-backend", kJobURL);
    job_.title = "Backend Developer";
    job_.fullDescription = std::string(160, 'd');  // complete enough to tailor without a detail load
    cardBrowser_->selectedJob = job_;
    card_ = std::make_unique<ResumeDocumentCard>(cardService_, cardBrowser_, job_,
                                                 [this](const std::string& text) { toasts_.push_back(text); });
    front_.set_default_size(330, 700);
    front_.add(*card_);
    front_.get_style_context()->add_class("paper");
    front_.show_all();
    widget_test::runUntil([&] { return front_.get_mapped(); });
  }
  ~ResumeCardTest() override {
    front_.remove();
    card_.reset();
    cardService_->stop();
  }

  // The local service's answers to the queue reload that follows a cloud tailoring.
  void replyRefresh() {
    localService_.replyJson(200, R"({"ok":true})");
    localService_.replyJson(200, R"({"us_only":true})");
    localService_.replyJson(200, R"({"profile":{"name":"Ada Lovelace","email_configured":true,)"
                                 R"("phone_configured":true,"resume_ready":true},"stats":{"total":0},"jobs":[]})");
  }
  bool waitForLoaded() {
    return waitUntil([&] { return card_->state().documents && !card_->state().isLoading; });
  }
  std::string shown(Gtk::Label& label) {
    card_->render();
    return label.get_mapped() ? std::string(label.get_text()) : "(hidden)";
  }

  std::shared_ptr<ResumeCardCloud> cloud_ = std::make_shared<ResumeCardCloud>();
  std::shared_ptr<DesktopService> cardService_;
  std::shared_ptr<BrowserModel> cardBrowser_;
  Job job_;
  std::vector<std::string> toasts_;
  Gtk::OffscreenWindow front_;
  std::unique_ptr<ResumeDocumentCard> card_;
};

// Tests the whole way of a tailoring from the card: the master résumé shown untailored, the typed
// conditions sent, the cloud run seen while it runs, the tailored file loaded and shown as ready,
// the toast, and the browser told that the résumé it may have attached is no longer the job's.
TEST_F(ResumeCardTest, TailorsInTheCloudAndLoadsTheTailoredResume) {
  ASSERT_TRUE(waitForLoaded());
  EXPECT_EQ(files::readFile(*card_->state().documents->resume), kMasterPDF);
  EXPECT_EQ(shown(card_->headerTitle()), "RÉSUMÉ");
  EXPECT_EQ(shown(card_->statusPill()), "NOT TAILORED");
  EXPECT_EQ(shown(card_->tailorTitle()), "Tailor résumé");
  EXPECT_EQ(shown(card_->provenanceLabel()),
            "Master résumé from Context · tailoring has not produced a job-specific file yet");
  EXPECT_TRUE(card_->conditionsBlock().get_mapped());
  EXPECT_TRUE(card_->tailorButton().get_sensitive());
  EXPECT_FALSE(cardBrowser_->attachment().hasTailoredResume());
  widget_test::screenshot(front_, "resume-card-master");

  card_->conditionsView().get_buffer()->set_text("Keep Java first");
  std::optional<std::string> titleWhileRunning;
  cloud_->reply = [&](const FakeCloudAccount::Call& call) -> ::tavix::json::Json {
    if (call.path != "v1/jobs/tailor") return nullptr;
    titleWhileRunning = resume_card::tailorButtonTitle(job_, card_->state(), card_->facts());
    return resumeEnvelope(kTailoredPDF, true);
  };
  replyRefresh();
  card_->tailorButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return !toasts_.empty(); }));
  EXPECT_EQ(toasts_, std::vector<std::string>{"Tailored résumé ready for Backend Developer"});
  EXPECT_EQ(titleWhileRunning, "Tailoring in Tavix Cloud…");
  const auto tailoring = std::find_if(cloud_->calls.begin(), cloud_->calls.end(),
                                      [](const auto& call) { return call.path == "v1/jobs/tailor"; });
  ASSERT_NE(tailoring, cloud_->calls.end());
  EXPECT_EQ(tailoring->body->at("conditions"), "Keep Java first");
  EXPECT_EQ(tailoring->body->at("job_id"), kJobURL);

  ASSERT_TRUE(waitForLoaded());
  EXPECT_FALSE(card_->state().isStartingTailor);
  EXPECT_EQ(files::readFile(*card_->state().documents->resume), kTailoredPDF);
  EXPECT_EQ(shown(card_->headerTitle()), "TAILORED RÉSUMÉ");
  EXPECT_EQ(shown(card_->statusPill()), "READY");
  EXPECT_EQ(shown(card_->tailorTitle()), "Tailor again");
  EXPECT_EQ(shown(card_->provenanceLabel()), "Generated for Backend Developer");
  EXPECT_FALSE(card_->conditionsBlock().get_mapped());
  EXPECT_TRUE(cardBrowser_->attachment().hasTailoredResume());
  // A first tailored file is not a change of the résumé the page holds: the next attachment takes it.
  EXPECT_NE(cardBrowser_->form().assistState.get().message,
            "Résumé updated. Attach this version again before submitting an application that already has a résumé.");
  widget_test::screenshot(front_, "resume-card-tailored");
}

// Tests that loading the documents again takes the card's cached documents, and that a forced load
// asks the cloud afresh and shows what it holds now.
TEST_F(ResumeCardTest, ForcedDocumentsLoadBypassesTheCache) {
  ASSERT_TRUE(waitForLoaded());
  const int first = cloud_->downloads;
  cloud_->master = "%PDF-1.7 master résumé of Ada Lovelace, revised";
  bool done = false;
  spawn([](ResumeDocumentCard& card, bool& done) -> Task<void> {
    co_await card.loadDocuments();
    done = true;
  }(*card_, done));
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(cloud_->downloads, first);
  EXPECT_EQ(files::readFile(*card_->state().documents->resume), kMasterPDF);

  done = false;
  spawn([](ResumeDocumentCard& card, bool& done) -> Task<void> {
    co_await card.loadDocuments(true);
    done = true;
  }(*card_, done));
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(cloud_->downloads, first + 1);
  EXPECT_FALSE(card_->state().isLoading);
  EXPECT_EQ(files::readFile(*card_->state().documents->resume), "%PDF-1.7 master résumé of Ada Lovelace, revised");
}

// Tests that a refused tailoring is the toast, unchanged, after the card reloaded the documents, and
// that the card is ready to tailor again.
TEST_F(ResumeCardTest, RefusedTailoringIsTheToast) {
  ASSERT_TRUE(waitForLoaded());
  cloud_->reply = [](const FakeCloudAccount::Call& call) -> ::tavix::json::Json {
    if (call.path == "v1/jobs/tailor") throw DesktopServiceError::server("Cloud request failed (HTTP 500).");
    return nullptr;
  };
  card_->tailorButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return !toasts_.empty(); }));
  EXPECT_EQ(toasts_, std::vector<std::string>{"Cloud request failed (HTTP 500)."});
  ASSERT_TRUE(waitForLoaded());
  EXPECT_EQ(shown(card_->statusPill()), "NOT TAILORED");
  EXPECT_EQ(shown(card_->tailorTitle()), "Tailor résumé");
  EXPECT_TRUE(card_->tailorButton().get_sensitive());
  EXPECT_FALSE(cardBrowser_->attachment().hasTailoredResume());
}

// Tests the upload name: the pencil opens the row with the name shown, a rejected name keeps the row
// open with the store's message, a saved name closes it, shows the name and says so, and the browser
// that prepared the résumé under its old name prepares it under the new one and asks to attach again.
TEST_F(ResumeCardTest, UploadNameForThisApplication) {
  ASSERT_TRUE(waitForLoaded());
  cardBrowser_->attachment().preparedResume = card_->state().documents->resume;
  const std::string shownName = card_->nameLabel().get_text();
  ASSERT_TRUE(card_->editNameButton().get_sensitive());
  card_->editNameButton().clicked();
  card_->render();
  EXPECT_TRUE(card_->nameField().get_mapped());
  EXPECT_FALSE(card_->nameLabel().get_mapped());
  EXPECT_EQ(std::string(card_->nameField().get_text()), shownName);

  card_->nameField().set_text("Ada/Backend");
  card_->saveNameButton().clicked();
  ASSERT_TRUE(waitUntil([&] { return card_->state().resumeRenameError.has_value(); }));
  EXPECT_EQ(card_->state().resumeRenameError, "Enter a filename without slashes, colons, or control characters.");
  EXPECT_TRUE(card_->state().isEditingResumeName);
  EXPECT_TRUE(toasts_.empty());

  card_->nameField().set_text("Ada Lovelace Backend");
  card_->nameField().activate();
  ASSERT_TRUE(waitUntil([&] { return !toasts_.empty(); }));
  EXPECT_EQ(toasts_, std::vector<std::string>{"Upload name saved for this application: Ada Lovelace Backend.pdf"});
  EXPECT_FALSE(card_->state().isEditingResumeName);
  EXPECT_FALSE(card_->state().resumeRenameError);
  EXPECT_EQ(shown(card_->nameLabel()), "Ada Lovelace Backend.pdf");
  EXPECT_EQ(std::filesystem::path(*card_->state().documents->resume).filename(), "Ada Lovelace Backend.pdf");
  EXPECT_EQ(cardBrowser_->attachment().preparedResume, card_->state().documents->resume);
  EXPECT_EQ(cardBrowser_->form().assistState.get().message,
            "Résumé renamed. Attach it again to update the filename on the application.");
}

// The card over the fixture's documents client, whose cloud is not configured: tailoring goes to the
// local service.
class ResumeCardLocalTest : public BrowserFixture {
 protected:
  static void SetUpTestSuite() { widget_test::initGtkmm(); }
  ~ResumeCardLocalTest() override { card_.reset(); }

  std::vector<std::string> toasts_;
  std::unique_ptr<ResumeDocumentCard> card_;
};

// Tests that a job made from a browsed page is first added to the local service's list by its URL,
// and that a refused add is the toast with no tailoring asked for.
TEST_F(ResumeCardLocalTest, BrowsedJobIsAddedBeforeTailoring) {
  localService_.replyJson(500, R"({"detail":"documents unavailable"})");
  Job job = jobAt("browser-1f2e", "https://jobs.example/browsed/42");
  browser_->selectedJob = job;
  card_ = std::make_unique<ResumeDocumentCard>(service_, browser_, job,
                                               [this](const std::string& text) { toasts_.push_back(text); });
  ASSERT_TRUE(waitUntil([&] { return card_->state().documentLoadError.has_value() && !card_->state().isLoading; }));
  card_->render();
  EXPECT_EQ(std::string(card_->emptyHeading().get_text()), "Couldn’t load your résumé");

  localService_.replyJson(400, R"({"detail":"not a job posting"})");
  ASSERT_TRUE(card_->tailorButton().get_sensitive());
  spawn(card_->tailorResume());
  ASSERT_TRUE(waitUntil([&] { return !toasts_.empty() && !card_->state().isStartingTailor; }));
  EXPECT_EQ(toasts_, std::vector<std::string>{"Local service error 400"});
  const auto received = localService_.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_NE(received[1].head.find("POST /api/jobs/add"), std::string::npos) << received[1].head;
  EXPECT_NE(received[1].body.find("https://jobs.example/browsed/42"), std::string::npos) << received[1].body;
}

}  // namespace
}  // namespace tavix::testing
