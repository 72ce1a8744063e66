/*
 * Collects the rules into one string and returns it, reading the palette on each call. Buttons
 * start from a shared reset, and state classes such as `selected`, `saved` and `featured` override
 * only colours. A few tints are written as literals and do not follow a change of palette: the
 * tour's dimming layer, the light pill and the white text on `ink`.
 */
#include "ui/theme/directory_theme.h"

#include "ui/theme/app_theme.h"

namespace tavix {

std::string directoryCss() {
  std::string css;
  const auto rule = [&css](const std::string& selector, const std::string& body) {
    css += selector + " {" + body + " }\n";
  };
  const std::string flat = " background-image: none; border: none; box-shadow: none;";
  // Despite its name this is a single colour, `signal`, bound by reference; the other palette
  // entries are still named in full.
  const auto& theme = AppTheme::signal;
  rule(".upgrade-button", flat + " background-color: " + theme.withOpacity(0.08).css() + "; border: 1px solid " +
                              AppTheme::line.css() + "; border-radius: 8px; padding: 9px 12px;");
  rule(".upgrade-button image", " color: " + theme.css() + ";");
  rule(".directory-card", " background-color: " + AppTheme::paper.css() + "; border: 1px solid " +
                              AppTheme::line.css() + "; border-radius: 12px; padding: 14px;");
  rule(".directory-card.featured", " background-color: " + AppTheme::signalSoft.css() + ";");
  rule(".scope-chip", flat + " background-color: " + AppTheme::paper.css() + "; border: 1px solid " +
                          AppTheme::line.css() + "; border-radius: 999px; padding: 4px 10px;");
  rule(".scope-chip label", " color: " + AppTheme::ink.css() + ";");
  // The border takes the fill's colour too, or the chip would keep its `line` outline around the
  // dark background.
  rule(".scope-chip.selected", " background-color: " + AppTheme::ink.css() + "; border-color: " + AppTheme::ink.css() + ";");
  rule(".scope-chip.selected label", " color: white;");
  rule(".company-table-row", " padding: 0 22px; border-bottom: 1px solid " + AppTheme::line.css() + ";");
  rule(".status-band", " background-color: " + AppTheme::signalSoft.css() + "; border-radius: 10px; padding: 10px 14px;");
  // The minimum size excludes padding, so the clickable area is at least 24 by 24: 20 plus 2 on
  // each side.
  rule(".star-button", flat + " background-color: transparent; padding: 2px; min-width: 20px; min-height: 20px;");
  rule(".star-button image", " color: " + AppTheme::mutedInk.css() + ";");
  rule(".star-button.saved image", " color: " + AppTheme::amber.css() + ";");
  rule(".tour-dim", " background-color: rgba(10,16,32,0.38);");
  rule(".tour-highlight", " border: 2px solid " + theme.css() + "; border-radius: 10px; background-color: transparent;");
  rule(".text-editor, .text-editor text", " background-color: " + AppTheme::paper.css() + "; color: " +
                                              AppTheme::ink.css() + ";");
  // Limited to the scrolled window node, so a text view inside that carries the same class does
  // not draw a second frame.
  rule("scrolledwindow.text-editor", " border: 1px solid " + AppTheme::line.css() + "; border-radius: 8px;");
  rule(".italic", " font-style: italic;");
  rule(".ink-capsule", flat + " background-color: " + AppTheme::ink.css() + "; border-radius: 999px; padding: 0 12px; min-height: 32px;");
  // The pseudo-class adds specificity, so this beats the base rule; the label stays white on the
  // paler background.
  rule(".ink-capsule:disabled", " background-color: " + AppTheme::ink.withOpacity(0.35).css() + ";");
  rule(".ink-capsule label, .ink-capsule image, .ink-capsule spinner", " color: white;");
  rule(".amber-pill", " background-color: " + AppTheme::amber.css() + "; color: " + AppTheme::ink.css() + ";");
  rule(".light-pill", " background-color: rgba(255,255,255,0.78); color: " + AppTheme::ink.css() + ";");
  rule(".directory-tag", " background-color: " + AppTheme::ink.withOpacity(0.07).css() + "; border-radius: 999px; padding: 2px 5px;");
  rule(".company-mark.highlighted-mark", " background-color: " + AppTheme::ink.css() + "; color: " + theme.css() + ";");
  rule(".capsule-button:disabled", " background-color: " + theme.withOpacity(0.45).css() + ";");
  // Adds to the earlier rule for the same class. Both apply, since one sets padding and the bottom
  // border and the other only the background.
  rule(".company-table-row", " background-color: " + AppTheme::paper.withOpacity(0.54).css() + ";");
  return css;
}

}  // namespace tavix
