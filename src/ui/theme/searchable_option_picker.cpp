/*
 * A button that shows the current choice and opens a popover with a search field over a list of
 * options. open() resets the search and fills the rows; typing updates `query_` and refills them;
 * activating a row leads to choose(), which writes the binding, closes the popover and refreshes
 * the button. The selection lives only in the binding and is read again whenever it is needed,
 * while `presented_` tells whether the rows are on show. Two free functions hold the label and
 * filter logic apart from the widgets.
 */
#include "ui/theme/searchable_option_picker.h"

#include "platform/text/text.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {
// The popover is 360 wide with its padding of 12 on each side.
constexpr int kPopoverPadding = 12;
// Measured outside the padding: the content is 336 wide (360 - 2 * 12), and a row's label wraps at
// 296 (336 - 16 - 8 - 16).
constexpr int kPopoverWidth = 360;
// The list grows with its rows up to this height and scrolls beyond it.
constexpr int kListMaxHeight = 300;
// The row's label wraps within the row: its padding of 8 on both sides, the spacing of 8 and the
// check mark's 16 leave this much of the popover's content width.
constexpr int kRowLabelWidth = kPopoverWidth - 2 * kPopoverPadding - 2 * 8 - 8 - 16;

// Loaded on the first call and kept for the process, including an empty result: if the icon is
// missing or fails to load, the list simply shows no tick and the load is not tried again.
Glib::RefPtr<Gdk::Pixbuf> checkMark() {
  static const Glib::RefPtr<Gdk::Pixbuf> mark = [] {
    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    try {
      auto info = Gtk::IconTheme::get_default()->lookup_icon(AppTheme::symbol("checkmark"), 16,
                                                              Gtk::ICON_LOOKUP_FORCE_SIZE);
      bool wasSymbolic = false;
      const auto& signal = AppTheme::signal;
      Gdk::RGBA colour;
      colour.set_rgba(signal.red, signal.green, signal.blue, signal.opacity);
      // A symbolic icon has a foreground and three state colours; passing `signal` for all four
      // tints every part alike.
      if (info) pixbuf = info.load_symbolic(colour, colour, colour, colour, wasSymbolic);
    } catch (const Glib::Error&) {
    }
    return pixbuf;
  }();
  return mark;
}
}  // namespace

// The first option with an equal value wins. A value outside the options is shown as it is, so a
// stored "xx" reads "xx" and is not lost from view; only a blank one counts as no choice.
std::optional<std::string> selectedOptionLabel(const std::vector<FormOption>& options, const std::string& selection) {
  for (const auto& option : options) {
    if (option.value == selection) return option.label;
  }
  // Checked after the loop, so an option whose own value is blank can still supply its label.
  if (text::isBlank(selection)) return std::nullopt;
  return selection;
}

// Keeps the options' order and matches label or value, ignoring case: " uni " is trimmed to "uni"
// and finds "United States". A query of spaces alone returns the whole list.
std::vector<FormOption> filterOptions(const std::vector<FormOption>& options, const std::string& query) {
  const std::string needle = text::trimWhitespaceAndNewlines(query);
  if (needle.empty()) return options;
  std::vector<FormOption> shown;
  for (const auto& option : options) {
    if (text::localizedCaseInsensitiveContains(option.label, needle) ||
        text::localizedCaseInsensitiveContains(option.value, needle)) {
      shown.push_back(option);
    }
  }
  return shown;
}

SearchableOptionPicker::SearchableOptionPicker(std::vector<FormOption> options, TextBinding selection)
    : options_(std::move(options)), selection_(std::move(selection)) {
  set_name("optionPicker");
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("option-picker");
  shown_.set_name("optionPicker.selection");
  shown_.set_xalign(0);
  shown_.set_ellipsize(Pango::ELLIPSIZE_END);
  shown_.set_single_line_mode(true);
  shown_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(10, FontWeight::medium)));
  chevron_.set_from_icon_name(AppTheme::symbol("chevron.up.chevron.down"), Gtk::ICON_SIZE_BUTTON);
  chevron_.set_pixel_size(9);
  chevron_.get_style_context()->add_class("muted-ink");
  chevron_.set_margin_start(8);  // the spacer's least width beside the stack's spacing
  field_.pack_start(shown_, true, true);
  field_.pack_end(chevron_, false, false);
  add(field_);
  field_.show_all();

  popover_.set_relative_to(*this);
  popover_.set_position(Gtk::POS_RIGHT);
  popover_.set_name("optionPicker.popover");
  popover_.get_style_context()->add_class("option-picker-popover");
  content_.set_border_width(kPopoverPadding);
  content_.set_size_request(kPopoverWidth - 2 * kPopoverPadding, -1);
  search_.set_name("optionPicker.search");
  search_.set_placeholder_text("Search " + std::to_string(options_.size()) + " options");
  content_.pack_start(search_, false, false);
  content_.pack_start(divider_, false, false);

  rows_ = Gtk::ListStore::create(columns_);
  list_.set_name("optionPicker.list");
  list_.set_model(rows_);
  list_.set_headers_visible(false);
  // Turns off the tree view's own type-ahead box, which would compete with the search field.
  list_.set_enable_search(false);
  list_.set_activate_on_single_click(true);
  // Rows are activated, not selected: the tick marks the choice, so a highlight would be a second,
  // conflicting sign. Activation works without a selection.
  list_.get_selection()->set_mode(Gtk::SELECTION_NONE);
  list_.get_style_context()->add_class("option-list");
  list_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(9)));
  auto* column = Gtk::make_managed<Gtk::TreeViewColumn>();
  labelCell_.property_wrap_mode() = Pango::WRAP_WORD_CHAR;
  labelCell_.property_wrap_width() = kRowLabelWidth;
  labelCell_.property_xalign() = 0;
  labelCell_.property_yalign() = 0;
  labelCell_.set_padding(8, 6);
  checkCell_.set_padding(8, 6);
  checkCell_.property_yalign() = 0;
  column->pack_start(labelCell_, true);
  column->pack_end(checkCell_, false);
  column->add_attribute(labelCell_.property_text(), columns_.label);
  // All rows share the one pixbuf set on the cell; this column decides per row whether it is
  // drawn.
  column->add_attribute(checkCell_.property_visible(), columns_.checked);
  checkCell_.property_pixbuf() = checkMark();
  list_.append_column(*column);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_propagate_natural_height(true);
  scroller_.set_max_content_height(kListMaxHeight);
  scroller_.add(list_);
  content_.pack_start(scroller_, true, true);
  popover_.add(content_);
  content_.show_all();

  connections_.push_back(signal_clicked().connect([this] { open(); }));
  // Also covers closings that do not pass through choose(), such as Escape or a click outside.
  connections_.push_back(popover_.signal_closed().connect([this] { presented_ = false; }));
  connections_.push_back(search_.signal_changed().connect([this] {
    // Must come before fillRows(), which filters by `query_` and not by the field's text.
    query_ = search_.get_text();
    fillRows();
  }));
  // The arrow keys move from the search field into the rows; Return on a row chooses it, Return
  // in the search field chooses nothing.
  connections_.push_back(search_.signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        // Connected to run before the entry's own key handling. Other keys, and Down on an empty
        // list, return false and so still reach the entry.
        if ((event->keyval != GDK_KEY_Down && event->keyval != GDK_KEY_KP_Down) || rows_->children().empty()) {
          return false;
        }
        list_.grab_focus();
        list_.set_cursor(Gtk::TreePath(rows_->children().begin()));
        return true;
      },
      false));
  connections_.push_back(list_.signal_row_activated().connect([this](const Gtk::TreePath& path, Gtk::TreeViewColumn*) {
    const auto row = rows_->get_iter(path);
    if (row) choose(Glib::ustring((*row)[columns_.value]));
  }));
  refresh();
}

SearchableOptionPicker::~SearchableOptionPicker() {
  // The handlers hold a plain `this`, which sigc does not track. Cutting them first keeps signals
  // sent while the member widgets are torn down from reaching a half-destroyed picker.
  for (auto& connection : connections_) connection.disconnect();
}

std::optional<std::string> SearchableOptionPicker::selectedLabel() const {
  return selectedOptionLabel(options_, selection_.get());
}

std::vector<FormOption> SearchableOptionPicker::filteredOptions() const { return filterOptions(options_, query_); }

// Call it when the bound value changes from outside. The two colour classes exclude each other, so
// the opposite one is removed before the right one is added.
void SearchableOptionPicker::refresh() {
  const auto label = selectedLabel();
  shown_.set_text(label.value_or("Select…"));
  auto style = shown_.get_style_context();
  style->remove_class(label ? "muted-ink" : "ink");
  style->add_class(label ? "ink" : "muted-ink");
  // A closed list needs no update, because open() rebuilds every row with its tick.
  if (presented_) {
    const std::string current = selection_.get();
    for (auto& row : rows_->children()) row[columns_.checked] = Glib::ustring(row[columns_.value]) == current;
  }
}

void SearchableOptionPicker::open() {
  if (!is_sensitive()) return;
  // Every opening starts from an empty search and the whole list.
  search_.set_text("");
  // An entry already empty sends no change signal for set_text(""), so the query and the rows are
  // reset here and not left to the handler.
  query_.clear();
  fillRows();
  presented_ = true;
  popover_.popup();
  search_.grab_focus();
}

void SearchableOptionPicker::fillRows() {
  const std::string current = selection_.get();
  rows_->clear();
  for (const auto& option : filteredOptions()) {
    auto row = *rows_->append();
    row[columns_.label] = option.label;
    row[columns_.value] = option.value;
    // Ticks go by value, so options that share the chosen value are all ticked.
    row[columns_.checked] = option.value == current;
  }
}

// The index counts the rows now shown, not `options_`: when a search leaves two rows, 1 is the
// second of them and 2 is ignored.
void SearchableOptionPicker::chooseRow(std::size_t row) {
  const auto rows = rows_->children();
  if (row >= rows.size()) return;
  choose(Glib::ustring(rows[row][columns_.value]));
}

void SearchableOptionPicker::choose(const std::string& value) {
  // Written first, since refresh() reads the label back from the binding. Clearing `presented_`
  // next lets refresh() skip the ticks of a list that is closing.
  selection_.set(value);
  presented_ = false;
  popover_.popdown();
  refresh();
}

}  // namespace tavix
