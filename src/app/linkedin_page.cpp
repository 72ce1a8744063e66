#include "app/linkedin_page.h"

#include "browser/browser_model.h"
#include "ui/browser_column/browser_column.h"
#include "ui/copilot/copilot_panel.h"
#include "ui/linkedin/linkedin_panel.h"
#include "ui/theme/app_theme.h"

namespace tavix {

LinkedInPage::LinkedInPage(std::shared_ptr<DesktopService> service, std::shared_ptr<BrowserModel> browser,
                           std::shared_ptr<LinkedInInspectorDelegate> delegate,
                           std::function<void(const std::string&)> showToast,
                           std::shared_ptr<ActionStackOperations> operations)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      service_(std::move(service)),
      browser_(std::move(browser)),
      delegate_(std::move(delegate)),
      showToast_(std::move(showToast)),
      operations_(std::move(operations)) {
  set_name("linkedin.page");
  auto* columnBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* notice = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
  notice->set_name("linkedin.betaNotice");
  notice->get_style_context()->add_class("signal-soft");
  auto* heading = makeLabel("LinkedIn beta", AppTheme::body(13, FontWeight::semibold), "ink");
  noticeText_.set_name("linkedin.betaNotice.text");
  styleLabel(noticeText_, AppTheme::body(12), "muted-ink");
  noticeText_.set_text(kNoticeSignedOut);
  noticeText_.set_line_wrap(true);
  noticeText_.set_xalign(0);
  heading->set_xalign(0);
  for (Gtk::Label* label : {heading, &noticeText_}) {
    label->set_margin_start(16);
    label->set_margin_end(16);
  }
  heading->set_margin_top(10);
  noticeText_.set_margin_bottom(10);
  notice->pack_start(*heading, false, false);
  notice->pack_start(noticeText_, false, false);
  columnBox->pack_start(*notice, false, false);
  columnBox->pack_start(*makeHairline(), false, false);
  column_ = Gtk::make_managed<BrowserColumn>(browser_);
  column_->set_name("linkedin.browserColumn");
  columnBox->pack_start(*column_, true, true);
  pack_start(*columnBox, true, true);
  pack_start(*makeVerticalHairline(), false, false);
  inspectorSlot_.set_name("linkedin.inspectorSlot");
  pack_start(inspectorSlot_, false, false);
  show_all();
}

LinkedInPage::~LinkedInPage() { clearInspector(); }

void LinkedInPage::clearInspector() {
  for (Gtk::Widget* inspector : {static_cast<Gtk::Widget*>(linkedInInspector_), static_cast<Gtk::Widget*>(applicationInspector_)}) {
    if (!inspector) continue;
    inspectorSlot_.remove(*inspector);
    delete inspector;
  }
  linkedInInspector_ = nullptr;
  applicationInspector_ = nullptr;
}

void LinkedInPage::render(Content content) {
  noticeText_.set_text(content.signedIn ? kNoticeSignedIn : kNoticeSignedOut);
  const bool appearing = content.shown && !wasShown_;
  wasShown_ = content.shown;
  auto active = browser_->activeBrowser();
  const auto& job = active->selectedJob.get();
  const bool linkedInStands = active->isLinkedInPage() || !browser_->activeTabID.get().has_value();
  if (linkedInStands) {
    // A fresh inspector each time it comes into view again.
    if (!linkedInInspector_ || appearing) {
      clearInspector();
      linkedInInspector_ = new LinkedInInspector(service_, delegate_, operations_);
      inspectorSlot_.pack_start(*linkedInInspector_, true, true);
      linkedInInspector_->show();
    }
    linkedInInspector_->update(active, std::move(content.jobs), job, content.pageJobLoading);
    return;
  }
  if (!applicationInspector_) {
    clearInspector();
    applicationInspector_ = new Inspector(service_, browser_, showToast_, [] { return TourPosition{}; }, operations_);
    applicationInspector_->set_name("linkedin.applicationInspector");
    inspectorSlot_.pack_start(*applicationInspector_, true, true);
    applicationInspector_->show();
  }
  applicationInspector_->update(active, job, false);
}

}  // namespace tavix
