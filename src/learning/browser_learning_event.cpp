#include "learning/browser_learning_event.h"

#include <cctype>
#include <chrono>
#include <cstdio>

#include <glib.h>

#include "platform/json/decoding_error.h"
#include "platform/text/text.h"

namespace tavix {

namespace learning {

std::optional<std::string> canonicalUuid(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::string upper(text);
  for (std::size_t index = 0; index < upper.size(); ++index) {
    const char c = upper[index];
    if (index == 8 || index == 13 || index == 18 || index == 23) {
      if (c != '-') return std::nullopt;
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    upper[index] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return upper;
}

std::string internetDateTime(Date date) {
  using namespace std::chrono;
  const auto seconds = floor<std::chrono::seconds>(date);
  const auto day = floor<days>(seconds);
  const year_month_day calendar{day};
  const hh_mm_ss<std::chrono::seconds> time{seconds - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<int>(calendar.year()),
                static_cast<unsigned>(calendar.month()), static_cast<unsigned>(calendar.day()),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

std::optional<Date> parseInternetDateTimeUTC(std::string_view text) {
  // yyyy-MM-ddTHH:mm:ssZ, nothing more and nothing less.
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != kShape.size()) return std::nullopt;
  for (std::size_t index = 0; index < kShape.size(); ++index) {
    const char c = text[index];
    if (kShape[index] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != kShape[index]) return std::nullopt;
  }
  const auto number = [&](std::size_t from, std::size_t length) {
    int value = 0;
    for (std::size_t index = from; index < from + length; ++index) value = value * 10 + (text[index] - '0');
    return value;
  };
  using namespace std::chrono;
  const year_month_day calendar{year(number(0, 4)), month(static_cast<unsigned>(number(5, 2))),
                                day(static_cast<unsigned>(number(8, 2)))};
  const int hour = number(11, 2);
  const int minute = number(14, 2);
  const int second = number(17, 2);
  if (!calendar.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return Date(sys_days(calendar) + hours(hour) + minutes(minute) + seconds(second));
}

std::string validText(std::string text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

std::optional<std::string> validText(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  return validText(std::move(*text));
}

}  // namespace learning

std::string BrowserLearningEvent::feedbackLabel() const {
  if (phase != kProposalPhase) return text::uppercased(phase);
  if (reward == 1) return "CORRECT +1";
  if (reward == -1) return correctedX ? "CORRECTED -1" : "REJECTED -1";
  if (state == "guard-rejected" || state == "no-action") return "BLOCKED";
  if (state == "inference-timeout") return "TIMED OUT";
  return "UNRATED";
}

BrowserLearningEvent BrowserLearningEvent::fromJson(const json::Json& object) {
  using json::DecodingError;
  BrowserLearningEvent event;
  const auto idText = json::required<std::string>(object, "id");
  const auto id = learning::canonicalUuid(idText);
  if (!id) throw DecodingError(DecodingError::Kind::dataCorrupted, "\"" + idText + "\" is no UUID", {"id"});
  event.id = *id;
  const auto timeText = json::required<std::string>(object, "timestamp");
  const auto time = learning::parseInternetDateTimeUTC(timeText);
  if (!time) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, "\"" + timeText + "\" is no internet date-time in UTC",
                        {"timestamp"});
  }
  event.timestamp = *time;
  event.jobID = json::required<std::string>(object, "jobID");
  event.jobTitle = json::required<std::string>(object, "jobTitle");
  event.company = json::required<std::string>(object, "company");
  event.step = json::required<std::int64_t>(object, "step");
  event.phase = json::required<std::string>(object, "phase");
  event.state = json::required<std::string>(object, "state");
  event.action = json::required<std::string>(object, "action");
  event.rationale = json::required<std::string>(object, "rationale");
  event.context = json::required<std::string>(object, "context");
  event.model = json::optional<std::string>(object, "model");
  event.thinkingLevel = json::optional<std::string>(object, "thinkingLevel");
  event.modelOutput = json::optional<std::string>(object, "modelOutput");
  event.modelThought = json::optional<std::string>(object, "modelThought");
  event.screenshotPath = json::optional<std::string>(object, "screenshotPath");
  event.proposedX = json::optional<std::int64_t>(object, "proposedX");
  event.proposedY = json::optional<std::int64_t>(object, "proposedY");
  event.reward = json::optional<std::int64_t>(object, "reward");
  event.correction = json::optional<std::string>(object, "correction");
  event.correctedX = json::optional<std::int64_t>(object, "correctedX");
  event.correctedY = json::optional<std::int64_t>(object, "correctedY");
  return event;
}

json::OrderedJson BrowserLearningEvent::toJson() const {
  json::OrderedJson object = json::OrderedJson::object();
  json::put(object, "id", id);
  json::put(object, "timestamp", learning::internetDateTime(timestamp));
  json::put(object, "jobID", jobID);
  json::put(object, "jobTitle", jobTitle);
  json::put(object, "company", company);
  json::put(object, "step", step);
  json::put(object, "phase", phase);
  json::put(object, "state", state);
  json::put(object, "action", action);
  json::put(object, "rationale", rationale);
  json::put(object, "context", context);
  json::put(object, "model", model);
  json::put(object, "thinkingLevel", thinkingLevel);
  json::put(object, "modelOutput", modelOutput);
  json::put(object, "modelThought", modelThought);
  json::put(object, "screenshotPath", screenshotPath);
  json::put(object, "proposedX", proposedX);
  json::put(object, "proposedY", proposedY);
  json::put(object, "reward", reward);
  json::put(object, "correction", correction);
  json::put(object, "correctedX", correctedX);
  json::put(object, "correctedY", correctedY);
  return object;
}

}  // namespace tavix
