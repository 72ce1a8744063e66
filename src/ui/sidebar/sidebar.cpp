#include "ui/sidebar/sidebar.h"

#include <algorithm>
#include <chrono>
#include <type_traits>

#include "model/job_progress.h"
#include "queue/auto_apply_queue.h"
#include "service/desktop_service.h"
#include "ui/sidebar/job_search_criteria_view.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/copilot_theme.h"
#include "ui/tour/portal_tour_anchor.h"
#include "ui/tour/portal_tour_progress.h"
#include "ui/updates/app_update_view.h"
#include "updates/app_update_model.h"

namespace tavix {

namespace {


void letterSpacing(Gtk::Label& label, double points) {
  Pango::AttrList attributes;
  auto spacing = Pango::Attribute::create_attr_letter_spacing(static_cast<int>(points * PANGO_SCALE));
  attributes.insert(spacing);
  label.set_attributes(attributes);
}

Gtk::Button* plainButton(const std::string& name) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(name);
  button->set_relief(Gtk::RELIEF_NONE);
  addStyleClass(*button, "plain-button");
  return button;
}

Gtk::Box* row(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, spacing); }

ServiceConnection connectionOf(const DesktopService::State& state) {
  switch (state.kind) {
    case DesktopService::State::Case::starting: return ServiceConnection::starting;
    case DesktopService::State::Case::connected: return ServiceConnection::connected;
    case DesktopService::State::Case::failed: return ServiceConnection::failed;
  }
  return ServiceConnection::starting;
}

}  // namespace

Sidebar::Sidebar(std::shared_ptr<DesktopService> service, WorkspaceShell& shell, SidebarDelegate& workspace)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), service_(std::move(service)), shell_(shell), workspace_(workspace) {
  set_name("sidebar");
  addStyleClass(*this, "queue-sidebar");
  set_size_request(static_cast<int>(kWidth + 0.5), -1);
  set_hexpand(false);

  auto* controls = buildControls();
  pack_start(*controls, false, false);
  pack_start(*makeHairline(), false, false);
  pack_start(*buildListSwitch(), false, false);
  pack_start(*buildSectionHeader(), false, false);

  scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller_->set_name("sidebar.jobsList");
  scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_->set_vexpand(true);
  list_ = Gtk::make_managed<RebuiltBox>(Gtk::ORIENTATION_VERTICAL, 8);
  list_->set_margin_start(12);
  list_->set_margin_end(12);
  list_->set_margin_bottom(12);
  scroller_->add(*list_);
  const auto scheduleCheck = [this] {
    if (pendingScreenCheck_.connected()) return;
    pendingScreenCheck_ = Glib::signal_idle().connect([this] {
      checkRowsOnScreen();
      return false;
    });
  };
  connections_.push_back(scroller_->get_vadjustment()->signal_value_changed().connect(scheduleCheck));
  connections_.push_back(scroller_->get_vadjustment()->signal_changed().connect(scheduleCheck));
  pack_start(*scroller_, true, true);

  // The upgrade button, shown only while an update is available.
  auto* upgrade = Gtk::make_managed<AppUpgradeButton>(AppUpdateModel::shared());
  upgrade->set_margin_start(12);
  upgrade->set_margin_end(12);
  upgrade->set_margin_top(8);
  pack_start(*upgrade, false, false);

  // The contact row.
  auto* contactRow = row(0);
  auto* contact = plainButton("contact.open");
  contact->add(*makeLabel("Contact", AppTheme::body(10), "muted-ink"));
  contact->set_tooltip_text("Send feedback or contact Tavix");
  contact->signal_clicked().connect([this] {
    workspace_.showContact();
  });
  contactRow->pack_start(*contact, false, false);
  contactRow->set_margin_start(18);
  contactRow->set_margin_end(18);
  contactRow->set_margin_top(6);
  contactRow->set_margin_bottom(7);
  pack_start(*contactRow, false, false);
  pack_start(*makeHairline(), false, false);
  pack_start(*buildApplicantBar(), false, false);

  for (auto* popover : {&queuePopover_, &preparationPopover_, &searchPopover_}) popover->set_modal(true);
  queuePopover_.set_name("autoApply.queuePopover");
  queuePopover_.set_relative_to(*queueButton_);
  queuePopover_.set_position(Gtk::POS_TOP);
  queuePopoverBox_.set_border_width(16);
  queuePopoverBox_.set_size_request(310, -1);
  queuePopover_.add(queuePopoverBox_);
  preparationPopover_.set_name("autoApply.preparationPopover");
  preparationPopover_.set_relative_to(*preparationButton_);
  preparationPopoverBox_.set_border_width(16);
  preparationPopoverBox_.set_size_request(300, -1);
  preparationPopover_.add(preparationPopoverBox_);
  searchPopover_.set_name("search.statusPopover");
  searchPopover_.set_relative_to(*searchStatusButton_);
  auto* searchBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  searchBox->set_border_width(16);
  searchBox->set_size_request(300, -1);
  searchPopoverTitle_.set_name("search.statusTitle");
  searchPopoverTitle_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(13, FontWeight::bold)));
  searchPopoverTitle_.set_xalign(0);
  searchPopoverText_.set_name("search.statusText");
  searchPopoverText_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(11)));
  searchPopoverText_.set_line_wrap(true);
  searchPopoverText_.set_max_width_chars(40);
  searchPopoverText_.set_xalign(0);
  searchBox->pack_start(searchPopoverTitle_, false, false);
  searchBox->pack_start(searchPopoverText_, false, false);
  searchPopover_.add(*searchBox);
  for (auto* popover : {&queuePopover_, &preparationPopover_, &searchPopover_}) {
    popover->get_child()->show_all();
  }

  connections_.push_back(service_->objectWillChange().connect([this] { scheduleRender(); }));
  // "Applied today" is counted again at the start of every minute.
  const auto scheduleMinute = std::make_shared<std::function<void()>>();
  *scheduleMinute = [this, weak = std::weak_ptr<std::function<void()>>(scheduleMinute)] {
    const auto now = std::chrono::system_clock::now();
    const auto next = std::chrono::ceil<std::chrono::minutes>(now + std::chrono::milliseconds(1));
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    minuteTick_ = Glib::signal_timeout().connect(
        [this, weak] {
          renderControls();
          if (auto again = weak.lock()) (*again)();
          return false;
        },
        static_cast<unsigned>(std::max<long long>(wait, 1)));
  };
  minuteSchedule_ = scheduleMinute;
  (*scheduleMinute)();
  render();
}

Sidebar::~Sidebar() {
  for (auto& connection : connections_) connection.disconnect();
  queueConnection_.disconnect();
  minuteTick_.disconnect();
  pendingScreenCheck_.disconnect();
  pendingRender_.disconnect();
  pendingCompact_.disconnect();
  if (availabilityTask_) availabilityTask_->cancel();
}

// ---- Building ----

Gtk::Widget* Sidebar::buildControls() {
  auto* controls = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  controls->set_name("sidebar.controls");

  // 1: brand header.
  brandHeader_ = row(11);
  brandHeader_->set_margin_start(14);
  brandHeader_->set_margin_end(14);
  auto* tile = Gtk::make_managed<Gtk::Box>();
  addStyleClass(*tile, "brand-ink-tile");
  tile->set_size_request(36, 36);
  tile->set_valign(Gtk::ALIGN_CENTER);
  auto* mark = Gtk::make_managed<Gtk::Image>(AppTheme::brandMark()->scale_simple(28, 28, Gdk::INTERP_BILINEAR));
  mark->set_margin_start(4);
  mark->set_margin_end(4);
  mark->set_margin_top(4);
  mark->set_margin_bottom(4);
  tile->add(*mark);
  brandHeader_->pack_start(*tile, false, false);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
  titles->set_valign(Gtk::ALIGN_CENTER);
  auto* name = makeLabel("TAVIX", AppTheme::body(14, FontWeight::bold), "ink");
  letterSpacing(*name, 1.8);
  name->set_xalign(0);
  auto* tagline = makeLabel("private job workspace", AppTheme::body(11), "muted-ink");
  tagline->set_xalign(0);
  titles->pack_start(*name, false, false);
  titles->pack_start(*tagline, false, false);
  brandHeader_->pack_start(*titles, false, false);
  indicator_ = Gtk::make_managed<ServiceIndicator>();
  brandHeader_->pack_end(*indicator_, false, false);
  controls->pack_start(*brandHeader_, false, false);

  // 2: page switch.
  auto* pages = row(4);
  pages->set_homogeneous(true);
  pages->set_margin_start(14);
  pages->set_margin_end(14);
  pages->set_margin_top(5);
  pages->set_margin_bottom(5);
  for (auto page : {WorkspacePage::applications, WorkspacePage::linkedIn, WorkspacePage::companies}) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(std::string("sidebar.page.") + workspacePageTitle(page));
    button->set_relief(Gtk::RELIEF_NONE);
    addStyleClass(*button, "page-switch");
    auto* content = row(6);
    content->set_halign(Gtk::ALIGN_CENTER);
    content->pack_start(*makeSymbol(workspacePageIcon(page), 12), false, false);
    auto* title = makeLabel(workspacePageTitle(page), AppTheme::body(10, FontWeight::semibold));
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    content->pack_start(*title, false, false);
    button->add(*content);
    button->signal_clicked().connect([this, page] { shell_.setPage(page); });
    pageButtons_[page] = button;
    pages->pack_start(*button, true, true);
  }
  controls->pack_start(*pages, false, false);

  // 3: filter row.
  filterRow_ = row(6);
  filterRow_->set_name("sidebar.filterRow");
  portalTourAnchor(*filterRow_, PortalTourStep::filter);
  filterRow_->set_homogeneous(true);
  filterRow_->set_margin_start(14);
  filterRow_->set_margin_end(14);
  statusButton_ = buildFilterMenu("sidebar.filter.status", statusMenu_);
  orderButton_ = buildFilterMenu("sidebar.filter.order", orderMenu_);
  moreButton_ = buildFilterMenu("sidebar.filter.more", moreMenu_);
  moreButton_->set_tooltip_text("Use Edit search to change Latest Jobs filters");
  for (auto* button : {statusButton_, orderButton_, moreButton_}) filterRow_->pack_start(*button, true, true);
  controls->pack_start(*filterRow_, false, false);

  controls->pack_start(*makeHairline(), false, false);
  controls->pack_start(*buildAutoApplyBlock(), false, false);
  controls->pack_start(*makeHairline(), false, false);
  controls->pack_start(*buildSearchBlock(), false, false);
  buildMenus();
  applyCompact(false);
  return controls;
}

Gtk::MenuButton* Sidebar::buildFilterMenu(const std::string& name, Gtk::Menu& menu) {
  auto* button = Gtk::make_managed<Gtk::MenuButton>();
  button->set_name(name);
  button->set_relief(Gtk::RELIEF_NONE);
  addStyleClass(*button, "queue-filter-menu");
  button->set_popup(menu);
  auto* content = row(5);
  auto* icon = makeSymbol("circle.grid.2x2", 9);
  icon->set_name("menu.icon");
  auto* title = makeLabel("", AppTheme::body(9, FontWeight::semibold));
  title->set_name("menu.title");
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_xalign(0);
  content->pack_start(*icon, false, false);
  content->pack_start(*title, true, true);
  content->pack_end(*makeSymbol("chevron.down", 7), false, false);
  button->add(*content);
  return button;
}

void Sidebar::setFilterMenuLabel(Gtk::MenuButton& button, const std::string& icon, const std::string& title,
                                 const std::string& accessibilityLabel) {
  auto* content = dynamic_cast<Gtk::Box*>(button.get_child());
  for (auto* child : content->get_children()) {
    if (child->get_name() == "menu.icon") dynamic_cast<Gtk::Image*>(child)->set_from_icon_name(AppTheme::symbol(icon), Gtk::ICON_SIZE_MENU);
    if (child->get_name() == "menu.title") dynamic_cast<Gtk::Label*>(child)->set_text(title);
  }
  button.get_accessible()->set_name(accessibilityLabel);
}

Gtk::Widget* Sidebar::buildAutoApplyBlock() {
  autoApplyBlock_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  autoApplyBlock_->set_name("sidebar.autoApply");
  addStyleClass(*autoApplyBlock_, "signal-soft");
  autoApplyBlock_->set_tooltip_text("Use + beside a job to queue it, then review the prepared form.");

  startButton_ = Gtk::make_managed<Gtk::Button>();
  startButton_->set_name("autoApplyStart");
  startButton_->set_relief(Gtk::RELIEF_NONE);
  addStyleClass(*startButton_, "auto-apply-start");
  auto* startContent = row(7);
  startContent->set_halign(Gtk::ALIGN_CENTER);
  startContent->pack_start(*makeSymbol("bolt", 12), false, false);
  startContent->pack_start(*makeLabel("Prepare queued jobs", AppTheme::body(12, FontWeight::semibold)), false, false);
  startButton_->add(*startContent);
  startButton_->signal_clicked().connect([this] {
    workspace_.startAutoApply();
  });
  autoApplyBlock_->pack_start(*startButton_, false, false);

  progressRow_ = row(6);
  progressRow_->set_name("autoApply.progress");
  progressRow_->set_size_request(-1, 32);
  progressRow_->set_no_show_all(true);
  progressSpinner_ = Gtk::make_managed<Gtk::Spinner>();
  progressSpinner_->set_name("autoApply.spinner");
  progressSpinner_->set_no_show_all(true);
  progressRow_->pack_start(*progressSpinner_, false, false);
  progressRow_->pack_start(*makeSymbol("bolt", 12), false, false);
  progressLabel_ = makeLabel("", AppTheme::body(11, FontWeight::bold), "ink");
  progressLabel_->set_name("autoApply.progressText");
  progressRow_->pack_start(*progressLabel_, false, false);
  auto* stop = Gtk::make_managed<Gtk::Button>("Stop");
  stop->set_name("autoApplyStop");
  stop->signal_clicked().connect([this] {
    if (content_.autoApply) content_.autoApply->stop();
  });
  progressRow_->pack_end(*stop, false, false);
  for (auto* child : progressRow_->get_children()) {
    if (child != progressSpinner_) child->show_all();
  }
  autoApplyBlock_->pack_start(*progressRow_, false, false);

  auto* status = row(6);
  queueButton_ = plainButton("autoApply.queue");
  auto* queueContent = row(5);
  queueContent->pack_start(*makeSymbol("list.bullet", 11), false, false);
  queueButtonLabel_ = makeLabel("Queued 0", AppTheme::body(11, FontWeight::semibold), "ink");
  queueButtonLabel_->set_name("autoApply.queueCount");
  queueContent->pack_start(*queueButtonLabel_, false, false);
  queueButton_->add(*queueContent);
  queueButton_->signal_clicked().connect([this] {
    if (queuePopover_.get_visible()) {
      queuePopover_.popdown();
    } else {
      renderQueuePopover();
      queuePopover_.popup();
    }
  });
  status->pack_start(*queueButton_, false, false);
  preparationButton_ = plainButton("autoApply.preparation");
  preparationIcon_ = makeSymbol("info.circle", 13);
  preparationButton_->add(*preparationIcon_);
  preparationButton_->set_tooltip_text("Preparation status and actions");
  preparationButton_->get_accessible()->set_name("Preparation status and actions");
  preparationButton_->signal_clicked().connect([this] {
    renderPreparationPopover();
    preparationPopover_.popup();
  });
  status->pack_end(*preparationButton_, false, false);
  appliedToday_ = makeLabel("Applied today 0", AppTheme::body(11, FontWeight::semibold));
  appliedToday_->set_name("applications.appliedToday");
  Pango::AttrList numbers;
  auto tabular = Pango::Attribute::create_attr_font_features("tnum");
  numbers.insert(tabular);
  appliedToday_->set_attributes(numbers);
  status->pack_end(*appliedToday_, false, false);
  autoApplyBlock_->pack_start(*status, false, false);
  return autoApplyBlock_;
}

Gtk::Widget* Sidebar::buildSearchBlock() {
  searchBlock_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  searchBlock_->set_name("sidebar.search");
  // The search criteria card; its start button begins a new search showing the search matches.
  criteria_ = Gtk::make_managed<JobSearchCriteriaView>(
      service_, [this] { startNewSearch(); }, [this](const std::vector<Job>& jobs) { workspace_.prepareGPTJobs(jobs); });
  portalTourAnchor(*criteria_, PortalTourStep::search);
  searchBlock_->pack_start(*criteria_, false, false);

  // The next page of the latest search, while the catalog reports one.
  loadMoreMatches_ = Gtk::make_managed<Gtk::Button>("Load more matches");
  loadMoreMatches_->set_name("search.loadMore");
  loadMoreMatches_->set_halign(Gtk::ALIGN_START);
  loadMoreMatches_->set_no_show_all(true);
  loadMoreMatches_->signal_clicked().connect([this] {
    spawn([](std::shared_ptr<DesktopService> service) -> Task<void> {
      co_await service->searchLatestJobs(true, std::nullopt);
    }(service_));
  });
  searchBlock_->pack_start(*loadMoreMatches_, false, false);

  searchStatusButton_ = plainButton("search.status");
  searchStatusButton_->set_tooltip_text("Show full search status");
  searchStatusButton_->get_accessible()->set_name("Show full search status");
  auto* content = row(6);
  searchStatusIcon_ = makeSymbol("info.circle", 11);
  searchStatusIcon_->set_valign(Gtk::ALIGN_START);
  searchStatusLabel_ = makeLabel("", AppTheme::body(11), "muted-ink");
  searchStatusLabel_->set_name("search.statusLine");
  searchStatusLabel_->set_xalign(0);
  searchStatusLabel_->set_line_wrap(true);
  searchStatusLabel_->set_ellipsize(Pango::ELLIPSIZE_END);
  searchStatusLabel_->set_max_width_chars(30);
  content->pack_start(*searchStatusIcon_, false, false);
  content->pack_start(*searchStatusLabel_, true, true);
  searchStatusButton_->add(*content);
  searchStatusButton_->signal_clicked().connect([this] { searchPopover_.popup(); });
  searchBlock_->pack_start(*searchStatusButton_, false, false);
  return searchBlock_;
}

void Sidebar::startNewSearch() {
  // The latest search's matches become the visible list on the applications page, the secondary
  // filters back at their first cases and the list at its first batch.
  shell_.setPage(WorkspacePage::applications);
  QueueFilters matches;
  matches.sort = JobSortMode::latestMatches;
  shell_.setFilters(matches);
  batchLimit_ = SidebarPaging::kBatchSize;
  spawn([](std::shared_ptr<DesktopService> service) -> Task<void> {
    co_await service->searchLatestJobs(false, std::nullopt);
  }(service_));
}

Gtk::Widget* Sidebar::buildListSwitch() {
  auto* frame = row(4);
  frame->set_name("sidebar.listSwitch");
  frame->set_homogeneous(true);
  addStyleClass(*frame, "list-switch");
  for (auto segment : {ListSwitchSegment::jobs, ListSwitchSegment::review, ListSwitchSegment::applied}) {
    const std::string title = segmentTitle(segment);
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(segment == ListSwitchSegment::jobs     ? "queue.jobs"
                     : segment == ListSwitchSegment::review ? "queue.review"
                                                            : "queue.applied");
    button->set_relief(Gtk::RELIEF_NONE);
    addStyleClass(*button, "segment");
    auto* text = makeLabel(title, AppTheme::body(11, FontWeight::semibold));
    text->set_xalign(0.5);
    button->add(*text);
    button->signal_clicked().connect([this, segment] {
      shell_.setPage(WorkspacePage::applications);
      if (segment == ListSwitchSegment::review) {
        // A failed refresh leaves the saved reviews as they were.
        spawn([](std::shared_ptr<DesktopService> service) -> Task<void> {
          try {
            co_await service->refreshApplicationReviews();
          } catch (...) {
          }
        }(service_));
      }
      shell_.setFilters(filtersAfterSegmentTap(segment));
    });
    segments_[segment] = button;
    frame->pack_start(*button, true, true);
  }
  auto* outer = row(0);
  outer->set_margin_start(14);
  outer->set_margin_end(14);
  outer->set_margin_top(10);
  outer->pack_start(*frame, true, true);
  return outer;
}

Gtk::Widget* Sidebar::buildSectionHeader() {
  auto* header = row(8);
  header->set_name("sidebar.sectionHeader");
  portalTourAnchor(*header, PortalTourStep::matches);
  header->set_margin_start(16);
  header->set_margin_end(16);
  header->set_margin_top(11);
  header->set_margin_bottom(11);
  sectionTitle_ = makeLabel("", AppTheme::body(9, FontWeight::bold), "muted-ink");
  sectionTitle_->set_name("sidebar.sectionTitle");
  letterSpacing(*sectionTitle_, 1.4);
  header->pack_start(*sectionTitle_, false, false);
  deleteAll_ = plainButton("queue.deleteAll");
  deleteAll_->add(*makeSymbol("trash.slash", 11));
  addStyleClass(*deleteAll_, "coral-text");
  deleteAll_->set_size_request(20, 20);
  deleteAll_->set_tooltip_text("Delete all jobs from the application queue");
  deleteAll_->get_accessible()->set_name("Delete all jobs");
  deleteAll_->signal_clicked().connect([this] {
    workspace_.confirmDeleteAllJobs();
  });
  header->pack_end(*deleteAll_, false, false);
  queueTotal_ = makeLabel("", AppTheme::body(10), "muted-ink");
  queueTotal_->set_name("queue.total");
  queueTotal_->set_no_show_all(true);
  header->pack_end(*queueTotal_, false, false);
  sectionCount_ = makeLabel("", AppTheme::body(10, FontWeight::bold), "muted-ink");
  sectionCount_->set_name("queue.count");
  header->pack_end(*sectionCount_, false, false);
  return header;
}

Gtk::Widget* Sidebar::buildApplicantBar() {
  auto* bar = row(8);
  bar->set_name("sidebar.applicantBar");
  bar->set_border_width(14);
  auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  lines->set_valign(Gtk::ALIGN_CENTER);
  applicantName_ = makeLabel("Applicant", AppTheme::body(11, FontWeight::semibold), "ink");
  applicantName_->set_name("sidebar.applicantName");
  applicantName_->set_xalign(0);
  applicantName_->set_ellipsize(Pango::ELLIPSIZE_END);
  auto* privacy = makeLabel("Data stays on this computer", AppTheme::body(9), "muted-ink");
  privacy->set_xalign(0);
  lines->pack_start(*applicantName_, false, false);
  lines->pack_start(*privacy, false, false);
  bar->pack_start(*lines, true, true);

  const auto round = [](const std::string& name, const char* symbol, int pixels, const char* fill) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    addStyleClass(*button, "round-button");
    if (fill) addStyleClass(*button, fill);
    button->set_size_request(30, 30);
    button->set_valign(Gtk::ALIGN_CENTER);
    button->add(*makeSymbol(symbol, pixels));
    return button;
  };
  auto* profile = round("sidebar.applicantProfile", "person.crop.circle", 16, "paper-fill");
  profile->set_tooltip_text("Open applicant profile and résumé");
  profile->get_accessible()->set_name("Open applicant profile and résumé");
  profile->signal_clicked().connect([this] {
    workspace_.openProfile();
  });
  auto* walkthrough = round("portalTour.replay", "questionmark.circle", 16, nullptr);
  walkthrough->set_tooltip_text("Show the step-by-step Tavix walkthrough");
  walkthrough->get_accessible()->set_name("Show Tavix walkthrough");
  walkthrough->signal_clicked().connect([this] {
    workspace_.showWalkthrough();
  });
  searchButton_ = round("sidebar.search", "play.fill", 9, "ink-fill");
  searchButton_->set_tooltip_text("Search jobs using your selected roles and skills (Right-click for more options)");
  // While the pipeline runs, a spinner in place of the symbol.
  searchButton_->remove();
  searchSymbol_ = makeSymbol("play.fill", 9);
  auto* searchFace = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  searchFace->set_halign(Gtk::ALIGN_CENTER);
  searchFace->set_valign(Gtk::ALIGN_CENTER);
  searchSpinner_ = Gtk::make_managed<Gtk::Spinner>();
  searchSpinner_->set_name("sidebar.searchSpinner");
  searchSpinner_->set_size_request(12, 12);
  searchSpinner_->set_no_show_all(true);
  searchFace->pack_start(*searchSymbol_, false, false);
  searchFace->pack_start(*searchSpinner_, false, false);
  searchButton_->add(*searchFace);
  searchHolder_ = Gtk::make_managed<Gtk::EventBox>();
  searchHolder_->set_visible_window(false);
  searchHolder_->add(*searchButton_);
  const auto search = [this](const char* action) {
    changeFilters([](QueueFilters& filters) { filters.selectedFilter = "New"; }, false);
    shell_.setPage(WorkspacePage::applications);
    workspace_.runPipeline(action);
  };
  searchButton_->signal_clicked().connect([search] { search("discover"); });
  const auto addItem = [this](const std::string& name, const std::string& text, std::function<void()> action) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>(text);
    item->set_name(name);
    item->signal_activate().connect(std::move(action));
    searchContextMenu_.append(*item);
    return item;
  };
  addItem("search.menu.discover", "Search selected roles & skills", [search] { search("discover"); });
  addItem("search.menu.dailyDiscover", "Full U.S. role scan — regex, no LLM", [search] { search("daily-discover"); });
  {
    // The model-driven preparation carries the sparkle mark before its text.
    auto& item = *addItem("search.menu.prepare", "Prepare queued applications",
                          [this] { workspace_.runPipeline("prepare"); });
    item.remove();
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* sparkle = makeSparkle(12);
    sparkle->set_name("search.menu.prepare.icon");
    sparkle->set_size_request(12, 12);
    face->pack_start(*sparkle, false, false);
    auto* text = Gtk::make_managed<Gtk::Label>("Prepare queued applications");
    text->set_name("search.menu.prepare.text");
    text->set_xalign(0);
    face->pack_start(*text, true, true);
    item.add(*face);
  }
  searchContextMenu_.append(*Gtk::make_managed<Gtk::SeparatorMenuItem>());
  addItem("search.menu.track", "Check response inbox", [this] { workspace_.runPipeline("track"); });
  searchContextMenu_.show_all();
  searchContextMenu_.attach_to_widget(*searchButton_);
  searchHolder_->signal_button_press_event().connect(
      [this](GdkEventButton* event) {
        if (event->button != 3) return false;
        searchContextMenu_.popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
        return true;
      },
      false);
  auto* add = round("sidebar.addJob", "plus", 12, "signal-fill");
  add->set_tooltip_text("Add a job URL");
  add->signal_clicked().connect([this] {
    workspace_.openAddJobs();
  });
  for (Gtk::Widget* button : std::initializer_list<Gtk::Widget*>{profile, walkthrough, searchHolder_, add}) {
    bar->pack_start(*button, false, false);
  }
  return bar;
}

// ---- State ----

void Sidebar::toggleRowAutoApply(const Job& job) {
  if (content_.autoApply) content_.autoApply->toggleQueuedJob(job);
}

void Sidebar::changeFilters(const std::function<void(QueueFilters&)>& edit, bool reportTour) {
  QueueFilters filters = shell_.filters();
  edit(filters);
  shell_.setFilters(filters);
  if (reportTour) PortalTourProgress::shared().record(PortalTourProgress::Event::filtered);
}

void Sidebar::update(SidebarContent content) {
  if (content.autoApply != content_.autoApply) {
    queueConnection_.disconnect();
    if (content.autoApply) {
      queueConnection_ = content.autoApply->objectWillChange().connect([this] { scheduleRender(); });
    }
  }
  content_ = std::move(content);
  render();
}

int Sidebar::displayedJobCount() const { return SidebarPaging::displayedJobCount(batchLimit_, content_.jobs.size()); }

std::vector<JobBucket> Sidebar::displayedBuckets() const {
  return SidebarPaging::displayedBuckets(content_.jobBuckets, displayedJobCount());
}

void Sidebar::loadMoreJobs() {
  batchLimit_ = SidebarPaging::raisedBatchLimit(batchLimit_, content_.jobs.size());
  render();
}

void Sidebar::prepareNextBatch(const Job& job) {
  if (SidebarPaging::shouldLoadMore(job.id, batchLimit_, displayedBuckets(), content_.jobs.size())) loadMoreJobs();
}

std::vector<JobRow*> Sidebar::rows() const { return rows_; }

void Sidebar::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  const bool compact = allocation.get_height() < kCompactHeight;
  if (compact != compact_ && !pendingCompact_.connected()) {
    // Margins are changed outside the allocation pass.
    pendingCompact_ = Glib::signal_idle().connect([this, compact] {
      applyCompact(compact);
      return false;
    });
  }
}

void Sidebar::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = static_cast<int>(kWidth + 0.5);
}

void Sidebar::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void Sidebar::applyCompact(bool compact) {
  compact_ = compact;
  brandHeader_->set_margin_top(compact ? 7 : 12);
  brandHeader_->set_margin_bottom(compact ? 7 : 12);
  filterRow_->set_margin_top(compact ? 3 : 6);
  filterRow_->set_margin_bottom(compact ? 3 : 6);
  for (auto* block : {autoApplyBlock_, searchBlock_}) {
    const bool autoApply = block == autoApplyBlock_;
    block->set_spacing(compact ? 5 : 8);
    block->set_margin_start(0);
    block->set_border_width(0);
    const int vertical = compact ? 8 : (autoApply ? 11 : 12);
    for (auto* child : block->get_children()) {
      child->set_margin_start(14);
      child->set_margin_end(14);
    }
    auto children = block->get_children();
    if (!children.empty()) {
      children.front()->set_margin_top(vertical);
      children.back()->set_margin_bottom(vertical);
    }
  }
  if (searchStatusLabel_) searchStatusLabel_->set_lines(compact ? 1 : 2);
}

void Sidebar::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void Sidebar::render() {
  // The reset task: any change of the paging key starts the list at its first batch again.
  const QueueFilters filters = shell_.filters();
  const std::string paging = SidebarPaging::pagingKey(filters);
  if (pagingKey_ != paging) {
    pagingKey_ = paging;
    batchLimit_ = SidebarPaging::kBatchSize;
  }
  renderControls();
  renderList();
  runListTasks();
}

void Sidebar::runListTasks() {
  const QueueFilters filters = shell_.filters();
  const std::string key = SidebarPaging::availabilityKey(filters, batchLimit_, content_.jobs.empty());
  if (availabilityKey_ == key) return;
  availabilityKey_ = key;
  if (availabilityTask_) availabilityTask_->cancel();
  availabilityTask_.reset();
  auto window = SidebarPaging::availabilityWindow(content_.jobBuckets, batchLimit_);
  if (window.empty()) return;
  availabilityTask_ = spawn(workspace_.validateAvailability(std::move(window)));
}

void Sidebar::buildMenus() {
  const auto addItem = [this](Gtk::Menu& menu, const std::string& name, const std::string& text,
                              std::function<bool(const QueueFilters&)> isCurrent, std::function<void()> choose) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>();
    item->set_name(name);
    auto* content = row(6);
    content->pack_start(*Gtk::make_managed<Gtk::Label>(text), false, false);
    auto* check = makeSymbol("checkmark", 12);
    check->set_no_show_all(true);
    content->pack_start(*check, false, false);
    item->add(*content);
    item->signal_activate().connect(std::move(choose));
    menu.append(*item);
    menuChecks_.push_back({check, std::move(isCurrent)});
  };
  for (const char* name : kStatusFilters) {
    const std::string chosen = name;
    addItem(statusMenu_, "menu.status." + chosen, chosen,
            [chosen](const QueueFilters& filters) { return filters.selectedFilter == chosen; },
            [this, chosen] { changeFilters([&](QueueFilters& edit) { edit.selectedFilter = chosen; }, false); });
  }
  // Order and the four secondary filters; every choice is reported to the guided tour, also when
  // the value does not change.
  const auto addChoicesOf = [this, &addItem](Gtk::Menu& menu, const std::string& prefix, auto field) {
    using E = std::remove_cvref_t<decltype(std::declval<QueueFilters&>().*field)>;
    for (const auto& entry : FilterCases<E>::all) {
      const E value = entry.value;
      addItem(menu, prefix + entry.label, entry.label,
              [field, value](const QueueFilters& filters) { return filters.*field == value; },
              [this, field, value] { changeFilters([&](QueueFilters& edit) { edit.*field = value; }, true); });
    }
  };
  addChoicesOf(orderMenu_, "menu.order.", &QueueFilters::sort);
  const auto subMenu = [this](const std::string& name) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>("");
    item->set_name(name);
    auto* menu = Gtk::make_managed<Gtk::Menu>();
    item->set_submenu(*menu);
    moreMenu_.append(*item);
    subMenuItems_.push_back(item);
    return menu;
  };
  addChoicesOf(*subMenu("menu.match"), "menu.match.", &QueueFilters::match);
  addChoicesOf(*subMenu("menu.posted"), "menu.posted.", &QueueFilters::posted);
  addChoicesOf(*subMenu("menu.workplace"), "menu.workplace.", &QueueFilters::workMode);
  addChoicesOf(*subMenu("menu.resume"), "menu.resume.", &QueueFilters::resume);
  for (auto* menu : {&statusMenu_, &orderMenu_, &moreMenu_}) menu->show_all();
}

void Sidebar::renderMenus(const QueueFilters& filters) {
  for (const auto& [check, isCurrent] : menuChecks_) check->set_visible(isCurrent(filters));
  const std::string titles[] = {std::string("Match: ") + label(filters.match),
                                std::string("Posted: ") + label(filters.posted),
                                std::string("Workplace: ") + label(filters.workMode),
                                std::string("Résumé: ") + label(filters.resume)};
  for (std::size_t index = 0; index < subMenuItems_.size() && index < 4; ++index) {
    subMenuItems_[index]->set_label(titles[index]);
  }
}

void Sidebar::renderControls() {
  const QueueFilters filters = shell_.filters();
  const WorkspacePage page = shell_.page();
  for (auto& [each, button] : pageButtons_) setStyleClass(*button, "current", each == page);

  indicator_->setState(connectionOf(service_->state.get()));
  renderMenus(filters);
  setFilterMenuLabel(*statusButton_, "circle.grid.2x2", filters.selectedFilter,
                     "Application status: " + filters.selectedFilter);
  setFilterMenuLabel(*orderButton_, icon(filters.sort), label(filters.sort),
                     std::string("Order jobs by ") + label(filters.sort));
  const int count = queueFilterCount(filters);
  setFilterMenuLabel(*moreButton_, "line.3.horizontal.decrease", moreFiltersTitle(count),
                     moreFiltersAccessibilityLabel(count));
  moreButton_->set_sensitive(!filtersLocked(filters));

  // The Auto Apply block.
  const auto& queue = content_.autoApply;
  const bool active = queue && queue->isActive();
  const auto state = queue ? queue->state().get() : AutoApplyQueue::State::idle;
  startButton_->set_visible(!active);
  startButton_->set_sensitive(queue && !queue->queuedJobs().get().empty());
  progressRow_->set_visible(active);
  progressSpinner_->set_visible(state == AutoApplyQueue::State::running);
  progressSpinner_->property_active() = state == AutoApplyQueue::State::running;
  if (queue) progressLabel_->set_text(autoApplyProgressText(queue->position().get(), queue->total().get()));
  queueButtonLabel_->set_text("Queued " + std::to_string(queue ? queue->queuedJobs().get().size() : 0));
  appliedToday_->set_text("Applied today " + std::to_string(Job::appliedCount(service_->jobs.get(), currentDate())));
  const bool needsUser = state == AutoApplyQueue::State::needsUser;
  preparationIcon_->set_from_icon_name(AppTheme::symbol(needsUser ? "exclamationmark.circle.fill" : "info.circle"),
                                       Gtk::ICON_SIZE_MENU);
  preparationIcon_->set_pixel_size(13);
  setStyleClass(*preparationIcon_, "coral-text", needsUser);
  setStyleClass(*preparationIcon_, "muted-ink", !needsUser);
  if (queuePopover_.get_visible()) renderQueuePopover();
  if (preparationPopover_.get_visible()) renderPreparationPopover();

  // The search button, disabled with a spinner while the pipeline runs; the holder then takes the
  // right-click that the disabled button would not.
  const auto& pipeline = service_->pipeline.get();
  const bool pipelineRunning = pipeline && pipeline->isRunning();
  searchButton_->set_sensitive(!pipelineRunning);
  searchHolder_->set_above_child(pipelineRunning);
  searchSymbol_->set_visible(!pipelineRunning);
  searchSpinner_->set_visible(pipelineRunning);
  searchSpinner_->property_active() = pipelineRunning;

  // The search status.
  const bool searching = service_->latestSearchRunning();
  const auto& latest = service_->latestJobSearch.get();
  const std::string statusText =
      searchStatusText(service_->latestJobSearchError.get(),
                       latest ? std::optional<std::string>(latest->message) : std::nullopt,
                       !DesktopService::searchTerms(service_->searchRolesDraft.get()).empty());
  loadMoreMatches_->set_visible(service_->canContinueLatestSearch());
  loadMoreMatches_->set_sensitive(!searching);
  searchStatusIcon_->set_from_icon_name(
      AppTheme::symbol(searching ? "antenna.radiowaves.left.and.right" : "info.circle"), Gtk::ICON_SIZE_MENU);
  searchStatusIcon_->set_pixel_size(11);
  searchStatusLabel_->set_text(statusText);
  searchPopoverTitle_.set_text(searching ? "Finding your matches" : "Search status");
  searchPopoverText_.set_text(statusText);

  // The list switch and the section header.
  const auto selectedSegmentValue = selectedSegment(filters.selectedFilter);
  for (auto& [segment, button] : segments_) {
    const bool selected = segment == selectedSegmentValue;
    setStyleClass(*button, "selected", selected);
    if (selected) {
      button->set_state_flags(Gtk::STATE_FLAG_CHECKED, false);
    } else {
      button->unset_state_flags(Gtk::STATE_FLAG_CHECKED);
    }
  }
  sectionTitle_->set_text(sectionTitle(filters.selectedFilter));
  sectionCount_->set_text(countText(displayedJobCount(), content_.jobs.size()));
  // The queue's number as the inspector's "all jobs" gives it (`countProgress`): the service's list
  // without the catalog's search results nobody queued or prepared, never the local service's
  // statistics; a catalog job queued for Auto Apply counts, as "Queued" counts it.
  const JobProgress progress(service_->applicationReviews.get(),
                             queue ? queue->queuedJobs().get() : std::vector<Job>{});
  const auto queued = countProgress(service_->jobs.get(), progress).total;
  const auto queueTotal = queueTotalText(content_.jobs.size(), static_cast<std::size_t>(queued));
  queueTotal_->set_text(queueTotal.value_or(""));
  queueTotal_->set_visible(queueTotal.has_value());
  deleteAll_->set_sensitive(!service_->jobs.get().empty());

  const auto& profile = service_->profile.get();
  applicantName_->set_text(profile ? profile->name : "Applicant");
}

void Sidebar::renderList() {
  const auto shown = displayedBuckets();
  const auto& queue = content_.autoApply;
  const bool editable = !(queue && queue->isActive());
  const QueueFilters filters = shell_.filters();
  const bool showingSearchResults = filters.sort == JobSortMode::latestMatches;

  // Rebuild the rows only when what they show changed.
  std::string key = content_.selectionID.value_or("") + "|" + (editable ? "e" : "l") + "|" +
                    (showingSearchResults ? "s" : "q") + (service_->isStartingLatestSearch.get() ? "r" : "i") + "|" +
                    std::to_string(batchLimit_) + "/" + std::to_string(content_.jobs.size());
  for (const auto& bucket : content_.jobBuckets) key += "#" + std::to_string(bucket.jobs.size());
  for (const auto& bucket : shown) {
    key += "#" + bucket.id + ":";
    for (const auto& job : bucket.jobs) {
      key += std::to_string(job.hashValue()) + (queue && queue->queuedJob(job) ? "+" : "-");
    }
  }
  if (key == renderedListKey_) return;
  renderedListKey_ = key;

  // The keyboard stays on the job whose row had it (opening a job rebuilds the rows).
  std::optional<std::string> focusedJob;
  for (auto* jobRow : rows_) {
    if (jobRow->has_focus()) focusedJob = jobRow->job().id;
  }
  list_->clear();
  rows_.clear();
  rowsOnScreen_.clear();
  bool first = true;
  for (const auto& bucket : shown) {
    // The heading counts its whole section, also the jobs below the loaded page.
    const auto whole = std::ranges::find(content_.jobBuckets, bucket.id, &JobBucket::id);
    auto* header = Gtk::make_managed<QueueBucketHeader>(
        bucket, whole == content_.jobBuckets.end() ? bucket.jobs.size() : whole->jobs.size());
    header->set_margin_top(first ? 2 : 10);
    first = false;
    list_->append(header);
    for (const auto& job : bucket.jobs) {
      JobRow::Inputs inputs;
      inputs.job = job;
      inputs.selected = content_.selectionID && *content_.selectionID == job.id;
      inputs.queuedForAutoApply = queue && queue->queuedJob(job).has_value();
      inputs.queueIsEditable = editable;
      inputs.showsAutoApplyToggle = static_cast<bool>(queue);
      auto* jobRow = Gtk::make_managed<JobRow>(*this, std::move(inputs));
      rows_.push_back(jobRow);
      list_->append(jobRow);
    }
  }
  if (displayedJobCount() < static_cast<int>(content_.jobs.size())) {
    auto* more = Gtk::make_managed<Gtk::Button>("Load more · next 10");
    more->set_name("queue.load-more");
    more->set_margin_top(8);
    more->set_margin_bottom(8);
    more->signal_clicked().connect([this] { loadMoreJobs(); });
    list_->append(more);
  }
  if (content_.jobs.empty()) {
    if (showingSearchResults) {
      auto* note = makeLabel(service_->isStartingLatestSearch.get() ? "Matches appear as they are found."
                                                                    : "No matches in this search yet.",
                             AppTheme::body(11), "muted-ink");
      note->set_name("queue.searchEmpty");
      note->set_margin_top(16);
      note->set_margin_bottom(16);
      list_->append(note);
    } else {
      list_->append(Gtk::make_managed<EmptyQueue>([this] { workspace_.runPipeline("discover"); }));
    }
  }
  list_->show_all();
  // A tooltip of a row just replaced goes with it: the display asks again what lies under the
  // pointer now.
  if (auto display = get_display()) gtk_tooltip_trigger_tooltip_query(display->gobj());
  if (focusedJob) {
    for (auto* jobRow : rows_) {
      if (jobRow->job().id == *focusedJob) jobRow->grab_focus();
    }
  }
}

void Sidebar::checkRowsOnScreen() {
  if (!scroller_->get_mapped()) return;
  const int height = scroller_->get_allocated_height();
  std::set<std::string> onScreen;
  std::vector<Job> appeared;
  for (auto* jobRow : rows_) {
    if (!jobRow->get_mapped()) continue;
    int x = 0, y = 0;
    if (!jobRow->translate_coordinates(*scroller_, 0, 0, x, y)) continue;
    if (y + jobRow->get_allocated_height() <= 0 || y >= height) continue;
    onScreen.insert(jobRow->job().id);
    if (!rowsOnScreen_.contains(jobRow->job().id)) appeared.push_back(jobRow->job());
  }
  rowsOnScreen_ = std::move(onScreen);
  for (const auto& job : appeared) {
    const int before = batchLimit_;
    prepareNextBatch(job);
    if (batchLimit_ != before) break;  // the rows were built again
  }
}

void Sidebar::renderQueuePopover() {
  queuePopoverBox_.clear();
  const auto& queue = content_.autoApply;
  const auto queued = queue ? queue->queuedJobs().get() : std::vector<Job>{};
  const bool active = queue && queue->isActive();
  auto* title = makeLabel("Auto Apply queue", AppTheme::body(13, FontWeight::bold), "ink");
  title->set_xalign(0);
  queuePopoverBox_.append(title);
  if (queued.empty()) {
    auto* note = makeLabel("Use + beside a job to add it.", AppTheme::body(12), "muted-ink");
    note->set_name("autoApply.queueEmpty");
    note->set_xalign(0);
    queuePopoverBox_.append(note);
  } else {
    if (active) {
      auto* lock = makeLabel("Stop preparation to edit the queue.", AppTheme::body(12), "muted-ink");
      lock->set_name("autoApply.queueLocked");
      lock->set_xalign(0);
      queuePopoverBox_.append(lock);
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("autoApply.queueList");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_min_content_height(queueListHeight(queued.size()));
    scroller->set_max_content_height(230);
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    rows->set_border_width(1);
    for (const auto& job : queued) {
      auto* line = row(6);
      line->set_name("autoApply.queued." + job.id);
      auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
      auto* jobTitle = makeLabel(job.displayTitle(), AppTheme::body(12, FontWeight::semibold), "ink");
      jobTitle->set_xalign(0);
      jobTitle->set_ellipsize(Pango::ELLIPSIZE_END);
      auto* company = makeLabel(job.company, AppTheme::body(12), "muted-ink");
      company->set_xalign(0);
      texts->pack_start(*jobTitle, false, false);
      texts->pack_start(*company, false, false);
      line->pack_start(*texts, true, true);
      auto* remove = Gtk::make_managed<Gtk::Button>();
      remove->set_name("autoApply.remove." + job.id);
      remove->add(*makeSymbol("minus.circle", 14));
      remove->set_tooltip_text("Remove from Auto Apply");
      remove->get_accessible()->set_name("Remove " + job.displayTitle() + " from Auto Apply");
      remove->set_sensitive(!active);
      remove->set_valign(Gtk::ALIGN_CENTER);
      std::weak_ptr<AutoApplyQueue> weak = queue;
      const std::string id = job.id;
      remove->signal_clicked().connect([this, weak, id] {
        if (auto owner = weak.lock()) owner->removeQueuedJob(id);
      });
      line->pack_end(*remove, false, false);
      rows->pack_start(*line, false, false);
    }
    scroller->add(*rows);
    queuePopoverBox_.append(scroller);
  }
  queuePopoverBox_.show_all();
}

void Sidebar::renderPreparationPopover() {
  preparationPopoverBox_.clear();
  const auto& queue = content_.autoApply;
  const bool active = queue && queue->isActive();
  const bool needsUser = queue && queue->state().get() == AutoApplyQueue::State::needsUser;
  auto* title = makeLabel("Application preparation", AppTheme::body(13, FontWeight::bold), "ink");
  title->set_xalign(0);
  preparationPopoverBox_.append(title);
  auto* status = makeLabel(preparationStatusText(queue ? queue->message().get() : std::string()), AppTheme::body(11));
  status->set_name("preparation.status");
  status->set_xalign(0);
  status->set_line_wrap(true);
  status->set_max_width_chars(40);
  preparationPopoverBox_.append(status);
  if (active) {
    auto* note = makeLabel("You can minimize this window and keep working. Return for questions and review.",
                           AppTheme::body(11), "muted-ink");
    note->set_name("autoApply.backgroundStatus");
    note->set_xalign(0);
    note->set_line_wrap(true);
    note->set_max_width_chars(40);
    preparationPopoverBox_.append(note);
  }
  if (needsUser) {
    auto* decisions = row(6);
    const bool canRetry = queue->canRetry().get();
    auto* first = Gtk::make_managed<Gtk::Button>(canRetry ? "Retry" : "Review application");
    first->set_name(canRetry ? "preparation.retry" : "preparation.review");
    std::weak_ptr<AutoApplyQueue> weak = queue;
    first->signal_clicked().connect([this, weak, canRetry] {
      if (canRetry) {
        if (auto owner = weak.lock()) owner->retry();
      } else {
        workspace_.reviewAutoApply();
      }
      preparationPopover_.popdown();
    });
    auto* skip = Gtk::make_managed<Gtk::Button>("Skip");
    skip->set_name("preparation.skip");
    skip->signal_clicked().connect([this, weak] {
      if (auto owner = weak.lock()) owner->skip();
      preparationPopover_.popdown();
    });
    decisions->pack_start(*first, false, false);
    decisions->pack_end(*skip, false, false);
    preparationPopoverBox_.append(decisions);
  }
  preparationPopoverBox_.show_all();
}

}  // namespace tavix
