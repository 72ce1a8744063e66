// Tests of the searchable option picker as a user meets it under a display: the closed control,
// opening with an empty search, the rows and their check mark, choosing by click and by keyboard.
#include "ui/theme/searchable_option_picker.h"

#include "app/widget_test_support.h"
#include "ui/theme/app_theme.h"

namespace tavix {
namespace {

using widget_test::runUntil;
using widget_test::settle;

std::vector<FormOption> manyOptions(int count) {
  std::vector<FormOption> options;
  for (int index = 0; index < count; ++index) {
    options.push_back({"Option " + std::to_string(index), "value-" + std::to_string(index)});
  }
  return options;
}

class PickerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { widget_test::initGtkmm(); }

  void show(std::vector<FormOption> options, std::string selection) {
    AppTheme::install();
    selection_ = std::move(selection);
    picker_ = std::make_unique<SearchableOptionPicker>(
        std::move(options), TextBinding{[this] { return selection_; },
                                        [this](const std::string& value) {
                                          selection_ = value;
                                          ++writes_;
                                        }});
    window_.set_default_size(700, 600);
    box_.pack_start(*picker_, false, false);
    window_.add(box_);
    window_.show_all();
    ASSERT_TRUE(runUntil([&] { return picker_->get_mapped(); }));
  }
  ~PickerTest() override {
    window_.remove();
    box_.remove(*picker_);
    picker_.reset();
  }
  // A click on the control.
  void click() {
    picker_->clicked();
    settle();
  }
  std::vector<std::pair<std::string, bool>> rows() {
    std::vector<std::pair<std::string, bool>> shown;
    auto model = picker_->list().get_model();
    for (const auto& row : model->children()) {
      Glib::ustring label;
      bool checked = false;
      row.get_value(0, label);
      row.get_value(2, checked);
      shown.emplace_back(label, checked);
    }
    return shown;
  }
  // A key press delivered to `widget`, as the window gives it to its focus widget.
  static void press(Gtk::Widget& widget, guint keyval) { widget_test::pressKey(widget, keyval); }
  bool hasClass(Gtk::Widget& widget, const char* name) { return widget.get_style_context()->has_class(name); }

  Gtk::Window window_;
  Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 0};
  std::unique_ptr<SearchableOptionPicker> picker_;
  std::string selection_;
  int writes_ = 0;
};

struct ClosedCase {
  const char* name;
  std::string selection;
  const char* shown;
  const char* colourClass;
};

void PrintTo(const ClosedCase& c, std::ostream* out) { *out << c.name; }

class ClosedPickerTest : public PickerTest, public ::testing::WithParamInterface<ClosedCase> {};

// Tests the closed control's text and its colour: ink for a choice or a free answer, muted for none.
TEST_P(ClosedPickerTest, ShowsTheChoiceInItsColour) {
  const ClosedCase& c = GetParam();
  show({{"Yes, I am", "yes"}, {"No", "no"}}, c.selection);
  EXPECT_EQ(picker_->shownLabel().get_text(), c.shown);
  EXPECT_TRUE(hasClass(picker_->shownLabel(), c.colourClass));
  EXPECT_FALSE(picker_->isPresented());
}

INSTANTIATE_TEST_SUITE_P(Picker, ClosedPickerTest,
                         ::testing::Values(ClosedCase{"value", "yes", "Yes, I am", "ink"},
                                           ClosedCase{"blank", " \n", "Select…", "muted-ink"},
                                           ClosedCase{"free_answer", "Perhaps", "Perhaps", "ink"},
                                           ClosedCase{"label_only", "No", "No", "ink"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tests that the popover counts every option without grouping, filters as the user types, and
// that the next opening starts with an empty search and the full list.
TEST_F(PickerTest, OpensWithAnEmptySearchOverTheWholeList) {
  show(manyOptions(1200), "");
  click();
  ASSERT_TRUE(picker_->isPresented());
  EXPECT_TRUE(picker_->popover().get_visible());
  EXPECT_EQ(picker_->searchField().get_placeholder_text(), "Search 1200 options");
  EXPECT_EQ(rows().size(), 1200u);
  picker_->searchField().set_text(" option 115");  // 115 and 1150-1159
  settle();
  EXPECT_EQ(rows().size(), 11u);
  EXPECT_EQ(rows().front().first, "Option 115");
  EXPECT_EQ(picker_->searchField().get_placeholder_text(), "Search 1200 options");
  picker_->popover().popdown();
  ASSERT_TRUE(runUntil([&] { return !picker_->isPresented(); }));
  EXPECT_EQ(writes_, 0) << "closing without a choice writes nothing";
  click();
  EXPECT_EQ(picker_->searchField().get_text(), "");
  EXPECT_EQ(rows().size(), 1200u);
}

// Tests that the check mark sits on every row whose value is the selection, and on none when the
// selection only equals a label.
TEST_F(PickerTest, MarksTheRowsOfTheSelectedValue) {
  show({{"Remote", "remote"}, {"Hybrid", "hybrid"}, {"Anywhere", "remote"}, {"remote", "office"}}, "remote");
  click();
  EXPECT_EQ(rows(), (std::vector<std::pair<std::string, bool>>{
                        {"Remote", true}, {"Hybrid", false}, {"Anywhere", true}, {"remote", false}}));
  selection_ = "Hybrid";  // a label, no value
  picker_->refresh();
  for (const auto& [label, checked] : rows()) EXPECT_FALSE(checked) << label;
}

// Tests that a click on a row stores the option's value, not its label, closes the popover and
// shows the label; Return in the search field chooses nothing.
TEST_F(PickerTest, ARowClickStoresTheValue) {
  show({{"Bachelor's degree", "BA"}, {"Master's degree", "MA"}, {"Doctorate", "PHD"}}, "");
  click();
  picker_->searchField().set_text("degree");
  picker_->searchField().activate();
  settle();
  EXPECT_TRUE(picker_->isPresented());
  EXPECT_EQ(writes_, 0);
  auto* column = picker_->list().get_column(0);
  picker_->list().row_activated(Gtk::TreePath("1"), *column);
  settle();
  EXPECT_EQ(selection_, "MA");
  EXPECT_FALSE(picker_->isPresented());
  EXPECT_EQ(picker_->shownLabel().get_text(), "Master's degree");
  EXPECT_EQ(picker_->query(), "degree") << "the search stays until the next opening";
}

// Tests that the arrow key leads from the search field into the rows and Return chooses one.
TEST_F(PickerTest, TheKeyboardChoosesARow) {
  show({{"Red", "r"}, {"Green", "g"}, {"Blue", "b"}}, "b");
  window_.present();
  ASSERT_TRUE(runUntil([&] { return window_.is_active(); }, std::chrono::seconds(20)));
  click();
  ASSERT_TRUE(runUntil([&] { return picker_->searchField().has_focus(); }, std::chrono::seconds(20)));
  press(picker_->searchField(), GDK_KEY_Return);
  EXPECT_TRUE(picker_->isPresented()) << "Return in the search field chooses nothing";
  press(picker_->searchField(), GDK_KEY_Down);
  ASSERT_TRUE(picker_->list().has_focus());
  press(picker_->list(), GDK_KEY_Down);
  press(picker_->list(), GDK_KEY_Return);
  EXPECT_EQ(selection_, "g");
  EXPECT_EQ(writes_, 1);
  EXPECT_FALSE(picker_->isPresented());
}

// Tests that a disabled picker does not open.
TEST_F(PickerTest, ADisabledPickerStaysClosed) {
  show({{"One", "1"}}, "");
  picker_->set_sensitive(false);
  click();
  EXPECT_FALSE(picker_->isPresented());
  EXPECT_FALSE(picker_->popover().get_visible());
}

}  // namespace
}  // namespace tavix
