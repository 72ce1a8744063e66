/*
 * Puts together CSS text afresh on each call, with its colours taken from AppTheme and written out
 * by ThemeColor::css(). A local helper appends one rule after another to a single string, which is
 * returned and not installed here. Base rules come before their state rules (`.changed`,
 * `:active`), and a state rule restates only the colours that differ, so radius and padding carry
 * over from the base.
 */
#include "ui/theme/context_theme.h"

#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"

namespace tavix {

std::string contextPanelCss() {
  std::string css;
  // Adds no semicolons and checks nothing: each body must bring its own, since a malformed
  // declaration would be dropped by the CSS parser and not by the C++ compiler.
  const auto rule = [&css](const std::string& selector, const std::string& body) {
    css += selector + " {" + body + "}\n";
  };
  // Goes first in a body, because the later of two equal properties in a block wins:
  // `.context-import-button` clears the border here and then sets its own. Without
  // `background-image: none`, the button image that Adwaita paints would cover the background
  // colour.
  const std::string flat = " background-image: none; border: none; box-shadow: none;";
  // The editors' tag spacing, finer than the cards' own.
  rule("." + trackingClass(0.6), " letter-spacing: 0.6px;");
  // withOpacity() replaces the alpha and does not multiply it, so this is `canvas` at exactly 0.6,
  // letting 40 percent of the surface behind show through.
  rule(".context-counter", " background-color: " + AppTheme::canvas.withOpacity(0.6).css() +
                               "; border-radius: 9px; padding: 10px;");
  rule(".context-snapshot", " background-color: " + AppTheme::canvas.withOpacity(0.58).css() +
                                "; border-radius: 11px; padding: 12px;");
  rule(".context-profile-editor", " background-color: " + AppTheme::paper.withOpacity(0.65).css() +
                                      "; border-radius: 9px; padding: 9px;");
  rule(".context-answer-editor", " background-color: " + AppTheme::canvas.withOpacity(0.45).css() +
                                     "; border-radius: 10px; padding: 10px;");
  rule(".context-save", flat + " background-color: " + AppTheme::canvas.css() + "; border-radius: 10px; padding: 11px;");
  // The colour is set on the child nodes themselves, because a rule that matches a label directly
  // beats a colour it would only inherit from the button.
  rule(".context-save label, .context-save image", " color: " + AppTheme::mutedInk.css() + ";");
  // Two classes outrank the one in `.context-save`, so adding or removing `changed` switches the
  // look whatever the order of the rules.
  rule(".context-save.changed", " background-color: " + AppTheme::signal.css() + ";");
  rule(".context-save.changed label, .context-save.changed image", " color: " + AppTheme::ink.css() + ";");
  rule(".context-message", " background-color: " + AppTheme::coral.withOpacity(0.12).css() +
                               "; border-radius: 9px; padding: 10px;");
  rule(".context-card", " background-color: " + AppTheme::canvas.withOpacity(0.6).css() +
                            "; border-radius: 12px; padding: 12px;");
  rule(".context-quick-add", " background-color: " + AppTheme::canvas.withOpacity(0.58).css() + "; border: 1px solid " +
                                 AppTheme::line.withOpacity(0.7).css() + "; border-radius: 11px; padding: 12px;");
  rule(".context-quick-add-badge", " background-color: " + AppTheme::signal.css() + "; color: " +
                                       AppTheme::signalForeground.css() + "; border-radius: 999px;");
  // GTK's min-height leaves out padding and border, so the button is at least 34 pixels high: 32,
  // no vertical padding, and 1 of border above and below.
  rule(".context-import-button", flat + " background-color: " + AppTheme::paper.css() + "; border: 1px solid " +
                                     AppTheme::line.css() + "; border-radius: 8px; padding: 0 8px; min-height: 32px;");
  rule(".context-workday-card", " background-color: " + AppTheme::canvas.withOpacity(0.58).css() +
                                    "; border-radius: 11px; padding: 12px;");
  rule(".context-import-button:active", " background-color: " + AppTheme::signalSoft.css() + ";");
  // The Gmail inbox panel and its cards.
  rule(".gmail-connection-card", " background-color: " + AppTheme::canvas.withOpacity(0.65).css() +
                                     "; border: 1px solid " + AppTheme::line.css() + "; border-radius: 11px; padding: 11px;");
  rule(".gmail-status-ready", " background-color: " + AppTheme::signal.css() + "; border-radius: 999px;");
  rule(".gmail-status-setup", " background-color: " + AppTheme::coral.withOpacity(0.18).css() + "; border-radius: 999px;");
  rule(".gmail-counter", " background-color: " + AppTheme::paper.css() + "; border: 1px solid " + AppTheme::line.css() +
                             "; border-radius: 10px; padding: 10px;");
  rule(".gmail-empty", " background-color: " + AppTheme::canvas.withOpacity(0.55).css() +
                           "; border-radius: 12px; padding: 26px 14px;");
  rule(".gmail-message-card", " background-color: " + AppTheme::paper.css() + "; border: 1px solid " +
                                  AppTheme::line.css() + "; border-radius: 12px; padding: 12px;");
  rule(".gmail-pill", " border-radius: 999px; padding: 3px 8px;");
  rule(".gmail-action", " background-color: " + AppTheme::amber.withOpacity(0.09).css() +
                            "; border-radius: 8px; padding: 9px;");
  return css;
}

}  // namespace tavix
