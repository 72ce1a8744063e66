#include <gtest/gtest.h>

#include "ui/theme/app_theme.h"

namespace tavix {
namespace {

TEST(AppTheme, ColoursAreTheGivenComponents) {
  EXPECT_EQ(AppTheme::ink.css(), "rgba(10,16,32,1)");
  EXPECT_EQ(AppTheme::signal.css(), "rgba(62,99,221,1)");
  // The rule colour is 12 % of ink, not opaque ink.
  EXPECT_EQ(AppTheme::line.css(), "rgba(10,16,32,0.12)");
  EXPECT_EQ(AppTheme::canvas.css(), "rgba(255,255,255,1)");
  EXPECT_EQ(AppTheme::coral.css(), "rgba(224,77,56,1)");
}

TEST(AppTheme, FontWeightsDefaultPerFace) {
  EXPECT_EQ(AppTheme::fontClass(AppTheme::display(24)), "display-24-medium");
  EXPECT_EQ(AppTheme::fontClass(AppTheme::display(34, FontWeight::semibold)), "display-34-semibold");
  EXPECT_EQ(AppTheme::fontClass(AppTheme::body(11)), "body-11-regular");
  EXPECT_EQ(AppTheme::fontClass(AppTheme::body(11, FontWeight::bold)), "body-11-bold");
  // Every class a view can ask for is defined in the one stylesheet.
  const std::string css = AppTheme::css();
  EXPECT_NE(css.find(".display-34-semibold {"), std::string::npos);
  EXPECT_NE(css.find("font-family: \"DejaVu Serif\""), std::string::npos);
}

TEST(AppTheme, SymbolsMapToAdwaitaSymbolicNames) {
  for (const char* name : {"arrow.right", "chevron.left", "checkmark.circle.fill", "doc.text.fill"}) {
    EXPECT_TRUE(AppTheme::hasSymbol(name)) << name;
    const std::string icon = AppTheme::symbol(name);
    EXPECT_EQ(icon.substr(icon.size() - 9), "-symbolic") << name;
  }
  EXPECT_EQ(AppTheme::symbol("no.such.symbol"), "image-missing");
}

}  // namespace
}  // namespace tavix
