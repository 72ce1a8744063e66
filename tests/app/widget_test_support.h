// Helpers for the in-process view tests: run the main loop, find widgets by name, read labels.
#pragma once

#include <gtkmm.h>
#include <glib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <list>
#include <string>

namespace tavix::widget_test {

using namespace std::chrono_literals;

// Runs the main loop until `done` holds (true) or `limit` passes (false). `done` is asked again once
// the work an event brought has run (the main loop has nothing more pending), and at least every
// 10 ms while nothing comes, for what changes without an event of this loop (another thread's
// state, the clock). Between those the loop sleeps on its sources instead of spinning: a journey's
// waits ask for whole widget trees, and asking every 2 ms whether anything happened or not made
// them most of the test program's processor time.
template <class Predicate>
bool runUntil(Predicate done, std::chrono::seconds limit = 120s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const guint tick = g_timeout_add(10, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool held = true;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      held = false;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  g_source_remove(tick);
  return held;
}

// Lets pending layout, drawing and idle work run.
inline void settle() {
  for (int turn = 0; turn < 20; ++turn) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(5000);
  }
}

namespace detail {

// The first widget under `root` named `name` that is a `W`; a widget of that name of another type
// is not looked into. Names are compared byte for byte and the tree is walked in C: the journeys
// look for their sheets between every turn of the main loop, and a comparison of Glib::ustring
// (which collates) with a wrapped list of children per container made that look most of a
// journey's processor time.
template <class W>
W* findNamed(GtkWidget* root, const char* name) {
  const char* own = gtk_widget_get_name(root);
  if (own != nullptr && std::strcmp(own, name) == 0) return dynamic_cast<W*>(Glib::wrap(root));
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  struct Search {
    const char* name;
    W* found;
  } search{name, nullptr};
  gtk_container_foreach(
      GTK_CONTAINER(root),
      [](GtkWidget* child, gpointer data) {
        auto* looking = static_cast<Search*>(data);
        if (looking->found == nullptr) looking->found = findNamed<W>(child, looking->name);
      },
      &search);
  return search.found;
}

}  // namespace detail

// The first widget named `name` in the tree under `root`, as a `W`.
template <class W = Gtk::Widget>
W* find(Gtk::Widget& root, const std::string& name) {
  return detail::findNamed<W>(root.gobj(), name.c_str());
}

// Shown on screen: visible and mapped (its window and every ancestor shown).
inline bool visible(Gtk::Widget* widget) { return widget && widget->is_visible() && widget->get_mapped(); }

inline std::string labelText(Gtk::Widget& root, const std::string& name) {
  auto* label = find<Gtk::Label>(root, name);
  return label ? std::string(label->get_text()) : "(missing " + name + ")";
}

// Sends `widget` the press of the key `keyval` from the keyboard, as the window system delivers it
// to the widget with the keyboard focus.
inline void pressKey(Gtk::Widget& widget, guint keyval) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
  event->key.keyval = keyval;
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count) &&
      count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(GTK_WIDGET(widget.gobj()), event);
  gdk_event_free(event);
  settle();
}

// Saves what `window` shows as build/screenshots/<name>.png, for a person to look at.
inline void screenshot(Gtk::Window& window, const std::string& name) {
  ASSERT_TRUE(runUntil([&] { return window.get_mapped(); }));
  window.queue_draw();
  settle();
  auto gdkWindow = window.get_window();
  ASSERT_TRUE(gdkWindow);
  const std::filesystem::path folder = std::filesystem::path(TAVIX_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  auto pixbuf = Gdk::Pixbuf::create(gdkWindow, 0, 0, window.get_width(), window.get_height());
  ASSERT_TRUE(pixbuf);
  pixbuf->save((folder / (name + ".png")).string(), "png");
}

// Watches widgets for the end of their C++ objects, and with them of the handlers they hold.
class DestructionProbe {
 public:
  DestructionProbe() = default;
  DestructionProbe(const DestructionProbe&) = delete;
  DestructionProbe& operator=(const DestructionProbe&) = delete;
  ~DestructionProbe() {
    for (auto& entry : watched_) {
      if (!entry.gone) entry.widget->remove_destroy_notify_callback(&entry);
    }
  }

  void watch(Gtk::Widget& widget) {
    auto& entry = watched_.emplace_back(Entry{&widget, false});
    widget.add_destroy_notify_callback(&entry, [](void* data) -> void* {
      static_cast<Entry*>(data)->gone = true;
      return nullptr;
    });
  }
  [[nodiscard]] std::size_t watchedCount() const { return watched_.size(); }
  [[nodiscard]] std::size_t aliveCount() const {
    std::size_t alive = 0;
    for (const auto& entry : watched_) alive += entry.gone ? 0 : 1;
    return alive;
  }

 private:
  struct Entry {
    Gtk::Widget* widget;
    bool gone;
  };
  std::list<Entry> watched_;  // stable addresses: each entry is its widget's callback data
};

// The suite's main initialises GTK only; the gtkmm wrappers need their own set-up once.
inline void initGtkmm() {
  static const bool done = [] {
    Gtk::Main::init_gtkmm_internals();
    return true;
  }();
  (void)done;
}

}  // namespace tavix::widget_test
