#pragma once

// The control for choosing one option out of a long list. Closed, a one-line field showing the
// current choice with an up-and-down chevron; a click opens a popover with a search field over the
// options that match what is typed, the current choice marked with a check mark; a click on an
// option (or Return on the row the arrow keys reached) stores that option's value and closes it.
//
// The picker has no model: the chosen value lives in the caller's text binding, the options are
// the caller's. The caller calls refresh() when the value behind the binding changed on its side.
// A caller may disable the whole control (set_sensitive(false)); it then does not open.

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/form_field.h"

namespace tavix {

// A two-way binding to a text owned by someone else.
struct TextBinding {
  std::function<std::string()> get;
  std::function<void(const std::string&)> set;
};

// The closed control's text: the label of the first option whose value equals the selection
// exactly; otherwise nothing when the selection is blank; otherwise the selection itself, untrimmed.
[[nodiscard]] std::optional<std::string> selectedOptionLabel(const std::vector<FormOption>& options,
                                                             const std::string& selection);
// The rows for a search: every option for a blank query; otherwise, in list order, the options
// whose label or value contains the trimmed query, ignoring case under the user's locale.
[[nodiscard]] std::vector<FormOption> filterOptions(const std::vector<FormOption>& options, const std::string& query);

class SearchableOptionPicker : public Gtk::Button {
 public:
  SearchableOptionPicker(std::vector<FormOption> options, TextBinding selection);
  ~SearchableOptionPicker() override;
  SearchableOptionPicker(const SearchableOptionPicker&) = delete;
  SearchableOptionPicker& operator=(const SearchableOptionPicker&) = delete;

  [[nodiscard]] const std::vector<FormOption>& options() const { return options_; }
  [[nodiscard]] std::optional<std::string> selectedLabel() const;
  [[nodiscard]] std::vector<FormOption> filteredOptions() const;
  [[nodiscard]] bool isPresented() const { return presented_; }
  [[nodiscard]] const std::string& query() const { return query_; }

  // Shows the binding's current value (the closed text and the check marks).
  void refresh();

  // The parts a test or an accessibility tool reaches.
  [[nodiscard]] Gtk::Label& shownLabel() { return shown_; }
  [[nodiscard]] Gtk::Popover& popover() { return popover_; }
  [[nodiscard]] Gtk::Entry& searchField() { return search_; }
  [[nodiscard]] Gtk::TreeView& list() { return list_; }
  // Chooses the option at `row` of the rows shown, as a click on it does.
  void chooseRow(std::size_t row);

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() {
      add(label);
      add(value);
      add(checked);
    }
    Gtk::TreeModelColumn<Glib::ustring> label;
    Gtk::TreeModelColumn<Glib::ustring> value;
    Gtk::TreeModelColumn<bool> checked;
  };

  void open();
  void fillRows();
  void choose(const std::string& value);

  const std::vector<FormOption> options_;
  TextBinding selection_;
  bool presented_ = false;
  std::string query_;

  Gtk::Box field_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label shown_;
  Gtk::Image chevron_;
  Gtk::Popover popover_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Entry search_;
  Gtk::Separator divider_;
  Gtk::ScrolledWindow scroller_;
  Columns columns_;
  Glib::RefPtr<Gtk::ListStore> rows_;
  Gtk::TreeView list_;
  Gtk::CellRendererText labelCell_;
  Gtk::CellRendererPixbuf checkCell_;
  std::vector<sigc::connection> connections_;
};

}  // namespace tavix
