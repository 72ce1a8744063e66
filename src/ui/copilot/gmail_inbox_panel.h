#pragma once

// The Gmail inbox panel, the inspector's Inbox section: the header with the scan button, then with
// a loaded inbox the connection card, the employer e-mail verification controls (for a configured
// connection or one whose verification is on), three counters and the message cards or the empty
// state; while the first inbox loads the loading row; then the message box (the verification
// controls' message before the service's Gmail message) and the read-only note.
//
// A scan is a "track" run of the local pipeline; while one runs the panel reloads the inbox every
// two seconds. The set of expanded messages is the panel's, so expansion survives reloads.
// Turning verification on or off shows its toast only when the service's reply reports the
// requested state; otherwise the panel's message box says that the setting did not change.
// While verification is on and the main browser's active tab shows an employer's Workday page, the
// block offers to find that page's verification e-mails and lists them by the time received
// (only while that same page stays active); choosing one opens its activation link in the tab.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/async/spawn.h"
#include "sites/workday_email_verification.h"
#include "ui/theme/rebuilt_box.h"

namespace tavix {

class BrowserModel;
class DesktopService;

class GmailInboxPanel : public Gtk::ScrolledWindow {
 public:
  // `browser` is the main browser: its active tab is the Workday page a verification is for.
  GmailInboxPanel(std::shared_ptr<DesktopService> service, std::shared_ptr<BrowserModel> browser,
                  std::function<void(const std::string&)> showToast);
  ~GmailInboxPanel() override;
  GmailInboxPanel(const GmailInboxPanel&) = delete;
  GmailInboxPanel& operator=(const GmailInboxPanel&) = delete;

  // The panel came on screen: without a loaded inbox, a load starts.
  void appear();
  // Opens or closes the message card of `messageID`.
  void toggle(const std::string& messageID);
  // Turns employer e-mail verification on or off for the Context's e-mail.
  void setVerification(bool enabled);
  // Looks up the verification e-mails of the active Workday page.
  void findVerification();
  // Completes the verification with the chosen e-mail of `selection`.
  void completeVerification(const std::string& messageID, const WorkdayVerificationSelection& selection);

  [[nodiscard]] bool isSavingVerification() const { return isSavingVerification_; }
  [[nodiscard]] bool isCheckingVerification() const { return isCheckingVerification_; }
  [[nodiscard]] const std::optional<WorkdayVerificationSelection>& verificationSelection() const {
    return verificationSelection_;
  }
  [[nodiscard]] const std::optional<std::string>& verificationMessage() const { return verificationMessage_; }
  [[nodiscard]] Gtk::Button& scanButton() { return scan_; }
  [[nodiscard]] Gtk::Spinner& scanSpinner() { return scanSpinner_; }
  // The message box's text, when it shows.
  [[nodiscard]] std::optional<std::string> shownMessage() const;

 private:
  void scheduleRender();
  void render();
  void renderInbox();
  [[nodiscard]] Gtk::Widget* makeWorkdayVerification();
  void followScan();

  std::shared_ptr<DesktopService> service_;
  std::shared_ptr<BrowserModel> browser_;
  std::function<void(const std::string&)> showToast_;
  std::set<std::string> expanded_;
  std::optional<std::string> verificationMessage_;
  bool isSavingVerification_ = false;
  std::optional<WorkdayVerificationSelection> verificationSelection_;
  bool isCheckingVerification_ = false;
  // Kept by the tasks the panel starts, so that a late result is dropped once the panel is gone.
  std::shared_ptr<GmailInboxPanel*> self_;

  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 14};
  Gtk::Button scan_;
  Gtk::Spinner scanSpinner_;
  Gtk::Image* scanSymbol_ = nullptr;
  RebuiltBox inbox_{Gtk::ORIENTATION_VERTICAL, 14};
  Gtk::Label message_;
  std::optional<TaskHandle<void>> polling_;
  sigc::connection pendingRender_;
  sigc::connection serviceChanged_;
  sigc::connection browserChanged_;
};

}  // namespace tavix
