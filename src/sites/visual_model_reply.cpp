#include "sites/visual_model_reply.h"

#include <array>

#include "platform/text/regex.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

constexpr int kScale = 1000;
constexpr text::RegexOptions kIgnoringCase{.caseInsensitive = true};

// The captured numbers of the first match, each within the scale; none when there is no match or
// a number lies outside the scale.
template <std::size_t N>
std::optional<std::array<int, N>> coordinates(const text::Regex& pattern, std::string_view reply) {
  const auto match = pattern.firstMatch(reply);
  if (!match || match->groups.size() < N) return std::nullopt;
  std::array<int, N> numbers{};
  for (std::size_t i = 0; i < N; ++i) {
    if (!match->groups[i]) return std::nullopt;
    const int number = std::stoi(*match->groups[i]);  // 1 to 4 decimal digits: always fits
    if (number > kScale) return std::nullopt;
    numbers[i] = number;
  }
  return numbers;
}

std::optional<UITARSPoint> boxCentre(std::string_view reply) {
  static const text::Regex box(
      R"(click\s*\([^)]*start_box\s*=\s*['"][^'"]*\((\d{1,4}),\s*(\d{1,4}),\s*(\d{1,4}),\s*(\d{1,4})\))", kIgnoringCase);
  const auto corners = coordinates<4>(box, reply);
  if (!corners) return std::nullopt;
  const auto [x1, y1, x2, y2] = *corners;
  if (x2 < x1 || y2 < y1) return std::nullopt;
  return UITARSPoint{(x1 + x2) / 2, (y1 + y2) / 2};
}

std::optional<UITARSPoint> point(const text::Regex& pattern, std::string_view reply) {
  const auto numbers = coordinates<2>(pattern, reply);
  if (!numbers) return std::nullopt;
  return UITARSPoint{(*numbers)[0], (*numbers)[1]};
}

}  // namespace

std::optional<std::string> parseUITARSThought(std::string_view reply) {
  // Only spaces and tabs may follow the label: a thought never continues on the next line.
  static const text::Regex thought(R"(^\s*Thought:[ \t]*(.+?)\s*$)",
                                   {.caseInsensitive = true, .anchorsMatchLines = true});
  const auto match = thought.firstMatch(reply);
  if (!match || match->groups.empty() || !match->groups[0]) return std::nullopt;
  std::string text = text::trimWhitespaceAndNewlines(*match->groups[0]);
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<UITARSPoint> parseUITARSClick(std::string_view reply) {
  static const text::Regex tag(R"(<point\s+x\s*=\s*['"](\d{1,4})['"]\s+y\s*=\s*['"](\d{1,4})['"][^>]*>)",
                               kIgnoringCase);
  static const text::Regex twoNumberBox(R"(click\s*\([^)]*start_box\s*=\s*['"][^'"]*\((\d{1,4}),\s*(\d{1,4})\))",
                                        kIgnoringCase);
  static const text::Regex bare(
      R"(^\s*(?:Action:\s*)?(?:click\s*\(\s*)?\(?\s*(\d{1,4})\s*,\s*(\d{1,4})\s*\)?\s*\)?\s*$)", kIgnoringCase);
  if (auto centre = boxCentre(reply)) return centre;
  for (const auto* pattern : {&tag, &twoNumberBox, &bare}) {
    if (auto found = point(*pattern, reply)) return found;
  }
  return std::nullopt;
}

}  // namespace tavix
