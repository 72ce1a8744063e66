// Tabs: the root browser and the child tabs it owns, job selection in a tab.
#include <algorithm>

#include "browser/browser_model.h"
#include "sites/url_rules.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "service/desktop_service.h"

namespace tavix {

// This model comes first, then the children in list order. The result is a copy of the pointers,
// so a caller may change childTabs while looping over it.
std::vector<std::shared_ptr<BrowserModel>> BrowserModel::tabs() {
  std::vector<std::shared_ptr<BrowserModel>> result{shared_from_this()};
  for (const auto& child : childTabs.get()) result.push_back(child);
  return result;
}

// Falls back to this model both when no child is chosen and when activeTabID names a child that
// has left the list, so the result is never null.
std::shared_ptr<BrowserModel> BrowserModel::activeBrowser() {
  if (activeTabID.get()) {
    for (const auto& child : childTabs.get()) {
      if (child->tabID == *activeTabID.get()) return child;
    }
  }
  return shared_from_this();
}

std::string BrowserModel::tabLabel() const {
  if (isQueueJobTab && selectedJob.get()) return selectedJob.get()->displayTitle();
  return title.get();
}

// A root browser has no owner and a child may outlive its own; in both cases the lock fails and
// the model answers for itself.
std::shared_ptr<BrowserModel> BrowserModel::ownerOrSelf() {
  if (auto owner = tabOwner_.lock()) return owner;
  return shared_from_this();
}

void BrowserModel::selectTab(const std::string& id) {
  const auto all = tabs();
  // An unknown id changes nothing, so a late request for a closed tab keeps the current selection.
  if (std::none_of(all.begin(), all.end(), [&](const auto& tab) { return tab->tabID == id; })) return;
  // The root's own id is stored as nullopt: activeBrowser() searches only the children and returns
  // this model when nothing is set.
  activeTabID = id == tabID ? std::nullopt : std::optional<std::string>(id);
  // A worker window shows whichever tab is active.
  if (autoApplyWorkerWindow) {
    WebKitWebView* shown = activeBrowser()->webView();
    if (autoApplyWorkerWindow->view() != shown) autoApplyWorkerWindow->show(shown);
  }
}

void BrowserModel::attachTab(const std::shared_ptr<BrowserModel>& tab) {
  tab->tabOwner_ = weak_from_this();
  childTabs.modify([&](auto& list) { list.push_back(tab); });
  // The child's signal holds only a weak pointer to the owner. The owner already holds the child
  // through childTabs, so a strong capture would make a cycle and neither would be freed.
  std::weak_ptr<BrowserModel> owner = weak_from_this();
  tabObservations[tab->tabID] = tab->objectWillChange().connect([owner] {
    if (auto strong = owner.lock()) strong->objectWillChange().emit();
  });
  // Selection comes last because selectTab() ignores an id that is not yet in tabs().
  selectTab(tab->tabID);
}

// Opens a child tab that inherits the job, the trusted hosts and, during an embedded preparation,
// the run of the tab it came from. Without a sourceTab that is this model. Returns null, with
// nothing attached, for an empty URL, a scheme other than https, http or about, or when the local
// service is gone. A tab that does open also becomes the active one through attachTab().
std::shared_ptr<BrowserModel> BrowserModel::openTab(const std::string& url,
                                                    std::optional<PopupConfiguration> configuration,
                                                    const std::shared_ptr<BrowserModel>& sourceTab) {
  if (url.empty()) return nullptr;
  const std::string scheme = url_rules::urlScheme(url);
  if (scheme != "https" && scheme != "http" && scheme != "about") return nullptr;
  auto owner = shared_from_this();
  auto source = sourceTab ? sourceTab : owner;
  auto client = service_.lock();
  if (!client) return nullptr;
  if (configuration && embeddedScheduling) embeddedScheduling->configurePopup(*configuration, source->webView());
  // Noted before configuration is moved into makeChildTab(), so the test at the end does not read
  // a moved-from value.
  const bool fromPage = configuration.has_value();
  auto tab = makeChildTab(client, std::move(configuration), *source);
  tab->tabOwner_ = owner;
  // The run passes on only when the source has a run and this model has a preparation id;
  // otherwise the new tab starts without either value.
  if (source->preparation().embeddedRunID && preparation().embeddedPreparationID) {
    tab->preparation().embeddedRunID = source->preparation().embeddedRunID;
    tab->preparation().browserAutomationResult = source->preparation().browserAutomationResult.get();
  }
  tab->selectedJob = source->selectedJob.get();
  tab->trustedApplicationHosts = source->trustedApplicationHosts;
  tab->prepareForNavigation(url, true);
  if (const auto& job = source->selectedJob.get()) {
    const std::string description = job->fullDescription.value_or(job->description.value_or(""));
    // Decides whether the new URL's host joins the trusted hosts copied from the source. A job
    // with id "browser-7" and a blank description adds nothing; the same job with some description
    // text, or a job with id "42", adds the host.
    if (!job->id.starts_with("browser-") || nilIfBlank(std::string_view(description))) {
      tab->selectedJob = *job;
      if (auto host = url_rules::normalizedHost(url)) tab->trustedApplicationHosts.insert(*host);
    }
  }
  attachTab(tab);
  tab->address = url;
  // A tab made from a popup configuration is not loaded here; only a tab opened by the application
  // itself starts its own load.
  if (!fromPage) tab->loadURL(url);
  return tab;
}

// Keeps one queue tab per job id: a second call for the same job selects the existing tab and does
// not reopen the job, so its page stays as it was. Without a local service no child can be made,
// and the job opens in this model instead.
std::shared_ptr<BrowserModel> BrowserModel::selectJobTab(const Job& job) {
  for (const auto& child : childTabs.get()) {
    if (child->isQueueJobTab && child->selectedJob.get() && child->selectedJob.get()->id == job.id) {
      selectTab(child->tabID);
      return child;
    }
  }
  if (auto client = service_.lock()) {
    auto tab = makeChildTab(client, std::nullopt, *this);
    tab->isQueueJobTab = true;
    attachTab(tab);
    tab->open(job);
    return tab;
  }
  open(job);
  return shared_from_this();
}

// Points this model at a job. State left from the previous job is cleared before navigate(), so
// the new page does not start with the old review flags or trusted hosts.
void BrowserModel::open(const Job& job) {
  preparation().browserAutomationResult = std::nullopt;
  activeTabID = std::nullopt;
  selectedJob = job;
  std::set<std::string> hosts;
  // The set replaces the earlier hosts instead of adding to them. URLs sharing a host give one
  // entry, and a URL without a usable host gives none.
  for (const std::optional<std::string>& text : {std::optional<std::string>(job.targetURL), job.applicationURL,
                                                 std::optional<std::string>(job.url)}) {
    if (!text) continue;
    if (auto host = url_rules::normalizedHost(*text)) hosts.insert(*host);
  }
  trustedApplicationHosts = std::move(hosts);
  review().awaitingSubmissionResultUntil.reset();
  review().canConfirmApplied = false;
  resetApplicationState();
  navigate(job.targetURL);
}

TaskHandle<void> BrowserModel::runInPage(Task<void> work) { return spawn(std::move(work), pageSession_->makeChild()); }

// Work started here hangs on the tab's scope, which endTabScope() cancels, whereas runInPage ties
// its work to the current page session.
TaskHandle<void> BrowserModel::runInTab(Task<void> work) { return spawn(std::move(work), tabScope_->makeChild()); }

void BrowserModel::endTabScope() {
  tabScope_->cancel();
  for (const auto& tab : childTabs.get()) tab->endTabScope();
}

// Closes a child; the root's id is not in the list, so asking for it does nothing. Running work is
// cancelled and page messages are cut before the tab leaves the list, while the local shared_ptr
// keeps the tab alive to the end of the function.
void BrowserModel::closeTab(const std::string& id) {
  auto list = childTabs.get();
  auto found = std::find_if(list.begin(), list.end(), [&](const auto& tab) { return tab->tabID == id; });
  if (found == list.end()) return;
  std::shared_ptr<BrowserModel> tab = *found;
  tab->endTabScope();
  if (tab->preparation().preparationTask) tab->preparation().preparationTask->cancel();
  webkit_web_view_stop_loading(tab->webView());
  tab->pageMessages_.disconnect();
  if (auto observation = tabObservations.find(id); observation != tabObservations.end()) {
    observation->second.disconnect();
    tabObservations.erase(observation);
  }
  list.erase(std::find(list.begin(), list.end(), tab));
  childTabs = list;
  // Closing a tab in the background leaves the active one alone.
  if (activeTabID.get() != id) return;
  std::shared_ptr<BrowserModel> next;
  // The tab named by returnTabID comes first, and that may be the root, since tabs() includes it.
  // Otherwise the last remaining child is taken: with A, B and C open, closing B selects C. With
  // no child left the root is shown.
  for (const auto& candidate : tabs()) {
    if (tab->returnTabID && candidate->tabID == *tab->returnTabID) {
      next = candidate;
      break;
    }
  }
  if (!next) next = childTabs.get().empty() ? shared_from_this() : childTabs.get().back();
  selectTab(next->tabID);
}

// Hands the children over without stopping their pages or cancelling their work, so another model
// can take them with adoptTab(). The signals are disconnected first, so this model no longer
// passes on their changes.
std::vector<std::shared_ptr<BrowserModel>> BrowserModel::releaseChildTabs() {
  std::vector<std::shared_ptr<BrowserModel>> released = childTabs.get();
  for (auto& [id, observation] : tabObservations) observation.disconnect();
  tabObservations.clear();
  childTabs = std::vector<std::shared_ptr<BrowserModel>>{};
  return released;
}

// Takes over an existing tab and refuses itself or an id it already lists. Unlike attachTab() it
// leaves the selection as it is.
bool BrowserModel::adoptTab(const std::shared_ptr<BrowserModel>& tab) {
  const auto& list = childTabs.get();
  if (tab.get() == this || std::any_of(list.begin(), list.end(), [&](const auto& child) { return child->tabID == tab->tabID; })) {
    return false;
  }
  tab->tabOwner_ = weak_from_this();
  childTabs.modify([&](auto& children) { children.push_back(tab); });
  std::weak_ptr<BrowserModel> owner = weak_from_this();
  tabObservations[tab->tabID] = tab->objectWillChange().connect([owner] {
    if (auto strong = owner.lock()) strong->objectWillChange().emit();
  });
  return true;
}

void BrowserModel::stopPage() {
  webkit_web_view_stop_loading(webView_);
  pageMessages_.disconnect();
}

void BrowserModel::removeJobTabs(const std::optional<std::string>& jobID) {
  // Loops over a copy, because closeTab() replaces childTabs on each hit. Without a jobID every
  // child is closed.
  for (const auto& tab : std::vector<std::shared_ptr<BrowserModel>>(childTabs.get())) {
    if (!jobID || (tab->selectedJob.get() && tab->selectedJob.get()->id == *jobID)) closeTab(tab->tabID);
  }
  // The root cannot be closed, so when it shows the job it is emptied instead.
  if (!jobID || (selectedJob.get() && selectedJob.get()->id == *jobID)) clearSelection();
}

void BrowserModel::clearSelection() {
  selectedJob = std::nullopt;
  trustedApplicationHosts.clear();
  review().awaitingSubmissionResultUntil.reset();
  review().canConfirmApplied = false;
  address = std::string();
  title = std::string("Application workspace");
  resetApplicationState();
  webkit_web_view_load_html(webView_, "", nullptr);
}

void BrowserModel::updateSelectedJob(const Job& job) {
  if (selectedJob.get() && selectedJob.get()->id == job.id) selectedJob = job;
}

void BrowserModel::showListedProgress(const std::vector<Job>& listed) {
  for (const auto& tab : tabs()) {
    const std::optional<Job>& shown = tab->selectedJob.get();
    if (!shown) continue;
    // Jobs are matched by URL here, not by id as in updateSelectedJob(); the first record with the
    // same URL wins.
    const auto record = std::ranges::find(listed, shown->url, &Job::url);
    if (record == listed.end()) continue;
    // Written only when it differs: each write is a change the views hear.
    if (Job refreshed = shown->withProgressOf(*record); refreshed != *shown) tab->selectedJob = std::move(refreshed);
  }
}

}  // namespace tavix
