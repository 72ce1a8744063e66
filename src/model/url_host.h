// The host part of an address text, for the model's host tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavix::model_detail {

// The host of an absolute address or of a network-path reference ("//host/…"), as written (letter
// case kept); absent when the text does not parse as an address or names no host.
[[nodiscard]] std::optional<std::string> urlHost(std::string_view address);

// Lower case, then every "www." removed (not only a leading one).
[[nodiscard]] std::string normalizedHost(std::string_view host);

[[nodiscard]] bool isLinkedInHost(std::string_view normalizedHost);
[[nodiscard]] bool isManualJobBoardHost(std::string_view normalizedHost);

}  // namespace tavix::model_detail
