#pragma once
// The fixed rules of a local request: which context paths go to the cloud, the time-out chosen by
// path, and the message of a refused request.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"

namespace tavix {

// The cloud path ("v1/…") of a local context path that goes to the cloud when the cloud is
// configured; nullopt for every other path.
[[nodiscard]] std::optional<std::string> cloudRoutedPath(std::string_view path);

// The time-out of a request to `path` with `body`.
[[nodiscard]] std::chrono::milliseconds localRequestTimeout(std::string_view path, const json::Json* body);

// The message of a reply with a status outside 200–299: the text under "error" of a JSON object
// body, else "Local service error <status>".
[[nodiscard]] std::string localServiceErrorMessage(int status, std::string_view body);

}  // namespace tavix
