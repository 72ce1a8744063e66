#include "sites/residence_choice.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/text/text.h"

namespace tavix::ApplicationLocationChoice {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 59> kStates = {{
    {"alabama", "al"}, {"alaska", "ak"}, {"american samoa", "as"}, {"arizona", "az"}, {"arkansas", "ar"},
    {"california", "ca"}, {"colorado", "co"}, {"connecticut", "ct"}, {"delaware", "de"},
    {"district of columbia", "dc"}, {"federated states of micronesia", "fm"}, {"florida", "fl"},
    {"georgia", "ga"}, {"guam", "gu"}, {"hawaii", "hi"}, {"idaho", "id"}, {"illinois", "il"},
    {"indiana", "in"}, {"iowa", "ia"}, {"kansas", "ks"}, {"kentucky", "ky"}, {"louisiana", "la"},
    {"maine", "me"}, {"marshall islands", "mh"}, {"maryland", "md"}, {"massachusetts", "ma"},
    {"michigan", "mi"}, {"minnesota", "mn"}, {"mississippi", "ms"}, {"missouri", "mo"}, {"montana", "mt"},
    {"nebraska", "ne"}, {"nevada", "nv"}, {"new hampshire", "nh"}, {"new jersey", "nj"},
    {"new mexico", "nm"}, {"new york", "ny"}, {"north carolina", "nc"}, {"north dakota", "nd"},
    {"northern mariana islands", "mp"}, {"ohio", "oh"}, {"oklahoma", "ok"}, {"oregon", "or"},
    {"palau", "pw"}, {"pennsylvania", "pa"}, {"puerto rico", "pr"}, {"rhode island", "ri"},
    {"south carolina", "sc"}, {"south dakota", "sd"}, {"tennessee", "tn"}, {"texas", "tx"}, {"utah", "ut"},
    {"vermont", "vt"}, {"virgin islands", "vi"}, {"virginia", "va"}, {"washington", "wa"},
    {"west virginia", "wv"}, {"wisconsin", "wi"}, {"wyoming", "wy"},
}};

std::string profileValue(const ApplicantContext& context, std::string_view key) {
  for (const auto& field : context.profileFields) {
    if (field.key == key) return field.value;
  }
  return "";
}

}  // namespace

std::string clean(std::string_view text) {
  // The trimmed characters: space, "*", ":", "✱" (three bytes), "?", line feed and tab.
  static const std::vector<std::string_view> trimmed = {" ", "*", ":", "\u2731", "?", "\n", "\t"};
  bool changed = true;
  while (changed && !text.empty()) {
    changed = false;
    for (const auto piece : trimmed) {
      if (text.starts_with(piece)) {
        text.remove_prefix(piece.size());
        changed = true;
      }
      if (text.ends_with(piece)) {
        text.remove_suffix(piece.size());
        changed = true;
      }
    }
  }
  return text::lowercased(text);
}

std::optional<std::string> stateCode(std::string_view text) {
  const std::string key = text::lowercased(text::trimWhitespaceAndNewlines(text));
  for (const auto& [name, code] : kStates) {
    if (key == name || key == code) return text::uppercased(code);
  }
  return std::nullopt;
}

std::optional<Choice> saved(const std::optional<ApplicantContext>& context) {
  if (!context) return std::nullopt;
  const std::string question = clean(kContextQuestion);
  const auto answer = std::find_if(context->answers.begin(), context->answers.end(),
                                   [&](const ContextAnswer& entry) { return clean(entry.question) == question; });
  if (answer == context->answers.end()) return std::nullopt;
  std::vector<std::string> parts;
  std::string_view rest = answer->answer;
  while (true) {
    const auto comma = rest.find(',');
    parts.push_back(text::trimWhitespaceAndNewlines(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (parts.size() != 3) return std::nullopt;
  const auto state = stateCode(parts[2]);
  if (!state) return std::nullopt;
  Choice choice{parts[0], parts[1], *state};
  if (clean(profileValue(*context, "personal.city")) != clean(choice.city)) return std::nullopt;
  if (stateCode(profileValue(*context, "personal.province_state")) != choice.state) return std::nullopt;
  const std::string country = clean(profileValue(*context, "personal.country"));
  if (country != "us" && country != "usa" && country != "united states" && country != "united states of america") {
    return std::nullopt;
  }
  return choice;
}

}  // namespace tavix::ApplicationLocationChoice
