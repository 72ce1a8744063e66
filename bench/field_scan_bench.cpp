// A full field scan of the 200-question application form of fixtures/sites/bench.example-careers.test
// in WebKit, median of 20 scans in milliseconds, in two cases:
// - 40 of the questions are React-style comboboxes whose options exist only while open, read
//   eagerly (the option cache is cleared before each scan, so every scan opens all 40);
// - "?plain": the same form with those 40 as plain text inputs, so no popup is opened.
//
// The scanner's own deliberate waits (opening a popup, quiet reading rounds, closing) are excluded:
// during the run the page's setTimeout records each requested delay and fires the callback as a
// microtask instead (a zero timer would still cost WebKit's clamped 4 ms). The page renders its
// pickers synchronously, so nothing else depends on those waits.
//
// On a busy machine the page's clock also counts the time the web process waits for a core; the
// counter web_cpu_ms (processor time of the web process's main thread per scan, from /proc) does
// not, and is the figure to compare there.
// - "?plain&copies=4": four such plain forms in one, 800 questions, for how the scan grows.
//
// Beside each scan, in the same frame and on the same page clock, its limit (counters figure_ms,
// limit_ms, limit_ratio): a bare walk of the same page that finds every control and reads its
// computed style, its box, its labels' text and whether it is required; where the form has comboboxes, also what the engine itself does to
// open, read and close each popup once (scroll it into view, the pointer sequence, each option's
// style, box and text, Escape). The limit is the mean of as many walks as fill 20 ms of the page
// clock (counter limit_walks), after one untimed walk.
//
// Every call runs as the application's frame calls do (through the web-process extension), so the
// scanner's compiled code stays in the document between scans as it does in the application;
// first_ms and first_ratio are the document's first scan, which compiles it, beside its limit (the
// walks timed after the untimed one, which compiled the walk).
//
// TAVIX_SCAN_SCRIPT=<file> runs the scanner text of that file instead of the built one, so that two
// texts can be compared in one binary and one sitting. TAVIX_SCAN_SCRIPT_AGAINST=<file> also scans
// with that file's text in the same page, in turns with the benchmark's own (texts_in_turns.h).
// Needs a display: tools/lib/in-session build/bench/field_scan_bench
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "limit_ratio.h"
#include "texts_in_turns.h"
#include "scripts/scan_fields.h"
#include "support/browser/browser_harness.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;


// The form in a web view of the application's own kind, with its web-process extension: every
// call runs as the application's frame calls run, the body's code kept for the document's later
// calls of the same text.
struct Page {
  tavix::testing::BrowserHarness browser;

  explicit Page(const std::string& address) { browser.load(address); }

  // Runs a body that returns its result as JSON text.
  json call(const std::string& body) { return json::parse(browser.run(body, json::object(), 300s).get<std::string>()); }
};

struct StatLine {
  std::string command;
  long parent = 0;
  long ticks = 0;  // user and system time
};

// The command, parent and processor time of a /proc/…/stat file.
std::optional<StatLine> readStat(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  const auto open = line.find('(');
  const auto close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open || close + 2 > line.size()) {
    return std::nullopt;
  }
  StatLine stat{line.substr(open + 1, close - open - 1)};
  // After the command: state, parent, then eight fields before user and system time.
  std::istringstream fields(line.substr(close + 2));
  std::string skipped;
  fields >> skipped >> stat.parent;
  for (int field = 0; field < 9; ++field) fields >> skipped;
  long user = 0;
  long system = 0;
  fields >> user >> system;
  stat.ticks = user + system;
  return stat;
}

// Processor time, in clock ticks, of the main thread of each of this process's web processes.
std::map<std::string, long> webProcessTicks() {
  std::map<std::string, long> ticks;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const auto process = readStat(entry.path() / "stat");
    if (!process || process->parent != getpid() || process->command.rfind("WebKitWebProces", 0) != 0) continue;
    if (const auto main = readStat(entry.path() / "task" / entry.path().filename() / "stat")) {
      ticks[entry.path().filename()] = main->ticks;
    }
  }
  return ticks;
}

// The ticks the web processes of `after` spent since `before` (a process gone meanwhile, say the
// previous benchmark's, is left out; a new one counts from its start).
long ticksSince(const std::map<std::string, long>& before, const std::map<std::string, long>& after) {
  long spent = 0;
  for (const auto& [process, ticks] : after) {
    const auto earlier = before.find(process);
    spent += ticks - (earlier == before.end() ? 0 : earlier->second);
  }
  return spent;
}

// One measured scan with `scanner`: the scanner's waits fire as microtasks and their requested
// delays are summed.
std::string measuredScan(const std::string& scanner) {
  return tavix::bench::measuredRun("delete window.__vornApplyComboboxOptionCache;", scanner, R"JS(
    const comboboxes = result.filter((field) => field.type === "combobox");
    return JSON.stringify({ elapsed, waits: waits.length, waited: waits.reduce((sum, ms) => sum + ms, 0),
                            fields: result.length, comboboxes: comboboxes.length,
                            options: comboboxes.reduce((sum, field) => sum + field.options.length, 0) });
  )JS");
}

// The limit of one scan: every control found, its computed style, box, labels' text and requiredness
// read; each combobox opened
// as a pointer opens it, its options' style, box and text read once, and closed again.
const std::string& bareWalk() {
  static const std::string body = std::string(tavix::bench::kPressScript) + R"JS(
    const walk = () => {
      let boxes = 0;
      const read = (element) => {
        const style = getComputedStyle(element);
        const box = element.getBoundingClientRect();
        if (style.display !== "none" && style.visibility !== "hidden" && box.width + box.height > 0) boxes += 1;
      };
      // What a field's record needs besides: the text of its labels and whether it is required.
      let promptText = 0;
      const prompt = (control) => {
        for (const label of control.labels || []) promptText += label.textContent.length;
        for (const id of (control.getAttribute("aria-labelledby") || "").split(" ")) {
          if (id) promptText += document.getElementById(id)?.textContent.length || 0;
        }
        if (control.required || control.getAttribute("aria-required") === "true") promptText += 1;
      };
      const controls = document.querySelectorAll("input, select, textarea, button, [role=combobox]");
      for (const control of controls) {
        read(control);
        prompt(control);
      }
      let options = 0;
      for (const control of document.querySelectorAll("[role=combobox]")) {
        control.scrollIntoView({ block: "nearest" });
        control.focus({ preventScroll: true });
        press(control, 12);
        const list = document.getElementById(control.getAttribute("aria-controls"));
        for (const option of list ? list.querySelectorAll("[role=option]") : []) {
          read(option);
          if (option.textContent.trim()) options += 1;
        }
        const escape = { key: "Escape", code: "Escape", keyCode: 27, which: 27, bubbles: true, cancelable: true };
        control.dispatchEvent(new KeyboardEvent("keydown", escape));
        control.dispatchEvent(new KeyboardEvent("keyup", escape));
        control.blur();
      }
      return { controls: controls.length, boxes, options, promptText };
    };
    // The first walk after a scan meets what the scan left behind (2-4 ms on the plain form, against
    // about 1 for each walk after it), which neither side's time then counts. The walks timed after
    // it fill at least 20 ms of the page clock, whose steps are a millisecond long, and their mean is
    // the limit (one walk of the form with comboboxes alone takes longer than that).
    walk();
    const start = performance.now();
    let walks = 0;
    let last;
    do {
      last = walk();
      walks += 1;
    } while (performance.now() - start < 20);
    return JSON.stringify({ elapsed: (performance.now() - start) / walks, walks, ...last });
  )JS";
  return body;
}

void fullScan(benchmark::State& state, const std::string& address) {
  Page page(address);
  std::vector<double> runs;
  json last;
  json bare;
  tavix::bench::LimitBeside limit;
  const auto milliseconds = [](double ms) {
    return std::chrono::duration_cast<tavix::bench::LimitBeside::Clock::duration>(
        std::chrono::duration<double, std::milli>(ms));
  };
  long limitTicks = 0;
  const std::string scan =
      measuredScan(tavix::bench::fileTextNamedBy("TAVIX_SCAN_SCRIPT").value_or(tavix::scripts::scanFieldsScript()));
  std::optional<std::string> otherScan = tavix::bench::fileTextNamedBy("TAVIX_SCAN_SCRIPT_AGAINST");
  if (otherScan) otherScan = measuredScan(*otherScan);
  tavix::bench::TextsInTurns turns(std::move(otherScan));
  std::vector<double> walks;
  const auto ticksBefore = webProcessTicks();
  for (auto _ : state) {
    // The other text's processor time is left out of web_cpu_ms, and it must find what the own scan
    // finds.
    const bool otherFirst = turns.otherFirst(runs.size());
    json other;
    const auto scanOther = [&] {
      const auto ticksBeforeOther = webProcessTicks();
      other = page.call(turns.other());
      limitTicks += ticksSince(ticksBeforeOther, webProcessTicks());
    };
    if (otherFirst) scanOther();
    last = page.call(scan);
    const double ms = last.at("elapsed").get<double>();
    runs.push_back(ms);
    limit.addFigure(milliseconds(ms));
    state.SetIterationTime(ms / 1000.0);
    // The limit's processor time is left out of web_cpu_ms.
    const auto ticksBeforeLimit = webProcessTicks();
    bare = page.call(bareWalk());
    limitTicks += ticksSince(ticksBeforeLimit, webProcessTicks());
    if (bare.at("options").get<double>() != last.at("options").get<double>()) {
      throw std::runtime_error("the bare walk read other options than the scan: " + bare.dump() + " " + last.dump());
    }
    limit.addLimit(milliseconds(bare.at("elapsed").get<double>()));
    walks.push_back(bare.at("walks").get<double>());
    if (turns && !otherFirst) scanOther();
    if (turns) {
      for (const char* found : {"fields", "comboboxes", "options"}) {
        if (other.at(found) != last.at(found)) {
          throw std::runtime_error("the other text found other " + std::string(found) + ": " + other.dump() + " " + last.dump());
        }
      }
      turns.add(ms, other.at("elapsed").get<double>());
    }
  }
  limit.report(state);
  limit.reportFirst(state);
  const double ticks = static_cast<double>(ticksSince(ticksBefore, webProcessTicks()) - limitTicks);
  state.counters["median_ms"] = tavix::bench::median(runs);
  state.counters["limit_walks"] = tavix::bench::median(walks);
  turns.report(state);
  state.counters["web_cpu_ms"] = ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)) / runs.size();
  state.counters["fields"] = last.at("fields").get<double>();
  state.counters["comboboxes"] = last.at("comboboxes").get<double>();
  state.counters["options_read"] = last.at("options").get<double>();
  state.counters["controls_walked"] = bare.at("controls").get<double>();
  state.counters["waits"] = last.at("waits").get<double>();
  state.counters["excluded_wait_ms"] = last.at("waited").get<double>();
}

void BM_FullScanOf200FieldsWith40Comboboxes(benchmark::State& state) {
  fullScan(state, "http://bench.example-careers.test/apply/");
}

void BM_FullScanOf200PlainFields(benchmark::State& state) {
  fullScan(state, "http://bench.example-careers.test/apply/?plain");
}

BENCHMARK(BM_FullScanOf200FieldsWith40Comboboxes)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScanOf200PlainFields)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FullScanOf800PlainFields(benchmark::State& state) {
  fullScan(state, "http://bench.example-careers.test/apply/?plain&copies=4");
}
BENCHMARK(BM_FullScanOf800PlainFields)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "field_scan_bench needs a display (run it through tools/lib/in-session)\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
