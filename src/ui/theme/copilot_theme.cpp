/*
 * Builds the inspector's rules as one string, in the order in which the panel's parts are styled,
 * and offers a small helper for the sparkle icon. Most looks are layered: a base class fixes shape
 * and spacing, and a second class such as `selected`, `guided`, `primary` or `tailored` changes
 * the colours. The views therefore switch a look by swapping classes, and a base class without its
 * second class may have no background of its own. Colours come from AppTheme, apart from a fixed
 * white and one red.
 */
#include "ui/theme/copilot_theme.h"

#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"

namespace tavix {

std::string inspectorCss() {
  std::string css;
  const auto rule = [&css](const std::string& selector, const std::string& body) {
    css += selector + " {" + body + "}\n";
  };
  // Strips what a stock GTK button paints. It has to open the body: `.resume-document-control`
  // adds a 1px border after it, and with the order reversed `border: none` would win.
  const std::string flat = " background-image: none; border: none; box-shadow: none;";
  // A fixed white that does not follow the palette, unlike `paper`, which other labels on dark
  // buttons use.
  const std::string white = "rgba(255,255,255,1)";
  // The header's eyebrow is spaced wider than the answer-review cards' widest.
  rule("." + trackingClass(1.4), " letter-spacing: 1.4px;");
  // The shell.
  rule(".inspector", " background-color: " + AppTheme::paper.css() + ";");
  rule(".sparkle-badge", " background-color: " + AppTheme::signal.css() + "; border-radius: 999px;");
  rule(".sparkle-badge image", " color: " + AppTheme::signalForeground.css() + ";");
  // With no padding or border, the 32 by 32 minimum is the whole button. CSS scales oversized
  // radii down to fit the box, so 999px becomes 16 here and gives a circle; a wider button would
  // become a capsule.
  rule(".custom-resume-button", flat + " background-color: " + AppTheme::canvas.css() +
                                    "; border-radius: 999px; padding: 0; min-width: 32px; min-height: 32px;");
  rule(".custom-resume-button image", " color: " + AppTheme::ink.css() + ";");
  rule(".section-bar", " background-color: " + AppTheme::canvas.withOpacity(0.7).css() +
                           "; border-radius: 11px; padding: 6px;");
  rule(".section-button", flat + " background-color: transparent; border-radius: 8px; padding: 8px 0;");
  rule(".section-button label, .section-button image", " color: " + AppTheme::mutedInk.css() + ";");
  // Selection inverts the pair: an `ink` background here and `paper` text in the next rule. The
  // two must change together, or the label loses its contrast.
  rule(".section-button.selected", " background-color: " + AppTheme::ink.css() + ";");
  rule(".section-button.selected label, .section-button.selected image", " color: " + AppTheme::paper.css() + ";");
  rule(".inspector-slot", " background-color: " + AppTheme::signalSoft.css() + "; border: 1px dashed " +
                              AppTheme::line.css() + "; border-radius: 11px; padding: 12px;");
  // The job heading and the policy card.
  rule(".signal-pill.amber-pill", " background-color: " + AppTheme::amber.css() + "; color: " + AppTheme::ink.css() + ";");
  // Holds only the shape; the background comes from `guided` or `manual`, so a card with neither
  // stays transparent.
  rule(".policy-card", " border-radius: 11px; padding: 12px;");
  rule(".policy-card.guided", " background-color: " + AppTheme::signalSoft.css() + ";");
  rule(".policy-card.manual", " background-color: " + AppTheme::coral.withOpacity(0.09).css() + ";");
  // The action buttons: the card, its badge, its two lines and the arrow, in three looks.
  rule(".action-button", flat + " background-color: transparent; padding: 0; border-radius: 11px;");
  // The frame and padding sit on the card inside the button, whose own padding is 0, so the whole
  // card area is clickable and the three looks need to restyle only the card.
  rule(".action-card", " border-radius: 11px; padding: 11px; border: 1px solid " + AppTheme::line.css() + ";");
  rule(".action-badge", " border-radius: 999px; min-width: 28px; min-height: 28px;");
  // Opacity dims whatever colour the look gives the text, so one rule serves all three looks:
  // white on a primary card, `ink` on the others.
  rule(".action-detail", " opacity: 0.65;");
  rule(".action-arrow", " opacity: 0.55;");
  // Only the border's colour is removed. Its 1px width stays, so a primary card keeps the same
  // size as a warning or standard one.
  rule(".action-card.primary", " background-color: " + AppTheme::ink.css() + "; border-color: transparent;");
  // The badge is coloured through its card's class, so a view sets the look once, on the card, and
  // the badge, labels and arrow follow.
  rule(".action-card.primary .action-badge", " background-color: " + AppTheme::signal.css() + ";");
  rule(".action-card.primary label, .action-card.primary image", " color: " + white + ";");
  rule(".action-card.warning", " background-color: " + AppTheme::amber.withOpacity(0.17).css() + ";");
  rule(".action-card.warning .action-badge", " background-color: " + AppTheme::amber.css() + ";");
  rule(".action-card.standard", " background-color: " + AppTheme::canvas.withOpacity(0.65).css() + ";");
  rule(".action-card.standard .action-badge", " background-color: " + AppTheme::ink.withOpacity(0.08).css() + ";");
  // Warning and standard cards have light, partly transparent backgrounds, so they share dark text
  // where the primary card needs white.
  rule(".action-card.warning label, .action-card.warning image, .action-card.standard label, "
       ".action-card.standard image",
       " color: " + AppTheme::ink.css() + ";");
  // The résumé card: its frame (tinted once the résumé is tailored), the failed-attempt notice, the
  // conditions editor and the tailor button.
  rule(".resume-document-card", " background-color: " + AppTheme::canvas.withOpacity(0.55).css() +
                                    "; border: 1px solid " + AppTheme::line.css() + "; border-radius: 11px;");
  // Replaces the background alone; the border and radius of the base rule still apply.
  rule(".resume-document-card.tailored", " background-color: " + AppTheme::signalSoft.css() + ";");
  rule(".resume-notice", " background-color: " + AppTheme::amber.withOpacity(0.2).css() +
                             "; border-radius: 8px;");
  rule(".resume-conditions", " background-color: " + AppTheme::paper.css() + "; border: 1px solid " +
                                 AppTheme::line.css() + "; border-radius: 7px;");
  // A GTK text view paints its own background through its inner `text` node, which would cover the
  // colour of the frame around it, so both nodes are named.
  rule(".resume-conditions textview, .resume-conditions text", " background-color: " + AppTheme::paper.css() + ";");
  // Adwaita gives buttons a minimum height; setting it to 0 lets this one shrink to its icon and
  // sit in a line of text.
  rule(".resume-refresh", flat + " background-color: transparent; padding: 0 2px; min-height: 0;");
  rule(".resume-refresh image", " color: " + AppTheme::mutedInk.css() + ";");
  rule(".resume-tailor-button", flat + " background-color: " + AppTheme::ink.css() +
                                    "; border-radius: 7px; padding: 6px 8px;");
  // A spinner draws itself in its node's text colour, so without being listed here it could be
  // hard to see on the `ink` background.
  rule(".resume-tailor-button label, .resume-tailor-button image, .resume-tailor-button spinner",
       " color: " + AppTheme::paper.css() + ";");
  // Fades the button as a whole, background and contents alike, so no separate disabled colours
  // are needed.
  rule(".resume-tailor-button:disabled", " opacity: 0.55;");
  // The résumé card's document actions, its tailored-résumé tools, the list of changes and the
  // preview; the fields of the résumé sheets.
  rule(".resume-document-control", flat + " background-color: " + AppTheme::paper.css() + "; border: 1px solid " +
                                       AppTheme::line.css() + "; border-radius: 7px; padding: 6px 8px; min-height: 0;");
  rule(".resume-edit-button", flat + " background-color: " + AppTheme::signal.css() +
                                  "; border-radius: 7px; padding: 6px 8px;");
  rule(".resume-edit-button label, .resume-edit-button image", " color: " + white + ";");
  rule(".resume-edit-button:disabled", " opacity: 0.55;");
  rule(".resume-outline-button", flat + " background-color: " + AppTheme::paper.css() + "; border: 1px solid " +
                                     AppTheme::line.css() + "; border-radius: 7px; padding: 6px 8px;");
  rule(".resume-outline-button label, .resume-outline-button image", " color: " + AppTheme::ink.css() + ";");
  rule(".resume-outline-button:disabled", " opacity: 0.55;");
  rule(".resume-change-card", " background-color: " + AppTheme::canvas.withOpacity(0.55).css() + "; border: 1px solid " +
                                  AppTheme::line.css() + "; border-radius: 8px;");
  rule(".resume-change-note", " background-color: " + AppTheme::canvas.withOpacity(0.55).css() + "; border-radius: 8px;");
  rule(".resume-preview", " border: 1px solid " + AppTheme::line.css() + "; border-radius: 8px;");
  rule(".resume-editor-field", " background-color: " + AppTheme::paper.css() + "; border: 1px solid " +
                                   AppTheme::line.css() + "; border-radius: 9px;");
  rule(".resume-editor-field textview, .resume-editor-field text", " background-color: " + AppTheme::paper.css() + ";");
  // The components are fractions of 1 that css() scales to 255, so a red of 0.72 is about 184 in
  // the stylesheet. Writing 0-255 values here would be wrong.
  rule(".resume-editor-error", " color: " + ThemeColor{0.72, 0.1, 0.14, 1}.css() + ";");
  // Clears only the background image, so the colour shows; unlike the buttons built on `flat`,
  // this one keeps the border and shadow of the surrounding theme.
  rule(".resume-editor-save", " background-image: none; background-color: " + AppTheme::signal.css() + ";");
  rule(".resume-editor-save label", " color: " + white + ";");
  rule(".resume-editor-save:disabled", " opacity: 0.5;");
  // The review result panel.
  rule(".review-panel", " background-color: " + AppTheme::paper.css() + ";");
  rule(".apply-button", flat + " background-color: " + AppTheme::signal.css() +
                            "; border-radius: 6px; padding: 4px 14px;");
  rule(".apply-button label", " color: " + AppTheme::signalForeground.css() + ";");
  // Only the background fades, to an alpha of 0.4. The label keeps its full colour, unlike the
  // résumé buttons, which fade entirely.
  rule(".apply-button:disabled", " background-color: " + AppTheme::signal.withOpacity(0.4).css() + ";");
  return css;
}

// Goes through the symbol table like other icons, so rules such as `.sparkle-badge image` can
// colour it.
Gtk::Image* makeSparkle(int pixelSize) { return makeSymbol("sparkles", pixelSize); }

}  // namespace tavix
