// Typed navigation, the careers tab, the navigation decision and the published navigation state.
#include <algorithm>

#include "browser/browser_model.h"
#include "browser/form/application_form.h"
#include "sites/url_rules.h"
#include "browser/preparation_state.h"
#include "browser/review/submission_review.h"
#include "sites/application_routes.h"

namespace tavix {

namespace {

// Trims ASCII whitespace at both ends and keeps what lies between: " a b " gives "a b". Blank text
// returns early, so the second search is sure to find a character.
std::string trimmedText(std::string_view text) {
  const char* spaces = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(spaces);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(spaces);
  return std::string(text.substr(first, last - first + 1));
}

// The address as WebKit writes it (scheme and host normalised), or none when it is no address.
std::optional<std::string> absoluteString(const std::string& text) {
  // The ENCODED flag keeps percent escapes as typed instead of decoding them. The parsed URI and
  // the written string are both owned here, so both are released after the copy into `result`.
  GUri* uri = g_uri_parse(text.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE), nullptr);
  if (uri == nullptr) return std::nullopt;
  char* written = g_uri_to_string(uri);
  std::string result = written ? written : text;
  g_free(written);
  g_uri_unref(uri);
  return result;
}

// A host that a typed address may name: dot-separated labels of letters (any script), digits, "-"
// and "_" (a final dot allowed), or an IPv6 literal. Words typed with spaces between them are no host.
bool isTypedHost(std::string_view host) {
  if (host.empty()) return false;
  // A colon marks an IPv6 literal, which is checked by its characters and not parsed: "::1"
  // passes, "fe80::1%eth0" does not.
  if (host.find(':') != std::string_view::npos) {
    return host.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
  }
  // One final dot is dropped, so "example.com." passes; "." leaves an empty label and fails, as
  // does "a..b".
  std::string_view rest = host.back() == '.' ? host.substr(0, host.size() - 1) : host;
  while (true) {
    const auto dot = rest.find('.');
    const std::string_view label = rest.substr(0, dot);
    if (label.empty()) return false;
    for (const char c : label) {
      const auto byte = static_cast<unsigned char>(c);
      // Bytes from 0x80 up belong to UTF-8 sequences and pass unexamined, which admits letters of
      // other scripts. A space or "%" fails here.
      if (byte < 0x80 && !g_ascii_isalnum(c) && c != '-' && c != '_') return false;
    }
    if (dot == std::string_view::npos) return true;
    rest = rest.substr(dot + 1);
  }
}

}  // namespace

// Without an argument the published `address` is used. Blank text does nothing, and a refused
// address sets the form's failure while the current page and `address` stay.
void BrowserModel::navigate(std::optional<std::string> text) {
  const std::string typed = trimmedText(text.value_or(address.get()));
  if (typed.empty()) return;
  const std::string candidate = typed.find("://") != std::string::npos ? typed : "https://" + typed;
  const std::optional<std::string> url = absoluteString(candidate);
  const std::string scheme = url ? url_rules::urlScheme(*url) : std::string();
  const std::optional<std::string> host = url ? url_rules::lowerCasedHost(*url) : std::nullopt;
  if (!url || (scheme != "http" && scheme != "https") || !host || !isTypedHost(*host)) {
    form().assistState = ApplicationForm::AssistState::failed("Enter a valid web address.");
    return;
  }
  // The page state is settled before the load starts, so the old page's work is not mixed with the
  // new load.
  prepareForNavigation(*url, false);
  address = *url;
  loadURL(*url);
}

void BrowserModel::openCompanyCareers(const std::string& careersPage) {
  // Read before `selectTab` or `attachTab` can change the active tab.
  const std::string noted = activeBrowser()->tabID;
  for (const auto& child : childTabs.get()) {
    if (child->careersURL == careersPage) {
      // When the careers tab is itself active it keeps its earlier `returnTabID`; otherwise it
      // would return to itself.
      if (child->tabID != noted) child->returnTabID = noted;
      selectTab(child->tabID);
      return;
    }
  }
  auto client = service_.lock();
  if (!client) return;
  auto tab = BrowserModel::create(client, dependencies_, websiteDataStore_);
  tab->careersURL = careersPage;
  tab->returnTabID = noted;
  attachTab(tab);
  tab->navigate(careersPage);
}

bool BrowserModel::isLinkedInPage() const {
  // The view has no URI until something is loaded, which counts as not LinkedIn.
  const char* uri = webkit_web_view_get_uri(webView_);
  if (uri == nullptr) return false;
  const auto host = url_rules::normalizedHost(uri);
  return host && url_rules::isLinkedInHost(*host);
}

void BrowserModel::prepareForNavigation(const std::string& url, bool allowApplicationBridge) {
  decidedNavigation_ = url_rules::canonicalURL(url);
  const std::optional<std::string> host = url_rules::normalizedHost(url);
  auto owner = ownerOrSelf();
  // An embedded run under its owner's preparation trusts the destination host without the checks
  // below, and keeps `selectedJob` and `pendingRescanAfterNavigation`.
  if (preparation().embeddedRunID && owner->preparation().embeddedPreparationID) {
    if (host) trustedApplicationHosts.insert(*host);
    resetApplicationState();
    return;
  }
  // A move within the requisition being prepared clears the form data by hand.
  // `resetApplicationState` would also cancel the page session and replace `pageRevision`, which
  // must survive here.
  if (preparation().isPreparingApplication.get() && preparation().preparationPageURL &&
      WorkdayApplicationRoute::sameRequisition(*preparation().preparationPageURL, url)) {
    preparation().preparationPageURL = url;
    applicationPageLoaded = false;
    form().scanRequestID.reset();
    applicationFrame.reset();
    applicationFrameURL.reset();
    form().scannedFields.clear();
    form().plan = std::nullopt;
    form().reviewedAnswerIDs.clear();
    form().answerDrafts = std::map<std::string, std::string>{};
    review().applicationReview = std::nullopt;
    form().assistState = ApplicationForm::AssistState::idle();
    return;
  }
  pendingRescanAfterNavigation = false;

  std::vector<std::string> expected;
  // A copy: the job's hosts count as known for this decision without joining
  // `trustedApplicationHosts`.
  std::set<std::string> knownHosts = trustedApplicationHosts;
  if (const auto& job = selectedJob.get()) {
    for (const std::optional<std::string>& text : {std::optional<std::string>(job->targetURL), job->applicationURL,
                                                   std::optional<std::string>(job->url)}) {
      if (!text || !url_rules::lowerCasedHost(*text)) continue;
      if (auto canonical = url_rules::canonicalURL(text)) expected.push_back(*canonical);
      if (auto known = url_rules::normalizedHost(*text)) knownHosts.insert(*known);
    }
  }
  const std::optional<std::string> destination = url_rules::canonicalURL(url);
  std::set<std::string> knownFamilies;
  for (const auto& known : knownHosts) knownFamilies.insert(url_rules::siteFamily(known));

  const bool knownSite = host && (knownHosts.contains(*host) || knownFamilies.contains(url_rules::siteFamily(*host)));
  // `navigate` passes false, so a typed address gains no trust through these two host checks.
  const bool bridge = host && allowApplicationBridge && url_rules::isRecognizedApplicationHost(*host);
  const bool signIn = host && allowApplicationBridge && url_rules::isRecognizedAuthenticationHost(*host);
  if (bridge || signIn) trustedApplicationHosts.insert(*host);

  const bool expectedPage =
      destination && std::find(expected.begin(), expected.end(), *destination) != expected.end();
  // The destination has left the job: with a job on jobs.example.com and news.example.org typed,
  // the tab gets a browsed-page job, trusts just news.example.org and stops awaiting a submission
  // result.
  if (!expectedPage && !knownSite && !bridge && !signIn) {
    selectedJob = Job::browsedPage(url);
    trustedApplicationHosts.clear();
    if (host) trustedApplicationHosts.insert(*host);
    review().awaitingSubmissionResultUntil.reset();
    review().canConfirmApplied = false;
  }
  resetApplicationState();
}

void BrowserModel::updateNavigationState() {
  // An empty URI leaves `address` alone, so a typed destination is not wiped.
  if (const char* uri = webkit_web_view_get_uri(webView_); uri != nullptr && *uri != '\0') address = std::string(uri);
  updateTitle();
  canGoBack = webkit_web_view_can_go_back(webView_) != FALSE;
  canGoForward = webkit_web_view_can_go_forward(webView_) != FALSE;
  isLoading = webkit_web_view_is_loading(webView_) != FALSE;
}

void BrowserModel::updateTitle() {
  const char* pageTitle = webkit_web_view_get_title(webView_);
  // A missing or blank page title falls back to the job's title, then to the fixed text.
  if (pageTitle && nilIfBlank(pageTitle)) {
    title = std::string(pageTitle);
  } else if (selectedJob.get()) {
    title = selectedJob.get()->displayTitle();
  } else {
    title = std::string("Application workspace");
  }
}

}  // namespace tavix
