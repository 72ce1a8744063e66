#include "platform_ui/native_input/native_input.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace tavix {

namespace {

// Event times in milliseconds, strictly increasing so that WebKit never sees two presses at the
// same instant (it would count them as a double click when they are close enough anyway).
guint32 eventTime() {
  static guint32 last = 0;
  last = std::max<guint32>(last + 1, static_cast<guint32>(g_get_monotonic_time() / 1000));
  return last;
}

GdkWindow* windowOf(WebKitWebView* view) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  if (window == nullptr || !gtk_widget_get_realized(GTK_WIDGET(view))) {
    throw NativeInputError("the web view is not in a realized window");
  }
  return window;
}

GdkSeat* seatOf(WebKitWebView* view) {
  return gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(view)));
}

guint gdkState(unsigned modifiers) {
  guint state = 0;
  if (modifiers & kShiftModifier) state |= GDK_SHIFT_MASK;
  if (modifiers & kControlModifier) state |= GDK_CONTROL_MASK;
  if (modifiers & kAltModifier) state |= GDK_MOD1_MASK;
  return state;
}

void deliver(WebKitWebView* view, GdkEvent* event) {
  gtk_widget_event(GTK_WIDGET(view), event);
  gdk_event_free(event);  // also drops the event's window reference and key string
}

// Widget coordinates of a page point, checked against the view's size.
void widgetPoint(WebKitWebView* view, PagePoint point, double* x, double* y) {
  const double zoom = webkit_web_view_get_zoom_level(view);
  *x = point.x * zoom;
  *y = point.y * zoom;
  const int width = gtk_widget_get_allocated_width(GTK_WIDGET(view));
  const int height = gtk_widget_get_allocated_height(GTK_WIDGET(view));
  if (!std::isfinite(*x) || !std::isfinite(*y) || *x < 0 || *y < 0 || *x >= width || *y >= height) {
    throw NativeInputError("the point lies outside the web view");
  }
}

void fillPointer(GdkWindow* window, double x, double y, gdouble* ex, gdouble* ey, gdouble* rootX,
                 gdouble* rootY) {
  int originX = 0, originY = 0;
  gdk_window_get_origin(window, &originX, &originY);
  *ex = x;
  *ey = y;
  *rootX = originX + x;
  *rootY = originY + y;
}

void sendMotionAt(WebKitWebView* view, double x, double y, guint state) {
  GdkWindow* window = windowOf(view);
  GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
  event->motion.window = GDK_WINDOW(g_object_ref(window));
  event->motion.time = eventTime();
  fillPointer(window, x, y, &event->motion.x, &event->motion.y, &event->motion.x_root,
              &event->motion.y_root);
  event->motion.state = state;
  gdk_event_set_device(event, gdk_seat_get_pointer(seatOf(view)));
  deliver(view, event);
}

void sendButton(WebKitWebView* view, GdkEventType type, double x, double y, guint state) {
  GdkWindow* window = windowOf(view);
  GdkEvent* event = gdk_event_new(type);
  event->button.window = GDK_WINDOW(g_object_ref(window));
  event->button.time = eventTime();
  fillPointer(window, x, y, &event->button.x, &event->button.y, &event->button.x_root,
              &event->button.y_root);
  event->button.button = GDK_BUTTON_PRIMARY;
  // The release reports the button as still held, as X does.
  event->button.state = state | (type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0);
  gdk_event_set_device(event, gdk_seat_get_pointer(seatOf(view)));
  deliver(view, event);
}

struct KeymapKey {
  guint16 keycode = 0;
  guint8 group = 0;
  int level = 0;
  bool found = false;
};

KeymapKey keymapKey(WebKitWebView* view, unsigned keyval) {
  KeymapKey key;
  GdkKeymapKey* entries = nullptr;
  gint count = 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(GTK_WIDGET(view)));
  if (gdk_keymap_get_entries_for_keyval(keymap, keyval, &entries, &count) && count > 0) {
    // Prefer the first layout group, then the lowest level (unshifted before shifted).
    int best = 0;
    for (int i = 1; i < count; ++i) {
      const auto rank = [](const GdkKeymapKey& k) { return std::make_pair(k.group, k.level); };
      if (rank(entries[i]) < rank(entries[best])) best = i;
    }
    key = {static_cast<guint16>(entries[best].keycode), static_cast<guint8>(entries[best].group),
           entries[best].level, true};
  }
  g_free(entries);
  return key;
}

bool isModifierKeyval(unsigned keyval) {
  switch (keyval) {
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: case GDK_KEY_Control_L: case GDK_KEY_Control_R:
    case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: case GDK_KEY_Meta_L: case GDK_KEY_Meta_R:
      return true;
    default:
      return false;
  }
}

// An input method of our own for the text press: on the next key press it commits a whole text.
// The commit rides on that key event through WebKit's key-event queue, so it stays in order with
// the keys sent before it (an editing command would overtake keys still queued).
struct TextPressContext {
  WebKitInputMethodContext parent;
  char* text;
};
struct TextPressContextClass {
  WebKitInputMethodContextClass parent;
};

GType textPressContextType();

gboolean textPressFilter(WebKitInputMethodContext* context, GdkEventKey* event) {
  auto* self = reinterpret_cast<TextPressContext*>(context);
  if (event->type != GDK_KEY_PRESS || self->text == nullptr) return FALSE;
  char* text = self->text;
  self->text = nullptr;
  g_signal_emit_by_name(context, "committed", text);
  g_free(text);
  return TRUE;
}

void textPressFinalize(GObject* object) {
  g_free(reinterpret_cast<TextPressContext*>(object)->text);
  G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

GType textPressContextType() {
  static GType type = 0;
  if (type == 0) {
    GTypeInfo info{};
    info.class_size = sizeof(TextPressContextClass);
    info.class_init = +[](gpointer klass, gpointer) {
      WEBKIT_INPUT_METHOD_CONTEXT_CLASS(klass)->filter_key_event = &textPressFilter;
      G_OBJECT_CLASS(klass)->finalize = &textPressFinalize;
    };
    info.instance_size = sizeof(TextPressContext);
    type = g_type_register_static(WEBKIT_TYPE_INPUT_METHOD_CONTEXT, "TavixTextPressContext", &info, GTypeFlags(0));
  }
  return type;
}

}  // namespace

// Presses or releases the modifier keys of `modifiers`, one by one, each with the state of the
// ones already held.
void sendModifierKeys(WebKitWebView* view, unsigned modifiers, bool press) {
  const unsigned order[] = {kControlModifier, kAltModifier, kShiftModifier};
  const unsigned keyvals[] = {GDK_KEY_Control_L, GDK_KEY_Alt_L, GDK_KEY_Shift_L};
  unsigned held = press ? 0 : modifiers;
  for (int i = press ? 0 : 2; press ? i < 3 : i >= 0; i += press ? 1 : -1) {
    if (!(modifiers & order[i])) continue;
    sendKeyEvent(view, keyvals[i], held, press);
    held = press ? held | order[i] : held & ~order[i];
  }
}

bool focusWebView(WebKitWebView* view) {
  GtkWidget* widget = GTK_WIDGET(view);
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  if (!GTK_IS_WINDOW(toplevel)) return false;
  gtk_widget_grab_focus(widget);
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(toplevel));
  return focus != nullptr && (focus == widget || gtk_widget_is_ancestor(focus, widget));
}

GtkWindow* windowOfView(WebKitWebView* view) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return gtk_widget_is_toplevel(toplevel) && GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}

bool hasAttachedSheet(GtkWindow* window) {
  GList* toplevels = gtk_window_list_toplevels();
  bool attached = false;
  for (GList* item = toplevels; item != nullptr && !attached; item = item->next) {
    auto* other = GTK_WINDOW(item->data);
    attached = other != window && gtk_window_get_transient_for(other) == window && gtk_window_get_modal(other) &&
               gtk_widget_get_visible(GTK_WIDGET(other));
  }
  g_list_free(toplevels);
  return attached;
}

bool viewHoldsFocus(GtkWindow* window, WebKitWebView* view) {
  GtkWidget* focus = window ? gtk_window_get_focus(window) : nullptr;
  return focus != nullptr && (focus == GTK_WIDGET(view) || gtk_widget_is_ancestor(focus, GTK_WIDGET(view)));
}

bool viewCoveredAt(WebKitWebView* view, double x, double y) {
  GtkWidget* branch = GTK_WIDGET(view);
  for (GtkWidget* parent = gtk_widget_get_parent(branch); parent != nullptr;
       branch = parent, parent = gtk_widget_get_parent(parent)) {
    if (!GTK_IS_OVERLAY(parent)) continue;
    // Layers are drawn over the overlay's main child in the order they were added.
    GtkWidget* mainChild = gtk_bin_get_child(GTK_BIN(parent));
    GList* children = gtk_container_get_children(GTK_CONTAINER(parent));
    bool above = branch == mainChild;
    bool covered = false;
    for (GList* item = children; item != nullptr && !covered; item = item->next) {
      auto* layer = GTK_WIDGET(item->data);
      if (layer == mainChild) continue;
      if (layer == branch) {
        above = true;
        continue;
      }
      if (!above || !gtk_widget_get_mapped(layer) || gtk_overlay_get_overlay_pass_through(GTK_OVERLAY(parent), layer)) {
        continue;
      }
      int lx = 0, ly = 0;
      if (!gtk_widget_translate_coordinates(GTK_WIDGET(view), layer, static_cast<int>(x), static_cast<int>(y), &lx,
                                            &ly)) {
        continue;
      }
      covered = lx >= 0 && ly >= 0 && lx < gtk_widget_get_allocated_width(layer) &&
                ly < gtk_widget_get_allocated_height(layer);
    }
    g_list_free(children);
    if (covered) return true;
  }
  return false;
}

void sendClick(WebKitWebView* view, PagePoint point, unsigned modifiers) {
  double x = 0, y = 0;
  widgetPoint(view, point, &x, &y);
  const guint state = gdkState(modifiers);
  sendMotionAt(view, x, y, state);
  sendButton(view, GDK_BUTTON_PRESS, x, y, state);
  sendButton(view, GDK_BUTTON_RELEASE, x, y, state);
}

void sendKeyEvent(WebKitWebView* view, unsigned keyval, unsigned modifiers, bool press) {
  GdkWindow* window = windowOf(view);
  GdkEvent* event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.time = eventTime();
  event->key.state = gdkState(modifiers);
  event->key.keyval = keyval;
  const KeymapKey key = keymapKey(view, keyval);
  event->key.hardware_keycode = key.keycode;
  event->key.group = key.group;
  event->key.is_modifier = isModifierKeyval(keyval);
  char text[8] = {0};
  const gunichar character = gdk_keyval_to_unicode(keyval);
  if (character >= 0x20 && character != 0x7f && !(modifiers & kControlModifier)) {
    text[g_unichar_to_utf8(character, text)] = '\0';
  }
  event->key.string = g_strdup(text);
  event->key.length = static_cast<gint>(strlen(text));
  gdk_event_set_device(event, gdk_seat_get_keyboard(seatOf(view)));
  deliver(view, event);
}

void sendKey(WebKitWebView* view, unsigned keyval, unsigned modifiers) {
  sendModifierKeys(view, modifiers, /*press=*/true);
  sendKeyEvent(view, keyval, modifiers, /*press=*/true);
  sendKeyEvent(view, keyval, modifiers, /*press=*/false);
  sendModifierKeys(view, modifiers, /*press=*/false);
}

void typeText(WebKitWebView* view, std::string_view text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    throw NativeInputError("the text is not UTF-8");
  }
  const char* end = text.data() + text.size();
  for (const char* p = text.data(); p < end; p = g_utf8_next_char(p)) {
    const gunichar character = g_utf8_get_char(p);
    unsigned keyval = 0;
    switch (character) {
      case '\n': case '\r': keyval = GDK_KEY_Return; break;
      case '\t': keyval = GDK_KEY_Tab; break;
      case '\b': keyval = GDK_KEY_BackSpace; break;
      default: keyval = gdk_unicode_to_keyval(character);
    }
    if (keyval == 0 || (character < 0x20 && keyval == (0x01000000u | character))) {
      throw NativeInputError("a character of the text has no key symbol");
    }
    const KeymapKey key = keymapKey(view, keyval);
    sendKey(view, keyval, key.found && key.level % 2 == 1 ? kShiftModifier : kNoModifier);
  }
}

void sendTextPressDown(WebKitWebView* view, const std::string& text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) || text.empty()) {
    throw NativeInputError("the text is empty or not UTF-8");
  }
  windowOf(view);
  // The view's own input method comes back right after: only this key press goes through ours.
  WebKitInputMethodContext* previous = webkit_web_view_get_input_method_context(view);
  if (previous) g_object_ref(previous);
  auto* context = static_cast<TextPressContext*>(g_object_new(textPressContextType(), nullptr));
  context->text = g_strdup(text.c_str());
  webkit_web_view_set_input_method_context(view, WEBKIT_INPUT_METHOD_CONTEXT(context));
  sendKeyEvent(view, gdk_unicode_to_keyval(g_utf8_get_char(text.c_str())), kNoModifier, /*press=*/true);
  webkit_web_view_set_input_method_context(view, previous);
  if (previous) g_object_unref(previous);
  g_object_unref(context);
}

void insertText(WebKitWebView* view, const std::string& text) {
  sendTextPressDown(view, text);
  sendKeyEvent(view, gdk_unicode_to_keyval(g_utf8_get_char(text.c_str())), kNoModifier, /*press=*/false);
}

}  // namespace tavix
