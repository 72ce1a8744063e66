#pragma once

// The workspace's LinkedIn page: the LinkedIn column (the beta notice over the LinkedIn browser's
// column), a vertical rule, and the inspector beside it. The LinkedIn inspector stands there while
// the LinkedIn browser's shown tab is on LinkedIn or no child tab is shown; while a child tab shows
// another site (an employer's application opened from an Apply link) the application inspector
// stands there for that tab, never in its loading state.
//
// The LinkedIn inspector starts afresh (empty sign-in form, the first role and location) each time
// it comes into view again: after another page was shown or after the application inspector stood
// in its place.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/job.h"

namespace tavix {

class ActionStackOperations;
class BrowserColumn;
class BrowserModel;
class DesktopService;
class Inspector;
class LinkedInInspector;
class LinkedInInspectorDelegate;

class LinkedInPage : public Gtk::Box {
 public:
  static constexpr const char* kNoticeSignedIn =
      "Your account is connected. Autonomous applications are still in development.";
  static constexpr const char* kNoticeSignedOut =
      "Autonomous applications are still in development. You can sign in to your LinkedIn account here.";

  LinkedInPage(std::shared_ptr<DesktopService> service, std::shared_ptr<BrowserModel> browser,
               std::shared_ptr<LinkedInInspectorDelegate> delegate, std::function<void(const std::string&)> showToast,
               std::shared_ptr<ActionStackOperations> operations);
  ~LinkedInPage() override;
  LinkedInPage(const LinkedInPage&) = delete;
  LinkedInPage& operator=(const LinkedInPage&) = delete;

  struct Content {
    bool shown = false;           // the workspace shows the LinkedIn page
    bool signedIn = false;        // the LinkedIn browser's session is signed in
    std::vector<Job> jobs;        // the jobs the LinkedIn page lists
    bool pageJobLoading = false;  // the details of the shown tab's job are loading
  };
  void render(Content content);

  [[nodiscard]] BrowserColumn& column() const { return *column_; }
  [[nodiscard]] Gtk::Label& noticeText() { return noticeText_; }
  // The inspector standing beside the column: one of the two, the other absent.
  [[nodiscard]] LinkedInInspector* linkedInInspector() const { return linkedInInspector_; }
  [[nodiscard]] Inspector* applicationInspector() const { return applicationInspector_; }

 private:
  void clearInspector();

  std::shared_ptr<DesktopService> service_;
  std::shared_ptr<BrowserModel> browser_;
  std::shared_ptr<LinkedInInspectorDelegate> delegate_;
  std::function<void(const std::string&)> showToast_;
  std::shared_ptr<ActionStackOperations> operations_;  // what both inspectors' action stacks run
  BrowserColumn* column_ = nullptr;
  Gtk::Label noticeText_;
  Gtk::Box inspectorSlot_{Gtk::ORIENTATION_VERTICAL, 0};
  LinkedInInspector* linkedInInspector_ = nullptr;
  Inspector* applicationInspector_ = nullptr;
  bool wasShown_ = false;
};

}  // namespace tavix
