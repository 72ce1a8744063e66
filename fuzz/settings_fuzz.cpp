// The settings reader: any bytes as the settings file, read by the file store the user defaults
// use. Whatever the bytes, the store must not lose them: a file it can read survives a save and a
// second read unchanged; a file of a later format stays as it is and refuses the save; anything
// else is moved aside whole and the settings start empty.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <glib.h>

#include "fuzz_support.h"
#include "platform/settings/settings_storage.h"

namespace {

std::filesystem::path folder;

GLogWriterOutput quiet(GLogLevelFlags, const GLogField*, gsize, gpointer) { return G_LOG_WRITER_HANDLED; }

std::string contentsOf(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Whether the text is JSON whose "format" is a whole number above the one this version writes.
bool ofLaterFormat(const std::string& text) {
  try {
    const auto root = tavix::json::parse(text);
    if (!root.is_object() || !root.contains("format")) return false;
    const auto& format = root["format"];
    return format.is_number_unsigned() ? format.get<std::uint64_t>() > 1
                                       : format.is_number_integer() && format.get<std::int64_t>() > 1;
  } catch (const tavix::json::DecodingError&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The store reports every unreadable file; thousands of inputs a second would drown the output.
  g_log_set_writer_func(quiet, nullptr, nullptr);
  // A folder in memory where there is one: every input is written, read, saved and read again.
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                               : std::filesystem::temp_directory_path();
  std::string pattern = (base / "tavix-settings-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  folder = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix;
  using fuzz::require;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto file = folder / "defaults.json";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << input;

  FileSettingsStorage storage(file);
  const DefaultsDictionary values = storage.load();
  const auto problem = storage.loadProblem();
  const bool newer = ofLaterFormat(input);

  if (newer) {
    require(problem && values.empty(), "a file of a later format gave settings");
    require(contentsOf(file) == input, "a file of a later format was changed by the read");
  } else if (!problem) {
    require(contentsOf(file) == input, "a settings file read without a problem was changed by the read");
  } else {
    require(values.empty(), "an unreadable settings file gave settings");
    require(!std::filesystem::exists(file), "an unreadable settings file was left in place");
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      kept = kept || (entry.path().filename().string().starts_with("defaults.json.corrupt-") &&
                      contentsOf(entry.path()) == input);
    }
    require(kept, "an unreadable settings file was not kept whole beside the settings");
  }

  bool saved = true;
  try {
    storage.save({});
  } catch (const std::runtime_error&) {
    saved = false;
  }
  require(saved != newer, newer ? "a file of a later format was overwritten" : "a save was refused");
  if (newer) {
    require(contentsOf(file) == input, "a refused save changed a file of a later format");
  } else {
    FileSettingsStorage again(file);
    const DefaultsDictionary reread = again.load();
    require(!again.loadProblem(), "a saved settings file cannot be read back");
    require(encodeDefaultsDictionary(reread) == encodeDefaultsDictionary(values),
            "the settings read back after a save differ from those read");
  }

  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) std::filesystem::remove(entry, ignored);
  return 0;
}
