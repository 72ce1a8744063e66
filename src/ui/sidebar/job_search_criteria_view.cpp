#include "ui/sidebar/job_search_criteria_view.h"

#include <algorithm>

#include "cloud/hosted_account_model.h"
#include "service/desktop_service.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {

void cardStyled(Gtk::Widget& widget, const ThemeFont& font, const char* colourClass = nullptr) {
  widget.get_style_context()->add_class(AppTheme::fontClass(font));
  if (colourClass) widget.get_style_context()->add_class(colourClass);
}

void cardLeading(Gtk::Label& label, bool wrap = true) {
  label.set_xalign(0);
  label.set_halign(Gtk::ALIGN_START);
  label.set_line_wrap(wrap);
}

Gtk::Label* cardCaption(const std::string& text) {
  auto* label = makeLabel(text, AppTheme::body(11, FontWeight::semibold), "ink");
  cardLeading(*label);
  return label;
}

// A multi-line editor on the pale signal background.
Gtk::Widget* cardFramedText(Gtk::TextView& view, int height) {
  view.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  view.set_border_width(8);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_size_request(-1, height);
  scroller->get_style_context()->add_class("signal-soft");
  scroller->add(view);
  return scroller;
}

std::string cardText(const Gtk::TextView& view) { return view.get_buffer()->get_text(); }

bool cardListHas(const std::vector<std::string>& list, const char* name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

JobSearchCriteriaView::JobSearchCriteriaView(std::shared_ptr<DesktopService> service, std::function<void()> onSearch,
                                             PrepareJobs prepareGPTJobs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 7),
      service_(std::move(service)),
      onSearch_(std::move(onSearch)),
      prepareGPTJobs_(std::move(prepareGPTJobs)) {
  set_name("jobs.criteria");
  seenRunning_ = service_->latestSearchRunning();

  // The summary of the saved search; it opens the details.
  summary_.set_name("jobs.searchDetails");
  summary_.set_relief(Gtk::RELIEF_NONE);
  summary_.get_style_context()->add_class("plain-button");
  summary_.set_tooltip_text("Show selected roles, skills, priority companies and remote preferences");
  auto* summaryRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  summaryLabel_.set_name("jobs.summary");
  cardStyled(summaryLabel_, AppTheme::body(12, FontWeight::semibold), "ink");
  summaryLabel_.set_xalign(0);
  summaryLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
  summaryRow->pack_start(summaryLabel_, true, true);
  summaryRow->pack_end(*makeSymbol("chevron.right", 8), false, false);
  summaryRow->set_size_request(-1, 20);
  summary_.add(*summaryRow);
  // The button is kept out of show_all, so its content is shown here and the button alone follows the roles.
  summaryRow->show_all();
  summary_.signal_clicked().connect([this] {
    renderDetails();
    details_.show_all();
    details_.popup();
  });
  summary_.set_no_show_all(true);
  pack_start(summary_, false, false);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  edit_.set_name("jobs.edit-search");
  edit_.set_relief(Gtk::RELIEF_NONE);
  edit_.get_style_context()->add_class("signal-soft");
  edit_.get_style_context()->add_class("criteria-button");
  auto* editRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
  editRow->set_halign(Gtk::ALIGN_CENTER);
  editRow->pack_start(*makeSymbol("slider.horizontal.3", 11), false, false);
  editLabel_.set_name("jobs.editTitle");
  cardStyled(editLabel_, AppTheme::body(11, FontWeight::semibold), "signal-text");
  editRow->pack_start(editLabel_, false, false);
  edit_.add(*editRow);
  edit_.set_size_request(-1, 32);
  edit_.signal_clicked().connect([this] { openEditor(); });
  buttons->pack_start(edit_, true, true);

  start_.set_name("searchLatestJobs");
  start_.get_style_context()->add_class("primary-button");
  start_.get_style_context()->add_class("criteria-button");
  auto* startRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
  startRow->set_halign(Gtk::ALIGN_CENTER);
  startIcon_.set_pixel_size(11);
  startRow->pack_start(startIcon_, false, false);
  startLabel_.set_name("jobs.startTitle");
  cardStyled(startLabel_, AppTheme::body(11, FontWeight::bold), "white-text");
  startRow->pack_start(startLabel_, false, false);
  start_.add(*startRow);
  start_.set_size_request(-1, 32);
  start_.signal_clicked().connect([this] { startOrStop(); });
  start_.set_no_show_all(true);
  buttons->pack_start(start_, true, true);

  // The GPT job search, shown while there are roles to search for.
  gpt_.set_name("jobs.gptSearch");
  gpt_.set_relief(Gtk::RELIEF_NONE);
  gpt_.set_tooltip_text("Search with GPT");
  gpt_.get_accessible()->set_name("Search with GPT");
  gpt_.get_style_context()->add_class("queue-filter-menu");
  auto* gptRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
  gptRow->pack_start(*makeSymbol("sparkle.magnifyingglass", 11), false, false);
  gptRow->pack_start(*makeLabel("GPT", AppTheme::body(11, FontWeight::semibold), "ink"), false, false);
  gpt_.add(*gptRow);
  gptRow->show_all();
  gpt_.set_size_request(-1, 32);
  gpt_.set_no_show_all(true);
  gpt_.signal_clicked().connect([this] { openGPTSearch(); });
  buttons->pack_start(gpt_, false, false);
  pack_start(*buttons, false, false);
  for (auto* child : buttons->get_children()) {
    if (child != &start_ && child != &gpt_) child->show_all();
  }
  startRow->show_all();

  buildDetails();
  buildEditor();

  connections_.push_back(service_->objectWillChange().connect([this] { scheduleRender(); }));
  connections_.push_back(HostedAccountModel::shared().objectWillChange().connect([this] { scheduleRender(); }));
  render();
}

JobSearchCriteriaView::~JobSearchCriteriaView() {
  for (auto& connection : connections_) connection.disconnect();
  if (gptWindow_) {
    gptWindow_->hide();
    gptWindow_.reset();
  }
  pendingRender_.disconnect();
  if (policyTask_) policyTask_->cancel();
  if (editorPolicyTask_) editorPolicyTask_->cancel();
}

void JobSearchCriteriaView::on_map() {
  Gtk::Box::on_map();
  // The catalog's policy, asked for each time the card comes on screen.
  policyTask_ = spawn([](std::shared_ptr<DesktopService> service) -> Task<void> {
    co_await service->loadCatalogSearchPolicy();
  }(service_));
}

void JobSearchCriteriaView::on_unmap() {
  if (policyTask_) policyTask_->cancel();
  Gtk::Box::on_unmap();
}

void JobSearchCriteriaView::buildDetails() {
  details_.set_name("jobs.searchDetailsPopover");
  details_.set_relative_to(summary_);
  details_.set_modal(true);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  box->set_border_width(16);
  box->set_size_request(320, -1);
  auto* title = makeLabel("Selected roles & search details", AppTheme::body(13, FontWeight::bold), "ink");
  cardLeading(*title);
  box->pack_start(*title, false, false);
  box->pack_start(detailsRoles_, false, false);
  auto* usOnly = makeLabel("United States only \u00b7 U.S. remote included", AppTheme::body(10), "muted-ink");
  usOnly->set_name("jobs.us-only-summary");
  cardLeading(*usOnly);
  box->pack_start(*usOnly, false, false);
  detailsCompanies_.set_name("jobs.priority-company-summary");
  cardStyled(detailsCompanies_, AppTheme::body(10), "signal-text");
  cardLeading(detailsCompanies_);
  detailsCompanies_.set_no_show_all(true);
  box->pack_start(detailsCompanies_, false, false);
  detailsSkills_.set_name("jobs.selected-skills");
  cardStyled(detailsSkills_, AppTheme::body(10), "signal-text");
  cardLeading(detailsSkills_);
  detailsSkills_.set_max_width_chars(40);
  detailsSkills_.set_no_show_all(true);
  box->pack_start(detailsSkills_, false, false);
  details_.add(*box);
}

void JobSearchCriteriaView::buildEditor() {
  editor_.set_name("jobs.searchEditor");
  editor_.set_relative_to(*this);
  editor_.set_position(Gtk::POS_RIGHT);
  editor_.set_modal(true);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  box->set_border_width(20);
  box->set_size_request(340, -1);

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  cardStyled(editorTitle_, AppTheme::display(22), "ink");
  cardLeading(editorTitle_, false);
  header->pack_start(editorTitle_, true, true);
  auto* close = Gtk::make_managed<Gtk::Button>();
  close->set_name("jobs.closeSearchSetup");
  close->set_relief(Gtk::RELIEF_NONE);
  close->get_style_context()->add_class("plain-button");
  close->add(*makeSymbol("xmark", 12));
  close->get_accessible()->set_name("Close search setup");
  close->signal_clicked().connect([this] { editor_.popdown(); });
  header->pack_end(*close, false, false);
  box->pack_start(*header, false, false);

  auto* rolesLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  cardStyled(rolesCaption_, AppTheme::body(11, FontWeight::semibold), "ink");
  cardLeading(rolesCaption_, false);
  rolesLine->pack_start(rolesCaption_, true, true);
  suggestions_.set_name("jobs.suggested-roles");
  suggestions_.set_label("Suggested roles");
  suggestions_.set_popup(suggestionsMenu_);
  suggestions_.set_no_show_all(true);
  rolesLine->pack_end(suggestions_, false, false);
  box->pack_start(*rolesLine, false, false);

  cardStyled(policyPlaceholder_, AppTheme::body(10), "muted-ink");
  cardLeading(policyPlaceholder_);
  policyPlaceholder_.set_max_width_chars(44);
  policyPlaceholder_.set_no_show_all(true);
  box->pack_start(policyPlaceholder_, false, false);

  roles_.set_name("jobs.target-roles");
  roles_.get_accessible()->set_name("Target roles");
  roles_.get_accessible()->set_description("Enter one role per line");
  cardStyled(roles_, AppTheme::body(12));
  box->pack_start(*cardFramedText(roles_, 120), false, false);
  roles_.get_buffer()->signal_changed().connect([this] {
    if (!fillingEditor_) renderEditor();
  });
  cardStyled(overLimit_, AppTheme::body(11), "muted-ink");
  cardLeading(overLimit_);
  overLimit_.set_name("jobs.roleLimitNote");
  overLimit_.set_no_show_all(true);
  box->pack_start(overLimit_, false, false);

  skillsSection_.pack_start(*cardCaption("Skills \u00b7 optional"), false, false);
  skills_.set_name("jobs.skill-keywords");
  skills_.set_placeholder_text("Python, SQL, AWS");
  skills_.get_accessible()->set_name("Skill keywords");
  cardStyled(skills_, AppTheme::body(12));
  skillsSection_.pack_start(skills_, false, false);
  for (auto* child : skillsSection_.get_children()) child->show_all();
  skillsSection_.set_no_show_all(true);
  box->pack_start(skillsSection_, false, false);

  companiesSection_.pack_start(*cardCaption("Priority companies \u00b7 optional, one per line"), false, false);
  companies_.set_name("jobs.priority-companies");
  companies_.get_accessible()->set_name("Priority companies");
  cardStyled(companies_, AppTheme::body(11));
  companiesSection_.pack_start(*cardFramedText(companies_, 75), false, false);
  for (auto* child : companiesSection_.get_children()) child->show_all();
  companiesSection_.set_no_show_all(true);
  box->pack_start(companiesSection_, false, false);

  location_.set_name("jobs.location");
  location_.set_placeholder_text("City or state");
  location_.get_accessible()->set_name("Job location");
  location_.set_no_show_all(true);
  box->pack_start(location_, false, false);
  workplace_.set_name("jobs.workplace");
  workplace_.get_accessible()->set_name("Workplace");
  workplace_.set_no_show_all(true);
  box->pack_start(workplace_, false, false);
  postedWithin_.set_name("jobs.postedWithin");
  postedWithin_.get_accessible()->set_name("Posted within");
  postedWithin_.set_no_show_all(true);
  workplace_.signal_changed().connect([this] {
    if (!fillingEditor_) workModeDraft_ = workplace_.get_active_id();
  });
  postedWithin_.signal_changed().connect([this] {
    if (fillingEditor_) return;
    const std::string id = postedWithin_.get_active_id();
    daysDraft_ = id.empty() ? std::nullopt : std::optional<std::int64_t>(std::stoll(id));
  });
  box->pack_start(postedWithin_, false, false);

  save_.set_name("jobs.save-search");
  save_.get_style_context()->add_class("primary-button");
  save_.signal_clicked().connect([this] { save(); });
  box->pack_start(save_, false, false);

  editor_.add(*box);
  box->show_all();
  editor_.signal_closed().connect([this] {
    if (editorPolicyTask_) editorPolicyTask_->cancel();
  });
}

std::vector<std::string> JobSearchCriteriaView::draftRoles() const { return DesktopService::searchTerms(cardText(roles_)); }

search_criteria::Drafts JobSearchCriteriaView::editedDrafts() const {
  search_criteria::Drafts drafts;
  drafts.roles = cardText(roles_);
  drafts.skills = skills_.get_text();
  drafts.companies = cardText(companies_);
  drafts.location = location_.get_text();
  drafts.workMode = workModeDraft_;
  drafts.days = daysDraft_;
  return drafts;
}

void JobSearchCriteriaView::setEditedDrafts(const search_criteria::Drafts& drafts) {
  fillingEditor_ = true;
  roles_.get_buffer()->set_text(drafts.roles);
  skills_.set_text(drafts.skills);
  companies_.get_buffer()->set_text(drafts.companies);
  location_.set_text(drafts.location);
  workModeDraft_ = drafts.workMode;
  daysDraft_ = drafts.days;
  shownPolicy_.reset();  // the pickers are chosen again from the new drafts
  fillingEditor_ = false;
  renderEditor();
}

void JobSearchCriteriaView::openEditor() {
  // The editor always starts from what the service holds.
  search_criteria::Drafts drafts;
  drafts.roles = service_->searchRolesDraft.get();
  drafts.skills = service_->searchSkillsDraft.get();
  drafts.companies = service_->searchCompaniesDraft.get();
  drafts.location = service_->searchLocationDraft.get();
  drafts.workMode = service_->searchWorkModeDraft.get();
  drafts.days = service_->searchDaysDraft.get();
  setEditedDrafts(drafts);
  editor_.popup();
  editorPolicyTask_ = spawn([](std::shared_ptr<DesktopService> service) -> Task<void> {
    co_await service->loadCatalogSearchPolicy();
  }(service_));
}

void JobSearchCriteriaView::save() {
  const search_criteria::Drafts drafts = search_criteria::savedDrafts(editedDrafts());
  service_->searchRolesDraft = drafts.roles;
  service_->searchSkillsDraft = drafts.skills;
  service_->searchCompaniesDraft = drafts.companies;
  service_->searchLocationDraft = drafts.location;
  service_->searchWorkModeDraft = drafts.workMode;
  service_->searchDaysDraft = drafts.days;
  service_->saveSearchPreferences();
  editor_.popdown();
}

void JobSearchCriteriaView::startOrStop() {
  if (!service_->latestSearchRunning()) {
    if (onSearch_) onSearch_();
    return;
  }
  // "Stopping…" until the search ends; a stop that did not work (the service reports an error)
  // gives the button back at once.
  stopRequested_ = true;
  service_->stopLatestJobSearch();
  if (service_->latestJobSearchError.get()) stopRequested_ = false;
  render();
}

void JobSearchCriteriaView::addSuggestion(const std::string& suggestion) {
  if (!service_->catalogSearchPolicy.get()) return;
  if (auto text = search_criteria::addingSuggestion(cardText(roles_), suggestion, *service_->catalogSearchPolicy.get())) {
    roles_.get_buffer()->set_text(*text);
  }
}

void JobSearchCriteriaView::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void JobSearchCriteriaView::render() {
  const bool running = service_->latestSearchRunning();
  // A search that ended releases a stop that was asked for.
  if (seenRunning_ != running) {
    seenRunning_ = running;
    if (!running) stopRequested_ = false;
  }
  const auto roles = DesktopService::searchTerms(service_->searchRolesDraft.get());
  summary_.set_visible(!roles.empty());
  summaryLabel_.set_text(search_criteria::summaryLine(roles.size()));
  editLabel_.set_text(search_criteria::editTitle(roles.size()));
  edit_.set_sensitive(!running);
  gpt_.set_visible(!roles.empty());
  gpt_.set_sensitive(!running && !service_->isStartingLatestSearch.get());
  const auto button = search_criteria::startButton(roles.size(), running, service_->isStartingLatestSearch.get(), stopRequested_,
                                  HostedAccountModel::shared().connected.get());
  start_.set_visible(button.visible);
  start_.set_sensitive(button.enabled);
  startLabel_.set_text(button.title);
  startIcon_.set_from_icon_name(AppTheme::symbol(button.icon), Gtk::ICON_SIZE_BUTTON);
  startIcon_.set_pixel_size(11);
  if (details_.get_visible()) renderDetails();
  if (editor_.get_visible() || shownPolicy_ != service_->catalogSearchPolicy.get()) renderEditor();
}

void JobSearchCriteriaView::openGPTSearch() {
  if (gptWindow_) {
    gptWindow_->present();
    return;
  }
  gptWindow_ = std::make_unique<Gtk::Window>();
  auto& window = *gptWindow_;
  window.set_name("jobs.gptSearchWindow");
  window.set_title("GPT job search");
  window.set_modal(true);
  window.set_resizable(false);
  window.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  if (auto* parent = dynamic_cast<Gtk::Window*>(get_toplevel()); parent && parent->get_is_toplevel()) {
    window.set_transient_for(*parent);
    window.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  }
  window.get_style_context()->add_class("canvas");
  gptSheet_ = Gtk::make_managed<GPTJobSearchSheet>(service_, prepareGPTJobs_, [this] { closeGPTSearch(); });
  window.add(*gptSheet_);
  window.signal_delete_event().connect([this](GdkEventAny*) {
    closeGPTSearch();
    return true;
  });
  window.show_all();
}

void JobSearchCriteriaView::closeGPTSearch() {
  if (!gptWindow_) return;
  gptSheet_ = nullptr;
  gptWindow_->hide();
  // Deleted on the next turn: the close comes from a button of the sheet. Deleting the sheet
  // cancels a search still running.
  auto* window = gptWindow_.release();
  Glib::signal_idle().connect_once([window] { delete window; });
}

void JobSearchCriteriaView::renderDetails() {
  const auto roles = DesktopService::searchTerms(service_->searchRolesDraft.get());
  detailsRoles_.setRoles(roles);
  const auto companies = DesktopService::searchTerms(service_->searchCompaniesDraft.get());
  detailsCompanies_.set_visible(!companies.empty());
  detailsCompanies_.set_text(search_criteria::priorityCompaniesLine(companies.size()));
  const auto skills = DesktopService::searchTerms(service_->searchSkillsDraft.get());
  detailsSkills_.set_visible(!skills.empty());
  detailsSkills_.set_text(search_criteria::skillsLine(skills));
}

void JobSearchCriteriaView::renderEditor() {
  const auto& policy = service_->catalogSearchPolicy.get();
  const bool running = service_->latestSearchRunning();
  const std::int64_t limit = search_criteria::roleLimit(policy);
  const auto filters = search_criteria::enabledFilters(policy);
  const std::size_t count = draftRoles().size();

  editorTitle_.set_text(policy ? policy->title : search_criteria::kDefaultTitle);
  rolesCaption_.set_text("Target roles \u00b7 up to " + std::to_string(limit));
  suggestions_.set_visible(policy && !policy->roleSuggestions.empty());
  suggestions_.set_sensitive(search_criteria::suggestionsEnabled(count, limit, running));
  policyPlaceholder_.set_visible(policy && !policy->placeholder.empty());
  policyPlaceholder_.set_text(policy ? policy->placeholder : "");
  const auto note = search_criteria::overLimitNote(count, limit);
  overLimit_.set_visible(note.has_value());
  overLimit_.set_text(note.value_or(""));
  roles_.set_sensitive(!running);
  skillsSection_.set_visible(cardListHas(filters, "skills"));
  skills_.set_sensitive(!running);
  companiesSection_.set_visible(cardListHas(filters, "company"));
  companies_.set_sensitive(!running);
  location_.set_visible(cardListHas(filters, "location"));
  workplace_.set_visible(policy && cardListHas(filters, "work_mode"));
  postedWithin_.set_visible(policy && cardListHas(filters, "recency"));
  save_.set_sensitive(search_criteria::canSave(count, limit, running));
  renderEditorChoices();
  // The suggestions' own states follow the draft.
  for (auto* item : suggestionsMenu_.get_children()) {
    const std::string suggestion = item->get_name();
    item->set_sensitive(policy && policy->canAddSuggestion(suggestion, draftRoles()));
  }
}

void JobSearchCriteriaView::renderEditorChoices() {
  const auto& policy = service_->catalogSearchPolicy.get();
  if (shownPolicy_ == policy) return;
  shownPolicy_ = policy;
  fillingEditor_ = true;
  // A saved age above the policy's maximum comes down to it in the editor (the service keeps its
  // value until Save).
  daysDraft_ = search_criteria::clampedDays(daysDraft_, policy);
  workplace_.remove_all();
  postedWithin_.remove_all();
  for (auto* item : suggestionsMenu_.get_children()) suggestionsMenu_.remove(*item);
  if (policy) {
    for (const auto& choice : search_criteria::workplaceChoices(*policy)) workplace_.append(choice.value, choice.title);
    workplace_.set_active_id(workModeDraft_);
    for (const auto& choice : search_criteria::postingAgeChoices(*policy)) {
      postedWithin_.append(choice.value ? std::to_string(*choice.value) : std::string(), choice.title);
    }
    postedWithin_.set_active_id(daysDraft_ ? std::to_string(*daysDraft_) : std::string());
    for (const auto& suggestion : policy->roleSuggestions) {
      auto* item = Gtk::make_managed<Gtk::MenuItem>(suggestion);
      item->set_name(suggestion);
      item->signal_activate().connect([this, suggestion] { addSuggestion(suggestion); });
      suggestionsMenu_.append(*item);
    }
    suggestionsMenu_.show_all();
  }
  fillingEditor_ = false;
}

}  // namespace tavix
