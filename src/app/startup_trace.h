#pragma once

// Start-up marks for the start-up benchmark (bench/startup_bench.cpp). When the environment names a
// file in TAVIX_STARTUP_TRACE, each mark appends one line "<event> <microseconds>" to it, the time
// taken from the system-wide monotonic clock, so the process that started the program can subtract
// its own start time. Without the variable nothing is written.

#include <functional>

namespace Gtk {
class Widget;
}
using WebKitWebContext = struct _WebKitWebContext;

namespace tavix {

// Whether the environment names a trace file.
[[nodiscard]] bool startupTracing();
// Appends the mark `event` once per process (a second mark of the same event is ignored).
void startupMark(const char* event);
// Appends "<event> <value>" once per process: a figure that is not a time on the clock, such as a
// duration the benchmark leaves out of its own.
void startupNote(const char* event, long long value);
// Marks `event` when `widget` next draws (its frame is being painted).
void startupMarkOnNextDraw(Gtk::Widget& widget, const char* event);
// Marks "frame-bridge" when a page shown in an unseen web view of `context` reports its main frame
// through the web-process extension: the program found its extension and the frame bridge answers.
// The view is made in the context `context` gives then, from an idle moment of the main loop once
// `after` was marked (at once when it already was), and released after the mark; without the trace
// nothing is made.
void startupMarkFrameBridge(std::function<WebKitWebContext*()> context, const char* after);

}  // namespace tavix
