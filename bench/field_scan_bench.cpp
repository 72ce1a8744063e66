// A full field scan of a generated 200-field application form in WebKit: 40 React-style
// comboboxes whose options exist only while open (read eagerly), 100 text inputs, 20 selects,
// 10 text areas, 20 radio groups and 10 checkbox groups. Median of 20 scans, in milliseconds.
//
// The scanner's own deliberate waits (opening a popup, quiet reading rounds, closing) are excluded:
// during the run the page's setTimeout records each requested delay and fires at once instead;
// the page renders its pickers synchronously, so nothing else depends on those waits. The option
// cache is cleared before each scan so that every scan opens all 40 comboboxes.
// Needs a display: tools/lib/in-session build/bench/field_scan_bench
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scripts/scan_fields.h"

namespace {

using nlohmann::json;

std::string generatedForm() {
  std::string html = R"HTML(<!doctype html><html><head><meta charset="utf-8"><title>Apply</title>
<style>body{font:14px sans-serif;margin:20px}label{display:block;margin-top:6px}.menu{border:1px solid #aaa;background:#fff}
.menu div{padding:4px 8px}</style></head><body><form id="application">)HTML";
  int serial = 0;
  auto next = [&] { return std::to_string(serial++); };
  for (int i = 0; i < 100; ++i) {
    const auto n = next();
    html += "<label for=f" + n + ">Text question " + n + "</label><input id=f" + n + " name=f" + n + " type=text>";
    if (i % 5 == 0) {
      for (int j = 0; j < 2; ++j) {
        const auto c = next();
        html += "<label id=l" + c + " for=c" + c + ">Picker question " + c + "</label>"
                "<div class=picker><input id=c" + c + " name=c" + c + " role=combobox aria-expanded=false "
                "aria-haspopup=listbox aria-labelledby=l" + c + " aria-controls=m" + c + " autocomplete=off></div>";
      }
    }
    if (i % 5 == 2) {
      const auto s = next();
      html += "<label for=s" + s + ">Select question " + s + "</label><select id=s" + s + " name=s" + s +
              "><option value=''>Select…</option><option value=a>Alpha</option><option value=b>Beta</option></select>";
    }
    if (i % 10 == 0) {
      const auto t = next();
      html += "<label for=t" + t + ">Long question " + t + "</label><textarea id=t" + t + " name=t" + t + "></textarea>";
    }
    if (i % 5 == 1) {
      const auto r = next();
      html += "<fieldset><legend>Radio question " + r + "</legend>";
      for (const char* choice : {"Yes", "No", "Prefer not to say"}) {
        html += "<label><input type=radio name=r" + r + " value='" + choice + "'> " + choice + "</label>";
      }
      html += "</fieldset>";
    }
    if (i % 10 == 3) {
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
  picker.addEventListener("mousedown", () => {
    if (menu) return close();
    menu = document.createElement("div");
    menu.className = "menu";
    menu.setAttribute("role", "listbox");
    menu.id = input.getAttribute("aria-controls");
    for (let i = 1; i <= 8; i += 1) {
      const option = document.createElement("div");
      option.setAttribute("role", "option");
      option.textContent = `Choice ${i} of ${input.id}`;
      menu.appendChild(option);
    }
    picker.appendChild(menu);
    input.setAttribute("aria-expanded", "true");
  });
  input.addEventListener("keydown", (event) => { if (event.key === "Escape") close(); });
}
</script></body></html>)HTML";
  return html;
}

void runUntil(const std::function<bool()>& done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

struct Page {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;

  Page() {
    window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 850);
    view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    bool loaded = false;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
      if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
    }), &loaded);
    webkit_web_view_load_html(view, generatedForm().c_str(), "http://bench.example-careers.test/apply");
    runUntil([&] { return loaded; });
  }
  ~Page() { gtk_widget_destroy(window); }

  json call(const std::string& body) {
    struct Result {
      bool done = false;
      std::string text;
      std::string error;
    } result;
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* object, GAsyncResult* async, gpointer data) {
          auto* out = static_cast<Result*>(data);
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), async, &error);
          if (value) {
            char* text = jsc_value_to_string(value);
            out->text = text;
            g_free(text);
            g_object_unref(value);
          } else {
            out->error = error ? error->message : "failed";
            if (error) g_error_free(error);
          }
          out->done = true;
        },
        &result);
    runUntil([&] { return result.done; });
    if (!result.error.empty()) throw std::runtime_error(result.error);
    return json::parse(result.text);
  }
};

void BM_FullScanOf200Fields(benchmark::State& state) {
  Page page;
  const std::string body = R"JS(
    delete window.__vornApplyComboboxOptionCache;
    const realSetTimeout = window.setTimeout;
    let waited = 0;
    window.setTimeout = (callback, delay, ...rest) => { waited += Number(delay) || 0; return realSetTimeout(callback, 0, ...rest); };
    const start = performance.now();
    let fields;
    try {
      fields = await )JS" + tavix::scripts::scanFieldsScript() + R"JS(;
    } finally {
      window.setTimeout = realSetTimeout;
    }
    const elapsed = performance.now() - start;
    const comboboxes = fields.filter((field) => field.type === "combobox");
    return JSON.stringify({ elapsed, waited, fields: fields.length, comboboxes: comboboxes.length,
                            options: comboboxes.reduce((sum, field) => sum + field.options.length, 0) });
  )JS";
  std::vector<double> runs;
  json last;
  for (auto _ : state) {
    last = page.call(body);
    const double ms = last.at("elapsed").get<double>();
    runs.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  std::sort(runs.begin(), runs.end());
  const double median = runs.size() % 2 ? runs[runs.size() / 2] : (runs[runs.size() / 2 - 1] + runs[runs.size() / 2]) / 2;
  state.counters["median_ms"] = median;
  state.counters["fields"] = last.at("fields").get<double>();
  state.counters["comboboxes"] = last.at("comboboxes").get<double>();
  state.counters["options_read"] = last.at("options").get<double>();
  state.counters["excluded_wait_ms"] = last.at("waited").get<double>();
}

BENCHMARK(BM_FullScanOf200Fields)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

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
