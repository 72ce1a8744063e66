// The two training files rebuilt from the events after every save: supervised lines (actions to
// imitate) and preference lines (a rejected model action and the click the user taught instead).
#include <gio/gio.h>
#include <glib.h>
#include <sys/stat.h>

#include "learning/browser_learning_store.h"
#include "platform/files/files.h"
#include "platform/json/foundation_writer.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

constexpr const char* kNoActionSource = "human-correction-after-no-action";

// The model's raw reply when there is one (even empty), else the proposed point's action.
std::optional<std::string> modelAction(const BrowserLearningEvent& event) {
  if (event.modelOutput) return event.modelOutput;
  return BrowserLearningStore::coordinateAction(event.proposedX, event.proposedY);
}

json::Json supervisedLine(const BrowserLearningEvent& event, const std::string& action, json::Json metadata) {
  json::Json image = {{"image", *event.screenshotPath}, {"type", "image"}};
  json::Json prompt = {{"text", event.context}, {"type", "text"}};
  json::Json user = {{"content", json::Json::array({image, prompt})}, {"role", "user"}};
  json::Json assistant = {{"content", action}, {"role", "assistant"}};
  return {{"messages", json::Json::array({user, assistant})}, {"metadata", std::move(metadata)}, {"reward", 1}};
}

}  // namespace

std::optional<std::string> BrowserLearningStore::coordinateAction(std::optional<std::int64_t> x,
                                                                  std::optional<std::int64_t> y) {
  if (!x || !y) return std::nullopt;
  return "Action: click(start_box='<|box_start|>(" + std::to_string(*x) + "," + std::to_string(*y) +
         ")<|box_end|>')";
}

json::Json BrowserLearningStore::exportMetadata(const BrowserLearningEvent& event, std::optional<std::string> source) {
  json::Json metadata = {{"job_id", event.jobID}, {"step", event.step}};
  if (event.model && !text::isBlank(*event.model)) metadata["model"] = *event.model;
  if (event.thinkingLevel && !text::isBlank(*event.thinkingLevel)) metadata["thinking_level"] = *event.thinkingLevel;
  if (source) metadata["source"] = *source;
  return metadata;
}

std::optional<std::string> BrowserLearningStore::jsonLine(const json::Json& object) {
  try {
    // Keys sorted at every level, "/" written "\/", characters beyond ASCII raw.
    std::string line = json::dumpFoundation(object);
    if (!g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr)) return std::nullopt;
    return line;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void BrowserLearningStore::writeLines(const std::vector<std::string>& lines, const std::filesystem::path& file) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  try {
    files::writeAtomically(file, text, files::kPrivateFileMode);
  } catch (const std::exception&) {
    return;
  }
  (void)::chmod(file.c_str(), files::kPrivateFileMode);
}

void BrowserLearningStore::writeExports() {
  if (savesRefused_) return;
  std::vector<std::string> supervised;
  std::vector<std::string> preference;
  const auto add = [](std::vector<std::string>& lines, const json::Json& object) {
    if (auto line = jsonLine(object)) lines.push_back(std::move(*line));
  };
  for (const auto& event : events.get()) {
    if (event.phase != BrowserLearningEvent::kProposalPhase || !event.screenshotPath) continue;
    const auto action = modelAction(event);
    const bool corrected = event.correctedX && event.correctedY;
    if (event.reward == 1 && action) {
      add(supervised, supervisedLine(event, *action, exportMetadata(event)));
    } else if (event.reward == -1 && action && corrected) {
      json::Json line = {{"chosen", *coordinateAction(event.correctedX, event.correctedY)},
                         {"correction", event.correction.value_or("User correction")},
                         {"images", json::Json::array({*event.screenshotPath})},
                         {"metadata", exportMetadata(event)},
                         {"prompt", event.context},
                         {"rejected", *action}};
      add(preference, line);
    } else if (event.reward == -1 && !action && corrected) {
      add(supervised, supervisedLine(event, *coordinateAction(event.correctedX, event.correctedY),
                                     exportMetadata(event, kNoActionSource)));
    }
  }
  writeLines(supervised, sftURL_);
  writeLines(preference, preferenceURL_);
}

void BrowserLearningStore::revealExports() const {
  // The file manager selects the two files; without one that answers, the folder opens.
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  for (const auto* file : {&sftURL_, &preferenceURL_}) {
    gchar* uri = g_filename_to_uri(file->c_str(), nullptr, nullptr);
    if (uri != nullptr) g_variant_builder_add(&items, "s", uri);
    g_free(uri);
  }
  gchar* folderURI = g_filename_to_uri(directory_.c_str(), nullptr, nullptr);
  const std::string folder = folderURI != nullptr ? folderURI : "";
  g_free(folderURI);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    g_variant_builder_clear(&items);
    if (!folder.empty()) g_app_info_launch_default_for_uri(folder.c_str(), nullptr, nullptr);
    return;
  }
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::string> folder(static_cast<std::string*>(data));
        GError* failure = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure);
        if (reply != nullptr) {
          g_variant_unref(reply);
          return;
        }
        g_error_free(failure);
        if (!folder->empty()) g_app_info_launch_default_for_uri(folder->c_str(), nullptr, nullptr);
      },
      new std::string(folder));
  g_object_unref(bus);
}

}  // namespace tavix
