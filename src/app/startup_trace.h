#pragma once

// Start-up marks for the start-up benchmark (bench/startup_bench.cpp). When the environment names a
// file in TAVIX_STARTUP_TRACE, each mark appends one line "<event> <microseconds>" to it, the time
// taken from the system-wide monotonic clock, so the process that started the program can subtract
// its own start time. Without the variable nothing is written.

namespace Gtk {
class Widget;
}

namespace tavix {

// Appends the mark `event` once per process (a second mark of the same event is ignored).
void startupMark(const char* event);
// Marks `event` when `widget` next draws (its frame is being painted).
void startupMarkOnNextDraw(Gtk::Widget& widget, const char* event);

}  // namespace tavix
