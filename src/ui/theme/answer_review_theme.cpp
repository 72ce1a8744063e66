/*
 * Builds a block of CSS text and puts single-colour overrides on widgets. AppTheme::css() joins
 * the text of answerReviewCss() into the application stylesheet, where ties between rules go to
 * the later one. trackingClass() names the letter-spacing classes for the rules here and for the
 * views that wear them. tintWidget() works apart from that text, through a style provider that it
 * hangs on one widget.
 */
#include "ui/theme/answer_review_theme.h"

#include <cmath>
#include <cstdio>

namespace tavix {

namespace {
// The letter spacings these views use, in points (1 pt = 1 px here).
constexpr double kTrackings[] = {0.7, 0.8, 1.0, 1.2};
}  // namespace

// Rounds to whole tenths and splits them, so 1.2 gives 12 and then "tracking-1-2". A hyphen
// replaces the point, which would start another class in a selector. A rule is written here only
// for the spacings in kTrackings: 0.9 gives "tracking-0-9", which has none.
std::string trackingClass(double points) {
  const long tenths = std::lround(points * 10);
  return "tracking-" + std::to_string(tenths / 10) + "-" + std::to_string(tenths % 10);
}

std::string answerReviewCss() {
  const std::string flat = " background-image: none; box-shadow: none; text-shadow: none;";
  std::string css;
  const auto rule = [&css](const std::string& selector, const std::string& body) {
    css += selector + " {" + body + "}\n";
  };
  for (double points : kTrackings) {
    char value[16];
    std::snprintf(value, sizeof value, "%.1f", points);
    rule("." + trackingClass(points), " letter-spacing: " + std::string(value) + "px;");
  }
  // The answer editor's source tag is smaller than the theme's smallest text.
  rule(".body-7-bold", " font-family: \"" + std::string(AppTheme::kBodyFamily) +
                           "\"; font-size: 7px; font-weight: 700;");
  // Plan metric and status note.
  rule(".status-note", " padding: 11px; border-radius: 10px;");
  // The searchable option picker: the closed field, the popover and its rows.
  rule(".option-picker, .option-picker:hover, .option-picker:active, .option-picker:checked",
       flat + " background-color: " + AppTheme::paper.css() + "; border: 1px solid " + AppTheme::line.css() +
           "; border-radius: 8px; padding: 9px; min-height: 0;");
  rule(".option-picker:disabled", " opacity: 0.5;");
  rule(".option-picker-popover", " background-color: " + AppTheme::paper.css() + ";");
  rule(".option-list, .option-list:selected, .option-list:hover", " background-color: transparent; color: " +
                                                                        AppTheme::ink.css() + ";");
  // The answer editor and its text fields.
  rule(".answer-editor", " background-color: " + AppTheme::paper.withOpacity(0.72).css() +
                             "; border-radius: 10px; padding: 10px;");
  rule(".answer-field", " background-color: " + AppTheme::paper.css() + "; border: 1px solid " +
                            AppTheme::line.css() + "; border-radius: 8px; padding: 9px;");
  rule(".answer-field.edited", " border-color: " + AppTheme::signal.css() + ";");
  rule(".answer-field text, .answer-field textview", " background-color: transparent; color: " +
                                                         AppTheme::ink.css() + ";");
  rule(".answer-placeholder", " color: " + AppTheme::mutedInk.withOpacity(0.7).css() + ";");
  rule(".answer-reset, .answer-reset:hover", flat + " background-color: transparent; border: none; padding: 0;"
                                                    " min-height: 0; min-width: 0;");
  rule(".answer-menu button, .answer-menu button:hover", flat + " background-color: " + AppTheme::paper.css() +
                                                             "; border: 1px solid " + AppTheme::line.css() +
                                                             "; border-radius: 8px; color: " + AppTheme::ink.css() + ";");
  // The answer-review card.
  rule(".plan-card", " background-color: " + AppTheme::canvas.withOpacity(0.6).css() +
                         "; border-radius: 12px; padding: 12px;");
  rule(".answer-save-status", " background-color: " + AppTheme::signalSoft.css() +
                                  "; border-radius: 9px; padding: 10px;");
  rule(".answer-save-status image", " color: " + AppTheme::ink.css() + ";");
  rule(".answer-save-retry, .answer-save-retry:hover", flat + " background-color: transparent; border: none;"
                                                            " padding: 0; min-height: 0; color: " +
                                                            AppTheme::ink.css() + ";");
  return css;
}

// The provider goes on this widget's own style context, so "*" matches the widget alone and not
// its children. A widget has one slot: tinting "color" and then "background-color" leaves only the
// background tint.
void tintWidget(Gtk::Widget& widget, const std::string& property, const ThemeColor& colour) {
  static const Glib::Quark key("tavix-tint-provider");
  auto context = widget.get_style_context();
  // Holds the provider of the last call, or null on the first. It has to leave the context, or the
  // widget would collect one more provider with each call.
  if (auto* old = static_cast<GtkCssProvider*>(g_object_get_qdata(G_OBJECT(widget.gobj()), key))) {
    gtk_style_context_remove_provider(context->gobj(), GTK_STYLE_PROVIDER(old));
  }
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data("* { " + property + ": " + colour.css() + "; }");
  // One step above the application stylesheet, so the tint wins whatever the specificity of the
  // theme's selector.
  context->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  // The extra reference belongs to the widget's data, since the local pointer drops its own on
  // return. Setting the data again releases the provider stored before, and so does the end of the
  // widget.
  g_object_set_qdata_full(G_OBJECT(widget.gobj()), key, g_object_ref(provider->gobj()), g_object_unref);
}

}  // namespace tavix
