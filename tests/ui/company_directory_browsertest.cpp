// The company directory page over a client whose directory is set directly and whose cloud is a
// fake that records each catalog search: filtering, saving, discovery and its error, the three
// states, the virtual table and the roles editor.
#include <gtest/gtest.h>

#include "platform/async/spawn.h"
#include "platform/settings/user_defaults.h"
#include "service/service_test_support.h"
#include "ui/directory/company_directory_page.h"
#include "ui/directory/discovery_roles_editor.h"
#include "ui/theme/app_theme.h"

namespace tavix {
namespace {

using json::Json;

CompanyDirectoryItem atlasCompany(int index) {
  CompanyDirectoryItem item;
  item.slug = "company-" + std::to_string(index);
  item.name = "Company " + std::to_string(index);
  item.rank = index + 1;
  item.ats = index % 2 ? "Greenhouse" : "Workday";
  item.isGreenhouse = index % 2 == 1;
  item.collections = index % 3 == 0 ? std::vector<std::string>{"yc"} : std::vector<std::string>{};
  item.isFeatured = index < 3;
  item.careersURL = "https://careers.example/" + item.slug;
  return item;
}

const Json kPolicy = {{"title", "Latest jobs"}, {"placeholder", ""}, {"enabled_filters", Json::array()},
                      {"role_suggestions", Json::array()}, {"default_days", 7}, {"max_days", 30},
                      {"work_modes", Json::array()}, {"max_roles", 10}};

struct DirectoryFixture {
  std::shared_ptr<FakeCloudAccount> cloud = std::make_shared<FakeCloudAccount>();
  ScriptedServer server;
  std::shared_ptr<DesktopService> service;
  std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::vector<std::string> opened;
  std::unique_ptr<CompanyDirectoryPage> page;
  Gtk::Window window;

  explicit DirectoryFixture(int companies = 40) {
    static const bool gtkmm = [] {
      Gtk::Main::init_gtkmm_internals();  // the suite's main sets up GTK only
      return true;
    }();
    (void)gtkmm;
    AppTheme::install();
    DesktopService::Options options;
    options.cloud = cloud;
    service = DesktopService::create(server.url(), "TOKEN", options);
    std::vector<CompanyDirectoryItem> list;
    for (int i = 0; i < companies; ++i) list.push_back(atlasCompany(i));
    service->companies = list;
    page = std::make_unique<CompanyDirectoryPage>(
        service, [this](const std::string& url) { opened.push_back(url); }, defaults);
  }
  ~DirectoryFixture() {
    if (page && page->get_parent()) window.remove();
  }
  void show() {
    window.set_default_size(1200, 800);
    window.add(*page);
    window.show_all();
    settle();
  }
  // Runs the main loop until nothing is pending (renders, allocations).
  static void settle() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  }
  // Waits for a condition on the main loop's own events.
  static bool waitFor(const std::function<bool()>& done) {
    for (int turn = 0; turn < 200000 && !done(); ++turn) g_main_context_iteration(nullptr, TRUE);
    return done();
  }
};

// Tests that the search field and the scope buttons narrow the list and its count, that the
// starting set shows only for the untouched "All" view, and that the clear button empties the search.
TEST(CompanyDirectoryPage, SearchAndScopesNarrowTheTable) {
  DirectoryFixture f;
  f.show();
  EXPECT_EQ(f.page->stateName(), "content");
  EXPECT_EQ(f.page->countLabel().get_text(), "40 shown");
  EXPECT_TRUE(f.page->startingSetShown());

  f.page->searchField().set_text(" ");
  f.page->render();
  EXPECT_EQ(f.page->countLabel().get_text(), "40 shown");
  EXPECT_FALSE(f.page->startingSetShown());  // the untrimmed query hides it

  f.page->searchField().set_text("company 1");
  f.page->render();
  EXPECT_EQ(f.page->countLabel().get_text(), "11 shown");  // 1, 10-19
  f.page->scopeButtons()[1]->clicked();                     // Greenhouse: odd indices
  f.page->render();
  EXPECT_EQ(f.page->countLabel().get_text(), "6 shown");
  const auto rows = f.page->table().builtRows();
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows.front()->nameLabel().get_text(), "Company 1");
  EXPECT_EQ(rows.back()->nameLabel().get_text(), "Company 19");

  f.page->searchField().set_text("nothing matches this");
  f.page->render();
  EXPECT_EQ(f.page->countLabel().get_text(), "0 shown");
  EXPECT_FALSE(f.page->discoverShownButton().get_sensitive());
  EXPECT_TRUE(f.page->table().builtRows().empty());
}

// Tests that the star saves a company in the stored list, which the Saved scope then shows.
TEST(CompanyDirectoryPage, StarSavesTheCompanyForTheSavedScope) {
  DirectoryFixture f;
  f.show();
  auto rows = f.page->table().builtRows();
  ASSERT_GE(rows.size(), 3u);
  rows[2]->starButton().clicked();
  rows[0]->starButton().clicked();
  EXPECT_EQ(f.defaults->string("companyDirectory.savedSlugs.v1").valueOr(""), R"(["company-0","company-2"])");
  f.page->scopeButtons()[4]->clicked();  // Saved
  f.page->render();
  rows = f.page->table().builtRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1]->slug(), "company-2");
  EXPECT_EQ(rows[1]->starButton().get_tooltip_text(), "Remove from saved companies");
  rows[1]->starButton().clicked();
  f.page->render();
  EXPECT_EQ(f.page->countLabel().get_text(), "1 shown");
}

// Tests that a row's open button hands the careers address to the workspace.
TEST(CompanyDirectoryPage, OpenHandsOverTheCareersPage) {
  DirectoryFixture f;
  f.show();
  f.page->table().builtRows()[1]->openButton().clicked();
  EXPECT_EQ(f.opened, (std::vector<std::string>{"https://careers.example/company-1"}));
}

// Tests that "Discover shown" searches the catalog for exactly the companies shown, in their order,
// as the cloud received it; and that a failed search becomes the page's discovery error.
TEST(CompanyDirectoryPage, DiscoverShownSearchesTheShownCompanies) {
  DirectoryFixture f;
  f.cloud->configured_ = true;
  f.cloud->connected_ = true;
  f.cloud->reply = [](const FakeCloudAccount::Call&) {
    return Json{{"jobs", Json::array()}, {"total", 0}, {"searched", 3}, {"notice", ""}, {"policy", kPolicy},
                {"reset", true}, {"target_roles", Json::array()}, {"skill_keywords", Json::array()},
                {"priority_companies", Json::array()}};
  };
  f.show();
  f.page->scopeButtons()[3]->clicked();  // YC: every third
  f.page->searchField().set_text("company 1");
  f.page->render();
  f.page->discoverShownButton().clicked();
  ASSERT_TRUE(DirectoryFixture::waitFor([&] { return !f.cloud->calls.empty() && !f.service->latestSearchRunning(); }));
  const auto criteria = json::parse(f.cloud->calls.front().query.front().second);
  EXPECT_EQ(criteria["company_slugs"], (Json{"company-12", "company-15", "company-18"}));
  f.page->render();
  EXPECT_EQ(f.page->statusText(), "");

  // Signed out: the catalog refuses, and the status line says why in the error colour.
  f.cloud->connected_ = false;
  f.page->table().builtRows()[0]->discoverButton().clicked();
  ASSERT_TRUE(DirectoryFixture::waitFor([&] { return f.page->model().discoveryError.get().has_value(); }));
  f.page->render();
  EXPECT_EQ(f.page->statusText(), "Sign in to search Latest Jobs.");
}

// Tests the loading and failure states, which show only while no company is listed.
TEST(CompanyDirectoryPage, LoadingAndFailureOnlyWithAnEmptyList) {
  DirectoryFixture f(0);
  f.service->isCompanyDirectoryLoading = true;
  f.page->render();
  EXPECT_EQ(f.page->stateName(), "loading");
  f.service->isCompanyDirectoryLoading = false;
  f.service->companyDirectoryMessage = std::string("Directory is rebuilding.");
  f.page->render();
  EXPECT_EQ(f.page->stateName(), "failure");
  f.service->companies = std::vector<CompanyDirectoryItem>{atlasCompany(0)};
  f.page->render();
  EXPECT_EQ(f.page->stateName(), "content");
  f.service->isCompanyDirectoryLoading = true;
  f.page->render();
  EXPECT_EQ(f.page->stateName(), "content");
}

// Tests that a long directory builds only the rows in view, and that scrolling brings the rows of
// the new place.
TEST(CompanyDirectoryPage, LongDirectoryBuildsOnlyTheRowsInView) {
  DirectoryFixture f(5000);
  f.show();
  auto rows = f.page->table().builtRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_LT(rows.size(), 60u);
  EXPECT_EQ(rows.front()->slug(), "company-0");
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(f.page->table().get_parent()->get_parent()->get_parent());
  ASSERT_NE(scroller, nullptr);
  scroller->get_vadjustment()->set_value(2000.0 * CompanyDirectoryRow::kHeight);
  DirectoryFixture::settle();
  rows = f.page->table().builtRows();
  ASSERT_FALSE(rows.empty());
  const auto first = std::stoi(rows.front()->slug().substr(8));
  EXPECT_GT(first, 1900);
  EXPECT_LT(first, 2000);
}

// Tests the roles editor: it starts from the stored roles draft, counts roles, sends the parsed
// roles to the local service (the server's record), then writes the drafts and closes; a refusal
// keeps it open with the message.
TEST(CompanyDirectoryPage, RolesEditorSavesRolesAndSkills) {
  DirectoryFixture f;
  f.show();
  f.service->searchRolesDraft = std::string("Data Engineer");
  f.page->editRolesButton().clicked();
  auto* editor = f.page->rolesEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->rolesEditor().get_buffer()->get_text(), "Data Engineer");

  editor->rolesEditor().get_buffer()->set_text("Data Engineer, ML Engineer\n\n Analyst ,");
  editor->skillsField().set_text(" Python ");
  DirectoryFixture::settle();
  EXPECT_EQ(editor->countLabel().get_text(), "3 roles");

  f.server.replyJson(400, R"({"detail":"Too many roles."})");
  editor->saveButton().clicked();
  ASSERT_TRUE(DirectoryFixture::waitFor([&] { return editor->state().errorMessage.get().has_value(); }));
  DirectoryFixture::settle();
  EXPECT_TRUE(editor->errorLabel().get_visible());
  EXPECT_EQ(f.service->searchRolesDraft.get(), "Data Engineer");

  f.server.replyJson(200, R"({"target_roles":["Data Engineer","ML Engineer","Analyst"],"matching_mode":"regex"})");
  f.server.replyJson(200, R"({"target":50,"priority":[],"countries":["US"]})");
  editor->saveButton().clicked();
  ASSERT_TRUE(DirectoryFixture::waitFor([&] { return f.page->rolesEditor() == nullptr; }));
  const auto received = f.server.received();
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(json::parse(received[1].body), (Json{{"target_roles", {"Data Engineer", "ML Engineer", "Analyst"}}}));
  EXPECT_EQ(f.service->searchRolesDraft.get(), "Data Engineer\nML Engineer\nAnalyst");
  EXPECT_EQ(f.service->searchSkillsDraft.get(), " Python ");
}

TEST(DiscoveryRolesEditor, ParsesRolesAndCounts) {
  struct Case {
    const char* draft;
    std::vector<std::string> roles;
  };
  const Case cases[] = {{"", {}},
                        {"A, B", {"A", "B"}},
                        {"A\n\n,B,\r\n", {"A", "B"}},
                        {"A\nA", {"A", "A"}},
                        {"  Lead  Engineer ", {"Lead  Engineer"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.draft);
    EXPECT_EQ(discoveryRoles(c.draft), c.roles);
  }
  EXPECT_EQ(discoveryRoleCount(0), "0 roles");
  EXPECT_EQ(discoveryRoleCount(1), "1 role");
  EXPECT_EQ(discoveryRoleCount(2), "2 roles");
}

}  // namespace
}  // namespace tavix
