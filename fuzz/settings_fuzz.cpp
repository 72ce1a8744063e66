// The settings reader: any bytes as the settings file, read by the file store the user defaults
// use. Whatever the bytes, the store must not lose them: a file it can read survives a save and a
// second read unchanged; a file of a later format stays as it is and refuses the save; a settings
// file with entries it cannot read keeps the others, and the unreadable ones, each as it was, go
// to a file beside it; anything else is moved aside whole and the settings start empty.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

#include <glib.h>

#include "fuzz_support.h"
#include "platform/json/json.h"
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
  } else if (std::filesystem::exists(std::filesystem::symlink_status(file))) {
    // Some entries could not be read: they are kept aside, each one as the file held it, every one
    // of them unreadable, and the settings file now holds exactly the entries that were read.
    const auto original = json::parse(input).at("values");
    std::set<std::string> keptAside;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (!entry.path().filename().string().starts_with("defaults.json.corrupt-")) continue;
      const auto aside = json::parse(contentsOf(entry.path()));
      require(aside.at("format") == 1, "the entries kept aside are not in a settings file");
      for (const auto& [key, value] : aside.at("values").items()) {
        require(original.contains(key) && original.at(key) == value, "an entry kept aside differs from the file's");
        require(!values.contains(key), "an entry kept aside was read as well");
        bool unreadable = false;
        try {
          (void)decodeDefaultsValue(value);
        } catch (const std::invalid_argument&) {
          unreadable = true;
        }
        require(unreadable, "a readable entry was kept aside");
        keptAside.insert(key);
      }
    }
    require(!keptAside.empty(), "the entries that could not be read were not kept aside");
    for (const auto& [key, value] : original.items()) {
      require(values.contains(key) || keptAside.contains(key), "an entry was neither read nor kept aside");
    }
    FileSettingsStorage again(file);
    require(encodeDefaultsDictionary(again.load()) == encodeDefaultsDictionary(values) && !again.loadProblem(),
            "the settings file still holds what was kept aside");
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
