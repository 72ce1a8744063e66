#pragma once
// How long launches of the local service in this process have paused between their readiness
// polls so far (the pauses as asked for): the start-up benchmark leaves these fixed pauses out of its figure.
#include <chrono>

namespace tavix {

[[nodiscard]] std::chrono::microseconds localServiceReadinessPaused() noexcept;

}  // namespace tavix
