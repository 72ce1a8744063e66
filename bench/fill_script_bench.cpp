// One fill of a generated 100-field plan in WebKit: 40 text inputs, 15 selects, 15 radio groups,
// 10 checkbox groups and 20 React-style comboboxes whose menus mount on press. Median of 20 fills,
// in milliseconds.
//
// The fill script's own deliberate waits (the pause after each write, opening a menu, settling
// after a click) are excluded: during the fill the page's setTimeout records each requested delay
// and runs its callback as a microtask instead; the page renders and commits its pickers
// synchronously, so nothing else depends on those waits. The page is scanned once (the fill checks
// the scan's identity receipts) and reset before every fill; no attempt scope is given, so every
// field is written each time.
// Beside each fill, on the same page clock, its limit: the same values written straight into the
// same controls with the events a user's input sends (counters figure_ms, limit_ms, limit_ratio).
// Every call runs as the application's frame calls do (through the web-process extension), so the
// fill script's compiled code stays in the document between fills as it does in the application;
// first_ms and first_ratio are the document's first fill, which compiles it, beside its limit.
// TAVIX_FILL_SCRIPT=<file> runs the fill text of that file instead of the built one, so that two
// texts can be compared in one binary and one sitting. TAVIX_FILL_SCRIPT_AGAINST=<file> also fills
// with that file's text in the same page, in turns with the benchmark's own (texts_in_turns.h).
// After the timed fills, five more fills of the same text run with the picker procedure's steps on a
// clock of their own (stepwiseFill below): the time of each step, counted to the innermost step
// running, as `step_<name>_ms` (median of the five; the page clock moves in 1 ms steps, so a step
// under a few ms is rough) and its share of that fill as `step_<name>_share`; `step_rest` is the
// other fields and the fill's own start, `step_shown` the shown tests wherever asked.
// Needs a display: tools/lib/in-session build/bench/fill_script_bench
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "limit_ratio.h"
#include "texts_in_turns.h"
#include "scripts/fill_script.h"
#include "scripts/scan_fields.h"
#include "support/browser/browser_harness.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

std::string generatedForm() {
  std::string html = R"HTML(<!doctype html><html><head><meta charset="utf-8"><title>Apply</title>
<style>body{font:14px sans-serif;margin:20px}label{display:block;margin-top:6px}.picker{position:relative;border:1px solid #aaa}
.menu{border:1px solid #aaa;background:#fff}.menu div{padding:4px 8px}</style></head><body><form id="application">)HTML";
  int serial = 0;
  auto next = [&] { return std::to_string(serial++); };
  for (int i = 0; i < 40; ++i) {
    const auto n = next();
    html += "<label for=f" + n + ">Text question " + n + "</label><input id=f" + n + " name=f" + n + " type=text>";
    if (i % 2 == 0) {
      const auto c = next();
      html += "<label id=l" + c + " for=c" + c + ">Picker question " + c + "</label>"
              "<div class=picker><input id=c" + c + " name=c" + c + " role=combobox aria-expanded=false "
              "aria-haspopup=listbox aria-labelledby=l" + c + " aria-controls=m" + c + " autocomplete=off></div>";
    }
    if (i % 8 < 3) {
      const auto s = next();
      html += "<label for=s" + s + ">Select question " + s + "</label><select id=s" + s + " name=s" + s +
              "><option value=''>Select…</option><option value=a>Alpha</option><option value=b>Beta</option></select>";
    }
    if (i % 8 >= 5) {
      const auto r = next();
      html += "<fieldset><legend>Radio question " + r + "</legend>";
      for (const char* choice : {"Yes", "No", "Prefer not to say"}) {
        html += "<label><input type=radio name=r" + r + " value='" + choice + "'> " + choice + "</label>";
      }
      html += "</fieldset>";
    }
    if (i % 4 == 1) {
      const auto g = next();
      html += "<fieldset><legend>Checkbox question " + g + "</legend>";
      for (const char* choice : {"Mornings", "Afternoons", "Evenings"}) {
        html += "<label><input type=checkbox name=g" + g + " value='" + choice + "'> " + choice + "</label>";
      }
      html += "</fieldset>";
    }
  }
  html += R"HTML(</form><script>
for (const picker of document.querySelectorAll(".picker")) {
  const input = picker.querySelector("input");
  let menu = null;
  const close = () => { if (menu) { menu.remove(); menu = null; input.setAttribute("aria-expanded", "false"); } };
  const choose = (label) => {
    close();
    picker.querySelector(".single-value")?.remove();
    const token = document.createElement("span");
    token.className = "single-value";
    token.textContent = label;
    picker.appendChild(token);
  };
  picker.addEventListener("mousedown", (event) => {
    if (event.target.closest(".menu")) return;
    if (menu) return close();
    menu = document.createElement("div");
    menu.className = "menu";
    menu.setAttribute("role", "listbox");
    menu.id = input.getAttribute("aria-controls");
    for (let i = 1; i <= 8; i += 1) {
      const option = document.createElement("div");
      option.setAttribute("role", "option");
      option.textContent = `Choice ${i} of ${input.id}`;
      option.addEventListener("mousedown", (event) => { event.preventDefault(); choose(option.textContent); });
      menu.appendChild(option);
    }
    picker.appendChild(menu);
    input.setAttribute("aria-expanded", "true");
  });
  input.addEventListener("keydown", (event) => { if (event.key === "Escape") close(); });
}
window.resetForm = () => {
  for (const input of document.querySelectorAll("input[type=text]:not([role])")) input.value = "";
  for (const select of document.querySelectorAll("select")) select.selectedIndex = 0;
  for (const box of document.querySelectorAll("input[type=radio],input[type=checkbox]")) box.checked = false;
  for (const token of document.querySelectorAll(".single-value")) token.remove();
};
</script></body></html>)HTML";
  return html;
}

// The form in a web view of the application's own kind, with its web-process extension: every
// call runs as the application's frame calls run (arguments as JSON values), the body's code kept
// for the document's later calls of the same text.
struct Page {
  tavix::testing::BrowserHarness browser;

  Page() { browser.loadHtml(generatedForm(), "http://bench.example-careers.test/apply"); }

  // Runs an async function body that returns its result as JSON text.
  json call(const std::string& body, const json& arguments = json::object()) {
    return json::parse(browser.run(body, arguments, 300s).get<std::string>());
  }
};

// One measured fill with `fill`, after the form's reset: the fill's waits run as microtasks and
// their requested delays are summed.
std::string measuredFill(const std::string& fill) {
  return tavix::bench::measuredRun("window.resetForm();", fill, R"JS(
    return JSON.stringify({ elapsed, waited: waits.reduce((sum, ms) => sum + ms, 0), filled: result.filled,
                            failed: result.failed.length });
  )JS");
}

// The steps of the picker procedure the step clock tells apart, each a function of the fill text:
// the time runs to the innermost one running (a press inside opening is the press's).
struct Step {
  const char* name;
  const char* function;
  bool async;
};
constexpr Step kSteps[] = {
    {"picker", "fillCombobox", true},              // the procedure's own rules around its steps
    {"open", "openCombobox", true},                // scroll, focus, the opening press
    {"match", "findMatchingOption", false},        // reading the options and fitting the answer
    {"commit", "clickAndCommit", true},            // the option brought into view, pointed at, pressed
    {"check", "committedSelection", false},        // whether the page shows the choice committed
    {"press", "dispatchMouseSequence", false},     // the pointer sequences and the page's own handlers
};
// And the library's test of whether an element is shown (its style and box), wherever it is
// asked: a layout the page owes after a change lands in the first box read, so this step shows
// where the fill lays the page out.
constexpr const char* kShownStep = "shown";

// The fill text with every step's function renamed and a same-named stand-in that runs it on the
// step clock (window.__fillSteps: milliseconds by step, "rest" for all else), and the library's
// shown test wrapped the same way. The text is the fill's own in every other respect; a function
// missing from it stops the benchmark.
std::string stepwiseFill(std::string text) {
  std::string wrappers = R"JS(
    const stepClock = window.__fillSteps;
    const switchStep = (name) => {
      const at = performance.now();
      stepClock.ms[stepClock.active] = (stepClock.ms[stepClock.active] || 0) + at - stepClock.since;
      stepClock.since = at;
      const previous = stepClock.active;
      stepClock.active = name;
      return previous;
    };
  )JS";
  for (const auto& step : kSteps) {
    const std::string declaration = std::string(step.async ? "async function " : "function ") + step.function + "(";
    const auto at = text.find(declaration);
    if (at == std::string::npos || text.find(declaration, at + 1) != std::string::npos) {
      throw std::runtime_error(std::string("the fill text does not declare ") + step.function + " once");
    }
    const std::string renamed = std::string(step.function) + "OnStepClock";
    text.replace(at, declaration.size(), std::string(step.async ? "async function " : "function ") + renamed + "(");
    wrappers += std::string(step.async ? "async function " : "function ") + step.function +
                "(...args) { const previous = switchStep(\"" + step.name + "\"); try { return " +
                (step.async ? "await " : "") + renamed + "(...args); } finally { switchStep(previous); } }\n";
  }
  const std::string library = "const heldPage = (() => {";
  const auto libraryAt = text.find(library);
  if (libraryAt == std::string::npos) throw std::runtime_error("the fill text has no held page reads to follow its library");
  text.insert(libraryAt, std::string(R"JS(
    {
      const shownOf = dom.visible;
      dom.visible = (...args) => { const previous = switchStep(")JS") + kShownStep + R"JS("); try { return shownOf(...args); } finally { switchStep(previous); } };
    }
  )JS");
  const std::string opening = "(async () => {";
  if (text.rfind(opening, 0) != 0) throw std::runtime_error("the fill text does not open as an async function");
  text.insert(opening.size(), wrappers);
  return text;
}

// One fill on the step clock, after the form's reset: each step's milliseconds and the whole.
std::string measuredStepwiseFill(const std::string& fill) {
  return tavix::bench::measuredRun(
      "window.resetForm(); window.__fillSteps = { ms: {}, active: 'rest', since: performance.now() };",
      stepwiseFill(fill), R"JS(
    const clock = window.__fillSteps;
    clock.ms[clock.active] = (clock.ms[clock.active] || 0) + performance.now() - clock.since;
    return JSON.stringify({ elapsed, steps: clock.ms, filled: result.filled });
  )JS");
}

json planFor(const json& fields) {
  json plan = json::array();
  for (const auto& field : fields) {
    const std::string type = field.at("type");
    const std::string name = field.at("name");
    json item = {{"id", field.at("id")}, {"label", field.at("label")}, {"type", type}, {"options", field.at("options")}};
    if (type == "text") item["value"] = "Answer for " + name;
    else if (type == "select-one") item["value"] = "Beta";
    else if (type == "radio-group") item["value"] = "No";
    else if (type == "checkbox-group") item["value"] = "Afternoons, Evenings";
    else if (type == "combobox") item["value"] = "Choice 5 of " + name;
    else continue;
    plan.push_back(item);
  }
  return plan;
}

void BM_FillOf100Fields(benchmark::State& state) {
  Page page;
  const json fields = page.call("return JSON.stringify(await " + tavix::scripts::scanFieldsScript() + ");");
  const json plan = planFor(fields);
  if (plan.size() != 100) throw std::runtime_error("the generated form has " + std::to_string(plan.size()) + " fields");
  const json arguments = tavix::scripts::fillScriptArguments(plan, std::nullopt);
  const std::string fillText = tavix::bench::fileTextNamedBy("TAVIX_FILL_SCRIPT").value_or(tavix::scripts::fillScript());
  const std::string body = measuredFill(fillText);
  const std::string stepwiseBody = measuredStepwiseFill(fillText);
  std::optional<std::string> otherFill = tavix::bench::fileTextNamedBy("TAVIX_FILL_SCRIPT_AGAINST");
  if (otherFill) otherFill = measuredFill(*otherFill);
  tavix::bench::TextsInTurns turns(std::move(otherFill));
  // The limit: the same values written straight into the same controls, each with the events a
  // user's input sends (input and change; a click on a choice, which sends its own input and change;
  // a press that opens a picker and one on its option, each the whole pointer sequence at a point of
  // the target's box, as a pointer sends it), after the same reset, timed on the same page clock.
  json writes = json::array();
  for (const auto& field : fields) {
    for (const auto& item : plan) {
      if (item.at("id") == field.at("id")) writes.push_back({{"type", item.at("type")}, {"name", field.at("name")}, {"value", item.at("value")}});
    }
  }
  const std::string bareBody = std::string(tavix::bench::kPressScript) + R"JS(
    window.resetForm();
    const start = performance.now();
    const sent = (control) => {
      control.dispatchEvent(new Event("input", { bubbles: true }));
      control.dispatchEvent(new Event("change", { bubbles: true }));
    };
    let written = 0;
    for (const write of writes) {
      const controls = document.getElementsByName(write.name);
      if (write.type === "text") {
        controls[0].value = write.value;
        sent(controls[0]);
        written += 1;
      } else if (write.type === "select-one") {
        const option = [...controls[0].options].find((o) => o.text === write.value);
        controls[0].value = option.value;
        sent(controls[0]);
        written += 1;
      } else if (write.type === "radio-group") {
        [...controls].find((control) => control.value === write.value).click();
        written += 1;
      } else if (write.type === "checkbox-group") {
        const wanted = write.value.split(", ");
        for (const control of controls) if (wanted.includes(control.value) && !control.checked) control.click();
        written += 1;
      } else if (write.type === "combobox") {
        const picker = controls[0].closest(".picker");
        press(controls[0], 4);
        const option = [...picker.querySelectorAll("[role=option]")].find((o) => o.textContent === write.value);
        press(option, 4);
        written += picker.querySelector(".single-value")?.textContent === write.value ? 1 : 0;
      }
    }
    return JSON.stringify({ elapsed: performance.now() - start, written });
  )JS";
  tavix::bench::LimitBeside limit;
  const auto milliseconds = [](double ms) {
    return std::chrono::duration_cast<tavix::bench::LimitBeside::Clock::duration>(
        std::chrono::duration<double, std::milli>(ms));
  };
  std::vector<double> runs;
  json last;
  for (auto _ : state) {
    const bool otherFirst = turns.otherFirst(runs.size());
    double otherMs = 0;
    const auto fillOther = [&] {
      const json other = page.call(turns.other(), arguments);
      if (other.at("filled") != 100) throw std::runtime_error("the other text did not fill every field: " + other.dump());
      otherMs = other.at("elapsed").get<double>();
    };
    if (otherFirst) fillOther();
    last = page.call(body, arguments);
    if (last.at("filled") != 100) throw std::runtime_error("the fill did not fill every field: " + last.dump());
    const double ms = last.at("elapsed").get<double>();
    runs.push_back(ms);
    limit.addFigure(milliseconds(ms));
    state.SetIterationTime(ms / 1000.0);
    const json bare = page.call(bareBody, {{"writes", writes}});
    if (bare.at("written") != 100) throw std::runtime_error("the bare writes missed fields: " + bare.dump());
    limit.addLimit(milliseconds(bare.at("elapsed").get<double>()));
    if (turns && !otherFirst) fillOther();
    if (turns) turns.add(ms, otherMs);
  }
  limit.report(state);
  limit.reportFirst(state);
  // The steps, on their own clock and outside the timed fills.
  std::map<std::string, std::vector<double>> stepMs;
  std::vector<double> stepwiseWhole;
  for (int run = 0; run < 5; ++run) {
    const json stepwise = page.call(stepwiseBody, arguments);
    if (stepwise.at("filled") != 100) throw std::runtime_error("the fill on the step clock missed fields: " + stepwise.dump());
    stepwiseWhole.push_back(stepwise.at("elapsed").get<double>());
    for (const auto& [name, ms] : stepwise.at("steps").items()) stepMs[name].push_back(ms.get<double>());
  }
  const double whole = tavix::bench::median(stepwiseWhole);
  state.counters["step_whole_ms"] = whole;
  for (auto& [name, runsOfStep] : stepMs) {
    const double ms = tavix::bench::median(runsOfStep);
    state.counters["step_" + name + "_ms"] = ms;
    state.counters["step_" + name + "_share"] = whole > 0 ? ms / whole : 0;
  }
  state.counters["median_ms"] = tavix::bench::median(runs);
  turns.report(state);
  state.counters["filled"] = last.at("filled").get<double>();
  state.counters["excluded_wait_ms"] = last.at("waited").get<double>();
}

BENCHMARK(BM_FillOf100Fields)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "fill_script_bench needs a display (run it through tools/lib/in-session)\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
