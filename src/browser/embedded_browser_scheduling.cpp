#include "browser/embedded_browser_scheduling.h"

#include <vector>

namespace tavix {

namespace {
constexpr const char* kPolicyKey = "tavix-inactive-scheduling-policy";
}

InactiveSchedulingPolicy inactiveSchedulingPolicy(WebKitSettings* settings) {
  const gpointer stored = g_object_get_data(G_OBJECT(settings), kPolicyKey);
  return stored ? static_cast<InactiveSchedulingPolicy>(GPOINTER_TO_INT(stored) - 1) : InactiveSchedulingPolicy::suspend;
}

void setInactiveSchedulingPolicy(WebKitSettings* settings, InactiveSchedulingPolicy policy) {
  g_object_set_data(G_OBJECT(settings), kPolicyKey, GINT_TO_POINTER(static_cast<int>(policy) + 1));
}

WebKitSettings* copySettings(WebKitSettings* source) {
  WebKitSettings* copy = webkit_settings_new();
  guint count = 0;
  GParamSpec** specs = g_object_class_list_properties(G_OBJECT_GET_CLASS(source), &count);
  for (guint i = 0; i < count; ++i) {
    GParamSpec* spec = specs[i];
    if ((spec->flags & G_PARAM_READWRITE) != G_PARAM_READWRITE || (spec->flags & G_PARAM_CONSTRUCT_ONLY)) continue;
    if (spec->flags & G_PARAM_DEPRECATED) continue;
    GValue value = G_VALUE_INIT;
    g_value_init(&value, spec->value_type);
    g_object_get_property(G_OBJECT(source), spec->name, &value);
    g_object_set_property(G_OBJECT(copy), spec->name, &value);
    g_value_unset(&value);
  }
  g_free(specs);
  setInactiveSchedulingPolicy(copy, inactiveSchedulingPolicy(source));
  return copy;
}

PopupConfiguration::PopupConfiguration(const PopupConfiguration& other) : relatedView(other.relatedView) {
  if (other.settings) settings = WEBKIT_SETTINGS(g_object_ref(other.settings));
}

PopupConfiguration& PopupConfiguration::operator=(const PopupConfiguration& other) {
  if (this != &other) {
    relatedView = other.relatedView;
    setSettings(other.settings);
  }
  return *this;
}

PopupConfiguration::~PopupConfiguration() {
  if (settings) g_object_unref(settings);
}

void PopupConfiguration::setSettings(WebKitSettings* copy) {
  if (copy) g_object_ref(copy);
  if (settings) g_object_unref(settings);
  settings = copy;
}

EmbeddedBrowserScheduling::~EmbeddedBrowserScheduling() {
  if (preferences_) g_object_unref(preferences_);
}

void EmbeddedBrowserScheduling::use(WebKitWebView* webView) {
  WebKitSettings* settings = webkit_web_view_get_settings(webView);
  if (settings == preferences_) return;
  restore();
  originalPolicy_ = inactiveSchedulingPolicy(settings);
  preferences_ = WEBKIT_SETTINGS(g_object_ref(settings));
  setInactiveSchedulingPolicy(settings, InactiveSchedulingPolicy::none);
}

void EmbeddedBrowserScheduling::restore() {
  if (preferences_ && originalPolicy_) setInactiveSchedulingPolicy(preferences_, *originalPolicy_);
  if (preferences_) g_object_unref(preferences_);
  preferences_ = nullptr;
  originalPolicy_.reset();
}

void EmbeddedBrowserScheduling::configurePopup(PopupConfiguration& configuration, WebKitWebView* from) {
  WebKitSettings* opener = webkit_web_view_get_settings(from);
  WebKitSettings* source = configuration.settings ? configuration.settings : opener;
  WebKitSettings* copy = copySettings(source);
  InactiveSchedulingPolicy policy = inactiveSchedulingPolicy(opener);
  if (opener == preferences_) policy = originalPolicy_.value_or(inactiveSchedulingPolicy(copy));
  setInactiveSchedulingPolicy(copy, policy);
  configuration.setSettings(copy);
  g_object_unref(copy);
}

}  // namespace tavix
