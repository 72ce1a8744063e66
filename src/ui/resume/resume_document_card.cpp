#include "ui/resume/resume_document_card.h"

#include <filesystem>

#include "browser/attachment/document_attachment.h"
#include "browser/browser_model.h"
#include "cloud/hosted_account_model.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "platform/async/spawn_holding.h"
#include "platform/async/spawn.h"
#include "resume/resume_editor_model.h"
#include "service/desktop_service.h"
#include "ui/resume/resume_editor_view.h"
#include "ui/resume/resume_file_chooser.h"
#include "ui/resume/resume_size_view.h"
#include "ui/resume/tailoring_changes_view.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/copilot_theme.h"
#include "ui/tour/portal_tour_anchor.h"

namespace tavix {

// The card's widget helpers, named apart from those of the views compiled in the same batch.
namespace {

// A label that wraps onto as many lines as it needs at the width it is given.
void wrapCardLabel(Gtk::Label& label) {
  label.set_line_wrap(true);
  label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label.set_max_width_chars(1);
  label.set_hexpand(true);
}

void setCardText(Gtk::Label& label, const std::string& text) {
  if (label.get_text() != text) label.set_text(text);
}

}  // namespace

ResumeDocumentCard::ResumeDocumentCard(std::shared_ptr<DesktopService> service, std::shared_ptr<BrowserModel> browser,
                                       Job job, std::function<void(const std::string&)> showToast)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      service_(std::move(service)),
      browser_(std::move(browser)),
      job_(std::move(job)),
      showToast_(std::move(showToast)),
      shared_(std::make_shared<Shared>()) {
  shared_->view = this;
  shared_->job = job_;
  set_name("inspector.resumeCard");
  portalTourAnchor(*this, PortalTourStep::prepare);
  addStyleClass(*this, "resume-document-card");
  set_border_width(12);
  pack_start(*buildHeader(), false, false);

  notice_.set_name("resume.failedAttempt");
  addStyleClass(notice_, "resume-notice");
  notice_.set_border_width(10);
  notice_.set_halign(Gtk::ALIGN_START);
  auto* noticeRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
  auto* warning = makeSymbol("exclamationmark.triangle.fill", 10);
  warning->set_valign(Gtk::ALIGN_START);
  noticeRow->pack_start(*warning, false, false);
  styleLabel(noticeText_, AppTheme::body(10), "ink");
  wrapCardLabel(noticeText_);
  noticeRow->pack_start(noticeText_, true, true);
  notice_.pack_start(*noticeRow, false, false);
  styleLabel(noticeEarlier_, AppTheme::body(10), "ink");
  wrapCardLabel(noticeEarlier_);
  noticeEarlier_.set_text("The available PDF is from an earlier successful attempt.");
  notice_.pack_start(noticeEarlier_, false, false);
  pack_start(notice_, false, false);

  refreshError_.set_name("resume.refreshError");
  styleLabel(refreshError_, AppTheme::body(9), "muted-ink");
  wrapCardLabel(refreshError_);
  pack_start(refreshError_, false, false);
  refreshRetry_.set_name("resume.refreshRetry");
  refreshRetry_.set_label("Try again");
  refreshRetry_.set_halign(Gtk::ALIGN_START);
  refreshRetry_.signal_clicked().connect([this] { startLoad(true); });
  pack_start(refreshRetry_, false, false);

  pack_start(*buildNameBlock(), false, false);
  pack_start(*buildConditionsBlock(), false, false);
  pack_start(*buildTailorBlock(), false, false);
  changesPane_.set_name("resume.changesPane");
  pack_start(changesPane_, false, false);
  previewFrame_.set_name("resume.previewFrame");
  addStyleClass(previewFrame_, "resume-preview");
  previewFrame_.set_shadow_type(Gtk::SHADOW_NONE);
  preview_.set_name("resume.preview");
  preview_.set_size_request(-1, 330);
  previewFrame_.add(preview_);
  pack_start(previewFrame_, false, false);
  pack_start(*buildEmptyState(), false, false);
  for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{&refreshError_, &refreshRetry_}) part->set_no_show_all(true);
  for (Gtk::Container* part : std::initializer_list<Gtk::Container*>{&notice_, &nameBlock_, &conditionsBlock_,
                                                                     &tailorBlock_, &emptyState_, &changesPane_,
                                                                     &previewFrame_, &tailoredActions_}) {
    part->set_no_show_all(true);
    part->show_all_children();
  }

  connections_.push_back(service_->objectWillChange().connect([this] { scheduleRender(); }));
  connections_.push_back(browser_->objectWillChange().connect([this] { scheduleRender(); }));
  // Raised after the service changed a job's documents: the card of that job (or every card, when
  // no job is named) loads them again through the cache. Not tied to the card's loading task.
  connections_.push_back(service_->resumeDocumentsRevision.willChange().connect([this](const std::int64_t&) {
    if (resume_card::revisionReloads(service_->resumeDocumentsUpdatedJobURL, job_)) {
      spawnHolding(service_, load(shared_, service_, browser_, job_, false));
    }
  }));
  accountObservation_ = service_->cloud().observeConnected([this](bool) { scheduleRender(); });
  show_all();
  followLoadingKey();
  render();
}

ResumeDocumentCard::~ResumeDocumentCard() {
  shared_->view = nullptr;
  editor_.reset();
  sizer_.reset();
  if (loadingTask_) loadingTask_->cancel();
  for (auto& connection : connections_) connection.disconnect();
  pendingRender_.disconnect();
  progressTimer_.disconnect();
}

void ResumeDocumentCard::setJob(std::shared_ptr<BrowserModel> browser, Job job) {
  if (browser != browser_) {
    connections_.at(1).disconnect();
    browser_ = std::move(browser);
    connections_.at(1) = browser_->objectWillChange().connect([this] { scheduleRender(); });
  }
  job_ = std::move(job);
  shared_->job = job_;
  followLoadingKey();
  render();
}

// ---- Building ----

Gtk::Widget* ResumeDocumentCard::buildHeader() {
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  header->set_name("resume.header");
  documentSymbol_.set_pixel_size(12);
  header->pack_start(documentSymbol_, false, false);
  title_.set_name("resume.title");
  styleLabel(title_, AppTheme::body(9, FontWeight::bold), "ink");
  addStyleClass(title_, trackingClass(1.0));
  header->pack_start(title_, false, false);
  header->pack_start(*Gtk::make_managed<Gtk::Box>(), true, true);

  refresh_.set_name("resume.refresh");
  refresh_.set_relief(Gtk::RELIEF_NONE);
  addStyleClass(refresh_, "resume-refresh");
  auto* refreshLabel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  refreshLabel->pack_start(*makeSymbol("arrow.clockwise", 9), false, false);
  refreshLabel->pack_start(*makeLabel("Refresh", AppTheme::body(8, FontWeight::semibold), "muted-ink"), false, false);
  refresh_.add(*refreshLabel);
  refresh_.set_tooltip_text("Fetch the latest résumé for this job");
  refresh_.signal_clicked().connect([this] { startLoad(true); });
  header->pack_start(refresh_, false, false);

  loadingSpinner_.set_name("resume.loading");
  loadingSpinner_.set_size_request(12, 12);
  loadingSpinner_.set_no_show_all(true);
  header->pack_start(loadingSpinner_, false, false);
  pill_.set_name("resume.status");
  addStyleClass(pill_, "signal-pill");
  addStyleClass(pill_, AppTheme::fontClass(AppTheme::body(9, FontWeight::bold)));
  pill_.set_valign(Gtk::ALIGN_CENTER);
  pill_.set_no_show_all(true);
  header->pack_start(pill_, false, false);
  return header;
}

Gtk::Widget* ResumeDocumentCard::buildNameBlock() {
  nameBlock_.set_name("resume.nameBlock");
  nameRow_.set_name("resume.nameRow");
  name_.set_name("resume.name");
  styleLabel(name_, AppTheme::body(11, FontWeight::semibold), "ink");
  wrapCardLabel(name_);
  name_.set_lines(2);
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  name_.set_selectable(true);
  name_.set_valign(Gtk::ALIGN_START);
  nameRow_.pack_start(name_, true, true);
  editName_.set_name("resume.editFilename");
  editName_.set_relief(Gtk::RELIEF_NONE);
  editName_.set_image(*makeSymbol("pencil", 11));
  editName_.set_valign(Gtk::ALIGN_START);
  editName_.get_accessible()->set_name("Edit common résumé upload filename");
  editName_.set_tooltip_text("Set the résumé filename for this application");
  editName_.signal_clicked().connect([this] { openNameEditor(); });
  nameRow_.pack_start(editName_, false, false);
  nameBlock_.pack_start(nameRow_, false, false);

  nameEditor_.set_name("resume.nameEditor");
  nameField_.set_name("resume.filename");
  nameField_.set_placeholder_text("Upload filename");
  addStyleClass(nameField_, AppTheme::fontClass(AppTheme::body(11)));
  nameField_.signal_changed().connect([this] { shared_->state.resumeNameDraft = nameField_.get_text(); });
  nameField_.signal_activate().connect([this] { spawnHolding(service_, renameResume()); });
  nameEditor_.pack_start(nameField_, false, false);
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  saveName_.set_name("resume.saveFilename");
  cancelName_.set_name("resume.cancelFilename");
  cancelName_.set_label("Cancel");
  for (Gtk::Button* button : {&saveName_, &cancelName_}) {
    addStyleClass(*button, AppTheme::fontClass(AppTheme::body(10, FontWeight::semibold)));
    buttons->pack_start(*button, false, false);
  }
  saveName_.signal_clicked().connect([this] { spawnHolding(service_, renameResume()); });
  cancelName_.signal_clicked().connect([this] { cancelNameEditor(); });
  nameEditor_.pack_start(*buttons, false, false);
  nameEditor_.set_no_show_all(true);
  nameEditor_.show_all_children();
  nameBlock_.pack_start(nameEditor_, false, false);

  auto* caption = makeLabel("Upload name · this application", AppTheme::body(9), "muted-ink");
  nameBlock_.pack_start(*caption, false, false);
  renameError_.set_name("resume.renameError");
  styleLabel(renameError_, AppTheme::body(9), "coral-text");
  wrapCardLabel(renameError_);
  renameError_.set_no_show_all(true);
  nameBlock_.pack_start(renameError_, false, false);
  provenance_.set_name("resume.provenance");
  styleLabel(provenance_, AppTheme::body(9), "muted-ink");
  wrapCardLabel(provenance_);
  nameBlock_.pack_start(provenance_, false, false);
  return &nameBlock_;
}

Gtk::Widget* ResumeDocumentCard::buildConditionsBlock() {
  conditionsBlock_.set_name("resume.conditionsBlock");
  auto* heading = makeLabel("TAILORING CONDITIONS · OPTIONAL", AppTheme::body(8, FontWeight::bold), "ink");
  addStyleClass(*heading, trackingClass(0.7));
  conditionsBlock_.pack_start(*heading, false, false);
  auto* frame = Gtk::make_managed<Gtk::ScrolledWindow>();
  frame->set_name("resume.conditionsFrame");
  frame->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  frame->set_min_content_height(54);
  frame->set_max_content_height(78);
  frame->set_propagate_natural_height(true);
  addStyleClass(*frame, "resume-conditions");
  conditions_.set_name("resume.conditions");
  conditions_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  conditions_.set_border_width(6);
  addStyleClass(conditions_, AppTheme::fontClass(AppTheme::body(10)));
  conditions_.get_buffer()->signal_changed().connect([this] {
    if (!syncingConditions_) shared_->state.tailoringConditions = conditions_.get_buffer()->get_text();
  });
  frame->add(conditions_);
  conditionsBlock_.pack_start(*frame, false, false);
  auto* example = makeLabel(
      "Example: emphasize Java/Spring, keep leadership bullets, and add at most one supported platform point.",
      AppTheme::body(8), "muted-ink");
  wrapCardLabel(*example);
  conditionsBlock_.pack_start(*example, false, false);
  return &conditionsBlock_;
}

Gtk::Widget* ResumeDocumentCard::buildTailorBlock() {
  tailorBlock_.set_name("resume.tailorBlock");
  tailor_.set_name("resume.tailor");
  tailor_.set_relief(Gtk::RELIEF_NONE);
  addStyleClass(tailor_, "resume-tailor-button");
  auto* label = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
  label->set_halign(Gtk::ALIGN_CENTER);
  tailorSpinner_.set_size_request(10, 10);
  tailorSpinner_.set_no_show_all(true);
  label->pack_start(tailorSpinner_, false, false);
  sparkle_ = makeSparkle(12);
  sparkle_->set_no_show_all(true);
  label->pack_start(*sparkle_, false, false);
  tailorTitle_.set_name("resume.tailorTitle");
  styleLabel(tailorTitle_, AppTheme::body(8, FontWeight::bold));
  tailorTitle_.set_line_wrap(true);
  tailorTitle_.set_justify(Gtk::JUSTIFY_CENTER);
  label->pack_start(tailorTitle_, false, false);
  tailor_.add(*label);
  tailor_.signal_clicked().connect([this] { spawnHolding(service_, tailorResume()); });
  tailorBlock_.pack_start(tailor_, false, false);
  tailorFailure_.set_name("resume.tailorFailure");
  styleLabel(tailorFailure_, AppTheme::body(9), "coral-text");
  wrapCardLabel(tailorFailure_);
  tailorFailure_.set_no_show_all(true);
  tailorBlock_.pack_start(tailorFailure_, false, false);
  tailorBlock_.pack_start(*buildDocumentActions(), false, false);
  tailorBlock_.pack_start(*buildTailoredActions(), false, false);
  return &tailorBlock_;
}

namespace {

// The compact labelled button of the document actions: the symbol beside the title, filling its cell.
Gtk::Button* documentControl(Gtk::Button& button, const char* name, const char* title, const char* symbol,
                             Gtk::Image** symbolOut = nullptr, Gtk::Label** titleOut = nullptr) {
  button.set_name(name);
  button.set_relief(Gtk::RELIEF_NONE);
  button.set_hexpand(true);
  addStyleClass(button, "resume-document-control");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  row->set_halign(Gtk::ALIGN_CENTER);
  auto* image = makeSymbol(symbol, 10);
  row->pack_start(*image, false, false);
  auto* label = makeLabel(title, AppTheme::body(8, FontWeight::semibold), "ink");
  row->pack_start(*label, false, false);
  button.add(*row);
  if (symbolOut) *symbolOut = image;
  if (titleOut) *titleOut = label;
  return &button;
}

Gtk::Button* managedControl(const char* name, const char* title, const char* symbol) {
  return documentControl(*Gtk::make_managed<Gtk::Button>(), name, title, symbol);
}

}  // namespace

Gtk::Widget* ResumeDocumentCard::buildDocumentActions() {
  documentActions_.set_name("resume.documentActions");
  documentActions_.set_column_homogeneous(true);
  documentActions_.set_column_spacing(6);
  documentActions_.set_row_spacing(6);
  previewControl_.set_name("resume.preview.toggle");
  documentControl(previewControl_, "resume.preview.toggle", "Preview", "eye", &previewSymbol_, &previewTitle_);
  previewControl_.signal_clicked().connect([this] { togglePreview(); });
  auto* open = managedControl("resume.open", "Open", "arrow.up.forward.app");
  open->signal_clicked().connect([this] { openResume(); });
  auto* download = managedControl("resume.download", "Download", "arrow.down.circle");
  download->signal_clicked().connect([this] { downloadResume(); });
  auto* finder = managedControl("resume.reveal", "Finder", "folder");
  finder->signal_clicked().connect([this] { revealResume(); });
  documentActions_.attach(previewControl_, 0, 0);
  documentActions_.attach(*open, 1, 0);
  documentActions_.attach(*download, 0, 1);
  documentActions_.attach(*finder, 1, 1);
  return &documentActions_;
}

Gtk::Widget* ResumeDocumentCard::buildTailoredActions() {
  tailoredActions_.set_name("resume.tailoredActions");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  row->set_homogeneous(true);
  auto label = [](Gtk::Button& button, const char* name, const char* title, const char* symbol, FontWeight weight,
                  const char* style) {
    button.set_name(name);
    button.set_relief(Gtk::RELIEF_NONE);
    addStyleClass(button, style);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
    content->set_halign(Gtk::ALIGN_CENTER);
    content->pack_start(*makeSymbol(symbol, 11), false, false);
    content->pack_start(*makeLabel(title, AppTheme::body(10, weight)), false, false);
    button.add(*content);
  };
  label(editResume_, "resume.edit", "Edit résumé", "square.and.pencil", FontWeight::bold, "resume-edit-button");
  label(sizeResume_, "resume.size", "Size & spacing", "arrow.up.and.down", FontWeight::semibold, "resume-outline-button");
  editResume_.signal_clicked().connect([this] { openEditor(); });
  sizeResume_.signal_clicked().connect([this] { openSizer(); });
  row->pack_start(editResume_, true, true);
  row->pack_start(sizeResume_, true, true);
  tailoredActions_.pack_start(*row, false, false);

  changesToggle_.set_name("resume.changesToggle");
  changesToggle_.set_relief(Gtk::RELIEF_NONE);
  addStyleClass(changesToggle_, "resume-outline-button");
  auto* changesRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  changesRow->pack_start(*makeSymbol("arrow.left.arrow.right", 10), false, false);
  styleLabel(changesTitle_, AppTheme::body(9, FontWeight::bold), "ink");
  changesRow->pack_start(changesTitle_, false, false);
  changesRow->pack_start(*Gtk::make_managed<Gtk::Box>(), true, true);
  changesChevron_.set_pixel_size(10);
  changesRow->pack_start(changesChevron_, false, false);
  changesToggle_.add(*changesRow);
  changesToggle_.signal_clicked().connect([this] { toggleChanges(); });
  tailoredActions_.pack_start(changesToggle_, false, false);

  overleaf_.set_name("resume.overleaf");
  overleaf_.set_relief(Gtk::RELIEF_NONE);
  addStyleClass(overleaf_, "resume-outline-button");
  auto* overleafRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  overleafRow->pack_start(*makeSymbol("curlybraces", 10), false, false);
  overleafRow->pack_start(*makeLabel("Download tailored Overleaf .tex", AppTheme::body(9, FontWeight::bold), "ink"),
                          false, false);
  overleaf_.add(*overleafRow);
  overleaf_.set_no_show_all(true);
  overleafRow->show_all();
  overleaf_.signal_clicked().connect([this] { downloadOverleafSource(); });
  tailoredActions_.pack_start(overleaf_, false, false);
  return &tailoredActions_;
}

// ---- Document actions ----

void ResumeDocumentCard::togglePreview() {
  auto& state = shared_->state;
  state.isPreviewing = !state.isPreviewing;
  if (state.isPreviewing) state.isShowingChanges = false;
  render();
}

void ResumeDocumentCard::toggleChanges() {
  auto& state = shared_->state;
  state.isShowingChanges = !state.isShowingChanges;
  if (state.isShowingChanges) state.isPreviewing = false;
  render();
}

void ResumeDocumentCard::openResume() {
  const auto path = resume_card::resumePath(shared_->state);
  if (!path) return;
  try {
    if (!Gio::AppInfo::launch_default_for_uri(Glib::filename_to_uri(*path))) throw Glib::Error();
  } catch (const Glib::Exception&) {
    if (showToast_) showToast_("The résumé could not be opened.");
  }
}

void ResumeDocumentCard::revealResume() {
  const auto path = resume_card::resumePath(shared_->state);
  if (!path) return;
  // The file manager selects the file; without one that answers, its folder opens.
  const std::string uri = Glib::filename_to_uri(*path);
  const std::string folder = Glib::filename_to_uri(std::filesystem::path(*path).parent_path().string());
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&items, "s", uri.c_str());
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    g_variant_builder_clear(&items);
    g_app_info_launch_default_for_uri(folder.c_str(), nullptr, nullptr);
    return;
  }
  auto* copy = new std::string(folder);
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::string> folder(static_cast<std::string*>(data));
        GError* failure = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure);
        if (reply) {
          g_variant_unref(reply);
          return;
        }
        g_error_free(failure);
        g_app_info_launch_default_for_uri(folder->c_str(), nullptr, nullptr);
      },
      copy);
  g_object_unref(bus);
}

void ResumeDocumentCard::downloadResume() {
  const auto path = resume_card::resumePath(shared_->state);
  if (!path) return;
  const std::string proposed = resume_card::resumeName(shared_->state);
  std::string extension = std::filesystem::path(*path).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  auto shared = shared_;
  spawn([](std::shared_ptr<Shared> shared, std::string proposed, std::optional<std::string> extension) -> Task<void> {
    if (!shared->view) co_return;
    const auto chosen = co_await chooseSaveLocation(*shared->view, "Download résumé", proposed, extension);
    if (chosen && shared->view) shared->view->downloadResumeTo(*chosen);
  }(shared, proposed, extension.empty() ? std::nullopt : std::optional<std::string>(extension)));
}

void ResumeDocumentCard::downloadResumeTo(const std::string& destination) {
  const auto path = resume_card::resumePath(shared_->state);
  if (!path) return;
  try {
    copyResumeFile(*path, destination);
    if (showToast_) showToast_("Résumé downloaded to " + std::filesystem::path(destination).filename().string());
  } catch (const std::exception& error) {
    if (showToast_) showToast_(std::string("Download failed: ") + error.what());
  }
}

Task<std::optional<std::string>> ResumeDocumentCard::chooseSourceLocation(std::shared_ptr<Shared> shared,
                                                                          std::string proposed) {
  if (!shared->view) co_return std::nullopt;
  co_return co_await chooseSaveLocation(*shared->view, "Save Overleaf source", std::move(proposed), "tex");
}

void ResumeDocumentCard::downloadOverleafSource() {
  auto shared = shared_;
  auto toast = showToast_;
  const std::string url = job_.url;
  spawn([](std::shared_ptr<Shared> shared, std::function<void(const std::string&)> toast, std::string url) -> Task<void> {
    std::optional<std::string> saved;
    std::optional<std::string> failure;
    HostedAccountModel::SaveFileChooser choose = [shared](std::string proposed) {
      return chooseSourceLocation(shared, std::move(proposed));
    };
    try {
      saved = co_await HostedAccountModel::shared().saveTailoredOverleafSource(url, std::move(choose));
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (!toast) co_return;
    if (saved) toast("Overleaf source saved as " + *saved);
    if (failure) toast(*failure);
  }(shared, toast, url));
}

void ResumeDocumentCard::takeUpdatedDocuments(const std::shared_ptr<Shared>& shared,
                                              const std::shared_ptr<BrowserModel>& browser, const Job& job,
                                              DocumentsResponse documents) {
  auto& state = shared->state;
  const std::optional<std::string> previous = state.documents ? state.documents->resume : std::nullopt;
  const std::optional<std::string> changed = documents.resume;
  state.documents = std::move(documents);
  browser->attachment().resumeContentsDidChange(job, previous, changed);
  if (auto* view = shared->view) {
    view->preview_.reload();
    view->render();
  }
}

void ResumeDocumentCard::openEditor() {
  if (editor_) return;
  auto shared = shared_;
  auto service = service_;
  auto browser = browser_;
  const Job job = job_;
  auto model = std::make_shared<ResumeEditorModel>(
      resume_card::resumePath(shared_->state), [service, job]() { return service->loadResumeEditor(job); },
      [service, browser, job, shared](ResumeEditorState state, std::vector<ResumeEditorPoint> points, std::string action,
                                      std::string conditions)
          -> Task<std::pair<ResumeEditorState, std::optional<std::string>>> {
        auto reply = co_await service->updateResumeEditor(job, std::move(state), std::move(points), std::move(action),
                                                          std::move(conditions), std::nullopt, std::nullopt);
        std::optional<std::string> path = reply.second.resume;
        takeUpdatedDocuments(shared, browser, job, std::move(reply.second));
        co_return std::make_pair(std::move(reply.first), std::move(path));
      });
  editor_ = std::make_unique<ResumeEditorView>(job.displayTitle() + " · " + job.company, model, [shared] {
    Glib::signal_idle().connect_once([shared] {
      if (auto* view = shared->view) {
        view->editor_.reset();
        view->render();
      }
    });
  });
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
      top && top->get_is_toplevel() && !dynamic_cast<Gtk::OffscreenWindow*>(top)) {
    editor_->set_transient_for(*top);
  }
}

void ResumeDocumentCard::openSizer() {
  if (sizer_) return;
  auto shared = shared_;
  auto browser = browser_;
  const Job job = job_;
  sizer_ = std::make_unique<ResumeSizeView>(
      service_, job,
      [shared, browser, job](DocumentsResponse documents) {
        takeUpdatedDocuments(shared, browser, job, std::move(documents));
      },
      [shared] {
        Glib::signal_idle().connect_once([shared] {
          if (auto* view = shared->view) {
            view->sizer_.reset();
            view->render();
          }
        });
      });
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
      top && top->get_is_toplevel() && !dynamic_cast<Gtk::OffscreenWindow*>(top)) {
    sizer_->set_transient_for(*top);
  }
}

Gtk::Widget* ResumeDocumentCard::buildEmptyState() {
  emptyState_.set_name("resume.empty");
  emptyHeading_.set_name("resume.empty.heading");
  styleLabel(emptyHeading_, AppTheme::body(11, FontWeight::semibold), "ink");
  emptyState_.pack_start(emptyHeading_, false, false);
  emptyNote_.set_name("resume.empty.note");
  styleLabel(emptyNote_, AppTheme::body(9), "muted-ink");
  wrapCardLabel(emptyNote_);
  emptyState_.pack_start(emptyNote_, false, false);
  emptyRetry_.set_name("resume.empty.retry");
  emptyRetry_.set_label("Try again");
  emptyRetry_.set_halign(Gtk::ALIGN_START);
  emptyRetry_.set_no_show_all(true);
  emptyRetry_.signal_clicked().connect([this] { startLoad(true); });
  emptyState_.pack_start(emptyRetry_, false, false);
  return &emptyState_;
}

// ---- Loading ----

void ResumeDocumentCard::followLoadingKey() {
  const std::string key = service_->documentCacheScope() + "|" + job_.id;
  if (key == loadingKey_) return;
  loadingKey_ = key;
  if (loadingTask_) loadingTask_->cancel();
  resume_card::enterJob(shared_->state, job_.id);
  // Loading from now on: the load itself starts on the next turn of the main loop.
  shared_->state.isLoading = true;
  loadingTask_ = spawnHolding(service_, load(shared_, service_, browser_, job_, false));
}

void ResumeDocumentCard::startLoad(bool forceRefresh) { spawnHolding(service_, loadDocuments(forceRefresh)); }

Task<void> ResumeDocumentCard::loadDocuments(bool forceRefresh) {
  return load(shared_, service_, browser_, job_, forceRefresh);
}

Task<void> ResumeDocumentCard::load(std::shared_ptr<Shared> shared, std::shared_ptr<DesktopService> service,
                                    std::shared_ptr<BrowserModel> browser, Job job, bool forceRefresh) {
  auto& state = shared->state;
  const std::uint64_t request = resume_card::beginLoad(state, job.id);
  if (shared->view) shared->view->render();
  std::optional<DocumentsResponse> documents;
  std::string failure;
  try {
    documents = co_await service->documents(job, false, forceRefresh);
  } catch (const std::exception& error) {
    // The service's own cancellation (the account changed during the fetch) is a failure like any
    // other; only the cancellation of this load drops it.
    failure = error.what();
  }
  const bool cancelled = co_await isCancelled();
  if (documents) {
    const bool tailored = documents->resumeIsTailored.value_or(false);
    if (resume_card::applyLoaded(state, request, cancelled, job.id, std::move(*documents))) {
      browser->attachment().updateResumeAvailability(job, tailored);
    }
  } else {
    resume_card::applyLoadFailure(state, request, cancelled, failure);
  }
  resume_card::endLoad(state, request);
  if (shared->view) shared->view->render();
}

// ---- Tailoring ----

namespace {

resume_card::Facts cardFactsFor(const DesktopService& service, const BrowserModel& browser, const Job& job) {
  resume_card::Facts facts;
  facts.cloudTailoringThisJob = service.isCloudTailoringResume(job);
  facts.pipeline = service.pipeline.get();
  facts.isPreparingApplication = browser.preparation().isPreparingApplication.get();
  facts.isReviewingApplication = browser.review().isReviewingApplication.get();
  facts.isLinkedInApplication = browser.isLinkedInPage();
  return facts;
}

}  // namespace

resume_card::Facts ResumeDocumentCard::facts() const { return cardFactsFor(*service_, *browser_, job_); }

Task<void> ResumeDocumentCard::tailorResume() { return tailor(shared_, service_, browser_, job_, showToast_); }

Task<void> ResumeDocumentCard::tailor(std::shared_ptr<Shared> shared, std::shared_ptr<DesktopService> service,
                                      std::shared_ptr<BrowserModel> browser, Job job,
                                      std::function<void(const std::string&)> showToast) {
  auto& state = shared->state;
  if (resume_card::isTailorButtonDisabled(job, state, cardFactsFor(*service, *browser, job))) co_return;
  const std::optional<std::string> previous = resume_card::resumeBeforeTailoring(state);
  state.isStartingTailor = true;
  state.tailorFailure.reset();
  if (shared->view) shared->view->render();
  const auto toast = [&showToast](const std::string& text) {
    if (showToast) showToast(text);
  };
  // The conditions and skills of the job tailored, taken now: while the job is being added the card
  // may move to another job and hold that one's.
  std::string conditions = state.tailoringConditions;
  std::vector<std::string> skills;
  if (state.documents && state.documents->selectedJDSkills) skills = *state.documents->selectedJDSkills;
  std::optional<std::string> failure;
  try {
    if (!service->cloud().configured() && job.id.starts_with("browser-")) {
      (void)co_await service->addJob(job.url, true);
    }
    co_await service->tailorResume(job, std::move(conditions), std::move(skills), false);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  const bool configured = service->cloud().configured();
  // The reload is of the job the card shows now, which may no longer be the one tailored.
  if (configured) co_await load(shared, service, browser, shared->job, false);
  if (failure) {
    // Kept on the card of the job that failed, as the toast soon goes.
    if (shared->job.id == job.id) state.tailorFailure = *failure;
    toast(*failure);
  } else if (configured) {
    if (auto changed = resume_card::changedResume(job, state, previous)) {
      browser->attachment().resumeContentsDidChange(job, previous, changed);
    }
    toast(resume_card::tailoredToast(job, shared->job.id, state));
  } else {
    // The local pipeline goes on; the documents revision it raises at its end reloads the card.
    toast("Tailoring résumé for " + job.displayTitle());
  }
  state.isStartingTailor = false;
  if (shared->view) shared->view->render();
}

// ---- The upload name ----

void ResumeDocumentCard::openNameEditor() {
  auto& state = shared_->state;
  state.resumeNameDraft = resume_card::resumeName(state);
  state.resumeRenameError.reset();
  state.isEditingResumeName = true;
  nameField_.set_text(state.resumeNameDraft);
  render();
  nameField_.grab_focus();
}

void ResumeDocumentCard::cancelNameEditor() {
  shared_->state.isEditingResumeName = false;
  shared_->state.resumeRenameError.reset();
  render();
}

Task<void> ResumeDocumentCard::renameResume() { return rename(shared_, service_, browser_, showToast_); }

Task<void> ResumeDocumentCard::rename(std::shared_ptr<Shared> shared, std::shared_ptr<DesktopService> service,
                                      std::shared_ptr<BrowserModel> browser,
                                      std::function<void(const std::string&)> showToast) {
  auto& state = shared->state;
  const Job job = shared->job;
  if (state.isRenamingResume || resume_card::isApplicationBusy(cardFactsFor(*service, *browser, job))) co_return;
  // A load that starts while the name is saved decides what the card shows.
  const std::uint64_t recorded = state.documentLoadRequest;
  const std::optional<std::string> previous = resume_card::resumePath(state);
  state.isRenamingResume = true;
  state.resumeRenameError.reset();
  if (shared->view) shared->view->render();
  std::optional<DocumentsResponse> renamed;
  std::string failure;
  try {
    renamed = co_await service->renameResume(job, state.resumeNameDraft);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (state.documentLoadRequest == recorded) {
    if (renamed) {
      state.documents = *renamed;
      state.isEditingResumeName = false;
      browser->attachment().resumeFilenameDidChange(job, previous, renamed->resume);
      if (showToast) {
        showToast("Upload name saved for this application: " + renamed->resumeName.value_or(state.resumeNameDraft));
      }
    } else {
      state.resumeRenameError = failure;
    }
  }
  state.isRenamingResume = false;
  if (shared->view) shared->view->render();
}

// ---- Showing the state ----

void ResumeDocumentCard::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void ResumeDocumentCard::followProgress(bool tailoring) {
  if (progressKey_ == tailoring) return;
  progressKey_ = tailoring;
  progressTimer_.disconnect();
  shared_->state.tailoringProgressIndex = 0;
  if (!tailoring) return;
  progressTimer_ = Glib::signal_timeout().connect_seconds(
      [this] {
        auto& index = shared_->state.tailoringProgressIndex;
        if (index + 1 < resume_card::kTailoringProgressLabels.size()) ++index;
        scheduleRender();
        return index + 1 < resume_card::kTailoringProgressLabels.size();
      },
      resume_card::kProgressStepSeconds);
}

void ResumeDocumentCard::render() {
  using namespace resume_card;
  pendingRender_.disconnect();
  followLoadingKey();
  const State& state = shared_->state;
  const Facts facts = this->facts();
  const bool tailoringThisJob = isTailoringThisJob(job_, facts);
  followProgress(tailoringThisJob || state.isStartingTailor);
  const bool tailored = isTailored(state);
  const auto path = resumePath(state);
  const bool busy = isApplicationBusy(facts);

  setStyleClass(*this, "tailored", tailored);
  documentSymbol_.set_from_icon_name(AppTheme::symbol(tailored ? "doc.text.fill" : "doc.text"), Gtk::ICON_SIZE_BUTTON);
  documentSymbol_.set_pixel_size(12);
  setStyleClass(documentSymbol_, "ink", tailored);
  setStyleClass(documentSymbol_, "muted-ink", !tailored);
  setCardText(title_, resume_card::headerTitle(state));
  refresh_.set_sensitive(!state.isLoading && !state.isStartingTailor && !tailoringThisJob);
  loadingSpinner_.set_visible(state.isLoading);
  loadingSpinner_.property_active() = state.isLoading;
  pill_.set_visible(!state.isLoading);
  setCardText(pill_, Glib::ustring(topResumeStatus(job_, state, facts)).uppercase());
  setStyleClass(pill_, "amber-pill", !tailored);

  const auto notice = failedAttemptNotice(state);
  notice_.set_visible(notice.has_value());
  if (notice) {
    setCardText(noticeText_, notice->front());
    noticeEarlier_.set_visible(notice->size() > 1);
  }
  const bool refreshFailed = state.documentLoadError && path;
  refreshError_.set_visible(refreshFailed);
  refreshRetry_.set_visible(refreshFailed);
  if (refreshFailed) setCardText(refreshError_, "Couldn’t refresh your résumé: " + *state.documentLoadError);

  nameBlock_.set_visible(path.has_value());
  nameRow_.set_visible(!state.isEditingResumeName);
  nameEditor_.set_visible(state.isEditingResumeName);
  setCardText(name_, resumeName(state));
  editName_.set_sensitive(!state.isLoading && !busy && !state.isStartingTailor && !tailoringThisJob);
  nameField_.set_sensitive(!state.isRenamingResume && !busy);
  saveName_.set_label(state.isRenamingResume ? "Saving…" : "Save name");
  saveName_.set_sensitive(!state.isRenamingResume && !busy);
  cancelName_.set_sensitive(!state.isRenamingResume && !busy);
  renameError_.set_visible(state.resumeRenameError.has_value());
  if (state.resumeRenameError) setCardText(renameError_, *state.resumeRenameError);
  setCardText(provenance_, provenance(job_, state));

  conditionsBlock_.set_visible(path && !tailored);
  if (conditions_.get_buffer()->get_text() != state.tailoringConditions) {
    syncingConditions_ = true;
    conditions_.get_buffer()->set_text(state.tailoringConditions);
    syncingConditions_ = false;
  }

  tailorBlock_.set_visible(path.has_value());
  const bool disabled = isTailorButtonDisabled(job_, state, facts);
  tailor_.set_sensitive(!disabled);
  tailor_.set_tooltip_text(disabled ? "Wait for the current operation to finish before tailoring again."
                                    : "Tailor your résumé for this job");
  setCardText(tailorTitle_, tailorButtonTitle(job_, state, facts));
  const auto failureLine = tailorFailureLine(state);
  tailorFailure_.set_visible(failureLine.has_value());
  if (failureLine) setCardText(tailorFailure_, *failureLine);
  const bool working = tailoringThisJob || state.isStartingTailor || busy;
  tailorSpinner_.set_visible(working);
  tailorSpinner_.property_active() = working;
  sparkle_->set_visible(!working);

  // The document actions, the tailored résumé's tools and the two panes.
  previewSymbol_->set_from_icon_name(AppTheme::symbol(state.isPreviewing ? "eye.slash" : "eye"), Gtk::ICON_SIZE_BUTTON);
  previewSymbol_->set_pixel_size(10);
  previewTitle_->set_text(state.isPreviewing ? "Hide" : "Preview");
  tailoredActions_.set_visible(path && tailored);
  editResume_.set_sensitive(!state.isLoading && !disabled);
  sizeResume_.set_sensitive(!state.isLoading && !disabled);
  setCardText(changesTitle_, changesButtonTitle(state));
  changesChevron_.set_from_icon_name(AppTheme::symbol(state.isShowingChanges ? "chevron.up" : "chevron.down"),
                                     Gtk::ICON_SIZE_BUTTON);
  changesChevron_.set_pixel_size(10);
  overleaf_.set_visible(service_->cloud().configured());
  const bool showChanges = path && state.isShowingChanges;
  changesPane_.set_visible(showChanges);
  if (showChanges) {
    const std::optional<TailoringChanges> changes = state.documents ? state.documents->tailoringChanges : std::nullopt;
    if (shownChanges_ != changes) {
      shownChanges_ = changes;
      for (auto* child : changesPane_.get_children()) changesPane_.remove(*child);
      changesPane_.pack_start(*Gtk::make_managed<TailoringChangesView>(changes), false, false);
    }
  }
  const bool previewing = path && state.isPreviewing;
  previewFrame_.set_visible(previewing);
  if (previewing) preview_.show(path);

  emptyState_.set_visible(!path && !state.isLoading);
  setCardText(emptyHeading_, state.documentLoadError ? "Couldn’t load your résumé" : "No résumé file available");
  setCardText(emptyNote_, state.documentLoadError ? *state.documentLoadError
                                              : "Add a master résumé in Context. Job-specific tailoring runs during "
                                                "Prepare after a job has been scored.");
  emptyRetry_.set_visible(state.documentLoadError.has_value());
}

}  // namespace tavix
