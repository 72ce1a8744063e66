// Small helpers the attachment sources share: file names, the texts the user reads, page answers
// and monotonic times.
#pragma once

#include <glib.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/json/json.h"
#include "platform/text/text.h"

namespace tavix::attachment_support {

inline std::string lastPathComponent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Texts compared as the user reads them: canonically equivalent, letter case significant.
inline bool sameText(const std::string& left, const std::string& right) { return text::nfc(left) == text::nfc(right); }

inline bool isTrue(const json::Json& value) { return value.is_boolean() && value.get<bool>(); }

inline std::int64_t now() { return g_get_monotonic_time(); }

inline std::int64_t after(std::chrono::milliseconds duration) {
  return now() + std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}

// The message of a failed attachment when no file input of the page could be told to be the
// résumé's.
inline constexpr const char* kNoUniqueUploadField =
    "Could not identify a unique résumé upload field. Select the résumé attachment on the page.";

}  // namespace tavix::attachment_support
