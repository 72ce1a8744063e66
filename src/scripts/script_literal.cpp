#include "scripts/script_literal.h"

#include <gio/gio.h>

extern "C" {
GResource* tavix_scripts_get_resource(void);
void tavix_scripts_register_resource(void);
}

namespace tavix::scripts {
namespace {

// The compiled-in bundle, initialised on first use (the resource is registered by hand so that a
// static library keeps it without relying on constructor functions).
GResource* scriptBundle() {
  static GResource* const bundle = [] {
    tavix_scripts_register_resource();
    return tavix_scripts_get_resource();
  }();
  return bundle;
}

}  // namespace

std::string loadScriptLiteral(std::string_view fileName) {
  const std::string path = "/tavix/scripts/" + std::string(fileName);
  GError* error = nullptr;
  GBytes* bytes = g_resource_lookup_data(scriptBundle(), path.c_str(),
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (bytes == nullptr) {
    std::string message = "page script " + path + " is not compiled in";
    if (error != nullptr) {
      message += ": ";
      message += error->message;
      g_error_free(error);
    }
    throw ScriptResourceError(message);
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data, size);
  g_bytes_unref(bytes);
  const auto end = text.find_last_not_of(" \t\r\n");
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

std::string replacingAll(std::string text, std::string_view placeholder, std::string_view replacement) {
  if (placeholder.empty()) return text;
  std::string result;
  result.reserve(text.size() + replacement.size());
  std::size_t from = 0;
  for (;;) {
    const auto at = text.find(placeholder, from);
    if (at == std::string::npos) break;
    result.append(text, from, at - from);
    result.append(replacement);
    from = at + placeholder.size();
  }
  result.append(text, from, std::string::npos);
  return result;
}

}  // namespace tavix::scripts
