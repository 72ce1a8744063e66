// Tests of the browser column in-process against the fixture sites: the tab strip, the navigation
// bar and address field, the progress bar, the preparation banner, the empty state, the Browser
// menu commands, and the popups with the end-of-batch questions.
#include "ui/browser_column/browser_column.h"

#include <libsoup/soup.h>

#include <functional>
#include <string_view>

#include "platform/async/spawn.h"
#include "ui/popups/auto_apply_questions_popup.h"
#include "ui/theme/searchable_option_picker.h"

#include "browser/browser_test_support.h"
#include "browser/form/application_form.h"
#include "browser/preparation_state.h"
#include "browser/prompts/browser_prompts.h"
#include "app/widget_test_support.h"
#include "ui/theme/app_theme.h"
#include "support/test_support/case_name.h"
#include "support/test_support/loopback_port.h"

namespace tavix::testing {
namespace {

constexpr const char* kBlank = "jobs.example-careers.test/blank.html";
constexpr const char* kApply = "jobs.example-careers.test/apply/senior-backend-engineer.html";

class BrowserColumnTest : public BrowserFixture {
 protected:
  // The fixture's own window is built before its constructor sets gtkmm up.
  static void SetUpTestSuite() { widget_test::initGtkmm(); }

  BrowserColumnTest() {
    AppTheme::install();
    column_ = std::make_unique<BrowserColumn>(browser_);
    frontWindow_.set_default_size(1100, 850);
    frontWindow_.add(*column_);
    frontWindow_.show_all();
    frontWindow_.present();
    widget_test::runUntil([&] { return frontWindow_.get_mapped(); });
  }
  ~BrowserColumnTest() override {
    frontWindow_.remove();
    column_.reset();
  }

  void render() {
    column_->render();
    widget_test::settle();
  }
  std::vector<Gtk::Widget*> stripItems() {
    auto* row = dynamic_cast<Gtk::Box*>(dynamic_cast<Gtk::Bin*>(column_->tabStrip().get_child())->get_child());
    return row->get_children();
  }
  template <class W = Gtk::Widget>
  W* find(const std::string& name) {
    return widget_test::find<W>(*column_, name);
  }
  // Gives the front window the keyboard, as the user's click would. The tests that need it fail,
  // rather than pass, when another window on the display takes the keyboard while they run.
  bool activate() {
    frontWindow_.present();
    return widget_test::runUntil([&] { return frontWindow_.is_active(); }, std::chrono::seconds(20));
  }

  Gtk::Window frontWindow_;
  std::unique_ptr<BrowserColumn> column_;
};

struct StripCase {
  const char* name;
  int childTabs;
  bool selectedJob;
  bool stripShown;
};

class TabStripTest : public BrowserColumnTest, public ::testing::WithParamInterface<StripCase> {};

// Tests when the strip shows and which items carry a close button: never the root.
TEST_P(TabStripTest, VisibilityAndCloseButtons) {
  const StripCase& c = GetParam();
  if (c.selectedJob) {
    Job job = jobAt("job-1", site(kApply));
    browser_->selectedJob = job;
  }
  for (int index = 0; index < c.childTabs; ++index) {
    ASSERT_NE(browser_->openTab(site(kBlank), std::nullopt, nullptr), nullptr);
  }
  render();
  EXPECT_EQ(column_->tabStrip().get_visible(), c.stripShown);
  if (!c.stripShown) return;
  const auto shown = stripItems();
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(c.childTabs + 1));
  for (std::size_t index = 0; index < shown.size(); ++index) {
    auto* close = widget_test::find<Gtk::Button>(*shown[index], "browser.tab.close");
    EXPECT_EQ(close != nullptr, index > 0) << "item " << index;
    auto* select = widget_test::find<Gtk::Button>(*shown[index], "browser.tab.select");
    ASSERT_NE(select, nullptr);
    const std::string label = browser_->tabs()[index]->tabLabel();
    EXPECT_EQ(select->get_tooltip_text(), label);
    EXPECT_EQ(select->get_accessible()->get_name(), "Select tab: " + label);
    EXPECT_EQ(select->get_allocated_width() > 0, true);
    if (close) {
      EXPECT_EQ(close->get_tooltip_text(), "Close tab");
      EXPECT_EQ(close->get_accessible()->get_name(), "Close tab: " + label);
    }
  }
  EXPECT_EQ(browser_->tabs().front(), browser_) << "the root comes first";
}

INSTANTIATE_TEST_SUITE_P(Column, TabStripTest,
                         ::testing::Values(StripCase{"bare_root", 0, false, false},
                                           StripCase{"selected_job", 0, true, true},
                                           StripCase{"one_child", 1, false, true},
                                           StripCase{"three_children", 3, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tests that clicks reach the model, labels are cut at 150 px, the content follows the active tab
// and the strip scrolls the active tab into view.
TEST_F(BrowserColumnTest, ClicksSelectAndCloseAndTheActiveTabIsScrolledIntoView) {
  std::vector<std::shared_ptr<BrowserModel>> opened;
  for (int index = 0; index < 12; ++index) opened.push_back(browser_->openTab(site(kBlank), std::nullopt, nullptr));
  opened.back()->title = std::string(200, 'W');
  render();
  ASSERT_TRUE(widget_test::runUntil([&] { return stripItems().back()->get_allocated_width() > 1; }));
  auto* lastLabel = dynamic_cast<Gtk::Label*>(
      widget_test::find<Gtk::Button>(*stripItems().back(), "browser.tab.select")->get_child());
  ASSERT_NE(lastLabel, nullptr);
  EXPECT_EQ(lastLabel->get_allocated_width(), 150) << "a long title is cut at 150 px";
  EXPECT_EQ(column_->content().browser(), opened.back());

  auto adjustment = column_->tabStrip().get_hadjustment();
  const auto visible = [&](Gtk::Widget* item) {
    const auto box = item->get_allocation();
    return box.get_x() >= adjustment->get_value() - 0.5 &&
           box.get_x() + box.get_width() <= adjustment->get_value() + adjustment->get_page_size() + 0.5;
  };
  ASSERT_GT(adjustment->get_upper(), adjustment->get_page_size()) << "the strip is wider than the column";
  EXPECT_TRUE(widget_test::runUntil([&] { return visible(stripItems().back()); }, std::chrono::seconds(20)))
      << "the newest, active tab is scrolled into view";

  widget_test::find<Gtk::Button>(*stripItems().front(), "browser.tab.select")->clicked();
  EXPECT_EQ(browser_->activeBrowser(), browser_);
  render();
  EXPECT_EQ(column_->content().browser(), browser_) << "the content is rebuilt for the new active tab";
  EXPECT_TRUE(widget_test::runUntil([&] { return visible(stripItems().front()); }, std::chrono::seconds(20)));

  // The tab left keeps its live view: shown again, it still loads pages.
  widget_test::find<Gtk::Button>(*stripItems().back(), "browser.tab.select")->clicked();
  render();
  EXPECT_EQ(column_->content().browser(), opened.back());
  load(opened.back(), site(kApply));

  widget_test::find<Gtk::Button>(*stripItems()[3], "browser.tab.close")->clicked();
  EXPECT_EQ(browser_->childTabs->size(), 11u);
  EXPECT_EQ(std::find(browser_->childTabs->begin(), browser_->childTabs->end(), opened[2]),
            browser_->childTabs->end());
}

// Tests that every open tab stays within reach when the strip cannot show them all: the all-tabs
// button appears, its menu lists every tab in strip order with the selected one marked, picking the
// first selects it and scrolls it into view; a narrower column keeps the selected tab shown, and
// the button goes once the tabs fit again.
TEST_F(BrowserColumnTest, EveryTabStaysReachableAndTheSelectedOneShown) {
  std::vector<std::shared_ptr<BrowserModel>> opened;
  for (int index = 0; index < 12; ++index) opened.push_back(browser_->openTab(site(kBlank), std::nullopt, nullptr));
  render();
  auto adjustment = column_->tabStrip().get_hadjustment();
  const auto shown = [&](Gtk::Widget* item) {
    const auto box = item->get_allocation();
    return box.get_width() > 1 && box.get_x() >= adjustment->get_value() - 0.5 &&
           box.get_x() + box.get_width() <= adjustment->get_value() + adjustment->get_page_size() + 0.5;
  };
  ASSERT_TRUE(widget_test::runUntil([&] { return column_->allTabsButton().get_mapped(); }, std::chrono::seconds(20)))
      << "thirteen tabs overflow the strip";
  EXPECT_FALSE(shown(stripItems().front())) << "the first tabs are out of the strip's view";
  widget_test::screenshot(frontWindow_, "browser-tabs-overflowing");
  const auto menuLabels = [&] {
    std::vector<std::string> labels;
    for (auto* child : column_->allTabsMenu().get_children()) {
      labels.push_back(dynamic_cast<Gtk::MenuItem&>(*child).get_label());
    }
    return labels;
  };
  std::vector<std::string> expected;
  for (const auto& tab : browser_->tabs()) expected.push_back(tab->tabLabel());
  EXPECT_EQ(menuLabels(), expected);
  auto items = column_->allTabsMenu().get_children();
  ASSERT_EQ(items.size(), 13u);
  EXPECT_TRUE(dynamic_cast<Gtk::CheckMenuItem&>(*items.back()).get_active()) << "the selected tab is marked";
  EXPECT_FALSE(dynamic_cast<Gtk::CheckMenuItem&>(*items.front()).get_active());

  dynamic_cast<Gtk::MenuItem&>(*items.front()).activate();
  EXPECT_EQ(browser_->activeBrowser(), browser_);
  render();
  EXPECT_TRUE(widget_test::runUntil([&] { return shown(stripItems().front()); }, std::chrono::seconds(20)))
      << "the tab picked from the menu is scrolled into view";

  // The selected tab in the middle stays shown when the column narrows.
  browser_->selectTab(opened[6]->tabID);
  render();
  ASSERT_TRUE(widget_test::runUntil([&] { return shown(stripItems()[7]); }, std::chrono::seconds(20)));
  frontWindow_.resize(500, 850);
  EXPECT_TRUE(widget_test::runUntil(
      [&] { return column_->get_allocated_width() < 700 && shown(stripItems()[7]); }, std::chrono::seconds(20)))
      << "the narrower strip still shows the selected tab: column " << column_->get_allocated_width() << ", strip "
      << adjustment->get_value() << "+" << adjustment->get_page_size() << " of " << adjustment->get_upper() << ", tab at "
      << stripItems()[7]->get_allocation().get_x();
  widget_test::screenshot(frontWindow_, "browser-tabs-narrow");

  // Once the tabs fit, the button goes.
  frontWindow_.resize(1100, 850);
  for (std::size_t index = 1; index < opened.size(); ++index) browser_->closeTab(opened[index]->tabID);
  render();
  EXPECT_TRUE(widget_test::runUntil([&] { return !column_->allTabsButton().get_visible(); }, std::chrono::seconds(20)));
  EXPECT_EQ(column_->allTabsMenu().get_children().size(), 2u);
}

// Tests the controls' enabled states, stop or reload, and the address field's lock.
TEST_F(BrowserColumnTest, NavigationBarFollowsTheTab) {
  auto* back = find<Gtk::Button>("browser.back");
  auto* forward = find<Gtk::Button>("browser.forward");
  auto* stopOrReload = find<Gtk::Button>("browser.stopOrReload");
  ASSERT_TRUE(back && forward && stopOrReload);
  EXPECT_FALSE(back->get_sensitive());
  EXPECT_TRUE(back->get_style_context()->has_class("dimmed-control"));
  EXPECT_FALSE(forward->get_sensitive());
  EXPECT_EQ(stopOrReload->get_tooltip_text(), "Reload page");
  EXPECT_EQ(back->get_tooltip_text(), "Go back");
  EXPECT_EQ(back->get_accessible()->get_name(), "Go back");

  browser_->isLoading = true;
  browser_->canGoBack = true;
  render();
  EXPECT_TRUE(back->get_sensitive());
  EXPECT_FALSE(back->get_style_context()->has_class("dimmed-control"));
  EXPECT_EQ(stopOrReload->get_tooltip_text(), "Stop loading");
  EXPECT_TRUE(stopOrReload->get_sensitive());
  EXPECT_TRUE(find("browser.addressLoading")->get_visible()) << "the mini spinner shows while loading";
  browser_->isLoading = false;
  render();
  EXPECT_FALSE(find("browser.addressLoading")->get_visible());
  EXPECT_EQ(stopOrReload->get_tooltip_text(), "Reload page");

  // A job-site entry loads its start page in this tab; it opens none.
  auto* sites = find<Gtk::MenuButton>("browser.jobSites");
  ASSERT_NE(sites, nullptr);
  EXPECT_EQ(sites->get_tooltip_text(), "Open a job site or ATS");
  std::vector<std::string> titles;
  Gtk::MenuItem* indeed = nullptr;
  for (auto* child : sites->get_popup()->get_children()) {
    auto* item = dynamic_cast<Gtk::MenuItem*>(child);
    if (dynamic_cast<Gtk::SeparatorMenuItem*>(child) != nullptr) {
      titles.emplace_back("-");
    } else if (item != nullptr) {
      titles.emplace_back(item->get_label());
      if (item->get_label() == "Indeed") indeed = item;
    }
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"LinkedIn Jobs", "Indeed", "Dice", "-", "Workday", "Greenhouse", "Ashby"}));
  ASSERT_NE(indeed, nullptr);
  indeed->activate();
  EXPECT_EQ(browser_->address.get(), "https://www.indeed.com/");
  EXPECT_TRUE(browser_->childTabs->empty());
}

// The empty state speaks of this computer, not of the platform the texts were first written for.
TEST_F(BrowserColumnTest, EmptyStateHintNamesThisComputer) {
  EXPECT_EQ(widget_test::labelText(*column_, "browser.emptyState.hint"),
            "Select a role from the queue or enter an employer URL above.\nLogins remain persistent on this computer.");
}

struct LockCase {
  const char* address;
  const char* symbol;
};

class AddressLockTest : public BrowserColumnTest, public ::testing::WithParamInterface<LockCase> {};

// Tests that only an exact "https://" prefix shows the lock, and that the empty state goes with the
// first character typed.
TEST_P(AddressLockTest, LockOnlyForHttps) {
  EXPECT_STREQ(addressSecuritySymbol(GetParam().address), GetParam().symbol);
  EXPECT_TRUE(find("browser.emptyState")->get_visible()) << "a tab without an address shows the empty state";
  column_->content().addressEntry().set_text(GetParam().address);
  EXPECT_EQ(browser_->address.get(), GetParam().address) << "every keystroke reaches the model";
  render();
  EXPECT_EQ(find<Gtk::Image>("browser.addressSecurity")->get_icon_name(), AppTheme::symbol(GetParam().symbol));
  EXPECT_EQ(find("browser.emptyState")->get_visible(), std::string(GetParam().address).empty());
}

INSTANTIATE_TEST_SUITE_P(Column, AddressLockTest,
                         ::testing::Values(LockCase{"https://jobs.example-careers.test/", "lock.fill"},
                                           LockCase{"http://jobs.example-careers.test/", "globe"},
                                           LockCase{"HTTPS://jobs.example-careers.test/", "globe"},
                                           LockCase{"jobs.example-careers.test", "globe"},
                                           LockCase{"", "globe"}),
    [](const auto& info) { return ::tavix::testing::textCaseName(info, info.param.address); });

struct SubmitCase {
  const char* typed;
  const char* loads;    // the address the view loads; empty: nothing loads
  const char* failure;  // the model's failure text; empty: none
};

class AddressSubmitTest : public BrowserColumnTest, public ::testing::WithParamInterface<SubmitCase> {};

// Tests that Return loads the typed address (or reports it) and sends the keyboard to the page.
TEST_P(AddressSubmitTest, ReturnNavigatesAndFocusesThePage) {
  const SubmitCase& c = GetParam();
  ASSERT_TRUE(activate());
  auto& entry = column_->content().addressEntry();
  entry.grab_focus();
  ASSERT_TRUE(column_->content().addressFocused()) << "the window lost the keyboard";
  entry.set_text(c.typed);
  entry.activate();
  EXPECT_FALSE(column_->content().addressFocused());
  EXPECT_EQ(gtk_window_get_focus(frontWindow_.gobj()), GTK_WIDGET(browser_->webView())) << "the keyboard goes to the page";
  if (*c.loads != '\0') {
    EXPECT_TRUE(waitUntil([&] {
      const char* uri = webkit_web_view_get_uri(browser_->webView());
      return uri && std::string(uri) == c.loads;
    })) << c.typed;
  } else {
    EXPECT_EQ(webkit_web_view_get_uri(browser_->webView()), nullptr);
  }
  if (*c.failure != '\0') {
    EXPECT_EQ(browser_->form().assistState.get(), ApplicationForm::AssistState::failed(c.failure));
  } else {
    EXPECT_NE(browser_->form().assistState->kind, ApplicationForm::AssistState::Case::failed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Column, AddressSubmitTest,
    ::testing::Values(SubmitCase{"http://jobs.example-careers.test/blank.html", "http://jobs.example-careers.test/blank.html", ""},
                      SubmitCase{"https://jobs.example-careers.test/blank.html", "https://jobs.example-careers.test/blank.html", ""},
                      SubmitCase{"ftp://files.example-careers.test/resume.pdf", "", "Enter a valid web address."},
                      SubmitCase{"   ", "", ""}),
    [](const auto& info) { return ::tavix::testing::textCaseName(info, info.param.typed); });

// Tests the progress bar's range and the preparation banner following the model.
TEST_F(BrowserColumnTest, ProgressBarAndPreparationBanner) {
  browser_->isLoading = true;
  for (const auto& [progress, shown] : std::vector<std::pair<double, bool>>{{0.0, false}, {0.01, true}, {0.5, true}, {0.99, true}, {1.0, false}}) {
    browser_->progress = progress;
    render();
    EXPECT_EQ(find("browser.progress")->get_visible(), shown) << progress;
  }
  // A load that ended part-way (it failed) leaves no bar behind.
  browser_->progress = 0.18;
  browser_->isLoading = false;
  render();
  EXPECT_FALSE(find("browser.progress")->get_visible());
  browser_->isLoading = true;
  browser_->progress = 0.2;
  render();
  browser_->progress = 0.7;
  render();
  EXPECT_TRUE(widget_test::runUntil([&] { return column_->content().drawnProgress() == 0.7; }, std::chrono::seconds(20)))
      << "the bar's width reaches the model's progress";
  EXPECT_FALSE(find("browser.preparationBanner")->get_visible());
  browser_->preparation().isPreparingInBrowser = true;
  browser_->preparation().preparationMessage = std::string("Opening the application…");
  render();
  EXPECT_TRUE(find("browser.preparationBanner")->get_visible());
  EXPECT_EQ(widget_test::labelText(*column_, "browser.preparationMessage"), "Opening the application…");
  browser_->preparation().preparationMessage = std::string("Filling safe fields…");
  render();
  EXPECT_EQ(widget_test::labelText(*column_, "browser.preparationMessage"), "Filling safe fields…");
  browser_->preparation().isPreparingInBrowser = false;
  render();
  EXPECT_FALSE(find("browser.preparationBanner")->get_visible());
}

// A loopback server of one page whose image it holds back until released, so that a load stays
// part-way for as long as a test needs.
class HeldImageServer {
 public:
  HeldImageServer() {
    soup_server_add_handler(server_, nullptr, &HeldImageServer::onRequest, this, nullptr);
    EXPECT_TRUE(soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~HeldImageServer() {
    release();
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  [[nodiscard]] std::string pageURL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/page.html"; }
  [[nodiscard]] bool holding() const { return !held_.empty(); }
  void release() {
    for (auto* message : held_) {
      soup_server_message_set_status(message, 404, nullptr);
      soup_server_message_unpause(message);
    }
    held_.clear();
  }

 private:
  static void onRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self) {
    if (std::string_view(path) == "/held.png") {
      soup_server_message_pause(message);
      static_cast<HeldImageServer*>(self)->held_.push_back(message);
      return;
    }
    static constexpr std::string_view kPage = "<html><body><p>Part-way</p><img src=\"/held.png\"></body></html>";
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, kPage.data(), kPage.size());
  }

  SoupServer* server_ = soup_server_new(nullptr, nullptr);
  int port_ = 0;
  std::vector<SoupServerMessage*> held_;
};

// Tests the mended faults of a real load: the bar follows WebKit's progress past its start value
// while the page waits for an image, goes when the load ends, and a load that fails takes the bar
// away and shows the failure's message in the page area until the next load.
TEST_F(BrowserColumnTest, ProgressFollowsTheLoadAndAFailureShowsItsMessage) {
  HeldImageServer server;
  browser_->navigate(server.pageURL());
  ASSERT_TRUE(waitUntil([&] { return server.holding(); }, 20s));
  ASSERT_TRUE(waitUntil([&] { return browser_->progress.get() > 0.18; }, 20s))
      << "the progress stays at " << browser_->progress.get() << " while the page waits for its image";
  EXPECT_TRUE(browser_->isLoading.get());
  EXPECT_LT(browser_->progress.get(), 1.0);
  ASSERT_TRUE(waitUntil([&] { return find("browser.progress")->get_visible(); }, 20s));
  const double partWay = browser_->progress.get();
  EXPECT_TRUE(waitUntil([&] { return column_->content().drawnProgress() == browser_->progress.get(); }, 20s))
      << "drawn " << column_->content().drawnProgress() << " of " << partWay;
  server.release();
  ASSERT_TRUE(waitUntil([&] { return !browser_->isLoading.get(); }, 20s));
  EXPECT_TRUE(waitUntil([&] { return !find("browser.progress")->get_visible(); }, 20s));
  ASSERT_NE(find("browser.loadFailure"), nullptr);
  EXPECT_FALSE(find("browser.loadFailure")->get_visible()) << "a loaded page shows no failure";

  browser_->navigate(closedLoopbackAddress() + "/unreachable");
  ASSERT_TRUE(waitUntil([&] { return browser_->form().assistState->kind == ApplicationForm::AssistState::Case::failed; }, 20s));
  const std::string message = browser_->form().assistState->message;
  EXPECT_FALSE(message.empty());
  ASSERT_TRUE(waitUntil([&] { return find("browser.loadFailure")->get_visible(); }, 20s))
      << "the failed load shows its message over the empty page";
  EXPECT_EQ(widget_test::labelText(*column_, "browser.loadFailure.message"), message);
  EXPECT_FALSE(find("browser.progress")->get_visible()) << "no bar frozen at the start value";
  widget_test::screenshot(frontWindow_, "browser-load-failed");

  load(browser_, site(kBlank));
  EXPECT_TRUE(waitUntil([&] { return !find("browser.loadFailure")->get_visible(); }, 20s))
      << "the next load takes the message away";
}

// Types `text` into the address field and presses Return, as the user does.
void typeAddress(BrowserTabContent& content, const std::string& text) {
  content.addressEntry().set_text(text);
  content.addressEntry().activate();
}

// Tests the mended faults of the address field: words that are no address, a job's tab left for a
// typed address, a site whose certificate is not trusted and an empty error answer each say so in
// the column, and the field keeps the address that failed.
TEST_F(BrowserColumnTest, TypedAddressesThatShowNoPageSaySo) {
  auto& content = column_->content();
  typeAddress(content, "software engineer jobs");
  render();
  ASSERT_TRUE(find("browser.addressNotice")->get_visible()) << "plain words said nothing";
  EXPECT_EQ(widget_test::labelText(*column_, "browser.addressNotice.text"), "Enter a valid web address.");
  EXPECT_EQ(webkit_web_view_get_uri(browser_->webView()), nullptr) << "nothing loads";
  widget_test::screenshot(frontWindow_, "browser-address-words");

  // The job's tab, left for a typed address of another site.
  const Job job = jobAt("job-1", site(kApply));
  auto tab = browser_->selectJobTab(job);
  render();
  waitForPage(tab, kApply);
  auto& jobContent = column_->content();
  ASSERT_EQ(jobContent.browser(), tab);
  EXPECT_FALSE(widget_test::find(jobContent, "browser.addressNotice")->get_visible()) << "a new tab starts afresh";
  const std::string elsewhere = site("careers.example-widgets.test/jobs/4012345");
  typeAddress(jobContent, elsewhere);
  render();
  ASSERT_TRUE(widget_test::find(jobContent, "browser.addressNotice")->get_visible()) << "the job was left silently";
  EXPECT_EQ(widget_test::labelText(jobContent, "browser.addressNotice.text"),
            "This tab left the application for Senior Backend Engineer at Example Careers to open "
            "careers.example-widgets.test. Select the job in the queue to return to its application.");
  EXPECT_NE(tab->selectedJob.get()->id, job.id);
  waitForPage(tab, "careers.example-widgets.test");
  widget_test::screenshot(frontWindow_, "browser-address-left-job");
  widget_test::find<Gtk::Button>(jobContent, "browser.addressNotice.dismiss")->clicked();
  render();
  EXPECT_FALSE(widget_test::find(jobContent, "browser.addressNotice")->get_visible());

  struct Failure {
    const char* name;
    std::string address;
    std::string message;
  };
  const Failure failures[] = {
      // The https page of a host whose certificate the tab does not trust.
      {"untrusted certificate", "https://jobs.example-careers.test/blank.html",
       "Tavix did not open jobs.example-careers.test: the site's security certificate is not trusted."},
      // The fixture proxy answers a host it does not serve with an empty 404.
      {"empty error answer", "http://jobs.unknown-employer.test/apply",
       "The page could not be loaded: the site answered with HTTP status 404."},
  };
  for (const Failure& c : failures) {
    SCOPED_TRACE(c.name);
    load(tab, elsewhere);
    render();
    typeAddress(jobContent, c.address);
    ASSERT_TRUE(waitUntil([&] { return tab->loadFailure.get().has_value(); }, 20s));
    EXPECT_EQ(*tab->loadFailure.get(), c.message);
    render();
    ASSERT_TRUE(waitUntil([&] { return widget_test::find(jobContent, "browser.loadFailure")->get_visible(); }, 20s));
    EXPECT_EQ(widget_test::labelText(jobContent, "browser.loadFailure.message"), c.message);
    EXPECT_EQ(std::string(jobContent.addressEntry().get_text()), c.address) << "the field shows the failed address";
    widget_test::screenshot(frontWindow_, std::string("browser-address-") + (c.name[0] == 'u' ? "certificate" : "empty"));
  }
}

// Tests the Browser menu's commands: nothing is done while a modal popup covers the window, whichever
// window has the keyboard, or for an unknown command; in the uncovered key window Ctrl+L's
// "openLocation" focuses and selects the address, and "goBack" goes back.
TEST_F(BrowserColumnTest, MenuCommandsReachOnlyTheUncoveredKeyWindow) {
  load(browser_, site(kBlank));
  render();
  gtk_widget_grab_focus(GTK_WIDGET(browser_->webView()));
  auto& entry = column_->content().addressEntry();
  ASSERT_FALSE(entry.is_focus());

  {
    Gtk::Dialog popup("Popup", frontWindow_, /*modal=*/true);
    popup.show();
    EXPECT_EQ(column_->handleCommand("openLocation"), BrowserCommandOutcome::covered) << "a popup covers the window";
    EXPECT_FALSE(column_->content().addressFocused());
    EXPECT_FALSE(entry.is_focus());
    popup.hide();
  }
  EXPECT_EQ(column_->handleCommand("open"), BrowserCommandOutcome::unknown);
  EXPECT_FALSE(column_->content().addressFocused());
  EXPECT_FALSE(entry.is_focus()) << "an unknown command is ignored";

  // The commands that act need the keyboard: the window must still hold it when each is given.
  ASSERT_TRUE(activate());
  ASSERT_EQ(column_->handleCommand("openLocation"), BrowserCommandOutcome::done) << "the window lost the keyboard";
  EXPECT_TRUE(column_->content().addressFocused());
  EXPECT_TRUE(entry.is_focus());
  EXPECT_TRUE(widget_test::runUntil(
      [&] {
        int start = 0, end = 0;
        return entry.get_selection_bounds(start, end) && start == 0 &&
               end == static_cast<int>(entry.get_text_length());
      },
      std::chrono::seconds(20)))
      << "the whole address is selected";
  EXPECT_EQ(entry.get_text(), browser_->address.get());

  load(browser_, site(kApply));
  render();
  ASSERT_TRUE(browser_->canGoBack.get());
  ASSERT_TRUE(activate());
  ASSERT_EQ(column_->handleCommand("goBack"), BrowserCommandOutcome::done) << "the window lost the keyboard";
  EXPECT_TRUE(waitUntil([&] { return browser_->canGoForward.get(); })) << "the command went back";
  waitForPage(browser_, kBlank);
}

// Tests what the column shows, first for a bare root tab: no strip, the empty state with its title,
// an empty address and no banner; then for a job tab selected among three: the strip with every
// tab and only the job's marked active, the job tab's own page (its web view on screen, the root's
// not) at the job's address without the empty state, and the preparation banner with its message.
// Each state is also kept as a screenshot for a person to look at.
TEST_F(BrowserColumnTest, ShowsTheEmptyStateThenTheActiveJobTab) {
  render();
  EXPECT_FALSE(column_->tabStrip().get_visible()) << "a bare root has no strip";
  EXPECT_EQ(column_->content().browser(), browser_);
  EXPECT_TRUE(find("browser.emptyState")->is_visible());
  EXPECT_EQ(widget_test::labelText(*column_, "browser.emptyState.title"), "Your application opens here");
  EXPECT_EQ(column_->content().addressEntry().get_text(), "");
  EXPECT_FALSE(find("browser.preparationBanner")->is_visible());
  EXPECT_FALSE(find("browser.loadFailure")->is_visible());
  widget_test::screenshot(frontWindow_, "browser-column-empty");

  const Job job = jobAt("job-1", site(kApply));
  auto tab = browser_->selectJobTab(job);
  browser_->selectedJob = job;
  browser_->openTab(site(kBlank), std::nullopt, nullptr);
  browser_->selectTab(tab->tabID);
  render();
  waitForPage(tab, kApply);
  tab->preparation().isPreparingInBrowser = true;
  tab->preparation().preparationMessage = std::string("Preparing the application…");
  render();

  ASSERT_TRUE(column_->tabStrip().get_visible());
  const auto items = stripItems();
  const auto tabs = browser_->tabs();
  ASSERT_EQ(items.size(), 3u) << "the root, the job tab and the blank tab";
  ASSERT_EQ(tabs.size(), 3u);
  for (std::size_t index = 0; index < items.size(); ++index) {
    auto* select = widget_test::find<Gtk::Button>(*items[index], "browser.tab.select");
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->get_tooltip_text(), tabs[index]->tabLabel());
    EXPECT_EQ(items[index]->get_style_context()->has_class("active"), tabs[index] == tab) << "item " << index;
  }
  EXPECT_EQ(tab->tabLabel(), "Senior Backend Engineer");

  auto& content = column_->content();
  EXPECT_EQ(content.browser(), tab) << "the page area shows the active tab";
  EXPECT_EQ(content.addressEntry().get_text(), tab->address.get());
  EXPECT_NE(std::string(content.addressEntry().get_text()).find("senior-backend-engineer.html"), std::string::npos);
  EXPECT_TRUE(widget_test::runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(tab->webView())); }))
      << "the job tab's page is on screen";
  EXPECT_FALSE(gtk_widget_get_mapped(GTK_WIDGET(browser_->webView()))) << "the root's page is not";
  EXPECT_FALSE(widget_test::find(content, "browser.emptyState")->is_visible());
  EXPECT_FALSE(widget_test::find(content, "browser.loadFailure")->is_visible());
  EXPECT_TRUE(widget_test::find(content, "browser.preparationBanner")->is_visible());
  EXPECT_EQ(widget_test::labelText(content, "browser.preparationMessage"), "Preparing the application…");
  widget_test::screenshot(frontWindow_, "browser-column-page");
}

// ---- Popups ----

class PopupTest : public BrowserColumnTest {
 protected:
  // Opens the questions popup from a waiting task, as the batch side does.
  TaskHandle<AutoApplyQuestionResponse> ask(std::vector<AutoApplyQuestion> questions) {
    auto waiting = spawn(browser_->prompts().requestAutoApplyAnswers(std::move(questions)));
    EXPECT_TRUE(waitUntil([&] { return browser_->prompts().autoApplyQuestions->has_value(); }));
    render();
    return waiting;
  }
  AutoApplyQuestionsPopup& popup() {
    EXPECT_NE(column_->questionsSheet(), nullptr);
    return *dynamic_cast<AutoApplyQuestionsPopup*>(column_->questionsSheet()->get_child());
  }
  template <class W = Gtk::Widget>
  W* inPopup(const std::string& name) {
    return widget_test::find<W>(popup(), name);
  }
  std::string buttonText(const std::string& name) { return inPopup<Gtk::Button>(name)->get_label(); }
  // Sends the window the event of the window manager's close button, or of a key.
  static void sendEvent(Gtk::Window& window, GdkEventType type, guint keyval = 0) {
    GdkEvent* event = gdk_event_new(type);
    event->any.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    if (type == GDK_KEY_PRESS) event->key.keyval = keyval;
    gtk_widget_event(GTK_WIDGET(window.gobj()), event);
    gdk_event_free(event);
  }
};

enum class Closing { popupButton, windowManager, escape, modelAnswered };

struct SheetCase {
  const char* name;
  int sheet;  // 0 questions, 1 Workday sign-in, 2 verification code
  Closing closing;
  const char* answer;  // "skip", "cancelled", "answers"; "" when the sheet stays open
};

class SheetClosingTest : public PopupTest, public ::testing::WithParamInterface<SheetCase> {};

// Tests that every way a sheet goes away answers its still pending request with skip, that an
// answer given before the sheet closed stands, and that the questions sheet cannot be dismissed.
TEST_P(SheetClosingTest, ClosingAnswersAPendingRequestWithSkip) {
  const SheetCase& c = GetParam();
  std::function<std::string()> outcome;
  std::function<void()> modelAnswers;
  std::function<bool()> pending;
  std::string skipButton;
  if (c.sheet == 0) {
    auto waiting = spawn(browser_->prompts().requestAutoApplyAnswers({}));
    outcome = [this, waiting] {
      const auto response = blockOn(waiting.value());
      return response.kind == AutoApplyQuestionResponse::Case::skip ? "skip"
             : response.kind == AutoApplyQuestionResponse::Case::answers ? "answers" : "cancelled";
    };
    modelAnswers = [this] {
      ASSERT_TRUE(blockOn(browser_->prompts().submitAutoApplyQuestions(browser_->prompts().autoApplyQuestions.get()->id, {})));
    };
    pending = [this] { return browser_->prompts().autoApplyQuestions->has_value(); };
    skipButton = "autoApply.keepInReview";
  } else if (c.sheet == 1) {
    auto waiting = spawn(browser_->prompts().requestWorkdaySignIn(
        WorkdaySignInRequest::make("https://acme.wd1.example", "", WorkdayAccountMode::signIn, false, {}, "", false)));
    outcome = [this, waiting] {
      return blockOn(waiting.value()).kind == WorkdaySignInResponse::Case::skip ? "skip" : "cancelled";
    };
    modelAnswers = [this] { browser_->prompts().resolveWorkdaySignIn(WorkdaySignInResponse::cancelled()); };
    pending = [this] { return browser_->prompts().workdaySignIn->has_value(); };
    skipButton = "workday.signIn.skip";
  } else {
    auto waiting = spawn(browser_->prompts().requestApplicationVerification(
        ApplicationVerificationRequest::make("Acme", "https://acme.example", "Enter the code.")));
    outcome = [this, waiting] {
      return blockOn(waiting.value()).kind == ApplicationVerificationResponse::Case::skip ? "skip" : "cancelled";
    };
    modelAnswers = [this] { browser_->prompts().resolveApplicationVerification(ApplicationVerificationResponse::cancelled()); };
    pending = [this] { return browser_->prompts().applicationVerification->has_value(); };
    skipButton = "verification.code.skip";
  }
  ASSERT_TRUE(waitUntil(pending));
  render();
  Gtk::Window* sheets[] = {column_->questionsSheet(), column_->workdaySignInSheet(), column_->verificationSheet()};
  Gtk::Window* sheet = sheets[c.sheet];
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(widget_test::runUntil([&] { return sheet->get_mapped(); }));
  sheet->present();  // the keyboard goes to the sheet, as a window manager gives it to a new dialog
  EXPECT_TRUE(widget_test::runUntil([&] { return sheet->is_active(); }, 20s)) << "the sheet has the keyboard";
  EXPECT_TRUE(sheet->get_modal());
  EXPECT_EQ(sheet->get_transient_for(), &frontWindow_);

  switch (c.closing) {
    case Closing::popupButton:
      widget_test::find<Gtk::Button>(*sheet, skipButton)->clicked();
      break;
    case Closing::windowManager:
      sendEvent(*sheet, GDK_DELETE);
      break;
    case Closing::escape:
      sendEvent(*sheet, GDK_KEY_PRESS, GDK_KEY_Escape);
      break;
    case Closing::modelAnswered:
      modelAnswers();
      break;
  }
  render();
  if (*c.answer == '\0') {
    EXPECT_TRUE(pending()) << "the questions sheet cannot be dismissed";
    EXPECT_EQ(column_->questionsSheet(), sheet);
    browser_->prompts().keepAutoApplyQuestionsInReview();
    render();
    EXPECT_EQ(outcome(), "skip");
    return;
  }
  EXPECT_FALSE(pending());
  Gtk::Window* after[] = {column_->questionsSheet(), column_->workdaySignInSheet(), column_->verificationSheet()};
  EXPECT_EQ(after[c.sheet], nullptr) << "the sheet went away";
  EXPECT_EQ(outcome(), c.answer);
  // The window under it has the keyboard again: a run that goes on types into its pages.
  EXPECT_TRUE(widget_test::runUntil([&] { return frontWindow_.is_active(); })) << "the window stayed without focus";
}

INSTANTIATE_TEST_SUITE_P(
    Column, SheetClosingTest,
    ::testing::Values(SheetCase{"questions_keep_in_review", 0, Closing::popupButton, "skip"},
                      SheetCase{"questions_submitted", 0, Closing::modelAnswered, "answers"},
                      SheetCase{"questions_window_manager", 0, Closing::windowManager, ""},
                      SheetCase{"questions_escape", 0, Closing::escape, ""},
                      SheetCase{"signin_button", 1, Closing::popupButton, "skip"},
                      SheetCase{"signin_window_manager", 1, Closing::windowManager, "skip"},
                      SheetCase{"signin_escape", 1, Closing::escape, "skip"},
                      SheetCase{"signin_withdrawn", 1, Closing::modelAnswered, "cancelled"},
                      SheetCase{"code_button", 2, Closing::popupButton, "skip"},
                      SheetCase{"code_window_manager", 2, Closing::windowManager, "skip"},
                      SheetCase{"code_withdrawn", 2, Closing::modelAnswered, "cancelled"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests that a popup replaced by a newer request leaves the newer one pending, and that the
// Browser menu's Ctrl+L does nothing while a popup covers the window.
TEST_F(PopupTest, ANewerRequestKeepsItsSheetAndCommandsWaitForThePopup) {
  load(browser_, site(kBlank));
  render();
  gtk_widget_grab_focus(GTK_WIDGET(browser_->webView()));
  auto older = ask({});
  const std::string olderID = browser_->prompts().autoApplyQuestions.get()->id;
  auto newer = spawn(browser_->prompts().requestAutoApplyAnswers({askedBy("q", "Phone", "text", {}, {"https://a.example/1"})}));
  ASSERT_TRUE(waitUntil([&] { return browser_->prompts().autoApplyQuestions.get()->id != olderID; }));
  render();
  EXPECT_EQ(blockOn(older.value()), AutoApplyQuestionResponse::cancelled());
  ASSERT_NE(column_->questionsSheet(), nullptr);
  EXPECT_EQ(popup().request().id, browser_->prompts().autoApplyQuestions.get()->id) << "the sheet shows the newer request";
  EXPECT_TRUE(browser_->prompts().autoApplyQuestions->has_value()) << "replacing the sheet skipped nothing";

  ASSERT_TRUE(widget_test::runUntil([&] { return column_->questionsSheet()->get_mapped(); }));
  EXPECT_EQ(column_->handleCommand("openLocation"), BrowserCommandOutcome::covered) << "a popup covers the window";
  EXPECT_FALSE(column_->content().addressFocused());
  EXPECT_FALSE(column_->content().addressEntry().is_focus());
  browser_->prompts().keepAutoApplyQuestionsInReview();
  EXPECT_EQ(blockOn(newer.value()), AutoApplyQuestionResponse::skip());
}

struct TitleCase {
  const char* name;
  std::vector<std::vector<std::string>> jobURLs;  // per question
  const char* title;
  const char* subtitle;
  const char* primary;
};

class QuestionsTitleTest : public PopupTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(QuestionsTitleTest, TitlesFollowTheNumberOfApplications) {
  std::vector<AutoApplyQuestion> questions;
  for (const auto& urls : GetParam().jobURLs) {
    questions.push_back(askedBy("q" + std::to_string(questions.size()), "Phone", "text", {}, urls));
  }
  auto waiting = ask(questions);
  popup().render();
  EXPECT_EQ(widget_test::labelText(popup(), "autoApply.title"), GetParam().title);
  EXPECT_EQ(widget_test::labelText(popup(), "autoApply.subtitle"), GetParam().subtitle);
  EXPECT_EQ(buttonText("autoApply.submit"), GetParam().primary);
  browser_->prompts().keepAutoApplyQuestionsInReview();
  blockOn(waiting.value());
}

constexpr const char* kSingleSubtitle =
    "Answer the missing questions for this job. Auto Apply will prepare it for your review; final Submit stays manual.";
constexpr const char* kBatchSubtitle =
    "Answer the missing questions to prepare these applications for review. Final Submit stays manual.";

INSTANTIATE_TEST_SUITE_P(
    Column, QuestionsTitleTest,
    ::testing::Values(TitleCase{"one_url", {{"https://a.example/1"}, {"https://a.example/1"}}, "Finish this application",
                                kSingleSubtitle, "Use answers & continue"},
                      TitleCase{"two_urls", {{"https://a.example/1"}, {"https://b.example/2"}},
                                "Finish your applications", kBatchSubtitle, "Use answers & finish applications"},
                      TitleCase{"no_jobs", {{}}, "Finish your applications", kBatchSubtitle,
                                "Use answers & finish applications"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests the cards' editors, the "Still needed" link with its scroll, check boxes in option order,
// and the primary button's rule.
TEST_F(PopupTest, AnswersDriveTheLinkAndThePrimaryButton) {
  std::vector<AutoApplyQuestion> questions;
  for (int index = 0; index < 6; ++index) {
    questions.push_back(askedBy("text" + std::to_string(index), "Question " + std::to_string(index), "textarea", {},
                                {"https://a.example/1"}));
  }
  questions.push_back(askedBy("colours", "Colours", "checkbox-group", {{"Alpha", "a"}, {"Beta", "b"}, {"Gamma", "c"}},
                              {"https://a.example/1"}));
  questions.push_back(askedBy("office", "Office", "select", {}, {"https://a.example/1"}));
  auto waiting = ask(questions);
  auto& shown = popup();
  shown.render();
  auto* link = inPopup<Gtk::Button>("autoApply.firstMissingAnswer");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->get_visible());
  EXPECT_EQ(dynamic_cast<Gtk::Label*>(link->get_child())->get_text(), "Still needed: Question 0 and 7 more · Show field");
  EXPECT_EQ(widget_test::labelText(shown, "autoApply.typedChoice"),
            "The website lists no choices for this question. Type your answer as the website should receive it.");
  EXPECT_FALSE(inPopup<Gtk::Button>("autoApply.submit")->get_sensitive());

  for (int index = 0; index < 6; ++index) shown.setAnswer("text" + std::to_string(index), "Answer");
  shown.render();
  EXPECT_EQ(dynamic_cast<Gtk::Label*>(link->get_child())->get_text(), "Still needed: Colours and 1 more · Show field");
  EXPECT_EQ(browser_->form().answerAutosaver.pendingCount(), 6u) << "each typed answer reaches the model";

  // Ticking Beta and then Alpha stores them in option order.
  std::vector<Gtk::CheckButton*> boxes;
  std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
    if (widget.get_name() == "autoApply.choice") boxes.push_back(dynamic_cast<Gtk::CheckButton*>(&widget));
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
      for (auto* child : container->get_children()) collect(*child);
    }
  };
  collect(shown);
  ASSERT_EQ(boxes.size(), 3u);
  boxes[1]->clicked();
  boxes[0]->clicked();
  EXPECT_EQ(shown.answers().at("colours"), "a, b");
  boxes[1]->clicked();
  EXPECT_EQ(shown.answers().at("colours"), "a");
  shown.render();
  EXPECT_EQ(dynamic_cast<Gtk::Label*>(link->get_child())->get_text(), "Still needed: Office · Show field");

  // "Show field" brings the missing card to the top of the list.
  auto adjustment = widget_test::find<Gtk::ScrolledWindow>(shown, "autoApply.questionList")->get_vadjustment();
  ASSERT_TRUE(widget_test::runUntil([&] { return adjustment->get_upper() > adjustment->get_page_size(); }, 20s))
      << "the list scrolls beyond its height limit";
  link->clicked();
  EXPECT_GT(adjustment->get_value(), 0);
  EXPECT_FALSE(inPopup<Gtk::Button>("autoApply.submit")->get_sensitive()) << "the office is still unanswered";
  // A list the site left without choices is answered as typed text, which frees the primary button.
  shown.setAnswer("office", "Albuquerque");
  shown.render();
  EXPECT_FALSE(link->get_visible());
  EXPECT_TRUE(inPopup<Gtk::Button>("autoApply.submit")->get_sensitive()) << "the typed office answers it";
  browser_->prompts().keepAutoApplyQuestionsInReview();
  blockOn(waiting.value());
}

// A choice question is answered through the searchable picker, which stores the option's value
// and shows its label; an answer set from the popup's side shows in the closed picker.
TEST_F(PopupTest, ChoiceQuestionsUseTheSearchablePicker) {
  auto waiting = ask({askedBy("sponsor", "Will you need sponsorship?", "select", {{"Yes", "y"}, {"No", "n"}},
                              {"https://a.example/1"})});
  auto& shown = popup();
  auto* picker = inPopup<SearchableOptionPicker>("autoApply.optionPicker");
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->selectedLabel(), std::nullopt);
  picker->clicked();
  ASSERT_TRUE(picker->isPresented());
  picker->chooseRow(1);
  EXPECT_EQ(shown.answers().at("sponsor"), "n");
  EXPECT_EQ(picker->shownLabel().get_text(), "No");
  shown.setAnswer("sponsor", "y");
  EXPECT_EQ(picker->shownLabel().get_text(), "Yes");
  shown.render();
  EXPECT_TRUE(inPopup<Gtk::Button>("autoApply.submit")->get_sensitive()) << "the chosen option answers the question";
  browser_->prompts().keepAutoApplyQuestionsInReview();
  blockOn(waiting.value());
}

// Tests a question whose site lists its answers under categories (Workday's "Job Board" opening
// Dice, Glassdoor and Indeed): each second-level row is offered under its category's name, a search
// for the row's own name finds it, and choosing it answers the whole path the site's driver opens.
TEST_F(PopupTest, SecondLevelChoicesAreFoundByTheirOwnName) {
  const std::vector<FormOption> offered = {{"Employee Referral", "Employee Referral"},
                                           {"Job Board > Dice", "Job Board > Dice"},
                                           {"Job Board > Glassdoor", "Job Board > Glassdoor"},
                                           {"Job Board > Indeed", "Job Board > Indeed"},
                                           {"LinkedIn", "LinkedIn"}};
  auto waiting = ask({askedBy("source", "How Did You Hear About Us?*", "combobox", offered, {"https://a.example/1"})});
  auto& shown = popup();
  auto* picker = inPopup<SearchableOptionPicker>("autoApply.optionPicker");
  ASSERT_NE(picker, nullptr);
  picker->clicked();
  ASSERT_TRUE(picker->isPresented());
  picker->searchField().set_text("indeed");
  widget_test::settle();
  ASSERT_EQ(picker->filteredOptions(), (std::vector<FormOption>{{"Job Board > Indeed", "Job Board > Indeed"}}));
  widget_test::screenshot(*column_->questionsSheet(), "popup-second-level-choices");
  picker->chooseRow(0);
  EXPECT_EQ(shown.answers().at("source"), "Job Board > Indeed");
  browser_->prompts().keepAutoApplyQuestionsInReview();
  blockOn(waiting.value());
}

// The user aims at "Use answers & continue" while choosing: the rows that change with a choice (the
// save line appearing, the missing-answer link going away after the last one) must not move it.
TEST_F(PopupTest, ChoicesLeaveThePrimaryButtonWhereItWas) {
  auto waiting = ask({askedBy("hear", "How did you hear about us?", "select", {{"Indeed", "indeed"}, {"Dice", "dice"}},
                              {"https://a.example/1"}),
                      askedBy("veteran", "Veteran Status", "select", {{"I am not a veteran", "no"}, {"I am a veteran", "yes"}},
                              {"https://a.example/1"})});
  Gtk::Window* sheet = column_->questionsSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(widget_test::runUntil([&] { return sheet->get_mapped(); }));
  auto& shown = popup();
  auto* primary = inPopup<Gtk::Button>("autoApply.submit");
  // Where the button sits once the sheet is laid out: read after a frame drawn past every resize
  // asked so far, until two such frames agree.
  const auto place = [&] {
    std::pair<int, int> last{-1, -1};
    for (int frame = 0; frame < 20; ++frame) {
      EXPECT_TRUE(widget_test::drawnAfterRequests(*sheet));
      int x = 0, y = 0;
      EXPECT_TRUE(primary->translate_coordinates(*sheet, 0, 0, x, y));
      if (std::pair{x, y} == last) break;
      last = {x, y};
    }
    return last;
  };
  std::vector<SearchableOptionPicker*> pickers;
  std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
    if (widget.get_name() == "autoApply.optionPicker") pickers.push_back(dynamic_cast<SearchableOptionPicker*>(&widget));
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
      for (auto* child : container->get_children()) collect(*child);
    }
  };
  collect(shown);
  ASSERT_EQ(pickers.size(), 2u);
  const auto before = place();
  EXPECT_FALSE(inPopup("autoApply.contextSave")->get_visible());

  // The first choice starts saving to Context: the save line appears, the link stays.
  pickers[0]->clicked();
  ASSERT_TRUE(pickers[0]->isPresented());
  pickers[0]->chooseRow(1);
  // The choice's own save ends first (on a loaded machine its quiet period would otherwise end
  // mid-test and show its outcome); the line is then shown as it is while a save waits.
  blockOn(browser_->form().answerAutosaver.flush());
  browser_->form().answerMemoryState = AnswerMemoryAutosaver::State::pending();
  shown.render();
  EXPECT_TRUE(inPopup("autoApply.contextSave")->get_visible());
  EXPECT_TRUE(inPopup("autoApply.firstMissingAnswer")->get_visible());
  EXPECT_EQ(place(), before) << "the save line pushed the button away";

  // The last choice removes the link and enables the button.
  pickers[1]->clicked();
  ASSERT_TRUE(pickers[1]->isPresented());
  pickers[1]->chooseRow(0);
  blockOn(browser_->form().answerAutosaver.flush());
  browser_->form().answerMemoryState = AnswerMemoryAutosaver::State::pending();
  shown.render();
  EXPECT_FALSE(inPopup("autoApply.firstMissingAnswer")->get_visible());
  EXPECT_TRUE(primary->get_sensitive());
  EXPECT_EQ(place(), before) << "the link going away pulled the button up";
  widget_test::screenshot(*sheet, "browser-column-questions-answered");

  // A save that fails shows its message and the retry in the save line's room, however long the
  // message; the whole message stays in the line's tooltip.
  const std::string failure =
      "Your answers could not be saved to Context: the local service did not answer in time. They are kept here and "
      "saved again when you retry.";
  browser_->form().answerMemoryState = AnswerMemoryAutosaver::State::failed(failure);
  shown.render();
  EXPECT_TRUE(inPopup("autoApply.contextSaveFailed")->get_visible());
  EXPECT_TRUE(inPopup("autoApply.retrySave")->get_visible());
  EXPECT_EQ(inPopup("autoApply.contextSaveFailure")->get_tooltip_text(), failure);
  EXPECT_EQ(place(), before) << "the failure line pushed the button away";
  widget_test::screenshot(*sheet, "browser-column-questions-save-failed-long");
  browser_->prompts().keepAutoApplyQuestionsInReview();
  blockOn(waiting.value());
}

struct DraftCase {
  const char* name;
  int status;           // the planner's reply status
  const char* planned;  // its planned fields
  const char* drafted;  // the answer of the "phone" question afterwards
  const char* text;     // the drafting status
  bool suggested;       // the card carries the suggestion mark
};

class DraftingTest : public PopupTest, public ::testing::WithParamInterface<DraftCase> {};

TEST_P(DraftingTest, DraftingFillsBlankAnswersAndSaysWhatHappened) {
  const DraftCase& c = GetParam();
  auto waiting = ask({askedBy("phone", "Phone", "text", {}, {"https://a.example/1"}),
                      askedBy("email", "Email", "text", {}, {"https://a.example/1"})});
  auto& shown = popup();
  shown.setAnswer("email", "typed@example.com");
  shown.render();
  auto* draft = inPopup<Gtk::Button>("autoApply.draftAnswers");
  EXPECT_EQ(draft->get_label(), "Draft missing answers");
  EXPECT_TRUE(draft->get_sensitive());
  localService_.replyJson(c.status, std::string(R"({"policy": {"mode": "guided", "reason": ""}, "plan": {"planned": )") +
                                        c.planned +
                                        R"(, "manual": [], "ignored": [], "summary": {"safe": 0, "manual": 0, "ignored": 0}}})");
  draft->clicked();
  EXPECT_EQ(draft->get_label(), "Drafting…");
  EXPECT_FALSE(draft->get_sensitive());
  ASSERT_TRUE(widget_test::runUntil([&] { return !shown.isDrafting(); }, 60s));
  shown.render();
  EXPECT_EQ(widget_test::labelText(shown, "autoApply.draftStatus"), c.text);
  const auto phone = shown.answers().find("phone");
  EXPECT_EQ(phone == shown.answers().end() ? "" : phone->second, c.drafted);
  EXPECT_EQ(shown.answers().at("email"), "typed@example.com") << "a typed answer is never replaced";
  auto* mark = inPopup("autoApply.suggested");
  EXPECT_EQ(mark->get_visible(), c.suggested);
  if (c.suggested) {
    shown.setAnswer("phone", "555 0100");
    EXPECT_EQ(browser_->form().answerAutosaver.pendingCount(), 1u) << "edits of a drafted answer wait for the submission";
    EXPECT_TRUE(inPopup("autoApply.suggested")->get_visible());
  }
  browser_->prompts().keepAutoApplyQuestionsInReview();
  blockOn(waiting.value());
}

INSTANTIATE_TEST_SUITE_P(
    Column, DraftingTest,
    ::testing::Values(DraftCase{"suggested", 200,
                                R"([{"id": "0", "label": "Phone", "type": "text", "value": "555 0199"}])", "555 0199",
                                "Check the suggested answers before continuing.", true},
                      DraftCase{"nothing", 200, "[]", "", "Add a few details to answer the remaining questions.", false},
                      DraftCase{"failed", 500, "[]", "", "Couldn’t draft answers. Try again or enter them below.", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests the line about saving typed answers to Context: nothing while idle, the progress and saved
// texts, and after a failure its message with "Retry saving answers", which saves again.
TEST_F(PopupTest, ContextSaveLineFollowsTheAutosaverAndRetries) {
  using Saver = AnswerMemoryAutosaver::State;
  auto waiting = ask({askedBy("years", "Years of Python experience", "text", {}, {"https://a.example/1"})});
  auto& shown = popup();
  auto* line = inPopup<Gtk::Label>("autoApply.contextSave");
  auto* failure = inPopup("autoApply.contextSaveFailed");
  auto* retry = inPopup<Gtk::Button>("autoApply.retrySave");
  ASSERT_NE(line, nullptr);
  ASSERT_NE(retry, nullptr);
  shown.render();
  EXPECT_FALSE(line->get_visible());
  EXPECT_FALSE(failure->get_visible());

  for (const auto& [state, text] : {std::pair{Saver::pending(), "Saving your answers to Context…"},
                                    std::pair{Saver::saving(), "Saving your answers to Context…"},
                                    std::pair{Saver::saved(), "Your answers are saved to Context."}}) {
    browser_->form().answerMemoryState = state;
    shown.render();
    EXPECT_TRUE(line->get_visible());
    EXPECT_EQ(line->get_text(), text);
    EXPECT_FALSE(failure->get_visible());
  }

  // A typed answer that cannot reach Context shows the failure and the retry.
  browser_->form().answerMemoryState = Saver::idle();
  shown.setAnswer("years", "7");
  ASSERT_EQ(browser_->form().answerAutosaver.pendingCount(), 1u);
  browser_->setService(nullptr);
  spawn(browser_->form().retryAnswerAutosave());
  ASSERT_TRUE(waitUntil([&] { return browser_->form().answerMemoryState.get().kind == Saver::Case::failed; }));
  shown.render();
  EXPECT_FALSE(line->get_visible());
  EXPECT_TRUE(failure->get_visible());
  EXPECT_TRUE(retry->get_visible());
  EXPECT_EQ(retry->get_label(), "Retry saving answers");
  EXPECT_EQ(widget_test::labelText(shown, "autoApply.contextSaveFailure"),
            browser_->form().answerMemoryState.get().message);
  widget_test::screenshot(*column_->questionsSheet(), "browser-column-questions-save-failed");

  browser_->setService(service_);
  localService_.replyJson(200, R"({"saved": 1, "skipped": 0})");
  retry->clicked();
  ASSERT_TRUE(waitUntil([&] { return browser_->form().answerMemoryState.get() == Saver::saved(); }));
  shown.render();
  EXPECT_FALSE(failure->get_visible());
  EXPECT_EQ(line->get_text(), "Your answers are saved to Context.");
  browser_->prompts().keepAutoApplyQuestionsInReview();
  blockOn(waiting.value());
}

struct FocusCase {
  const char* name;
  std::vector<AutoApplyQuestion> questions;
  const char* focused;  // the name of the widget that holds the focus; "" for none of the editors
};

void PrintTo(const FocusCase& c, std::ostream* out) { *out << c.name; }

class PopupFocusTest : public PopupTest, public ::testing::WithParamInterface<FocusCase> {};

// Tests that the popup opens with the keyboard in the first question's editor and with no question
// text selected, also when no question has an editor.
TEST_P(PopupFocusTest, OpensInTheFirstEditorWithNothingSelected) {
  auto waiting = ask(GetParam().questions);
  Gtk::Window* sheet = column_->questionsSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(widget_test::runUntil([&] { return sheet->get_mapped(); }));
  widget_test::settle();
  Gtk::Widget* focus = sheet->get_focus();
  if (*GetParam().focused != '\0') {
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->get_name(), GetParam().focused);
  }
  std::function<void(Gtk::Widget&)> check = [&](Gtk::Widget& widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_selectable()) {
      int start = 0, end = 0;
      EXPECT_FALSE(label->get_selection_bounds(start, end)) << "selected: " << label->get_text();
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
      for (auto* child : container->get_children()) check(*child);
    }
  };
  check(popup());
  browser_->prompts().keepAutoApplyQuestionsInReview();
  blockOn(waiting.value());
}

INSTANTIATE_TEST_SUITE_P(
    Column, PopupFocusTest,
    ::testing::Values(
        FocusCase{"text_first",
                  {askedBy("why", "Why do you want to work here?", "textarea", {}, {"https://a.example/1"}),
                   askedBy("days", "Which days?", "checkbox-group", {{"Monday", "mon"}}, {"https://a.example/1"})},
                  "autoApply.answer"},
        FocusCase{"choice_after_a_list_without_choices",
                  {askedBy("office", "Preferred office", "select", {}, {"https://a.example/1"}),
                   askedBy("sponsor", "Sponsorship?", "select", {{"Yes", "y"}, {"No", "n"}}, {"https://a.example/1"})},
                  "autoApply.answer"},
        FocusCase{"no_editor", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Tests what the questions popup shows over a fixture page: a modal window over the column's window
// with the batch title, one card per question in the order asked, each with its text, its
// applications line and the editor its kind takes (a picker for the choices, a text area, one check
// box per choice with the answer's choices ticked, and for a choice whose options the site did not
// give, a text field and the note that the answer is typed), the "Still needed" link naming the first
// unanswered question, and the primary button held back until every question is answered. The
// popup and the window are also kept as screenshots for a person to look at.
TEST_F(PopupTest, QuestionsPopupShowsEveryQuestionWithItsEditor) {
  load(browser_, site(kApply));
  render();
  auto waiting = ask({askedBy("sponsor", "Will you need visa sponsorship?", "radio-group", {{"Yes", "y"}, {"No", "n"}},
                              {"https://a.example/1", "https://b.example/2"}),
                      askedBy("why", "Why do you want to work here?", "textarea", {}, {"https://a.example/1"}),
                      askedBy("days", "Which days can you work?", "checkbox-group",
                              {{"Monday", "mon"}, {"Tuesday", "tue"}, {"Friday", "fri"}}, {"https://b.example/2"}),
                      askedBy("office", "Preferred office", "select", {}, {"https://b.example/2"})});
  popup().setAnswer("days", "mon, fri");
  popup().render();

  Gtk::Window& sheet = *column_->questionsSheet();
  ASSERT_TRUE(widget_test::runUntil([&] { return sheet.get_mapped(); }));
  EXPECT_TRUE(sheet.get_modal());
  EXPECT_EQ(sheet.get_transient_for(), &frontWindow_) << "the popup stands over the column's window";
  EXPECT_EQ(widget_test::labelText(popup(), "autoApply.title"), "Finish your applications");
  EXPECT_EQ(widget_test::labelText(popup(), "autoApply.subtitle"), kBatchSubtitle);

  auto* list = inPopup<Gtk::Container>("autoApply.questionList");
  ASSERT_NE(list, nullptr);
  std::vector<Gtk::Widget*> cards;
  std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
    if (widget.get_name() == "autoApply.question") {
      cards.push_back(&widget);
      return;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
      for (auto* child : container->get_children()) collect(*child);
    }
  };
  collect(*list);
  ASSERT_EQ(cards.size(), 4u);
  const std::vector<std::string> texts = {"Will you need visa sponsorship?", "Why do you want to work here?",
                                          "Which days can you work?", "Preferred office"};
  const std::vector<std::string> counts = {"2 applications · ", "1 application · ", "1 application · ",
                                           "1 application · "};
  for (std::size_t index = 0; index < cards.size(); ++index) {
    Gtk::Widget& card = *cards[index];
    EXPECT_TRUE(card.is_visible()) << texts[index];
    EXPECT_EQ(widget_test::labelText(card, "autoApply.questionText"), texts[index]);
    EXPECT_EQ(widget_test::labelText(card, "autoApply.applications").rfind(counts[index], 0), 0u)
        << widget_test::labelText(card, "autoApply.applications");
  }
  EXPECT_NE(widget_test::find(*cards[0], "autoApply.optionPicker"), nullptr) << "the choices take a picker";
  EXPECT_NE(widget_test::find<Gtk::TextView>(*cards[1], "autoApply.answer"), nullptr) << "free text takes a text area";
  std::vector<std::pair<std::string, bool>> boxes;
  std::function<void(Gtk::Widget&)> ticks = [&](Gtk::Widget& widget) {
    if (auto* check = dynamic_cast<Gtk::CheckButton*>(&widget); check && widget.get_name() == "autoApply.choice") {
      boxes.emplace_back(dynamic_cast<Gtk::Label*>(check->get_child())->get_text(), check->get_active());
      return;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
      for (auto* child : container->get_children()) ticks(*child);
    }
  };
  ticks(*cards[2]);
  EXPECT_EQ(boxes, (std::vector<std::pair<std::string, bool>>{{"Monday", true}, {"Tuesday", false}, {"Friday", true}}))
      << "the answer's choices are ticked";
  ASSERT_NE(widget_test::find(*cards[3], "autoApply.typedChoice"), nullptr);
  EXPECT_TRUE(widget_test::find(*cards[3], "autoApply.typedChoice")->is_visible());
  EXPECT_NE(widget_test::find(*cards[3], "autoApply.answer"), nullptr) << "a list without choices is answered typed";
  EXPECT_EQ(widget_test::find(*cards[3], "autoApply.choicesMissing"), nullptr) << "no choices are said to be missing";

  auto* link = inPopup<Gtk::Button>("autoApply.firstMissingAnswer");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->is_visible());
  EXPECT_EQ(link->get_accessible()->get_name(), "Still needed: Will you need visa sponsorship? and 2 more · Show field");
  EXPECT_EQ(buttonText("autoApply.submit"), "Use answers & finish applications");
  EXPECT_FALSE(inPopup<Gtk::Button>("autoApply.submit")->get_sensitive()) << "three questions are still open";

  widget_test::screenshot(sheet, "browser-column-questions-popup");
  widget_test::screenshot(frontWindow_, "browser-column-with-popup");
  browser_->prompts().keepAutoApplyQuestionsInReview();
  blockOn(waiting.value());
}

}  // namespace
}  // namespace tavix::testing
