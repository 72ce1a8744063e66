// Tests of the browser column in-process against the fixture sites: the tab strip, the navigation
// bar and address field, the progress bar, the preparation banner, the empty state and the Browser
// menu commands.
#include "ui/browser_column.h"

#include "browser/browser_test_support.h"
#include "app/widget_test_support.h"
#include "ui/app_theme.h"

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
  // Gives the front window the keyboard, as the user's click would.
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
                         [](const auto& info) { return "case" + std::to_string(info.index); });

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
  EXPECT_TRUE(column_->content().addressFocused());
  entry.set_text(c.typed);
  entry.activate();
  EXPECT_FALSE(column_->content().addressFocused());
  EXPECT_TRUE(gtk_widget_has_focus(GTK_WIDGET(browser_->webView()))) << "the keyboard goes to the page";
  if (*c.loads != '\0') {
    EXPECT_TRUE(waitUntil([&] {
      const char* uri = webkit_web_view_get_uri(browser_->webView());
      return uri && std::string(uri) == c.loads;
    })) << c.typed;
  } else {
    EXPECT_EQ(webkit_web_view_get_uri(browser_->webView()), nullptr);
  }
  if (*c.failure != '\0') {
    EXPECT_EQ(browser_->assistState.get(), BrowserModel::AssistState::failed(c.failure));
  } else {
    EXPECT_NE(browser_->assistState->kind, BrowserModel::AssistState::Case::failed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Column, AddressSubmitTest,
    ::testing::Values(SubmitCase{"http://jobs.example-careers.test/blank.html", "http://jobs.example-careers.test/blank.html", ""},
                      SubmitCase{"https://jobs.example-careers.test/blank.html", "https://jobs.example-careers.test/blank.html", ""},
                      SubmitCase{"ftp://files.example-careers.test/resume.pdf", "", "Enter a valid web address."},
                      SubmitCase{"   ", "", ""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Tests the progress bar's range and the preparation banner following the model.
TEST_F(BrowserColumnTest, ProgressBarAndPreparationBanner) {
  for (const auto& [progress, shown] : std::vector<std::pair<double, bool>>{{0.0, false}, {0.01, true}, {0.5, true}, {0.99, true}, {1.0, false}}) {
    browser_->progress = progress;
    render();
    EXPECT_EQ(find("browser.progress")->get_visible(), shown) << progress;
  }
  browser_->progress = 0.2;
  render();
  browser_->progress = 0.7;
  render();
  EXPECT_TRUE(widget_test::runUntil([&] { return column_->content().drawnProgress() == 0.7; }, std::chrono::seconds(20)))
      << "the bar's width reaches the model's progress";
  EXPECT_FALSE(find("browser.preparationBanner")->get_visible());
  browser_->isPreparingInBrowser = true;
  browser_->preparationMessage = std::string("Opening the application…");
  render();
  EXPECT_TRUE(find("browser.preparationBanner")->get_visible());
  EXPECT_EQ(widget_test::labelText(*column_, "browser.preparationMessage"), "Opening the application…");
  browser_->preparationMessage = std::string("Filling safe fields…");
  render();
  EXPECT_EQ(widget_test::labelText(*column_, "browser.preparationMessage"), "Filling safe fields…");
  browser_->isPreparingInBrowser = false;
  render();
  EXPECT_FALSE(find("browser.preparationBanner")->get_visible());
}

// Tests the Browser menu's commands: Ctrl+L's "openLocation" focuses and selects the address, and
// nothing is done while a modal popup covers the window or for an unknown command.
TEST_F(BrowserColumnTest, MenuCommandsReachOnlyTheUncoveredKeyWindow) {
  load(browser_, site(kBlank));
  render();
  ASSERT_TRUE(activate());
  gtk_widget_grab_focus(GTK_WIDGET(browser_->webView()));
  auto& entry = column_->content().addressEntry();
  ASSERT_FALSE(entry.has_focus());

  Gtk::Dialog popup("Popup", frontWindow_, /*modal=*/true);
  popup.show();
  widget_test::settle();
  column_->handleCommand("openLocation");
  widget_test::settle();
  EXPECT_FALSE(entry.has_focus()) << "a popup covers the window";
  popup.hide();
  ASSERT_TRUE(activate());

  column_->handleCommand("open");
  widget_test::settle();
  EXPECT_FALSE(entry.has_focus()) << "an unknown command is ignored";

  column_->handleCommand("openLocation");
  EXPECT_TRUE(column_->content().addressFocused());
  ASSERT_TRUE(widget_test::runUntil([&] {
    int start = 0, end = 0;
    return entry.has_focus() && entry.get_selection_bounds(start, end) && start == 0 &&
           end == static_cast<int>(entry.get_text_length());
  }, std::chrono::seconds(20))) << "the whole address is selected";
  EXPECT_EQ(entry.get_text(), browser_->address.get());

  load(browser_, site(kApply));
  render();
  ASSERT_TRUE(browser_->canGoBack.get());
  column_->handleCommand("goBack");
  waitForPage(browser_, kBlank);
  EXPECT_TRUE(waitUntil([&] { return browser_->canGoForward.get(); })) << "the command went back";
}

// Screenshots of the column with a fixture page in a job tab, and of the empty state.
TEST_F(BrowserColumnTest, Screenshots) {
  widget_test::screenshot(frontWindow_, "browser-column-empty");
  const Job job = jobAt("job-1", site(kApply));
  auto tab = browser_->selectJobTab(job);
  browser_->selectedJob = job;
  browser_->openTab(site(kBlank), std::nullopt, nullptr);
  browser_->selectTab(tab->tabID);
  render();
  waitForPage(tab, kApply);
  tab->isPreparingInBrowser = true;
  tab->preparationMessage = std::string("Preparing the application…");
  render();
  widget_test::screenshot(frontWindow_, "browser-column-page");
}

}  // namespace
}  // namespace tavix::testing
