#include "ui/linkedin/linkedin_theme.h"

#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"

namespace tavix {

std::string linkedInCss() {
  std::string css;
  const auto rule = [&css](const std::string& selector, const std::string& body) {
    css += selector + " {" + body + "}\n";
  };
  const std::string flat = " background-image: none; box-shadow: none; text-shadow: none;";
  const ThemeColor white{1, 1, 1, 1};
  const ThemeColor green{0.2, 0.78, 0.35, 1};
  rule("." + trackingClass(1.1), " letter-spacing: 1.1px;");
  rule(".mono-8", " font-family: \"DejaVu Sans Mono\"; font-size: 8px; font-weight: 400;");
  rule(".mono-8-semibold", " font-family: \"DejaVu Sans Mono\"; font-size: 8px; font-weight: 600;");
  // The column's header badge.
  rule(".linkedin-badge", " background-color: " + ThemeColor{0.04, 0.40, 0.70, 1}.css() + "; border-radius: 999px;");
  rule(".linkedin-badge image", " color: white;");
  // The session card and its state dot.
  rule(".linkedin-session-card", " background-color: " + AppTheme::canvas.withOpacity(0.72).css() +
                                     "; border: 1px solid " + AppTheme::line.css() + "; border-radius: 12px; padding: 13px;");
  rule(".session-dot", " border-radius: 999px; min-width: 8px; min-height: 8px;");
  rule(".session-dot.green", " background-color: " + green.css() + ";");
  rule(".session-dot.coral", " background-color: " + AppTheme::coral.css() + ";");
  rule(".session-dot.amber", " background-color: " + AppTheme::amber.css() + ";");
  // The Easy Apply queue card.
  rule(".easy-apply-card", " background-color: " + AppTheme::signalSoft.css() + "; border: 1px solid " +
                               AppTheme::ink.withOpacity(0.13).css() + "; border-radius: 12px; padding: 13px;");
  // The learning-mode card, its proposal panel and the steps' number badges.
  rule(".learning-card", " background-color: " + AppTheme::amber.withOpacity(0.10).css() + "; border: 1px solid " +
                             AppTheme::ink.withOpacity(0.13).css() + "; border-radius: 12px; padding: 13px;");
  rule(".learning-card .sparkle", " color: " + AppTheme::signal.css() + ";");
  rule(".proposal-panel", " background-color: " + white.withOpacity(0.72).css() + "; border: 1px solid " +
                              AppTheme::amber.withOpacity(0.55).css() + "; border-radius: 9px; padding: 10px;");
  rule(".step-badge", " background-color: " + AppTheme::amber.withOpacity(0.24).css() +
                          "; border-radius: 999px; min-width: 17px; min-height: 17px;");
  // The learning switch, at the smallest control size.
  rule(".learning-card switch", " min-width: 30px; min-height: 16px; font-size: 0;");
  rule(".learning-card switch slider", " min-width: 16px; min-height: 16px;");
  rule(".ink-text", " color: " + AppTheme::ink.css() + ";");
  // The buttons: prominent tinted ink or signal, bordered, and plain (no chrome).
  rule(".linkedin-prominent", flat + " background-color: " + AppTheme::ink.css() +
                                  "; border: none; border-radius: 7px; padding: 0 10px;");
  rule(".linkedin-prominent label, .linkedin-prominent image", " color: white;");
  rule(".linkedin-prominent:disabled", " background-color: " + AppTheme::ink.withOpacity(0.3).css() + ";");
  rule(".linkedin-prominent.signal-tint", " background-color: " + AppTheme::signal.css() + ";");
  rule(".linkedin-prominent.signal-tint label", " color: " + AppTheme::signalForeground.css() + ";");
  rule(".linkedin-bordered", flat + " background-color: " + AppTheme::paper.css() + "; border: 1px solid " +
                                 AppTheme::line.css() + "; border-radius: 7px; padding: 4px 10px;");
  rule(".linkedin-bordered label", " color: " + AppTheme::ink.css() + ";");
  rule(".linkedin-bordered:disabled", " opacity: 0.45;");
  rule(".linkedin-plain", flat + " background-color: transparent; border: none; padding: 0; min-height: 0;");
  rule(".linkedin-plain label", " color: " + AppTheme::ink.css() + ";");
  rule(".linkedin-plain.coral-text label", " color: " + AppTheme::coral.css() + ";");
  return css;
}

}  // namespace tavix
