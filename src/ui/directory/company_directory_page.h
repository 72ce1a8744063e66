#pragma once
// The workspace's companies page: the directory header, the toolbar (search, scopes, discovery,
// reload, the roles editor and the latest-matches search), the discovery status, and the loading,
// failure or content state. The content lists the featured starting set and the company table;
// the table builds rows only for the part of the list on screen, so a directory of many thousand
// companies scrolls and filters without a pause.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/spawn.h"
#include "ui/directory/company_directory_model.h"
#include "ui/theme/rebuilt_box.h"

namespace tavix {

class DesktopService;
class DiscoveryRolesEditor;

// What a row's buttons do, by the company's position in the filtered list; the page that shows the
// table implements it and outlives the rows.
class CompanyRowDelegate {
 public:
  virtual ~CompanyRowDelegate() = default;

  virtual void openCompanyAt(std::size_t position) = 0;
  virtual void toggleSavedCompanyAt(std::size_t position) = 0;
  virtual void discoverCompanyAt(std::size_t position) = 0;
};

// One table row, reused for whichever company scrolls into its place.
class CompanyDirectoryRow : public Gtk::Box {
 public:
  static constexpr int kHeight = 58;
  explicit CompanyDirectoryRow(CompanyRowDelegate& page);
  void update(std::size_t position, const CompanyDirectoryItem& company, bool saved, bool discoveryDisabled);

  [[nodiscard]] const std::string& slug() const noexcept { return slug_; }
  [[nodiscard]] Gtk::Label& nameLabel() { return name_; }
  [[nodiscard]] Gtk::Button& starButton() { return star_; }
  [[nodiscard]] Gtk::Button& discoverButton() { return discover_; }
  [[nodiscard]] Gtk::Button& openButton() { return open_; }
  [[nodiscard]] Gtk::Label& openRolesLabel() { return roles_; }

 private:
  std::size_t position_ = 0;
  std::string slug_;
  Gtk::Label rank_, mark_, name_, country_, subtitle_, ats_, roles_;
  Gtk::Box tags_{Gtk::ORIENTATION_HORIZONTAL, 7};
  Gtk::Box dot_;
  Gtk::Image starImage_;
  Gtk::Button star_, discover_, open_;
};

// The rows of the filtered list, built only for the rows in view (plus a margin).
class CompanyTable : public Gtk::Fixed {
 public:
  explicit CompanyTable(CompanyRowDelegate& page);
  // The list and what each row shows; the scroller whose visible part decides which rows exist.
  void setRows(const std::vector<const CompanyDirectoryItem*>* rows, std::set<std::string> saved,
               bool discoveryDisabled);
  void attach(Gtk::ScrolledWindow& scroller);
  // Builds the rows now visible; called on scrolling and after each change.
  void layoutVisibleRows();
  // The rows that exist now, in list order.
  [[nodiscard]] std::vector<CompanyDirectoryRow*> builtRows() const;

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  CompanyRowDelegate& page_;
  const std::vector<const CompanyDirectoryItem*>* rows_ = nullptr;
  std::set<std::string> saved_;
  bool discoveryDisabled_ = false;
  Gtk::ScrolledWindow* scroller_ = nullptr;
  std::vector<std::unique_ptr<CompanyDirectoryRow>> pool_;
  std::vector<std::size_t> shownPositions_;  // per pool entry, the position it shows
  int width_ = 0;
  sigc::connection scrolled_;
};

class CompanyDirectoryPage : public Gtk::Box, public CompanyRowDelegate {
 public:
  using OpenCompany = std::function<void(const std::string& careersURL)>;

  CompanyDirectoryPage(std::shared_ptr<DesktopService> service, OpenCompany openCompany,
                       std::shared_ptr<UserDefaults> defaults = nullptr);
  ~CompanyDirectoryPage() override;

  [[nodiscard]] CompanyDirectoryModel& model() const { return *model_; }
  // Renders what changed now instead of on the next idle turn.
  void render();

  // ---- For tests and the benchmark ----
  [[nodiscard]] Gtk::Entry& searchField() { return search_; }
  [[nodiscard]] Gtk::Label& countLabel() { return count_; }
  [[nodiscard]] Gtk::Button& discoverShownButton() { return discoverShown_; }
  [[nodiscard]] Gtk::Label& discoverShownLabel() { return discoverShownText_; }
  [[nodiscard]] Gtk::Button& reloadButton() { return reload_; }
  [[nodiscard]] Gtk::Button& latestMatchesButton() { return latest_; }
  [[nodiscard]] Gtk::Label& latestMatchesLabel() { return latestText_; }
  [[nodiscard]] Gtk::Button& editRolesButton() { return editRoles_; }
  [[nodiscard]] std::vector<Gtk::Button*> scopeButtons() const { return scopeButtons_; }
  [[nodiscard]] CompanyTable& table() { return *table_; }
  [[nodiscard]] const Gtk::Box& statusBlock() const { return status_; }
  [[nodiscard]] std::string statusText() const;
  // "loading", "failure" or "content".
  [[nodiscard]] std::string stateName() const;
  [[nodiscard]] bool startingSetShown() const { return startingSet_.get_visible(); }
  [[nodiscard]] const Gtk::Box& metrics() const { return metrics_; }
  [[nodiscard]] Gtk::Window* rolesEditorWindow() const { return rolesWindow_.get(); }
  [[nodiscard]] DiscoveryRolesEditor* rolesEditor() const { return rolesEditor_; }

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  // A row's buttons.
  void openCompanyAt(std::size_t position) override;
  void toggleSavedCompanyAt(std::size_t position) override;
  void discoverCompanyAt(std::size_t position) override;
  [[nodiscard]] const CompanyDirectoryItem* companyAt(std::size_t position) const;
  Gtk::Widget* buildHeader();
  Gtk::Widget* buildToolbar();
  Gtk::Widget* buildStates();
  void scheduleRender();
  void renderHeader();
  void renderToolbar();
  void renderStatus();
  void renderStates();
  void renderStartingSet();
  void showRolesEditor();
  void closeRolesEditor();

  std::shared_ptr<DesktopService> service_;
  OpenCompany openCompany_;
  std::shared_ptr<CompanyDirectoryModel> model_;

  Gtk::Box metrics_{Gtk::ORIENTATION_HORIZONTAL, 18};
  Gtk::Entry search_;
  Gtk::Button clear_;
  Gtk::Label count_;
  Gtk::Button discoverShown_;
  Gtk::Label discoverShownText_;
  Gtk::Image discoverShownIcon_;
  Gtk::Spinner discoverShownSpinner_;
  Gtk::Button reload_;
  std::vector<Gtk::Button*> scopeButtons_;
  Gtk::Button editRoles_;
  Gtk::Button latest_;
  Gtk::Label latestText_;
  RebuiltBox status_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Stack states_;
  Gtk::Label failureMessage_;
  Gtk::ScrolledWindow contentScroller_;
  RebuiltBox startingSet_{Gtk::ORIENTATION_VERTICAL, 10};
  std::string startingSetKey_;
  CompanyTable* table_ = nullptr;
  Gtk::Box emptyState_{Gtk::ORIENTATION_VERTICAL, 8};

  std::unique_ptr<Gtk::Window> rolesWindow_;
  DiscoveryRolesEditor* rolesEditor_ = nullptr;
  std::optional<TaskHandle<void>> appearance_;
  std::vector<sigc::connection> connections_;
  sigc::connection pendingRender_;
  bool updatingSearch_ = false;
};

}  // namespace tavix
