#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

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

// Tests the mended fault: buttons of the Context and Inbox panels and the criteria card drew the
// icon theme's missing-image box, because the symbols they named had no entry. Every symbol name
// on a line of the views that deals with an icon or a symbol (widget names, style classes and
// properties aside) has one.
TEST(AppTheme, EverySymbolTheViewsNameIsMapped) {
  const std::regex literal(R"re("([a-z0-9]+(\.[a-z0-9]+)*)")re");
  const std::regex iconLine("icon|symbol", std::regex::icase);
  const std::regex widgetName(R"re((?:set_name|iconButton)\("([^"]+)")re");
  const std::string css = AppTheme::css();
  std::set<std::string> unmapped;
  int checked = 0;
  for (const char* folder : {"src/ui", "src/app"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(TAVIX_SOURCE_DIR) + "/" + folder)) {
      if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
      std::ifstream in(entry.path());
      std::stringstream content;
      content << in.rdbuf();
      const std::string source = content.str();
      std::set<std::string> names;
      for (std::sregex_iterator it(source.begin(), source.end(), widgetName), end; it != end; ++it) names.insert((*it)[1]);
      std::istringstream lines(source);
      for (std::string line; std::getline(lines, line);) {
        if (!std::regex_search(line, iconLine)) continue;
        for (std::sregex_iterator it(line.begin(), line.end(), literal), end; it != end; ++it) {
          const std::string name = (*it)[1];
          const bool styling = css.find("." + name + " {") != std::string::npos || css.find(" " + name + ":") != std::string::npos;
          if (names.contains(name) || styling) continue;
          ++checked;
          if (!AppTheme::hasSymbol(name)) unmapped.insert(name + " (" + entry.path().filename().string() + ")");
        }
      }
    }
  }
  EXPECT_GT(checked, 50) << "the scan found the views' symbols";
  EXPECT_EQ(unmapped, std::set<std::string>{});
}

}  // namespace
}  // namespace tavix
