#pragma once

// One browser tab as the browser column shows it: the navigation bar (back, forward, stop or
// reload, the job-site menu and the address field) over the page area (the tab's web view, the
// load-progress bar, the preparation banner and, while the tab has no address, the empty state).
// The view keeps only the address field's focus; everything else is the tab's published state.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

class BrowserModel;

// The job-site menu's entries, in menu order; an empty title stands for the divider.
struct JobSiteStartPage {
  const char* title;
  const char* address;
};
[[nodiscard]] const std::vector<JobSiteStartPage>& jobSiteStartPages();

// "lock.fill" for an address that begins with "https://" (exactly, case-sensitive), else "globe".
[[nodiscard]] const char* addressSecuritySymbol(std::string_view address);
// The progress bar shows only while a load runs, and only strictly between 0 and 1: a load that
// ended (also by failing) takes it away.
[[nodiscard]] bool showsLoadProgress(double progress, bool isLoading);

// What became of a Browser menu command: done, or why it was ignored.
enum class BrowserCommandOutcome {
  done,
  unknown,       // not a command of the browser
  covered,       // a modal window over the column's window takes the commands
  notKeyWindow,  // the column's window is not the one with the keyboard
};

class BrowserTabContent : public Gtk::Box {
 public:
  explicit BrowserTabContent(std::shared_ptr<BrowserModel> browser);
  ~BrowserTabContent() override;
  BrowserTabContent(const BrowserTabContent&) = delete;
  BrowserTabContent& operator=(const BrowserTabContent&) = delete;

  [[nodiscard]] const std::shared_ptr<BrowserModel>& browser() const { return browser_; }
  [[nodiscard]] bool addressFocused() const { return addressFocused_; }
  [[nodiscard]] Gtk::Entry& addressEntry() { return address_; }
  // The share of the progress bar's width drawn now (it eases towards the model's progress).
  [[nodiscard]] double drawnProgress() const { return drawnProgress_; }

  // A Browser menu command by its raw value ("openLocation", "reload", "goBack", "goForward").
  // Acted on only while the web view is in the key window and no modal window covers it; any
  // other value is ignored.
  BrowserCommandOutcome handleCommand(const std::string& raw);
  // Return in the address field.
  void submitAddress();
  // Loads an address the user typed or chose (none: the field's text), as Return does.
  void navigateAsTyped(std::optional<std::string> text);

 private:
  Gtk::Widget* buildNavigationBar();
  Gtk::Widget* buildAddressNotice();
  Gtk::Widget* buildPageArea();
  Gtk::Button* makeControl(const std::string& name, const char* icon, const char* label);
  void setControl(Gtk::Button& button, const char* icon, const char* label, bool enabled);
  // Whether the tab's window takes Browser menu commands now (done), or why not.
  [[nodiscard]] BrowserCommandOutcome commandReadiness() const;
  void scheduleRender();
  void render();
  void animateProgress(double target, bool animated);

  std::shared_ptr<BrowserModel> browser_;
  bool addressFocused_ = false;
  bool writingAddress_ = false;
  Gtk::Button* back_ = nullptr;
  Gtk::Button* forward_ = nullptr;
  Gtk::Button* stopOrReload_ = nullptr;
  Gtk::Image* security_ = nullptr;
  Gtk::Entry address_;
  Gtk::Spinner* loading_ = nullptr;
  Gtk::Overlay page_;
  Gtk::Widget* surface_ = nullptr;
  Gtk::Box* banner_ = nullptr;
  Gtk::Spinner* bannerSpinner_ = nullptr;
  Gtk::Label* bannerText_ = nullptr;
  Gtk::Widget* emptyState_ = nullptr;
  // What became of the address the user last typed here, while it showed no page of the tab's job.
  std::optional<std::string> notice_;
  Gtk::Box* noticeBox_ = nullptr;
  Gtk::Label* noticeText_ = nullptr;
  Gtk::Widget* loadFailure_ = nullptr;
  Gtk::Label* loadFailureText_ = nullptr;
  Gtk::DrawingArea progressBar_;
  double drawnProgress_ = 0;   // the width drawn, as a share of the bar
  double progressTarget_ = 0;  // the model's progress the bar moves to
  double progressFrom_ = 0;
  gint64 progressStart_ = 0;
  guint progressTick_ = 0;
  std::vector<sigc::connection> connections_;
  sigc::connection pendingRender_;
  sigc::connection selectAll_;
};

// The state of a tab that has no address yet.
[[nodiscard]] Gtk::Widget* makeBrowserEmptyState();
// The layer over a page whose load failed; `text` receives the failure's message.
[[nodiscard]] Gtk::Widget* makeLoadFailureState(Gtk::Label*& text);

}  // namespace tavix
