// Tests of the plan metric and the status note under a display: their texts, their colours and
// how a long note wraps beside its symbol.
#include "ui/copilot/plan_metric.h"

#include "app/widget_test_support.h"

namespace tavix {
namespace {

using widget_test::runUntil;

class SmallViewsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { widget_test::initGtkmm(); }
  SmallViewsTest() { AppTheme::install(); }
  ~SmallViewsTest() override { window_.remove(); }

  void show(Gtk::Widget& view, int width) {
    window_.set_default_size(width, -1);
    window_.add(view);
    window_.show_all();
    ASSERT_TRUE(runUntil([&] { return view.get_mapped() && view.get_allocated_width() > 1; }));
  }
  static void expectColour(Gtk::Widget& widget, const ThemeColor& colour) {
    const auto shown = widget.get_style_context()->get_color(widget.get_state_flags());
    EXPECT_NEAR(shown.get_red(), colour.red, 0.01);
    EXPECT_NEAR(shown.get_green(), colour.green, 0.01);
    EXPECT_NEAR(shown.get_blue(), colour.blue, 0.01);
  }

  Gtk::Window window_;
};

struct MetricCase {
  const char* name;
  int value;
  std::string label;
  const char* valueText;
  const char* labelText;
};

void PrintTo(const MetricCase& c, std::ostream* out) { *out << c.name; }

class PlanMetricTest : public SmallViewsTest, public ::testing::WithParamInterface<MetricCase> {};

// Tests that the count is a plain integer in the metric's colour and the label is upper-cased.
TEST_P(PlanMetricTest, ShowsThePlainCountOverTheUpperCaseLabel) {
  const MetricCase& c = GetParam();
  PlanMetric metric(c.value, c.label, AppTheme::amber);
  show(metric, 200);
  EXPECT_EQ(metric.valueLabel().get_text(), c.valueText);
  EXPECT_EQ(metric.captionLabel().get_text(), c.labelText);
  expectColour(metric.valueLabel(), AppTheme::amber);
  expectColour(metric.captionLabel(), AppTheme::ink);
  EXPECT_LT(metric.valueLabel().get_allocation().get_y(), metric.captionLabel().get_allocation().get_y());
}

INSTANTIATE_TEST_SUITE_P(Views, PlanMetricTest,
                         ::testing::Values(MetricCase{"zero", 0, "ready", "0", "READY"},
                                           MetricCase{"four_digits", 1234, "Manual", "1234", "MANUAL"},
                                           MetricCase{"accented", 7, "prêts à l'envoi", "7", "PRÊTS À L'ENVOI"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tests that a long note wraps inside its box with the symbol at the top, and that an empty note
// still shows its symbol in the tint.
TEST_F(SmallViewsTest, StatusNoteWrapsBesideItsSymbol) {
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 4);
  StatusNote longNote("exclamationmark.triangle.fill", std::string(40, 'x') + " " + std::string(300, 'y'),
                      AppTheme::coral);
  StatusNote emptyNote("checkmark.circle.fill", "", AppTheme::signal);
  column.pack_start(longNote, false, false);
  column.pack_start(emptyNote, false, false);
  show(column, 300);
  EXPECT_LE(longNote.get_allocated_width(), 300);
  EXPECT_EQ(longNote.symbol().property_icon_name().get_value(), AppTheme::symbol("exclamationmark.triangle.fill"));
  expectColour(longNote.symbol(), AppTheme::coral);
  const int lineHeight = emptyNote.symbol().get_allocated_height();
  EXPECT_GT(longNote.message().get_allocated_height(), 3 * lineHeight) << "the text wraps instead of being cut";
  EXPECT_EQ(longNote.symbol().get_allocation().get_y(), longNote.message().get_allocation().get_y());
  EXPECT_TRUE(emptyNote.symbol().get_visible());
  EXPECT_GT(emptyNote.get_allocated_height(), 2 * 11) << "the padded box stays";
  GdkRGBA* tint = nullptr;
  gtk_style_context_get(emptyNote.get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, "background-color", &tint,
                        nullptr);
  ASSERT_NE(tint, nullptr);
  EXPECT_NEAR(tint->blue, AppTheme::signal.blue, 0.01);
  EXPECT_NEAR(tint->alpha, 0.08, 0.01);
  gdk_rgba_free(tint);
}

}  // namespace
}  // namespace tavix
