/*
 * Shows the company directory as a page: a header of figures, a toolbar for search and scope, a
 * status line, and a stack that switches between loading, failure and content. Controls change the
 * model or start service calls; both announce changes, and scheduleRender() gathers these into one
 * render() on an idle turn, which rereads the current values. The table builds rows only around
 * the visible part and reuses them while scrolling. Row buttons come back to the page with a
 * position, which companyAt() looks up in the model's current list.
 */
#include "ui/directory/company_directory_page.h"

#include <algorithm>

#include "platform/async/spawn_holding.h"
#include "service/desktop_service.h"
#include "ui/directory/discovery_roles_editor.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {

// Pango takes the spacing as a whole number at a scale of 1024, so 1.8 becomes 1843. The new
// attribute list replaces the one the label had.
void letterSpaced(Gtk::Label& label, double points) {
  Pango::AttrList attributes;
  auto spacing = Pango::Attribute::create_attr_letter_spacing(static_cast<int>(points * PANGO_SCALE));
  attributes.insert(spacing);
  label.set_attributes(attributes);
}

Gtk::Label* spacedLabel(const std::string& text, const ThemeFont& font, const char* colour, double spacing) {
  auto* label = makeLabel(text, font, colour);
  letterSpaced(*label, spacing);
  label->set_xalign(0);
  return label;
}

// Styles a button the caller already owns and returns its address, so the call can stand inside
// pack_start().
Gtk::Button* iconButton(Gtk::Button& button, std::string_view symbol, int size, const std::string& tooltip) {
  button.set_relief(Gtk::RELIEF_NONE);
  addStyleClass(button, "row-icon-button");
  button.set_image(*makeSymbol(symbol, size));
  button.set_tooltip_text(tooltip);
  button.set_size_request(20, 28);
  return &button;
}

void styleMark(Gtk::Label& mark, bool highlighted) {
  mark.set_size_request(32, 32);
  addStyleClass(mark, "company-mark");
  setStyleClass(mark, "highlighted-mark", highlighted);
}

Gtk::Widget* companyMark(const CompanyDirectoryItem& company) {
  auto* mark = makeLabel(companyMarkLetter(company.name), AppTheme::display(14, FontWeight::semibold),
                         company.isGreenhouse ? "signal-text" : "ink");
  styleMark(*mark, company.isGreenhouse);
  return mark;
}

// The first match wins, in this order: a company for which both isH1BSponsor() and isYCCompany()
// hold shows only the sponsor pill.
Gtk::Widget* featuredTag(const CompanyDirectoryItem& company) {
  if (company.isGreenhouse) return makeSignalPill("Greenhouse");
  if (company.isH1BSponsor()) {
    auto* pill = makeSignalPill("H-1B sponsor");
    addStyleClass(*pill, "amber-pill");
    return pill;
  }
  if (company.isYCCompany()) {
    auto* pill = makeSignalPill("YC company");
    addStyleClass(*pill, "light-pill");
    return pill;
  }
  return spacedLabel("DIRECT CAREERS", AppTheme::body(8, FontWeight::bold), "muted-ink", 1);
}

}  // namespace

// ---- Row ----

CompanyDirectoryRow::CompanyDirectoryRow(CompanyRowDelegate& page) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
  addStyleClass(*this, "company-table-row");
  set_size_request(-1, kHeight);
  styleLabel(rank_, AppTheme::body(9, FontWeight::semibold), "muted-ink");
  // The widths 44, 126 and 86 in this constructor repeat those of the column headings in
  // buildStates(); change them together to keep cells and headings in step.
  rank_.set_size_request(44, -1);
  rank_.set_xalign(0);
  pack_start(rank_, false, false);
  styleLabel(mark_, AppTheme::display(14, FontWeight::semibold), "ink");
  styleMark(mark_, false);
  mark_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(mark_, false, false);

  auto* identity = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  identity->set_valign(Gtk::ALIGN_CENTER);
  auto* nameLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 7);
  styleLabel(name_, AppTheme::body(12, FontWeight::semibold), "ink");
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  nameLine->pack_start(name_, false, false);
  nameLine->pack_start(tags_, false, false);
  styleLabel(country_, AppTheme::body(8, FontWeight::bold), "muted-ink");
  nameLine->pack_start(country_, false, false);
  identity->pack_start(*nameLine, false, false);
  styleLabel(subtitle_, AppTheme::body(9), "muted-ink");
  subtitle_.set_xalign(0);
  subtitle_.set_ellipsize(Pango::ELLIPSIZE_END);
  subtitle_.set_max_width_chars(60);
  identity->pack_start(subtitle_, false, false);
  pack_start(*identity, true, true);

  auto* system = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  system->set_size_request(126, -1);
  dot_.set_size_request(6, 6);
  dot_.set_valign(Gtk::ALIGN_CENTER);
  addStyleClass(dot_, "state-dot");
  system->pack_start(dot_, false, false);
  styleLabel(ats_, AppTheme::body(9, FontWeight::semibold), "ink");
  ats_.set_ellipsize(Pango::ELLIPSIZE_END);
  system->pack_start(ats_, false, false);
  pack_start(*system, false, false);

  styleLabel(roles_, AppTheme::body(11, FontWeight::bold), "ink");
  roles_.set_size_request(86, -1);
  roles_.set_xalign(1);
  pack_start(roles_, false, false);

  star_.set_name("directory.save");
  star_.set_relief(Gtk::RELIEF_NONE);
  addStyleClass(star_, "star-button");
  star_.set_image(starImage_);
  star_.set_size_request(20, 28);
  pack_start(star_, false, false);
  discover_.set_name("directory.discover");
  pack_start(*iconButton(discover_, "scope", 14, ""), false, false);
  open_.set_name("directory.open");
  pack_start(*iconButton(open_, "arrow.up.right", 10, ""), false, false);
  // Connected once per row object. The handlers read position_ at the click, so a row reused for
  // another company acts on the one it shows now; page must outlive the row.
  star_.signal_clicked().connect([this, &page] { page.toggleSavedCompanyAt(position_); });
  discover_.signal_clicked().connect([this, &page] { page.discoverCompanyAt(position_); });
  open_.signal_clicked().connect([this, &page] { page.openCompanyAt(position_); });
  show_all();
}

// Makes the row show another company. Rows are reused, so whatever depends on the company is set
// both ways: a class, tag or label left by the previous one must be switched off or overwritten
// here.
void CompanyDirectoryRow::update(std::size_t position, const CompanyDirectoryItem& company, bool saved,
                                 bool discoveryDisabled) {
  position_ = position;
  slug_ = company.slug;
  rank_.set_text("#" + std::to_string(company.rank));
  mark_.set_text(companyMarkLetter(company.name));
  setStyleClass(mark_, "highlighted-mark", company.isGreenhouse);
  setStyleClass(mark_, "signal-text", company.isGreenhouse);
  setStyleClass(mark_, "ink", !company.isGreenhouse);
  name_.set_text(company.name);
  // get_children() returns a copy of the list, so children can be taken out and deleted while it
  // is walked.
  for (auto* child : tags_.get_children()) {
    tags_.remove(*child);
    delete child;
  }
  for (const auto& tag : companyTags(company)) {
    auto* label = spacedLabel(tag, AppTheme::body(7, FontWeight::bold), nullptr, 0.7);
    addStyleClass(*label, "directory-tag");
    tags_.pack_start(*label, false, false);
  }
  tags_.show_all();
  const std::string country = company.hqCountry.value_or("");
  country_.set_text(country);
  // The constructor's show_all() made this label visible, so a company without a country has to
  // hide it.
  country_.set_visible(!country.empty());
  subtitle_.set_text(companySubtitle(company));
  setStyleClass(dot_, "signal", company.isGreenhouse);
  setStyleClass(dot_, "muted", !company.isGreenhouse);
  ats_.set_text(company.ats);
  roles_.set_text(rowOpenRoles(company));
  starImage_.set_from_icon_name(AppTheme::symbol(saved ? "star.fill" : "star"), Gtk::ICON_SIZE_MENU);
  setStyleClass(star_, "saved", saved);
  star_.set_tooltip_text(saved ? "Remove from saved companies" : "Save company");
  discover_.set_sensitive(!discoveryDisabled);
  discover_.set_tooltip_text("Discover matching jobs at " + company.name);
  open_.set_tooltip_text("Open " + company.name + " careers");
}

// ---- Table ----

CompanyTable::CompanyTable(CompanyRowDelegate& page) : page_(page) {
  set_name("directory.table");
  set_hexpand(true);
}

void CompanyTable::attach(Gtk::ScrolledWindow& scroller) {
  // Scrolling moves the view over other positions without any new data, so a change of the
  // adjustment alone lays the rows out again.
  scroller_ = &scroller;
  scrolled_ = scroller.get_vadjustment()->signal_value_changed().connect([this] { layoutVisibleRows(); });
}

// Keeps the pointer, not a copy: the vector must live until the next call. Null counts as an empty
// list. The saved set and the disabled flag reach the rows through layoutVisibleRows(), which is
// why the shown positions are all reset below.
void CompanyTable::setRows(const std::vector<const CompanyDirectoryItem*>* rows, std::set<std::string> saved,
                           bool discoveryDisabled) {
  rows_ = rows;
  saved_ = std::move(saved);
  discoveryDisabled_ = discoveryDisabled;
  const int count = rows_ ? static_cast<int>(rows_->size()) : 0;
  // The full height is requested although few rows exist, so the scrollbar covers the whole list:
  // 500 companies ask for 500 times kHeight.
  set_size_request(-1, count * CompanyDirectoryRow::kHeight);
  // Every row shows a new company now: positions are reassigned below.
  std::fill(shownPositions_.begin(), shownPositions_.end(), static_cast<std::size_t>(-1));
  layoutVisibleRows();
}

void CompanyTable::on_size_allocate(Gtk::Allocation& allocation) {
  const bool widthChanged = allocation.get_width() != width_;
  width_ = allocation.get_width();
  if (widthChanged) {
    // Gtk::Fixed gives children the size they request instead of stretching them, so each row is
    // told the table's width.
    for (auto& row : pool_) row->set_size_request(width_, CompanyDirectoryRow::kHeight);
  }
  Gtk::Fixed::on_size_allocate(allocation);
  if (widthChanged) {
    // Laying out can add, move and show children, which asks for another resize; that is put off
    // until this allocation is over.
    Glib::signal_idle().connect_once([this] { layoutVisibleRows(); });
  }
}

// Puts pool row i at position first + i and hides the rest. In a long list, with the view starting
// 20 row heights down and a height of 10 rows, first is 16 and last is 34, so 19 rows are used. An
// empty list leaves last at -1, which makes needed 0 and hides all rows.
void CompanyTable::layoutVisibleRows() {
  const std::size_t count = rows_ ? rows_->size() : 0;
  // The part of the table inside the scroller's view: the table's own offset within the scrolled
  // content is found by translating its origin.
  int first = 0, last = -1;
  if (count > 0) {
    // These values stand as they are when no scroller is attached.
    double top = 0, height = 800;
    if (scroller_ != nullptr) {
      const auto adjustment = scroller_->get_vadjustment();
      int tableX = 0, tableY = 0;
      // The scrolled content itself (inside the viewport), whose coordinates do not move with scrolling.
      Gtk::Widget* content = scroller_->get_child();
      // A scrolled window puts a plain box inside a viewport of its own, so one more step down is
      // needed.
      if (auto* viewport = dynamic_cast<Gtk::Viewport*>(content)) content = viewport->get_child();
      if (content && translate_coordinates(*content, 0, 0, tableX, tableY)) {
        // With the table 300 pixels down the content and the scroll value at 1000, the view starts
        // 700 pixels into the table. At scroll value 0 the result is -300, and the clamp below
        // then gives row 0. If the translation fails, top stays 0.
        top = adjustment->get_value() - tableY;
      }
      // The page size can still be tiny before the first allocation, so at least 800 pixels are
      // assumed and the first layout already has rows.
      height = std::max(adjustment->get_page_size(), 800.0);
    }
    // Four spare rows on either side, clamped to the list, keep short scrolls from uncovering
    // blank space.
    first = std::max(0, static_cast<int>(top / CompanyDirectoryRow::kHeight) - 4);
    last = std::min(static_cast<int>(count) - 1, static_cast<int>((top + height) / CompanyDirectoryRow::kHeight) + 4);
  }
  const std::size_t needed = last >= first ? static_cast<std::size_t>(last - first + 1) : 0;
  // The pool only grows, and shownPositions_ grows with it so that both share one index. The pool
  // owns the rows; put() merely places them.
  while (pool_.size() < needed) {
    auto row = std::make_unique<CompanyDirectoryRow>(page_);
    if (width_ > 0) row->set_size_request(width_, CompanyDirectoryRow::kHeight);
    put(*row, 0, 0);
    pool_.push_back(std::move(row));
    shownPositions_.push_back(static_cast<std::size_t>(-1));
  }
  for (std::size_t i = 0; i < pool_.size(); ++i) {
    auto& row = *pool_[i];
    if (i >= needed) {
      row.hide();
      // Forgetting the position forces a full update when this row is needed again.
      shownPositions_[i] = static_cast<std::size_t>(-1);
      continue;
    }
    const std::size_t position = static_cast<std::size_t>(first) + i;
    const auto& company = *(*rows_)[position];
    // A row that already shows this company at this position is left alone. The slug is compared
    // too because the vector behind rows_ can be refilled by the model before the next setRows().
    // Changed stars or button states do not show up in this test; they get through because
    // setRows() resets the positions.
    if (shownPositions_[i] != position || row.slug() != company.slug) {
      row.update(position, company, saved_.contains(company.slug), discoveryDisabled_);
      shownPositions_[i] = position;
      move(row, 0, static_cast<int>(position) * CompanyDirectoryRow::kHeight);
    }
    row.show();
  }
}

// Lists the rows in use in table order; the position -1 marks a pool row that shows nothing.
std::vector<CompanyDirectoryRow*> CompanyTable::builtRows() const {
  std::vector<std::pair<std::size_t, CompanyDirectoryRow*>> shown;
  for (std::size_t i = 0; i < pool_.size(); ++i) {
    if (shownPositions_[i] != static_cast<std::size_t>(-1)) shown.emplace_back(shownPositions_[i], pool_[i].get());
  }
  std::sort(shown.begin(), shown.end());
  std::vector<CompanyDirectoryRow*> rows;
  for (const auto& entry : shown) rows.push_back(entry.second);
  return rows;
}

// ---- Page ----

CompanyDirectoryPage::CompanyDirectoryPage(std::shared_ptr<DesktopService> service, OpenCompany openCompany,
                                           std::shared_ptr<UserDefaults> defaults)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      service_(std::move(service)),
      openCompany_(std::move(openCompany)),
      model_(CompanyDirectoryModel::create(service_, std::move(defaults))) {
  set_name("companies.directory");
  addStyleClass(*this, "canvas");
  pack_start(*buildHeader(), false, false);
  pack_start(*buildToolbar(), false, false);
  // Kept out of show_all(), since renderStatus() decides whether the status line is visible.
  status_.set_no_show_all(true);
  pack_start(status_, false, false);
  pack_start(*makeHairline(), false, false);
  pack_start(*buildStates(), true, true);
  connections_.push_back(service_->objectWillChange().connect([this] { scheduleRender(); }));
  connections_.push_back(model_->objectWillChange().connect([this] { scheduleRender(); }));
  show_all();
  // Run directly rather than scheduled, so the page is filled, and the blocks kept out of
  // show_all() are decided, before the first idle turn.
  render();
}

CompanyDirectoryPage::~CompanyDirectoryPage() {
  for (auto& connection : connections_) connection.disconnect();
  // The waiting idle callback captures this and would otherwise run after the page is gone.
  pendingRender_.disconnect();
  if (appearance_) appearance_->cancel();
  // The editor was given a callback that captures this page; closeRolesEditor() makes the same
  // call before letting the window go.
  if (rolesEditor_) rolesEditor_->state().forgetDismiss();
}

void CompanyDirectoryPage::on_map() {
  Gtk::Box::on_map();
  if (appearance_) appearance_->cancel();
  // The service is a parameter, not a capture: a coroutine keeps its parameters in its own frame,
  // while captures would die with this temporary lambda at the end of the statement. The list is
  // fetched only when empty, the discovery status each time the page is mapped.
  appearance_ = spawn([](std::shared_ptr<DesktopService> service) -> Task<void> {
    if (service->companies->empty()) co_await service->refreshCompanyDirectory();
    co_await service->refreshDailyDiscoveryStatus();
  }(service_));
}

void CompanyDirectoryPage::on_unmap() {
  // Leaving the screen cancels the refresh that on_map() started; the next mapping starts a new
  // one.
  if (appearance_) appearance_->cancel();
  appearance_.reset();
  Gtk::Box::on_unmap();
}

// A row can hold a position from before the list shrank; past the end the result is null and the
// row actions do nothing.
const CompanyDirectoryItem* CompanyDirectoryPage::companyAt(std::size_t position) const {
  const auto& rows = model_->filteredCompanies();
  return position < rows.size() ? rows[position] : nullptr;
}

void CompanyDirectoryPage::openCompanyAt(std::size_t position) {
  if (const auto* company = companyAt(position); company && openCompany_) openCompany_(company->careersURL);
}

void CompanyDirectoryPage::toggleSavedCompanyAt(std::size_t position) {
  if (const auto* company = companyAt(position)) model_->toggleSaved(company->slug);
}

void CompanyDirectoryPage::discoverCompanyAt(std::size_t position) {
  // A list of one company makes this the same kind of search as "Discover shown".
  if (const auto* company = companyAt(position)) model_->discover({company}, company->name);
}

Gtk::Widget* CompanyDirectoryPage::buildHeader() {
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 24);
  header->set_name("directory.header");
  addStyleClass(*header, "dark-panel");
  header->set_border_width(0);
  header->set_margin_start(0);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 7);
  titles->set_margin_start(28);
  titles->set_margin_top(22);
  titles->set_margin_bottom(22);
  auto* kickerLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  kickerLine->pack_start(*spacedLabel("COMPANY ATLAS", AppTheme::body(9, FontWeight::bold), "white-54", 1.8), false, false);
  kickerLine->pack_start(*makeSignalPill("Live hiring"), false, false);
  titles->pack_start(*kickerLine, false, false);
  auto* first = makeLabel("Start with the company,", AppTheme::display(28, FontWeight::semibold), "white-text");
  first->set_xalign(0);
  titles->pack_start(*first, false, false);
  auto* second = makeLabel("then find the role.", AppTheme::display(28, FontWeight::semibold), "signal-text");
  second->set_xalign(0);
  addStyleClass(*second, "italic");
  titles->pack_start(*second, false, false);
  header->pack_start(*titles, false, false);
  // Stays empty until renderHeader() fills it from the service's summary.
  metrics_.set_valign(Gtk::ALIGN_END);
  metrics_.set_margin_end(28);
  metrics_.set_margin_bottom(22);
  header->pack_end(metrics_, false, false);
  return header;
}

Gtk::Widget* CompanyDirectoryPage::buildToolbar() {
  auto* toolbar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  toolbar->set_name("directory.toolbar");
  toolbar->set_margin_start(22);
  toolbar->set_margin_end(22);
  toolbar->set_margin_top(13);
  toolbar->set_margin_bottom(13);

  auto* rowOne = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* searchGroup = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  addStyleClass(*searchGroup, "address-field");
  searchGroup->set_size_request(430, 36);
  auto* glass = makeSymbol("magnifyingglass", 12);
  glass->set_margin_start(12);
  addStyleClass(*glass, "muted-ink");
  searchGroup->pack_start(*glass, false, false);
  search_.set_name("directory.search");
  search_.set_placeholder_text("Search companies, industries, sponsors, or ATS");
  search_.set_has_frame(false);
  addStyleClass(search_, "address-entry");
  addStyleClass(search_, AppTheme::fontClass(AppTheme::body(12)));
  searchGroup->pack_start(search_, true, true);
  clear_.set_name("directory.clearSearch");
  clear_.set_relief(Gtk::RELIEF_NONE);
  addStyleClass(clear_, "row-icon-button");
  clear_.set_image(*makeSymbol("xmark.circle.fill", 12));
  clear_.set_margin_end(8);
  clear_.set_no_show_all(true);
  searchGroup->pack_start(clear_, false, false);
  rowOne->pack_start(*searchGroup, false, false);
  search_.signal_changed().connect([this] {
    // The signal also fires when renderToolbar() sets the text; the flag keeps that from coming
    // back as a new query.
    if (!updatingSearch_) model_->setQuery(search_.get_text());
  });
  // Only the model is changed; the entry is emptied by the render that follows.
  clear_.signal_clicked().connect([this] { model_->setQuery(""); });

  styleLabel(count_, AppTheme::body(10, FontWeight::semibold), "muted-ink");
  count_.set_name("directory.count");
  auto* discoverRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 7);
  discoverRow->pack_start(discoverShownSpinner_, false, false);
  discoverShownSpinner_.set_no_show_all(true);
  discoverShownIcon_.set_from_icon_name(AppTheme::symbol("scope"), Gtk::ICON_SIZE_MENU);
  discoverRow->pack_start(discoverShownIcon_, false, false);
  styleLabel(discoverShownText_, AppTheme::body(10, FontWeight::bold), "white-text");
  discoverRow->pack_start(discoverShownText_, false, false);
  discoverShown_.add(*discoverRow);
  discoverShown_.set_name("directory.discoverShown");
  discoverShown_.set_tooltip_text("Find matching roles from the companies currently shown");
  addStyleClass(discoverShown_, "ink-capsule");
  // Takes the filtered list as it is at the click, so it also covers matches for which the table
  // has built no row.
  discoverShown_.signal_clicked().connect(
      [this] { model_->discover(model_->filteredCompanies(), model_->discoveryScopeLabel()); });
  reload_.set_name("directory.reload");
  iconButton(reload_, "arrow.clockwise", 14, "Reload the company directory");
  reload_.set_size_request(30, 30);
  // The task is started with the service to hold, not the page, since it uses nothing of the page.
  reload_.signal_clicked().connect([this] { spawnHolding(service_, service_->refreshCompanyDirectory()); });
  // Items packed from the end run right to left: reload, "Discover shown", then the count.
  rowOne->pack_end(reload_, false, false);
  rowOne->pack_end(discoverShown_, false, false);
  rowOne->pack_end(count_, false, false);
  toolbar->pack_start(*rowOne, false, false);

  auto* rowTwo = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
  for (const auto scope : kCompanyScopes) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add(*makeLabel(scopeTitle(scope), AppTheme::body(10, FontWeight::semibold)));
    button->set_name(std::string("directory.scope.") + scopeTitle(scope));
    addStyleClass(*button, "scope-chip");
    button->set_size_request(-1, 30);
    button->signal_clicked().connect([this, scope] {
      // A click on the chosen chip is ignored, which spares a refilter and a render.
      if (model_->scope() != scope) model_->setScope(scope);
    });
    rowTwo->pack_start(*button, false, false);
    // Kept in the order of kCompanyScopes; renderToolbar() pairs chip and scope by index.
    scopeButtons_.push_back(button);
  }
  auto* latestRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  latestRow->pack_start(*makeSymbol("clock", 12), false, false);
  styleLabel(latestText_, AppTheme::body(9, FontWeight::bold));
  latestRow->pack_start(latestText_, false, false);
  latest_.add(*latestRow);
  latest_.set_name("directory.latestMatches");
  latest_.set_tooltip_text(
      "Matches appear every 50 companies; skills matching is used when the local model is unavailable; asks to "
      "continue every 300; excludes applied jobs");
  addStyleClass(latest_, "capsule-button");
  latest_.signal_clicked().connect([this] {
    // Read at the click, so the choice between a new search and continuing does not depend on when
    // the button was last drawn.
    const bool continuing = service_->canContinueLatestSearch();
    spawnHolding(service_, service_->searchLatestJobs(continuing, std::nullopt));
  });
  rowTwo->pack_end(latest_, false, false);
  auto* editRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  editRow->pack_start(*makeSymbol("slider.horizontal.3", 12), false, false);
  editRow->pack_start(*makeLabel("Edit roles & skills", AppTheme::body(9, FontWeight::bold), "ink"), false, false);
  editRoles_.add(*editRow);
  editRoles_.set_name("directory.editRoles");
  editRoles_.set_tooltip_text("Change the target roles used for Latest Jobs");
  addStyleClass(editRoles_, "scope-chip");
  editRoles_.signal_clicked().connect([this] { showRolesEditor(); });
  rowTwo->pack_end(editRoles_, false, false);
  toolbar->pack_start(*rowTwo, false, false);
  return toolbar;
}

// Puts the three states into one stack under the names loading, failure and content.
// renderStates() switches by these names and stateName() returns them, so they must match.
Gtk::Widget* CompanyDirectoryPage::buildStates() {
  states_.set_name("directory.states");
  // Loading.
  auto* loading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  loading->set_valign(Gtk::ALIGN_CENTER);
  loading->set_halign(Gtk::ALIGN_CENTER);
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->start();
  loading->pack_start(*spinner, false, false);
  loading->pack_start(*makeLabel("Building your company atlas…", AppTheme::body(12, FontWeight::semibold), "ink"),
                      false, false);
  loading->pack_start(
      *makeLabel("Loading live hiring counts, H-1B sponsors, YC companies, and Greenhouse boards.", AppTheme::body(10),
                 "muted-ink"),
      false, false);
  states_.add(*loading, "loading");

  // Failure.
  auto* failure = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  failure->set_valign(Gtk::ALIGN_CENTER);
  failure->set_halign(Gtk::ALIGN_CENTER);
  failure->pack_start(*makeSymbol("exclamationmark.triangle.fill", 24), false, false);
  failure->pack_start(*makeLabel("Company directory could not load", AppTheme::display(18, FontWeight::semibold), "ink"),
                      false, false);
  styleLabel(failureMessage_, AppTheme::body(10), "muted-ink");
  failureMessage_.set_name("directory.failureMessage");
  failureMessage_.set_justify(Gtk::JUSTIFY_CENTER);
  failureMessage_.set_line_wrap(true);
  failureMessage_.set_max_width_chars(60);
  failure->pack_start(failureMessage_, false, false);
  auto* retry = Gtk::make_managed<Gtk::Button>("Try again");
  retry->set_name("directory.tryAgain");
  retry->set_halign(Gtk::ALIGN_CENTER);
  addStyleClass(*retry, "auto-apply-start");
  retry->signal_clicked().connect([this] { spawnHolding(service_, service_->refreshCompanyDirectory()); });
  failure->pack_start(*retry, false, false);
  states_.add(*failure, "failure");

  // Content.
  contentScroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  startingSet_.set_name("directory.startingSet");
  startingSet_.set_margin_start(22);
  startingSet_.set_margin_end(22);
  startingSet_.set_margin_top(18);
  startingSet_.set_margin_bottom(20);
  // renderStartingSet() decides the visibility; the constructor's show_all() must not.
  startingSet_.set_no_show_all(true);
  content->pack_start(startingSet_, false, false);

  auto* columns = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  columns->set_margin_start(22);
  columns->set_margin_end(22);
  columns->set_margin_top(9);
  columns->set_margin_bottom(9);
  // Width 0 means no fixed width: the COMPANY heading takes the space that is left. The alignment
  // is set again here because spacedLabel() has already aligned the text to the left.
  const auto column = [](const char* title, int width, bool trailing) {
    auto* label = spacedLabel(title, AppTheme::body(8, FontWeight::bold), "muted-ink", 1.25);
    if (width > 0) label->set_size_request(width, -1);
    label->set_xalign(trailing ? 1 : 0);
    return label;
  };
  columns->pack_start(*column("RANK", 44, false), false, false);
  columns->pack_start(*column("COMPANY", 0, false), true, true);
  columns->pack_start(*column("HIRING SYSTEM", 126, false), false, false);
  columns->pack_start(*column("OPEN ROLES", 86, true), false, false);
  columns->pack_start(*column("ACTIONS", 68, true), false, false);
  content->pack_start(*columns, false, false);

  table_ = Gtk::make_managed<CompanyTable>(*this);
  content->pack_start(*table_, false, false);

  emptyState_.set_name("directory.empty");
  emptyState_.set_margin_top(70);
  emptyState_.set_margin_bottom(70);
  emptyState_.pack_start(*makeSymbol("building.2", 24), false, false);
  emptyState_.pack_start(*makeLabel("No matching companies", AppTheme::body(12, FontWeight::semibold), "ink"), false,
                         false);
  emptyState_.pack_start(
      *makeLabel("Try another company name or switch the filter.", AppTheme::body(10), "muted-ink"), false, false);
  emptyState_.set_no_show_all(true);
  content->pack_start(emptyState_, false, false);

  auto* credit = makeWrappedLabel(
      "Company, H-1B sponsor, YC and open-role data: the open company-data commons (CC BY 4.0). Greenhouse boards: "
      "the open job-board index. Company pages open inside Tavix.",
      AppTheme::body(9), "muted-ink", 120);
  credit->set_margin_top(20);
  credit->set_margin_bottom(20);
  credit->set_justify(Gtk::JUSTIFY_CENTER);
  content->pack_start(*credit, false, false);

  contentScroller_.add(*content);
  // The starting set and the headings sit above the table in the same scrolled content, so the
  // table works out its own offset when it lays out rows.
  table_->attach(contentScroller_);
  states_.add(contentScroller_, "content");
  return &states_;
}

// Changes are announced before the values are stored, so rendering at once would show the old
// state. Waiting for an idle turn also folds a burst of changes into one render: the first
// connects the callback, the rest return here.
void CompanyDirectoryPage::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    // False removes the idle source, so the connection no longer counts as connected and the next
    // change can schedule again.
    return false;
  });
}

void CompanyDirectoryPage::render() {
  pendingRender_.disconnect();
  renderHeader();
  renderToolbar();
  renderStatus();
  renderStates();
}

void CompanyDirectoryPage::renderHeader() {
  for (auto* child : metrics_.get_children()) {
    metrics_.remove(*child);
    delete child;
  }
  const auto& summary = service_->companyDirectorySummary.get();
  // Without a summary the header shows no figures; the old ones are already removed.
  if (!summary) return;
  const std::pair<std::string, const char*> figures[] = {
      {groupedNumber(summary->shown), "EMPLOYERS"},
      {groupedNumber(summary->greenhouse), "GREENHOUSE"},
      {groupedNumber(summary->h1bSponsors), "H-1B SPONSORS"},
      {groupedNumber(summary->ycCompanies), "YC COMPANIES"},
      {compactNumber(summary->openJobs), "OPEN ROLES"},
  };
  for (const auto& [value, label] : figures) {
    auto* metric = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
    auto* figure = makeLabel(value, AppTheme::display(22, FontWeight::semibold), "white-text");
    figure->set_xalign(0);
    metric->pack_start(*figure, false, false);
    metric->pack_start(*spacedLabel(label, AppTheme::body(8, FontWeight::bold), "white-54", 1.1), false, false);
    metrics_.pack_start(*metric, false, false);
  }
  metrics_.show_all();
}

void CompanyDirectoryPage::renderToolbar() {
  const auto& model = *model_;
  // Setting the text moves the cursor, so the entry is left alone while it already matches the
  // query, as it does during typing.
  if (search_.get_text() != model.query()) {
    updatingSearch_ = true;
    search_.set_text(model.query());
    updatingSearch_ = false;
  }
  clear_.set_visible(!model.query().empty());
  const auto& filtered = model.filteredCompanies();
  count_.set_text(std::to_string(filtered.size()) + " shown");
  const auto& run = service_->pipeline.get();
  const bool discovering = isDiscovering(run);
  discoverShownText_.set_text(discovering ? "Discovering…" : "Discover shown");
  discoverShownSpinner_.set_visible(discovering);
  if (discovering) discoverShownSpinner_.start();
  discoverShownIcon_.set_visible(!discovering);
  // A running pipeline of whatever kind blocks the button, while the label and spinner above
  // change only for a discovery. A null run counts as not running.
  discoverShown_.set_sensitive(!filtered.empty() && !(run && run->isRunning()));
  reload_.set_sensitive(!service_->isCompanyDirectoryLoading.get());
  for (std::size_t i = 0; i < scopeButtons_.size(); ++i) {
    setStyleClass(*scopeButtons_[i], "selected", kCompanyScopes[i] == model.scope());
  }
  const auto latest = tavix::latestMatchesButton(service_->latestSearchRunning(), service_->canContinueLatestSearch());
  latestText_.set_text(latest.text);
  latest_.set_sensitive(!latest.disabled);
}

// Rebuilds the line from scratch on each render: discoveryStatusLine() picks the kind and the
// texts, and this method only draws them. The kind none hides the block and drops its requested
// height.
void CompanyDirectoryPage::renderStatus() {
  const auto line = discoveryStatusLine(service_->pipeline.get(), model_->discoveryError.get(),
                                        service_->pipelineMessage.get(), service_->dailyDiscoveryStatus.get(),
                                        model_->filteredCompanies().size(), model_->discoveryScopeLabel());
  status_.clear();
  for (const char* kind : {"status-band", "status-paper"}) status_.get_style_context()->remove_class(kind);
  status_.set_margin_start(0);
  using Kind = DiscoveryStatusLine::Kind;
  if (line.kind == Kind::none) {
    status_.set_size_request(-1, -1);
    status_.hide();
    return;
  }
  // The block is reused, so the background class of the last kind has to go before a new one is
  // added.
  status_.get_style_context()->remove_class("paper");
  status_.get_style_context()->remove_class("signal-soft");
  const auto padded = [](Gtk::Widget* widget, bool first) {
    if (first) widget->set_margin_start(22);
    return widget;
  };
  switch (line.kind) {
    case Kind::running: {
      addStyleClass(status_, "signal-soft");
      status_.set_size_request(-1, 34);
      auto* spinner = Gtk::make_managed<Gtk::Spinner>();
      spinner->start();
      status_.append(padded(spinner, true));
      auto* text = makeLabel(line.text, AppTheme::body(9, FontWeight::semibold), "ink");
      text->set_ellipsize(Pango::ELLIPSIZE_END);
      status_.append(text);
      break;
    }
    case Kind::message: {
      status_.get_style_context()->remove_class("signal-soft");
      addStyleClass(status_, "paper");
      status_.set_size_request(-1, 32);
      auto* icon = makeSymbol(line.isError ? "exclamationmark.circle.fill" : "checkmark.circle.fill", 12);
      addStyleClass(*icon, line.isError ? "coral-text" : "ink");
      status_.append(padded(icon, true));
      auto* text = makeLabel(line.text, AppTheme::body(9, FontWeight::semibold), line.isError ? "coral-text" : "ink");
      text->set_name("directory.statusMessage");
      text->set_ellipsize(Pango::ELLIPSIZE_END);
      status_.append(text);
      break;
    }
    case Kind::schedule: {
      status_.get_style_context()->remove_class("signal-soft");
      addStyleClass(status_, "paper");
      // Taller than the other two kinds, with room for the roles under the schedule text.
      status_.set_size_request(-1, 42);
      auto* icon = makeSymbol(line.schedulerOn ? "checkmark.circle.fill" : "exclamationmark.circle.fill", 14);
      addStyleClass(*icon, line.schedulerOn ? "ink" : "coral-text");
      status_.append(padded(icon, true));
      auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
      column->set_valign(Gtk::ALIGN_CENTER);
      column->pack_start(*spacedLabel(line.text, AppTheme::body(8, FontWeight::bold), "ink", 0.65), false, false);
      if (!line.rolesLine.empty()) {
        auto* roles = makeLabel(line.rolesLine, AppTheme::body(8, FontWeight::medium), "muted-ink");
        roles->set_xalign(0);
        roles->set_ellipsize(Pango::ELLIPSIZE_END);
        column->pack_start(*roles, false, false);
      }
      status_.append(column, true, true);
      auto* last = makeLabel(line.lastRun, AppTheme::body(8, FontWeight::bold), "muted-ink");
      last->set_margin_end(22);
      status_.appendAtEnd(last);
      break;
    }
    // Already returned above; the case keeps the switch complete for the enum.
    case Kind::none: break;
  }
  // The block is kept out of show_all: its children are shown here, the block by its kind.
  for (auto* child : status_.get_children()) child->show_all();
  status_.show();
}

// Walks the block depth first and joins the label texts with " | ", so a schedule line reads as
// its text, its roles if there are any, and its last run. A hidden block gives an empty result.
std::string CompanyDirectoryPage::statusText() const {
  std::string text;
  // A std::function, because the lambda has to call itself by name.
  std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) text += (text.empty() ? "" : " | ") + label->get_text();
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
      for (auto* child : container->get_children()) collect(*child);
    }
  };
  if (status_.get_visible()) collect(const_cast<RebuiltBox&>(status_));
  return text;
}

std::string CompanyDirectoryPage::stateName() const { return states_.get_visible_child_name(); }

// Loading and failure replace the content only while there are no companies; with a list already
// there, a refresh or its error leaves it on screen. Loading is tested first, so an old message
// does not cover a retry. An empty list with neither falls through to the content and its empty
// note.
void CompanyDirectoryPage::renderStates() {
  const bool empty = service_->companies->empty();
  if (service_->isCompanyDirectoryLoading.get() && empty) {
    states_.set_visible_child("loading");
    return;
  }
  if (const auto& message = service_->companyDirectoryMessage.get(); message && empty) {
    failureMessage_.set_text(*message);
    states_.set_visible_child("failure");
    return;
  }
  states_.set_visible_child("content");
  renderStartingSet();
  const auto& run = service_->pipeline.get();
  // Hands over the address of the model's own list, which stays the same object through refilters.
  // The flag turns off the rows' discover buttons while a pipeline is running.
  table_->setRows(&model_->filteredCompanies(), model_->savedSlugs(), run && run->isRunning());
  emptyState_.set_visible(model_->filteredCompanies().empty());
  for (auto* child : emptyState_.get_children()) child->show();
}

// Shows the featured cards only on the untouched page: no search text, all companies in scope and
// at least one card. The cards are rebuilt only when the slugs, the names or their order change,
// so otherwise the strip keeps its scroll position.
void CompanyDirectoryPage::renderStartingSet() {
  const auto& featured = model_->featuredCompanies();
  const bool shown = model_->query().empty() && model_->scope() == CompanyScope::all && !featured.empty();
  startingSet_.set_visible(shown);
  if (!shown) return;
  std::string key;
  for (const auto* company : featured) key += company->slug + '\n' + company->name + '\n';
  if (key == startingSetKey_) return;
  startingSetKey_ = key;
  startingSet_.clear();
  startingSet_.append(spacedLabel("YOUR STARTING SET", AppTheme::body(9, FontWeight::bold), "muted-ink", 1.5));
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  scroller->set_overlay_scrolling(true);
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 9);
  for (const auto* company : featured) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("directory.featured");
    button->set_relief(Gtk::RELIEF_NONE);
    addStyleClass(*button, "plain-button");
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    addStyleClass(*card, "directory-card");
    card->set_size_request(164 - 28, 128 - 28);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    top->pack_start(*companyMark(*company), false, false);
    auto* arrow = makeSymbol("arrow.up.right", 10);
    arrow->set_valign(Gtk::ALIGN_START);
    top->pack_end(*arrow, false, false);
    card->pack_start(*top, false, false);
    auto* name = makeLabel(company->name, AppTheme::body(12, FontWeight::semibold), "ink");
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_max_width_chars(16);
    card->pack_start(*name, false, false);
    auto* roles = makeLabel(cardOpenRoles(*company), AppTheme::body(9), "muted-ink");
    roles->set_xalign(0);
    card->pack_start(*roles, false, false);
    auto* tag = featuredTag(*company);
    tag->set_halign(Gtk::ALIGN_START);
    card->pack_start(*tag, false, false);
    button->add(*card);
    button->set_tooltip_text("Open " + company->name + " careers");
    // The address is copied, because the company pointer goes stale once the directory is
    // replaced.
    button->signal_clicked().connect([this, url = company->careersURL] {
      if (openCompany_) openCompany_(url);
    });
    line->pack_start(*button, false, false);
  }
  scroller->add(*line);
  scroller->set_size_request(-1, 140);
  startingSet_.append(scroller);
  // The set is kept out of show_all: its children are shown here, the set by the test above.
  for (auto* child : startingSet_.get_children()) child->show_all();
}

void CompanyDirectoryPage::showRolesEditor() {
  if (rolesWindow_) {
    // Only one editor window is open at a time; a second click brings it forward.
    rolesWindow_->present();
    return;
  }
  const auto& status = service_->dailyDiscoveryStatus.get();
  // A missing status, or one without roles, opens the editor with an empty list.
  std::vector<std::string> roles = status && status->targetRoles ? *status->targetRoles : std::vector<std::string>{};
  rolesWindow_ = std::make_unique<Gtk::Window>();
  auto& window = *rolesWindow_;
  window.set_name("discovery.rolesWindow");
  window.set_title("Target roles & skills");
  window.set_modal(true);
  window.set_resizable(false);
  window.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  window.set_default_size(DiscoveryRolesEditor::kWidth, DiscoveryRolesEditor::kHeight);
  // get_toplevel() returns the topmost widget, which is not a window while the page stands outside
  // one, so the type and the toplevel flag are both checked.
  if (auto* parent = dynamic_cast<Gtk::Window*>(get_toplevel()); parent && parent->get_is_toplevel()) {
    window.set_transient_for(*parent);
    window.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  }
  addStyleClass(window, "canvas");
  // Managed, so the window deletes the editor; rolesEditor_ is a plain pointer and has to be
  // cleared when the window goes.
  rolesEditor_ = Gtk::make_managed<DiscoveryRolesEditor>(service_, std::move(roles), [this] { closeRolesEditor(); });
  window.add(*rolesEditor_);
  window.signal_delete_event().connect([this](GdkEventAny*) {
    closeRolesEditor();
    // True stops GTK from destroying the window itself, which closeRolesEditor() already takes
    // care of.
    return true;
  });
  window.show_all();
}

void CompanyDirectoryPage::closeRolesEditor() {
  // A second close, for example from both the editor and the window frame, finds no window and
  // does nothing.
  if (!rolesWindow_) return;
  if (rolesEditor_) rolesEditor_->state().forgetDismiss();
  rolesEditor_ = nullptr;
  rolesWindow_->hide();
  // Deleted on the next turn: the close may come from a button inside the window.
  auto* window = rolesWindow_.release();
  // The release() above left rolesWindow_ empty, so a new editor can open before the old window is
  // deleted.
  Glib::signal_idle().connect_once([window] { delete window; });
}

}  // namespace tavix
