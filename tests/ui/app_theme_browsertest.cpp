// Tests of the installed look on a display: whatever the desktop's theme, every surface the
// application shows keeps the light look (light backgrounds with dark text).
#include <gtest/gtest.h>
#include <gtkmm.h>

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

}  // namespace
}  // namespace tavix
