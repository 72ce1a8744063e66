#pragma once

// The résumé card of one job in an inspector: the job's résumé documents with their status, the
// upload name for this application, the tailoring conditions and the tailor button with its
// progress labels. The card loads the documents from the service (through its cache) when it is
// shown, when it moves to another job or account session, when the service announces new documents
// for its job and on Refresh; the newest load always wins. It tells the browser whether the job's
// résumé is tailored and, after a tailoring, that the résumé's contents changed, so the next fill
// attaches the new file.
//
// The card keeps its state when the inspector hands it another job (setJob()); its asynchronous
// work holds the card's state, not the widget, and a card that went away only drops the result.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/job.h"
#include "platform/async/spawn.h"
#include "platform/async/task.h"
#include "ui/resume/resume_card_rules.h"
#include "ui/resume/resume_pdf_view.h"

namespace tavix {

class BrowserModel;
class DesktopService;
class ResumeEditorView;
class ResumeSizeView;

class ResumeDocumentCard : public Gtk::Box {
 public:
  ResumeDocumentCard(std::shared_ptr<DesktopService> service, std::shared_ptr<BrowserModel> browser, Job job,
                     std::function<void(const std::string&)> showToast);
  ~ResumeDocumentCard() override;
  ResumeDocumentCard(const ResumeDocumentCard&) = delete;
  ResumeDocumentCard& operator=(const ResumeDocumentCard&) = delete;

  // The inspector's selection changed: the card follows the new job and browser, keeping its state.
  void setJob(std::shared_ptr<BrowserModel> browser, Job job);

  // Loads the job's documents into the card (never throws); `forceRefresh` bypasses the cache.
  Task<void> loadDocuments(bool forceRefresh = false);
  // Tailors the job's résumé with the typed conditions (never throws); a disabled tailor button
  // makes it do nothing.
  Task<void> tailorResume();
  // Saves the typed upload name for this application (never throws); one save at a time, none
  // while the browser prepares or reviews an application.
  Task<void> renameResume();

  [[nodiscard]] const resume_card::State& state() const { return shared_->state; }
  [[nodiscard]] resume_card::Facts facts() const;
  [[nodiscard]] const Job& job() const { return job_; }
  // Brings the state on screen now (it otherwise follows on the next idle turn).
  void render();

  // The parts a test reaches.
  [[nodiscard]] Gtk::Button& tailorButton() { return tailor_; }
  [[nodiscard]] Gtk::Label& tailorTitle() { return tailorTitle_; }
  [[nodiscard]] Gtk::Label& tailorFailureLabel() { return tailorFailure_; }
  [[nodiscard]] Gtk::Label& statusPill() { return pill_; }
  [[nodiscard]] Gtk::Label& headerTitle() { return title_; }
  [[nodiscard]] Gtk::Label& nameLabel() { return name_; }
  [[nodiscard]] Gtk::Label& provenanceLabel() { return provenance_; }
  [[nodiscard]] Gtk::TextView& conditionsView() { return conditions_; }
  [[nodiscard]] Gtk::Box& conditionsBlock() { return conditionsBlock_; }
  [[nodiscard]] Gtk::Button& refreshButton() { return refresh_; }
  [[nodiscard]] Gtk::Label& emptyHeading() { return emptyHeading_; }
  [[nodiscard]] Gtk::Button& editNameButton() { return editName_; }
  [[nodiscard]] Gtk::Entry& nameField() { return nameField_; }
  [[nodiscard]] Gtk::Button& saveNameButton() { return saveName_; }
  [[nodiscard]] ResumePdfView& preview() { return preview_; }
  [[nodiscard]] ResumeEditorView* editor() { return editor_.get(); }
  [[nodiscard]] ResumeSizeView* sizer() { return sizer_.get(); }

  // The document actions.
  void togglePreview();
  void toggleChanges();
  // Saves a copy of the résumé at `destination` (a place the user chose); reports by toast.
  void downloadResumeTo(const std::string& destination);
  void openEditor();
  void openSizer();

 private:
  // The card's state and the one that may still be told about it, shared with its running work.
  struct Shared {
    resume_card::State state;
    Job job;  // the job the card shows now
    ResumeDocumentCard* view = nullptr;
  };

  Gtk::Widget* buildHeader();
  Gtk::Widget* buildNameBlock();
  Gtk::Widget* buildConditionsBlock();
  Gtk::Widget* buildTailorBlock();
  Gtk::Widget* buildEmptyState();
  Gtk::Widget* buildDocumentActions();
  Gtk::Widget* buildTailoredActions();
  void downloadResume();
  void openResume();
  void revealResume();
  void downloadOverleafSource();
  static Task<std::optional<std::string>> chooseSourceLocation(std::shared_ptr<Shared> shared, std::string proposed);
  // The documents an editor update or a size change returned replace the card's; the browser is
  // told that the résumé's contents changed.
  static void takeUpdatedDocuments(const std::shared_ptr<Shared>& shared, const std::shared_ptr<BrowserModel>& browser,
                                   const Job& job, DocumentsResponse documents);
  void scheduleRender();
  // Restarts the loading task when the job or the account session changed.
  void followLoadingKey();
  void followProgress(bool tailoring);
  void startLoad(bool forceRefresh);
  static Task<void> load(std::shared_ptr<Shared> shared, std::shared_ptr<DesktopService> service,
                         std::shared_ptr<BrowserModel> browser, Job job, bool forceRefresh);
  static Task<void> tailor(std::shared_ptr<Shared> shared, std::shared_ptr<DesktopService> service,
                           std::shared_ptr<BrowserModel> browser, Job job,
                           std::function<void(const std::string&)> showToast);
  static Task<void> rename(std::shared_ptr<Shared> shared, std::shared_ptr<DesktopService> service,
                           std::shared_ptr<BrowserModel> browser, std::function<void(const std::string&)> showToast);
  void openNameEditor();
  void cancelNameEditor();

  std::shared_ptr<DesktopService> service_;
  std::shared_ptr<BrowserModel> browser_;
  Job job_;
  std::function<void(const std::string&)> showToast_;
  std::shared_ptr<Shared> shared_;
  std::string loadingKey_;
  std::optional<TaskHandle<void>> loadingTask_;
  std::optional<bool> progressKey_;
  bool syncingConditions_ = false;

  Gtk::Image documentSymbol_;
  Gtk::Label title_;
  Gtk::Button refresh_;
  Gtk::Spinner loadingSpinner_;
  Gtk::Label pill_;
  Gtk::Box notice_{Gtk::ORIENTATION_VERTICAL, 5};
  Gtk::Label noticeText_;
  Gtk::Label noticeEarlier_;
  Gtk::Label refreshError_;
  Gtk::Button refreshRetry_;
  Gtk::Box nameBlock_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Box nameRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label name_;
  Gtk::Button editName_;
  Gtk::Box nameEditor_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Entry nameField_;
  Gtk::Button saveName_;
  Gtk::Button cancelName_;
  Gtk::Label renameError_;
  Gtk::Label provenance_;
  Gtk::Box conditionsBlock_{Gtk::ORIENTATION_VERTICAL, 5};
  Gtk::TextView conditions_;
  Gtk::Box tailorBlock_{Gtk::ORIENTATION_VERTICAL, 7};
  Gtk::Button tailor_;
  Gtk::Spinner tailorSpinner_;
  Gtk::Label tailorFailure_;
  Gtk::Image* sparkle_ = nullptr;
  Gtk::Label tailorTitle_;
  Gtk::Box emptyState_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label emptyHeading_;
  Gtk::Label emptyNote_;
  Gtk::Button emptyRetry_;
  Gtk::Grid documentActions_;
  Gtk::Button previewControl_;
  Gtk::Image* previewSymbol_ = nullptr;
  Gtk::Label* previewTitle_ = nullptr;
  Gtk::Box tailoredActions_{Gtk::ORIENTATION_VERTICAL, 7};
  Gtk::Button editResume_;
  Gtk::Button sizeResume_;
  Gtk::Button changesToggle_;
  Gtk::Label changesTitle_;
  Gtk::Image changesChevron_;
  Gtk::Button overleaf_;
  Gtk::Box changesPane_{Gtk::ORIENTATION_VERTICAL};
  std::optional<std::optional<TailoringChanges>> shownChanges_;
  Gtk::Frame previewFrame_;
  ResumePdfView preview_;
  std::unique_ptr<ResumeEditorView> editor_;
  std::unique_ptr<ResumeSizeView> sizer_;

  std::vector<sigc::connection> connections_;
  std::shared_ptr<void> accountObservation_;
  sigc::connection pendingRender_;
  sigc::connection progressTimer_;
};

}  // namespace tavix
