#pragma once

// The application's one theme: colours, the two type faces, the brand image and the symbol table.
// Views never name a colour or a font: they add the style classes that the theme's stylesheet
// defines (fontClass(), the colour classes listed in css()) and take icons from symbol().

#include <gtkmm.h>

#include <string>
#include <vector>
#include <string_view>

namespace tavix {

struct ThemeColor {
  double red = 0, green = 0, blue = 0, opacity = 1;

  [[nodiscard]] ThemeColor withOpacity(double value) const { return {red, green, blue, value}; }
  [[nodiscard]] std::string css() const;  // rgba(r,g,b,a) with 0-255 components
};

enum class FontWeight { regular, medium, semibold, bold };

struct ThemeFont {
  std::string family;  // the Debian family that stands in for the named face
  double size = 12;
  FontWeight weight = FontWeight::regular;
};

class AppTheme {
 public:
  AppTheme() = delete;

  static const ThemeColor canvas, paper, ink, mutedInk, line, signal, signalForeground, signalSoft, amber, coral,
      darkPanel;

  // Font faces and the Debian families that stand in for them (package fonts-dejavu-core):
  //   display: "New York" (a serif)      -> "DejaVu Serif"
  //   body:    "Avenir Next" (a sans)     -> "DejaVu Sans"
  static constexpr const char* kDisplayFamily = "DejaVu Serif";
  static constexpr const char* kBodyFamily = "DejaVu Sans";

  [[nodiscard]] static ThemeFont display(double size, FontWeight weight = FontWeight::medium);
  [[nodiscard]] static ThemeFont body(double size, FontWeight weight = FontWeight::regular);
  // The style class that sets `font` (defined in css() for whole sizes 8-40): "display-34-semibold".
  [[nodiscard]] static std::string fontClass(const ThemeFont& font);

  // The Adwaita symbolic icon name for a system symbol name, or "image-missing" when the table
  // has none.
  [[nodiscard]] static std::string symbol(std::string_view systemName);
  [[nodiscard]] static bool hasSymbol(std::string_view systemName);
  // Every icon name the table maps to.
  [[nodiscard]] static std::vector<std::string> symbolIcons();

  // The brand image: resources/BrandMark@2x.png of the bundle when it loads; otherwise the mark
  // drawn by the application itself. Read at most once.
  [[nodiscard]] static Glib::RefPtr<Gdk::Pixbuf> brandMark();

  // The whole stylesheet.
  [[nodiscard]] static std::string css();
  // Installs the stylesheet as one provider on the default screen over GTK's light Adwaita (so
  // that the desktop's dark theme darkens no surface), and the light scheme. Once.
  static void install();
};

// Small pieces many views share.
// A 1-point rule in the `line` colour, as wide as its container.
[[nodiscard]] Gtk::Widget* makeHairline();
// The same rule standing, as tall as its container (between columns).
[[nodiscard]] Gtk::Widget* makeVerticalHairline();
// A capsule label: the text in upper case, body 9 bold, on `signal`.
[[nodiscard]] Gtk::Label* makeSignalPill(const std::string& text);
// A label with the given font and optional colour class.
[[nodiscard]] Gtk::Label* makeLabel(const std::string& text, const ThemeFont& font, const char* colourClass = nullptr);
// Gives a label made elsewhere (a member of a view) the looks makeLabel gives a new one.
void styleLabel(Gtk::Label& label, const ThemeFont& font, const char* colourClass = nullptr);
void addStyleClass(Gtk::Widget& widget, const std::string& name);
// Adds the style class `name` to `widget` when `on`, removes it otherwise.
void setStyleClass(Gtk::Widget& widget, const std::string& name, bool on);
// The same, wrapping its lines at about `maxWidthChars` characters.
[[nodiscard]] Gtk::Label* makeWrappedLabel(const std::string& text, const ThemeFont& font, const char* colourClass,
                                           int maxWidthChars);
// An image of a system symbol at the given pixel size.
[[nodiscard]] Gtk::Image* makeSymbol(std::string_view systemName, int pixelSize = 16);

}  // namespace tavix
