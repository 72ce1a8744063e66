#pragma once
// Waiting for a change instead of looking again on a clock: resumes at a signal's next emission
// (an observed value's next assignment, for one) or after a limit, whichever comes first.

#include <sigc++/sigc++.h>

#include <chrono>

#include "platform/async/awaiters.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace tavix {

// True when `signal` was emitted before `limit` passed. Resumes on a later turn of the main
// context than the emission, so a value announced by the signal is stored by then.
template <class... Arguments>
Task<bool> nextEmissionWithin(sigc::signal<void(Arguments...)>& signal, std::chrono::milliseconds limit) {
  Continuation<bool> woken;
  sigc::connection connection = signal.connect([woken](const Arguments&...) mutable { woken.resume(true); });
  MainTimer timer(limit, [woken]() mutable { woken.resume(false); });
  struct Disconnect {
    sigc::connection& connection;
    ~Disconnect() { connection.disconnect(); }
  } disconnect{connection};
  co_return co_await woken;
}

}  // namespace tavix
