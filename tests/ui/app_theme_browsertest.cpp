// Tests of the installed look on a display: whatever the desktop's theme, every surface the
// application shows keeps the light look (light backgrounds with dark text).
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "app/widget_test_support.h"
#include "ui/theme/app_theme.h"

namespace tavix {
namespace {

// The relative luminance of a colour, 0 (black) to 1 (white).
double luminance(const GdkRGBA& colour) { return 0.2126 * colour.red + 0.7152 * colour.green + 0.0722 * colour.blue; }

// The colours of a widget's normal state (a window without the focus would add its backdrop look).
GdkRGBA background(Gtk::Widget& widget) {
  GdkRGBA* colour = nullptr;
  auto context = widget.get_style_context();
  gtk_style_context_get(context->gobj(), GTK_STATE_FLAG_NORMAL, "background-color", &colour, nullptr);
  const GdkRGBA result = *colour;
  gdk_rgba_free(colour);
  return result;
}

GdkRGBA foreground(Gtk::Widget& widget) {
  GdkRGBA colour{};
  auto context = widget.get_style_context();
  gtk_style_context_get_color(context->gobj(), GTK_STATE_FLAG_NORMAL, &colour);
  return colour;
}

// Tests the mended fault: the desktop turning to its dark theme after start-up leaves the menus,
// popovers, entries and the header bar light, with dark text, like the views the stylesheet draws.
TEST(AppThemeLook, TheDesktopsDarkThemeDarkensNoSurface) {
  widget_test::initGtkmm();
  AppTheme::install();
  auto settings = Gtk::Settings::get_default();
  ASSERT_TRUE(settings);
  settings->property_gtk_application_prefer_dark_theme() = true;  // what a dark desktop asks for
  widget_test::settle();

  Gtk::Window window;
  auto* header = Gtk::make_managed<Gtk::HeaderBar>();
  auto* title = Gtk::make_managed<Gtk::Label>("Tavix");
  header->set_custom_title(*title);
  window.set_titlebar(*header);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  auto* anchor = Gtk::make_managed<Gtk::Button>("Menu");
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_text("https://boards.greenhouse.io/");
  column->pack_start(*anchor, false, false);
  column->pack_start(*entry, false, false);
  window.add(*column);
  window.show_all();

  Gtk::Menu menu;
  auto* item = Gtk::make_managed<Gtk::MenuItem>("Reload Page");
  menu.append(*item);
  menu.attach_to_widget(*anchor);
  menu.show_all();

  Gtk::Popover popover(*anchor);
  auto* popoverText = Gtk::make_managed<Gtk::Label>("Use Autofill");
  popover.add(*popoverText);
  popoverText->show();
  popover.popup();
  ASSERT_TRUE(widget_test::runUntil([&] { return window.get_mapped() && popover.get_mapped(); },
                                    std::chrono::seconds(20)));
  widget_test::settle();

  auto* itemText = dynamic_cast<Gtk::Label*>(item->get_child());
  ASSERT_NE(itemText, nullptr);
  const struct {
    const char* surface;
    Gtk::Widget* back;
    Gtk::Widget* text;
  } surfaces[] = {{"menu", &menu, itemText},
                  {"popover", &popover, popoverText},
                  {"entry", entry, entry},
                  {"header bar", header, title}};
  for (const auto& shown : surfaces) {
    SCOPED_TRACE(shown.surface);
    const double back = luminance(background(*shown.back));
    EXPECT_GT(back, 0.8) << "a light background";
    EXPECT_LT(luminance(foreground(*shown.text)), back - 0.4) << "text darker than its background";
  }
  widget_test::screenshot(window, "theme-under-dark-desktop");

  popover.popdown();
  settings->property_gtk_application_prefer_dark_theme() = false;
  widget_test::settle();
}

// Tests that every icon the views' symbols map to is in the installed icon theme, so that none
// draws the theme's missing-image box.
TEST(AppThemeLook, EverySymbolIsInTheInstalledIconTheme) {
  widget_test::initGtkmm();
  auto theme = Gtk::IconTheme::get_default();
  for (const auto& icon : AppTheme::symbolIcons()) EXPECT_TRUE(theme->has_icon(icon)) << icon;
}

// The pixels of `area` (in the window's coordinates) in the signal colour, of a window drawn whole.
int signalPixels(Gtk::Window& window, const Gdk::Rectangle& area) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.get_allocated_width(),
                                             window.get_allocated_height());
  auto context = Cairo::Context::create(surface);
  gtk_widget_draw(GTK_WIDGET(window.gobj()), context->cobj());
  surface->flush();
  const auto near = [](int byte, double component) { return std::abs(byte - int(component * 255 + 0.5)) <= 24; };
  int count = 0;
  for (int y = std::max(0, area.get_y()); y < std::min(surface->get_height(), area.get_y() + area.get_height()); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride());
    for (int x = std::max(0, area.get_x()); x < std::min(surface->get_width(), area.get_x() + area.get_width()); ++x) {
      const std::uint32_t pixel = row[x];
      if (near((pixel >> 16) & 0xff, AppTheme::signal.red) && near((pixel >> 8) & 0xff, AppTheme::signal.green) &&
          near(pixel & 0xff, AppTheme::signal.blue)) {
        ++count;
      }
    }
  }
  return count;
}

// Tests the mended fault: the keyboard's place was a faint dashed line; a control with the keyboard
// now has a solid ring in the signal colour, drawn while the keyboard is in use, and a control
// without it has none.
TEST(AppThemeLook, TheKeyboardFocusHasAVisibleRing) {
  widget_test::initGtkmm();
  AppTheme::install();
  Gtk::Window window;
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  column->set_border_width(12);
  Gtk::Button* buttons[2];
  for (auto*& button : buttons) {
    button = Gtk::make_managed<Gtk::Button>("Reload page");
    addStyleClass(*button, "plain-button");  // the borderless controls of the navigation bar
    column->pack_start(*button, false, false);
  }
  window.add(*column);
  window.show_all();
  window.present();
  ASSERT_TRUE(widget_test::runUntil([&] { return window.is_active(); }, std::chrono::seconds(20)))
      << "the window did not get the keyboard";
  buttons[1]->grab_focus();
  window.set_focus_visible(true);  // as after a Tab
  widget_test::settle();
  ASSERT_TRUE(buttons[1]->has_focus());
  const auto areaOf = [&](Gtk::Widget& widget) {
    int x = 0, y = 0;
    widget.translate_coordinates(window, 0, 0, x, y);
    return Gdk::Rectangle(x, y, widget.get_allocated_width(), widget.get_allocated_height());
  };
  const Gdk::Rectangle focused = areaOf(*buttons[1]);
  EXPECT_GE(signalPixels(window, focused), focused.get_width() + focused.get_height())
      << "a solid ring around the focused control";
  EXPECT_EQ(signalPixels(window, areaOf(*buttons[0])), 0) << "no ring without the keyboard";
  widget_test::screenshot(window, "focus-ring");
}

}  // namespace
}  // namespace tavix
