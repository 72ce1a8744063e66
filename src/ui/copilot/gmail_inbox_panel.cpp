#include "ui/copilot/gmail_inbox_panel.h"

#include <chrono>

#include "browser/browser_model.h"
#include "browser/sign_in/workday_sign_in.h"
#include "platform/async/awaiters.h"
#include "platform/async/spawn_holding.h"
#include "platform/text/text.h"
#include "service/desktop_service.h"
#include "ui/copilot/gmail_cards.h"
#include "ui/copilot/inbox_rules.h"
#include "ui/copilot/panel_pieces.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {


// The verification change: refreshes the Context first when turning it on, sends the Context's
// e-mail and reports the outcome by the state the service replied with.
Task<void> changeVerification(std::shared_ptr<DesktopService> service, bool enabled,
                              std::weak_ptr<GmailInboxPanel*> panel,
                              std::function<void(std::optional<std::string>, std::optional<std::string>)> finish) {
  std::optional<std::string> toast;
  std::optional<std::string> message;
  try {
    if (enabled) co_await service->refreshContext();
    std::string recipient;
    if (const auto& context = service->context.get()) {
      for (const auto& field : context->profileFields) {
        if (field.key == "personal.email") {
          recipient = field.value;
          break;
        }
      }
    }
    co_await service->setGmailVerification(enabled, recipient);
    // The service stores its reply's state in the loaded inbox; that, not the request, decides.
    const auto& inbox = service->gmailInbox.get();
    const bool replied = inbox && inbox_rules::verificationOn(inbox->connection);
    const auto outcome = inbox_rules::verificationOutcome(enabled, replied);
    toast = outcome.toast;
    message = outcome.message;
  } catch (const std::exception& error) {
    message = error.what();
  }
  if (panel.lock()) finish(toast, message);
}

// Looks up the active Workday page's verification e-mails; a cancellation (the page changed
// meanwhile) ends with neither a selection nor a message.
Task<void> findEmails(std::shared_ptr<BrowserModel> browser, std::weak_ptr<GmailInboxPanel*> panel,
                      std::function<void(std::optional<WorkdayVerificationSelection>, std::optional<std::string>)> finish) {
  std::optional<WorkdayVerificationSelection> selection;
  std::optional<std::string> message;
  Task<WorkdayVerificationSelection> lookup = browser->signIn().findActiveWorkdayVerificationEmails();
  try {
    selection = co_await std::move(lookup);
  } catch (const CancellationError&) {
  } catch (const std::exception& error) {
    message = error.what();
  }
  if (panel.lock()) finish(std::move(selection), std::move(message));
}

// Opens the chosen e-mail's link; `finish` hears whether it ended well and the failure's text (none
// for a cancellation).
Task<void> completeEmail(std::shared_ptr<BrowserModel> browser, std::string messageID,
                         WorkdayVerificationSelection selection, std::weak_ptr<GmailInboxPanel*> panel,
                         std::function<void(bool, std::optional<std::string>)> finish) {
  bool verified = false;
  std::optional<std::string> message;
  Task<void> completion = browser->signIn().completeActiveGmailVerification(std::move(messageID), std::move(selection));
  try {
    co_await std::move(completion);
    verified = true;
  } catch (const CancellationError&) {
  } catch (const std::exception& error) {
    message = error.what();
  }
  if (panel.lock()) finish(verified, std::move(message));
}

// Reloads the inbox every two seconds while a scan runs.
Task<void> pollWhileScanning(std::shared_ptr<DesktopService> service) {
  while (inbox_rules::isScanning(service->pipeline.get())) {
    co_await service->refreshGmailInbox();
    co_await sleepFor(std::chrono::seconds(2));
  }
}

}  // namespace

GmailInboxPanel::GmailInboxPanel(std::shared_ptr<DesktopService> service, std::shared_ptr<BrowserModel> browser,
                                 std::function<void(const std::string&)> showToast)
    : service_(std::move(service)),
      browser_(std::move(browser)),
      showToast_(std::move(showToast)),
      self_(std::make_shared<GmailInboxPanel*>(this)) {
  set_name("gmailInbox");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.set_border_width(16);

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
  auto* inboxEyebrow = makeLabel("GMAIL MONITOR", AppTheme::body(9, FontWeight::bold), "muted-ink");
  inboxEyebrow->set_xalign(0);
  addStyleClass(*inboxEyebrow, trackingClass(1.2));
  titles->pack_start(*inboxEyebrow, false, false);
  auto* title = makeLabel("Application responses", AppTheme::display(21, FontWeight::semibold), "ink");
  title->set_xalign(0);
  titles->pack_start(*title, false, false);
  header->pack_start(*titles, true, true);
  scan_.set_name("gmailInbox.scan");
  scan_.set_tooltip_text("Scan Gmail for new application responses");
  scan_.get_accessible()->set_name("Scan Gmail for new application responses");
  addStyleClass(scan_, "round-button");
  addStyleClass(scan_, "ink-fill");
  scan_.set_valign(Gtk::ALIGN_CENTER);
  auto* scanContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  scanContent->set_size_request(18, 18);
  scanSymbol_ = makeSymbol("arrow.clockwise", 11);
  scanContent->pack_start(scanSpinner_, true, true);
  scanContent->pack_start(*scanSymbol_, true, true);
  scanSpinner_.set_no_show_all(true);
  scanSymbol_->set_no_show_all(true);
  scan_.add(*scanContent);
  scan_.signal_clicked().connect([this] {
    auto toast = showToast_;
    auto service = service_;
    spawnHolding(service_, [](std::shared_ptr<DesktopService> service,
                              std::function<void(const std::string&)> toast) -> Task<void> {
      try {
        co_await service->startPipeline("track");
        if (toast) toast("Gmail scan started");
      } catch (const std::exception& error) {
        if (toast) toast(error.what());
      }
    }(service, toast));
  });
  header->pack_start(scan_, false, false);
  column_.pack_start(*header, false, false);

  inbox_.set_name("gmailInbox.body");
  column_.pack_start(inbox_, false, false);
  message_.set_name("gmailInbox.message");
  panel_pieces::wrapLeading(&message_);
  addStyleClass(message_, AppTheme::fontClass(AppTheme::body(10, FontWeight::medium)));
  addStyleClass(message_, "coral-text");
  addStyleClass(message_, "context-message");
  message_.set_no_show_all(true);
  column_.pack_start(message_, false, false);
  auto* readOnly = panel_pieces::wrapLeading(makeLabel("Gmail access is read-only.", AppTheme::body(9), "muted-ink"));
  readOnly->set_name("gmailInbox.readOnly");
  column_.pack_start(*readOnly, false, false);
  add(column_);
  serviceChanged_ = service_->objectWillChange().connect([this] { scheduleRender(); });
  // The active tab and its address decide whether the Workday section shows.
  browserChanged_ = browser_->objectWillChange().connect([this] { scheduleRender(); });
  show_all();
  render();
}

GmailInboxPanel::~GmailInboxPanel() {
  pendingRender_.disconnect();
  serviceChanged_.disconnect();
  browserChanged_.disconnect();
  if (polling_) polling_->cancel();
}

void GmailInboxPanel::appear() {
  if (!service_->gmailInbox.get()) spawnHolding(service_, service_->refreshGmailInbox());
  render();
}

void GmailInboxPanel::toggle(const std::string& messageID) {
  if (!expanded_.erase(messageID)) expanded_.insert(messageID);
  scheduleRender();
}

void GmailInboxPanel::findVerification() {
  isCheckingVerification_ = true;
  verificationSelection_.reset();
  verificationMessage_.reset();
  render();
  spawnHolding(browser_, findEmails(browser_, self_,
                                    [this](std::optional<WorkdayVerificationSelection> selection,
                                           std::optional<std::string> message) {
                                      isCheckingVerification_ = false;
                                      if (selection && selection->choices.empty()) {
                                        message = "No recent verification emails matched this Workday page.";
                                      }
                                      verificationSelection_ = std::move(selection);
                                      verificationMessage_ = std::move(message);
                                      render();
                                    }));
}

void GmailInboxPanel::completeVerification(const std::string& messageID, const WorkdayVerificationSelection& selection) {
  isCheckingVerification_ = true;
  verificationMessage_.reset();
  render();
  spawnHolding(browser_, completeEmail(browser_, messageID, selection, self_,
                                       [this](bool verified, std::optional<std::string> message) {
                                         isCheckingVerification_ = false;
                                         if (verified) {
                                           verificationSelection_.reset();
                                           message = "Email verified in Tavix. Continue signing in to the employer.";
                                           if (showToast_) showToast_("Employer email verified");
                                         }
                                         verificationMessage_ = std::move(message);
                                         render();
                                       }));
}

void GmailInboxPanel::setVerification(bool enabled) {
  isSavingVerification_ = true;
  verificationMessage_.reset();
  verificationSelection_.reset();
  render();
  spawnHolding(service_, changeVerification(service_, enabled, self_,
                                            [this](std::optional<std::string> toast, std::optional<std::string> message) {
                                              isSavingVerification_ = false;
                                              verificationMessage_ = std::move(message);
                                              if (toast && showToast_) showToast_(*toast);
                                              render();
                                            }));
}

std::optional<std::string> GmailInboxPanel::shownMessage() const {
  if (!message_.get_visible()) return std::nullopt;
  return std::string(message_.get_text());
}

void GmailInboxPanel::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void GmailInboxPanel::render() {
  pendingRender_.disconnect();
  const auto& run = service_->pipeline.get();
  const bool scanning = inbox_rules::isScanning(run);
  scan_.set_sensitive(!(run && run->isRunning()));
  scanSpinner_.set_visible(scanning);
  if (scanning) scanSpinner_.start();
  scanSymbol_->set_visible(!scanning);
  followScan();
  renderInbox();
  const auto& message = verificationMessage_ ? verificationMessage_ : service_->gmailMessage.get();
  message_.set_text(message.value_or(""));
  message_.set_visible(message.has_value());
}

void GmailInboxPanel::followScan() {
  const bool scanning = inbox_rules::isScanning(service_->pipeline.get());
  if (scanning && (!polling_ || polling_->isDone())) polling_ = spawnHolding(service_, pollWhileScanning(service_));
  if (!scanning && polling_) {
    polling_->cancel();
    polling_.reset();
  }
}

void GmailInboxPanel::renderInbox() {
  inbox_.clear();
  const auto& inbox = service_->gmailInbox.get();
  if (!inbox) {
    if (service_->isGmailLoading.get()) {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
      row->set_name("gmailInbox.loading");
      row->set_halign(Gtk::ALIGN_CENTER);
      row->set_margin_top(30);
      row->set_margin_bottom(30);
      auto* spinner = Gtk::make_managed<Gtk::Spinner>();
      spinner->start();
      row->pack_start(*spinner, false, false);
      row->pack_start(*makeLabel("Loading Gmail activity…", AppTheme::body(11), "muted-ink"), false, false);
      inbox_.append(row);
    }
    inbox_.show_all();
    return;
  }
  inbox_.append(Gtk::make_managed<GmailConnectionCard>(inbox->connection, inbox->summary.lastScannedAt));
  if (inbox_rules::showsVerification(inbox->connection)) {
    auto* block = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    block->set_name("gmail.verification");
    const bool on = inbox_rules::verificationOn(inbox->connection);
    auto* toggle = Gtk::make_managed<Gtk::Button>(inbox_rules::verificationToggleTitle(inbox->connection));
    toggle->set_name("gmail.verificationSettings");
    addStyleClass(*toggle, "secondary-button");
    toggle->set_halign(Gtk::ALIGN_START);
    toggle->set_sensitive(!isSavingVerification_);
    toggle->signal_clicked().connect([this, on] { setVerification(!on); });
    block->pack_start(*toggle, false, false);
    block->pack_start(*panel_pieces::wrapLeading(makeLabel("Uses your connected Gmail to find verification messages for supported "
                                          "employer portals. Your Gmail address must match the application email in "
                                          "Context.",
                                          AppTheme::body(10), "muted-ink")),
                      false, false);
    if (on) {
      if (auto* workday = makeWorkdayVerification()) block->pack_start(*workday, false, false);
    }
    inbox_.append(block);
  }
  auto* counters = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  counters->set_name("gmailInbox.counters");
  counters->set_homogeneous(true);
  for (const auto& counter : inbox_rules::counters(inbox->summary)) {
    counters->pack_start(*panel_pieces::makeCountTile("gmailInbox.counter", counter.value, counter.label,
                                                     AppTheme::display(18, FontWeight::semibold), 0.6, "gmail-counter"),
                        true, true);
  }
  inbox_.append(counters);
  if (inbox->messages.empty()) {
    auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 9);
    empty->set_name("gmailInbox.empty");
    addStyleClass(*empty, "gmail-empty");
    auto* tray = makeSymbol("tray", 24);
    addStyleClass(*tray, "muted-ink");
    empty->pack_start(*tray, false, false);
    empty->pack_start(*makeLabel("No application emails yet", AppTheme::body(12, FontWeight::semibold), "ink"), false,
                      false);
    auto* hint = makeLabel("Scan Gmail to find confirmations, interviews, follow-ups, offers, and rejections linked to "
                           "your applications.",
                           AppTheme::body(10), "muted-ink");
    hint->set_line_wrap(true);
    hint->set_max_width_chars(1);
    hint->set_justify(Gtk::JUSTIFY_CENTER);
    empty->pack_start(*hint, false, false);
    inbox_.append(empty);
  } else {
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    list->set_name("gmailInbox.messages");
    for (const auto& message : inbox->messages) {
      const std::string id = message.id;
      list->pack_start(*Gtk::make_managed<GmailMessageCard>(message, expanded_.contains(id), [this, id] { toggle(id); }),
                       false, false);
    }
    inbox_.append(list);
  }
  inbox_.show_all();
}

Gtk::Widget* GmailInboxPanel::makeWorkdayVerification() {
  const auto page = browser_->signIn().activeWorkdayVerificationPage();
  if (!page) return nullptr;
  auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  section->set_name("gmail.workdayVerification");
  auto* find = Gtk::make_managed<Gtk::Button>(isCheckingVerification_ ? "Checking Gmail…" : "Find verification emails");
  find->set_name("gmail.findVerificationEmails");
  addStyleClass(*find, "secondary-button");
  find->set_halign(Gtk::ALIGN_START);
  find->set_sensitive(!isCheckingVerification_ && !isSavingVerification_);
  find->signal_clicked().connect([this] { findVerification(); });
  section->pack_start(*find, false, false);
  if (verificationSelection_ && verificationSelection_->page == *page) {
    for (const auto& choice : verificationSelection_->choices) {
      auto* button = Gtk::make_managed<Gtk::Button>();
      button->set_name("gmail.verificationChoice." + choice.id);
      addStyleClass(*button, "secondary-button");
      button->set_halign(Gtk::ALIGN_START);
      auto* label = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
      label->pack_start(*makeSymbol("checkmark.shield", 12), false, false);
      // The choice says what it is: these e-mails are not among the counted application e-mails.
      auto* text = makeLabel("Verification email received " + inbox_rules::receivedTime(choice.receivedAt),
                             AppTheme::body(10));
      text->set_name("gmail.verificationChoiceText");
      label->pack_start(*text, false, false);
      button->add(*label);
      button->set_tooltip_text("Use the Workday verification email received at this time");
      button->get_accessible()->set_description("Use the Workday verification email received at this time");
      button->set_sensitive(!isCheckingVerification_ && !isSavingVerification_);
      const std::string id = choice.id;
      button->signal_clicked().connect([this, id] {
        if (verificationSelection_) completeVerification(id, *verificationSelection_);
      });
      section->pack_start(*button, false, false);
    }
  }
  return section;
}

}  // namespace tavix
