// A GTK module that drives the real program from inside its own process, for the end-to-end tests
// that start the built `tavix` binary as a separate process (GTK_MODULES=<this library>). It reads a
// script of user steps from the file named by TAVIX_UI_DRIVER_SCRIPT and performs them one by one,
// each as soon as its widget is on screen and enabled, from the program's own main loop; it appends
// what it did and what the program showed to the file named by TAVIX_UI_DRIVER_LOG, one line each:
//   done <n> <step>            step n (from 1) was performed
//   shown <widget> <text>      a watched label (see `watch`) now reads <text>
//   failed <n> <step>          step n found no widget within its deadline; the script stops there
// Script lines (a widget is named by its GTK widget name, or for buttons by its visible label):
//   enter <widget> <text>      sets an entry's text
//   text <widget> <text>       sets the text of every text view of that name ("\n" is a line break),
//                              done when the next look finds it still there
//   press <widget>             clicks an enabled button
//   wait <widget>              waits until the widget is on screen
//   read <label> <text>        waits until a label of that name reads <text>
//   watch <widget>             from now on, logs each new text of that label
// Nothing of this is part of the program: the tests load it into the program's process.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr auto kStepDeadline = std::chrono::seconds(120);

struct Driver {
  std::vector<std::string> steps;
  std::size_t next = 0;
  std::chrono::steady_clock::time_point stepSince = std::chrono::steady_clock::now();
  FILE* log = nullptr;
  std::map<std::string, std::string> watched;  // label name -> the text last logged
  bool stopped = false;

  void write(const std::string& line) {
    if (!log) return;
    std::fputs((line + "\n").c_str(), log);
    std::fflush(log);
  }
};

bool onScreen(GtkWidget* widget) { return gtk_widget_get_visible(widget) && gtk_widget_get_mapped(widget); }

// Calls `visit` for every widget of every toplevel window, internal children included.
void forEachWidget(const std::function<void(GtkWidget*)>& visit) {
  struct Walk {
    static void child(GtkWidget* widget, gpointer data) {
      auto& visitor = *static_cast<const std::function<void(GtkWidget*)>*>(data);
      visitor(widget);
      if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), &Walk::child, data);
    }
  };
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    Walk::child(GTK_WIDGET(item->data), const_cast<std::function<void(GtkWidget*)>*>(&visit));
  }
  g_list_free(toplevels);
}

// Whether `widget` holds a label (itself included) reading `text`.
bool showsLabel(GtkWidget* widget, const std::string& text) {
  bool found = false;
  std::function<void(GtkWidget*)> look = [&](GtkWidget* each) {
    if (found) return;
    if (GTK_IS_LABEL(each) && text == gtk_label_get_text(GTK_LABEL(each))) found = true;
    if (GTK_IS_CONTAINER(each)) {
      GList* children = gtk_container_get_children(GTK_CONTAINER(each));
      for (GList* child = children; child; child = child->next) look(GTK_WIDGET(child->data));
      g_list_free(children);
    }
  };
  look(widget);
  return found;
}

// The on-screen widgets named `name` (or buttons labelled so), of type `type`.
std::vector<GtkWidget*> widgetsNamed(const std::string& name, GType type) {
  std::vector<GtkWidget*> found;
  forEachWidget([&](GtkWidget* widget) {
    if (!G_TYPE_CHECK_INSTANCE_TYPE(widget, type) || !onScreen(widget)) return;
    const bool named = name == gtk_widget_get_name(widget);
    const bool labelled = GTK_IS_BUTTON(widget) &&
                          ((gtk_button_get_label(GTK_BUTTON(widget)) && name == gtk_button_get_label(GTK_BUTTON(widget))) ||
                           showsLabel(widget, name));
    if (named || labelled) found.push_back(widget);
  });
  return found;
}

std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == 'n') {
      out += '\n';
      ++at;
    } else {
      out += text[at];
    }
  }
  return out;
}

// Performs one step; false while its widget is not there yet.
bool perform(Driver& driver, const std::string& step) {
  std::istringstream words(step);
  std::string verb, name;
  words >> verb >> name;
  std::string rest;
  std::getline(words, rest);
  if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  if (verb == "watch") {
    driver.watched.emplace(name, "");
    return true;
  }
  if (verb == "wait") return !widgetsNamed(name, GTK_TYPE_WIDGET).empty();
  if (verb == "read") {
    const auto labels = widgetsNamed(name, GTK_TYPE_LABEL);
    return std::ranges::any_of(labels, [&](GtkWidget* label) { return rest == gtk_label_get_text(GTK_LABEL(label)); });
  }
  if (verb == "enter") {
    const auto entries = widgetsNamed(name, GTK_TYPE_ENTRY);
    if (entries.empty()) return false;
    gtk_entry_set_text(GTK_ENTRY(entries.front()), rest.c_str());
    return true;
  }
  if (verb == "text") {
    const auto views = widgetsNamed(name, GTK_TYPE_TEXT_VIEW);
    if (views.empty()) return false;
    // Done once a later tick still finds the text there: a view that its window fills in as it
    // opens (the sheet's own initial text) would otherwise undo it.
    const std::string text = unescaped(rest);
    bool held = true;
    for (GtkWidget* view : views) {
      GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
      GtkTextIter start, end;
      gtk_text_buffer_get_bounds(buffer, &start, &end);
      gchar* now = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
      if (text != now) {
        held = false;
        gtk_text_buffer_set_text(buffer, text.c_str(), -1);
      }
      g_free(now);
    }
    return held;
  }
  if (verb == "press") {
    for (GtkWidget* button : widgetsNamed(name, GTK_TYPE_BUTTON)) {
      if (!gtk_widget_is_sensitive(button)) continue;
      gtk_button_clicked(GTK_BUTTON(button));
      return true;
    }
    return false;
  }
  driver.write("failed " + std::to_string(driver.next + 1) + " unknown step: " + step);
  driver.stopped = true;
  return false;
}

void observe(Driver& driver) {
  for (auto& [name, last] : driver.watched) {
    const auto labels = widgetsNamed(name, GTK_TYPE_LABEL);
    const std::string now = labels.empty() ? "" : gtk_label_get_text(GTK_LABEL(labels.front()));
    if (now == last) continue;
    last = now;
    driver.write("shown " + name + " " + now);
  }
}

gboolean tick(gpointer data) {
  auto& driver = *static_cast<Driver*>(data);
  if (!driver.stopped && driver.next < driver.steps.size()) {
    const std::string& step = driver.steps[driver.next];
    if (perform(driver, step)) {
      driver.write("done " + std::to_string(driver.next + 1) + " " + step);
      ++driver.next;
      driver.stepSince = std::chrono::steady_clock::now();
    } else if (!driver.stopped && std::chrono::steady_clock::now() - driver.stepSince > kStepDeadline) {
      driver.write("failed " + std::to_string(driver.next + 1) + " " + step);
      driver.stopped = true;
    }
  }
  observe(driver);
  return G_SOURCE_CONTINUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  const char* script = g_getenv("TAVIX_UI_DRIVER_SCRIPT");
  const char* log = g_getenv("TAVIX_UI_DRIVER_LOG");
  if (!script || !log) return;
  auto* driver = new Driver();  // lives as long as the process
  std::ifstream lines(script);
  driver->log = std::fopen(log, "a");
  // The program's own child processes (web processes, the local service) load no driver.
  g_unsetenv("GTK_MODULES");
  g_unsetenv("TAVIX_UI_DRIVER_SCRIPT");
  g_unsetenv("TAVIX_UI_DRIVER_LOG");
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) driver->steps.push_back(line);
  }
  g_timeout_add(50, &tick, driver);
}
