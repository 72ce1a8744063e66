// Page-script text for measuring and recording what a page script does without its deliberate
// waits: the page's setTimeout runs each callback as a microtask instead and keeps the delay asked
// for, so that a script whose page renders synchronously runs straight through.
#pragma once

#include <string>
#include <string_view>

namespace tavix::testing {

// A call body that awaits `script` into `result` with the waits taken out, their requested delays
// kept in `waits`; `before` runs just before the await and `after` just after it, once the page's
// own setTimeout is back (to time the script alone, say).
inline std::string awaitWithoutWaits(const std::string& script, std::string_view before = "",
                                     std::string_view after = "") {
  return R"JS(
    const realSetTimeout = window.setTimeout;
    const waits = [];
    window.setTimeout = (callback, delay, ...rest) => {
      waits.push(Number(delay) || 0);
      queueMicrotask(() => callback(...rest));
      return 0;
    };
    )JS" + std::string(before) + R"JS(
    let result;
    try {
      result = await )JS" + script + R"JS(;
    } finally {
      window.setTimeout = realSetTimeout;
    }
    )JS" + std::string(after) + "\n";
}

}  // namespace tavix::testing
