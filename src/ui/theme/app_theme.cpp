/*
 * Holds the application's look: colours, fonts, icons and one long CSS string, plus small
 * factories for widgets that wear its classes. AppTheme::css() writes the rules and joins in
 * blocks from other theme sources; install() puts the result on the default screen once, above a
 * light GTK base. Views reach the rules by class name, so fontClass() and the loop in css() must
 * build the same names. Symbols take another path: a system name is looked up in a fixed table and
 * shown as an icon of the icon theme.
 */
#include "ui/theme/app_theme.h"

#include <cairomm/context.h>
#include <gdkmm/general.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "platform/bundle/bundle.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/account/onboarding_controls.h"
#include "ui/theme/context_theme.h"
#include "ui/theme/directory_theme.h"
#include "ui/theme/copilot_theme.h"
#include "ui/linkedin/linkedin_theme.h"

namespace tavix {

namespace {

// Defined above the AppTheme colours that copy it: the statics of one source file are initialised
// in the order they are written.
const ThemeColor kWhite{1, 1, 1, 1};

// GTK's built-in light Adwaita stylesheet (the self-contained one, with its own assets).
constexpr const char* kLightBaseResource = "/org/gtk/libgtk/theme/Adwaita/gtk-contained.css";

// System symbol names -> Adwaita symbolic icon names (adwaita-icon-theme).
const std::map<std::string_view, std::string_view>& symbolTable() {
  // Built on the first call and kept for the process; the string views point at literals, so they
  // stay valid. Several names may share one icon ("arrow.right", "chevron.right" and
  // "arrow.right.circle.fill" all give "go-next-symbolic"), so an icon can't be turned back into a
  // name. A key counts once: the map ignores a second entry for the same name, and its icon would
  // never show.
  static const std::map<std::string_view, std::string_view> table{
      {"arrow.right", "go-next-symbolic"},
      // The application inspector.
      {"doc.text.magnifyingglass", "edit-find-symbolic"},
      {"person.text.rectangle", "contact-new-symbolic"},
      {"envelope", "mail-unread-symbolic"},
      {"xmark.circle.fill", "process-stop-symbolic"},
      {"person.crop.circle.badge.checkmark", "avatar-default-symbolic"},
      // The signed-out account: the person shown as offline.
      {"person.crop.circle.badge.exclamationmark", "user-offline-symbolic"},
      {"checklist", "view-list-symbolic"},
      {"viewfinder", "zoom-fit-best-symbolic"},
      {"text.cursor", "insert-text-symbolic"},
      {"paperclip", "mail-attachment-symbolic"},
      {"arrow.up.right", "go-jump-symbolic"},
      {"arrow.up.right.square", "window-new-symbolic"},
      {"checkmark.seal.fill", "emblem-default-symbolic"},
      {"arrow.clockwise", "view-refresh-symbolic"},
      {"chevron.left", "go-previous-symbolic"},
      {"chevron.right", "go-next-symbolic"},
      {"checkmark", "object-select-symbolic"},
      {"checkmark.circle.fill", "emblem-ok-symbolic"},
      {"circle", "radio-symbolic"},
      {"checkmark.shield.fill", "security-high-symbolic"},
      {"lock.fill", "changes-prevent-symbolic"},
      {"doc.badge.plus", "document-new-symbolic"},
      {"doc.text.fill", "x-office-document-symbolic"},
      {"doc.text", "text-x-generic-symbolic"},
      {"hand.raised.fill", "dialog-warning-symbolic"},
      {"plus", "list-add-symbolic"},
      {"trash", "user-trash-symbolic"},
      {"xmark", "window-close-symbolic"},
      {"link", "insert-link-symbolic"},
      {"magnifyingglass", "system-search-symbolic"},
      {"arrow.right.circle.fill", "go-next-symbolic"},
      {"briefcase", "folder-documents-symbolic"},
      {"briefcase.fill", "folder-documents-symbolic"},
      {"rectangle.stack", "view-paged-symbolic"},
      {"exclamationmark.circle", "dialog-information-symbolic"},
      {"building.2", "network-workgroup-symbolic"},
      {"person.crop.circle", "avatar-default-symbolic"},
      {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
      {"globe", "web-browser-symbolic"},
      {"gearshape", "emblem-system-symbolic"},
      {"rectangle.portrait.and.arrow.right", "system-log-out-symbolic"},
      {"bolt", "media-playback-start-symbolic"},
      {"list.bullet", "view-list-symbolic"},
      {"info.circle", "dialog-information-symbolic"},
      {"exclamationmark.circle.fill", "dialog-warning-symbolic"},
      {"antenna.radiowaves.left.and.right", "network-wireless-symbolic"},
      {"circle.grid.2x2", "view-app-grid-symbolic"},
      {"line.3.horizontal.decrease", "view-more-horizontal-symbolic"},
      {"line.3.horizontal.decrease.circle", "edit-find-symbolic"},
      {"chevron.down", "pan-down-symbolic"},
      {"square.grid.2x2", "view-grid-symbolic"},
      {"sparkles", "starred-symbolic"},
      {"sparkle.magnifyingglass", "system-search-symbolic"},
      {"scope", "find-location-symbolic"},
      {"clock", "document-open-recent-symbolic"},
      {"plus.circle", "list-add-symbolic"},
      {"minus.circle", "list-remove-symbolic"},
      {"trash.slash", "edit-delete-symbolic"},
      {"questionmark.circle", "help-about-symbolic"},
      {"play.fill", "media-playback-start-symbolic"},
      // The answer-review card and its controls.
      {"chevron.up.chevron.down", "pan-down-symbolic"},
      {"tray.and.arrow.down.fill", "document-save-symbolic"},
      // The Context and Inbox panels.
      {"pencil", "document-edit-symbolic"},
      {"doc.on.clipboard", "edit-paste-symbolic"},
      {"photo", "insert-image-symbolic"},
      {"plus.circle.fill", "list-add-symbolic"},
      {"text.badge.plus", "list-add-symbolic"},
      {"info.circle.fill", "dialog-information-symbolic"},
      {"lock.shield", "channel-secure-symbolic"},
      {"checkmark.shield", "security-high-symbolic"},
      {"tray", "mail-read-symbolic"},
      {"bolt.fill", "mail-mark-important-symbolic"},
      {"chevron.up", "pan-up-symbolic"},
      {"exclamationmark", "dialog-warning-symbolic"},
      // The search criteria card.
      {"slider.horizontal.3", "preferences-system-symbolic"},
      {"stop.fill", "media-playback-stop-symbolic"},
      {"arrow.down.circle", "folder-download-symbolic"},
      {"arrow.down.circle.fill", "folder-download-symbolic"},
      {"star", "non-starred-symbolic"},
      {"star.fill", "starred-symbolic"},
      {"paperplane", "mail-send-symbolic"},
      // The résumé card's document actions and the résumé editor.
      {"eye", "view-reveal-symbolic"},
      {"eye.slash", "view-conceal-symbolic"},
      {"arrow.up.forward.app", "document-open-symbolic"},
      {"folder", "folder-symbolic"},
      {"square.and.pencil", "document-edit-symbolic"},
      {"arrow.up.and.down", "object-flip-vertical-symbolic"},
      {"arrow.left.arrow.right", "view-dual-symbolic"},
      {"curlybraces", "emblem-documents-symbolic"},
      {"arrow.uturn.backward", "edit-undo-symbolic"},
      {"arrow.uturn.forward", "edit-redo-symbolic"},
      // The guided tour's steps.
      {"list.star", "view-list-bullet-symbolic"},
      {"questionmark.bubble", "dialog-question-symbolic"},
      {"checkmark.seal", "emblem-default-symbolic"},
  };
  return table;
}

// Gives the last part of a font class. css() and fontClass() both take it from here, which keeps
// the selector in the stylesheet and the class on a widget the same.
const char* weightName(FontWeight weight) {
  switch (weight) {
    case FontWeight::regular: return "regular";
    case FontWeight::medium: return "medium";
    case FontWeight::semibold: return "semibold";
    case FontWeight::bold: return "bold";
  }
  // Reached only by a value outside the enum; weightValue() falls back to the matching 400.
  return "regular";
}

int weightValue(FontWeight weight) {
  switch (weight) {
    case FontWeight::regular: return 400;
    case FontWeight::medium: return 500;
    case FontWeight::semibold: return 600;
    case FontWeight::bold: return 700;
  }
  return 400;
}

// The mark the application draws when the bundle has no image file: a white "T" cut from a
// rounded square, on transparency (it is shown as a template image, tinted by its tile).
Glib::RefPtr<Gdk::Pixbuf> drawnBrandMark() {
  constexpr int kSize = 128;
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kSize, kSize);
  auto cr = Cairo::Context::create(surface);
  cr->set_source_rgba(1, 1, 1, 1);
  // The bar runs from x 24 to 104 and the stem from 55 to 73, both centred on 64, the middle of
  // the square. They share the top edge at y 26, and the stem ends at 104. These numbers are
  // fixed, so a change of kSize must come with new ones.
  cr->rectangle(24, 26, 80, 18);
  cr->fill();
  cr->rectangle(55, 26, 18, 78);
  cr->fill();
  cr->arc(92, 92, 10, 0, 2 * M_PI);
  cr->fill();
  return Gdk::Pixbuf::create(surface, 0, 0, kSize, kSize);
}

}  // namespace

const ThemeColor AppTheme::canvas = kWhite;
const ThemeColor AppTheme::paper = kWhite;
// Channels run from 0 to 1. Ink leaves css() as rgba(10,16,32,1): 0.039, 0.063 and 0.125 times 255
// are 9.9, 16.1 and 31.9, each rounded.
const ThemeColor AppTheme::ink{0.039, 0.063, 0.125, 1};
const ThemeColor AppTheme::mutedInk{0.4, 0.439, 0.522, 1};
const ThemeColor AppTheme::line{0.039, 0.063, 0.125, 0.12};
const ThemeColor AppTheme::signal{0.243, 0.388, 0.867, 1};
const ThemeColor AppTheme::signalForeground = kWhite;
const ThemeColor AppTheme::signalSoft{0.965, 0.973, 1.0, 1};
const ThemeColor AppTheme::amber{0.93, 0.53, 0.17, 1};
const ThemeColor AppTheme::coral{0.88, 0.3, 0.22, 1};
const ThemeColor AppTheme::darkPanel{0.039, 0.063, 0.125, 1};

// Rounds each channel to a whole number and keeps the opacity as a fraction of up to three
// significant digits, so signal becomes rgba(62,99,221,1). Nothing is clamped: a channel above 1
// would print more than 255.
std::string ThemeColor::css() const {
  const auto channel = [](double value) { return static_cast<int>(std::lround(value * 255)); };
  char text[64];
  std::snprintf(text, sizeof text, "rgba(%d,%d,%d,%.3g)", channel(red), channel(green), channel(blue), opacity);
  return text;
}

ThemeFont AppTheme::display(double size, FontWeight weight) { return {kDisplayFamily, size, weight}; }
ThemeFont AppTheme::body(double size, FontWeight weight) { return {kBodyFamily, size, weight}; }

// Gives the class for a font, such as "body-9-bold" for body(9, bold). The size is rounded, so
// 12.5 gives 13. The loop in css() writes rules for 8 to 40, and a size beyond that gets a class
// which the loop doesn't cover. A family other than the display one counts as body.
std::string AppTheme::fontClass(const ThemeFont& font) {
  const char* face = font.family == kDisplayFamily ? "display" : "body";
  return std::string(face) + "-" + std::to_string(static_cast<int>(std::lround(font.size))) + "-" +
         weightName(font.weight);
}

bool AppTheme::hasSymbol(std::string_view systemName) { return symbolTable().count(systemName) > 0; }

// Gives one icon for each name, in the sorted order of the names, so an icon that serves several
// names appears several times.
std::vector<std::string> AppTheme::symbolIcons() {
  std::vector<std::string> icons;
  for (const auto& [name, icon] : symbolTable()) icons.emplace_back(icon);
  return icons;
}

// An unknown name gives "image-missing", the standard picture for an absent icon, so a gap in the
// table shows on screen and raises no error.
std::string AppTheme::symbol(std::string_view systemName) {
  const auto found = symbolTable().find(systemName);
  return found == symbolTable().end() ? "image-missing" : std::string(found->second);
}

// The mark is made on the first call and shared by later ones, so an image file that appears
// afterwards isn't picked up, and a caller that altered the pixels would alter them for the
// others.
Glib::RefPtr<Gdk::Pixbuf> AppTheme::brandMark() {
  static const Glib::RefPtr<Gdk::Pixbuf> mark = [] {
    try {
      const auto file = Bundle::main().resourcePath("BrandMark@2x.png");
      // An absent file is an ordinary case and goes straight to the drawing. A file that exists
      // but can't be decoded throws a Glib::Error, which is caught and ends in the same place.
      if (Glib::file_test(file.string(), Glib::FILE_TEST_IS_REGULAR)) return Gdk::Pixbuf::create_from_file(file.string());
    } catch (const Glib::Error&) {
    }
    return drawnBrandMark();
  }();
  return mark;
}

// A variant is a second class on the same node, as in .mode-button.current: two classes outweigh
// the plain .mode-button, so the variant names only what changes. Rules of equal weight go by
// position, the later one winning, so moving a line can change the look.
std::string AppTheme::css() {
  std::string css;
  const auto rule = [&css](const std::string& selector, const std::string& body) {
    css += selector + " {" + body + "}\n";
  };
  // Text faces: every whole size a view may ask for, in both faces and the four weights.
  for (const char* face : {"display", "body"}) {
    const char* family = std::string_view(face) == "display" ? kDisplayFamily : kBodyFamily;
    // Two faces, 33 sizes and four weights make 264 rules. A view that asks for size 41 needs a
    // wider range here or a rule of its own, as .body-7-bold has in the answer-review block.
    for (int size = 8; size <= 40; ++size) {
      for (FontWeight weight : {FontWeight::regular, FontWeight::medium, FontWeight::semibold, FontWeight::bold}) {
        // Points on the platform the sizes come from are pixels here at 96 dpi: 1 pt = 1 px.
        rule("." + std::string(face) + "-" + std::to_string(size) + "-" + weightName(weight),
             " font-family: \"" + std::string(family) + "\"; font-size: " + std::to_string(size) +
                 "px; font-weight: " + std::to_string(weightValue(weight)) + ";");
      }
    }
  }
  // Colours of text.
  rule(".ink", " color: " + ink.css() + ";");
  rule(".muted-ink", " color: " + mutedInk.css() + ";");
  rule(".signal-text", " color: " + signal.css() + ";");
  rule(".coral-text", " color: " + coral.css() + ";");
  rule(".amber-text", " color: " + amber.css() + ";");
  rule(".white-text", " color: " + kWhite.css() + ";");
  // The division is by 100.0: in whole numbers 54 / 100 would be 0 and the text would vanish.
  for (int percent : {54, 64, 72, 86}) {
    rule(".white-" + std::to_string(percent), " color: " + kWhite.withOpacity(percent / 100.0).css() + ";");
  }
  rule(".benefit-symbol", " color: " + ThemeColor{0.49, 0.63, 1.0, 1}.css() + ";");
  // Surfaces.
  rule("window, .canvas", " background-color: " + canvas.css() + "; color: " + ink.css() + ";");
  rule(".paper", " background-color: " + paper.css() + ";");
  rule(".dark-panel", " background-color: " + darkPanel.css() + ";");
  rule(".signal-soft", " background-color: " + signalSoft.css() + ";");
  rule(".hairline", " background-color: " + line.css() + "; min-height: 1px; min-width: 1px;");
  rule(".signal-pill", " background-color: " + signal.css() + "; color: " + signalForeground.css() +
                           "; border-radius: 999px; padding: 5px 8px; letter-spacing: 1.25px;");
  // The launch overlay.
  rule(".launch-veil", " background-color: " + canvas.withOpacity(0.94).css() + ";");
  rule(".brand-tile", " background-color: " + ink.css() + "; border-radius: 18px; padding: 9px;");
  // GTK's light theme paints buttons with a background image, which lies over background-color.
  // Button rules clear it, or their own colour would stay hidden.
  rule(".try-again", " background-image: none; background-color: " + signal.css() + "; color: " +
                         signalForeground.css() + "; border: none; box-shadow: none; border-radius: 999px; padding: 9px 18px;");
  // The toast.
  rule(".toast", " background-color: " + ink.withOpacity(0.95).css() +
                     "; color: white; border-radius: 999px; padding: 10px 16px; margin-bottom: 20px;"
                     " box-shadow: 0 6px 18px rgba(0,0,0,0.18);");
  // Onboarding and account controls.
  rule(".primary-button", " background-image: none; background-color: " + signal.css() +
                              "; color: white; border: none; box-shadow: none; border-radius: 8px; min-height: 44px; padding: 0 16px;");
  rule(".primary-button:disabled", " background-color: " + signal.withOpacity(0.45).css() + "; color: white;");
  // A class and an element together outweigh a single class, so a label that also wears .ink or
  // .muted-ink still turns white on this button.
  rule(".primary-button label, .primary-button image", " color: white;");
  rule(".secondary-button", " background-image: none; background-color: " + paper.css() + "; color: " + ink.css() +
                                "; border: 1px solid " + line.css() + "; box-shadow: none; border-radius: 8px; min-height: 40px;");
  rule(".plain-button", " background-image: none; background-color: transparent; border: none; box-shadow: none; padding: 0;");
  rule(".mode-button", " background-image: none; background-color: " + paper.css() + "; color: " + ink.css() +
                           "; border: 1px solid " + line.css() + "; box-shadow: none; border-radius: 8px; min-height: 38px;");
  rule(".mode-button.current", " background-color: " + signal.css() + "; color: white; border-color: " + signal.css() + ";");
  rule(".mode-button.current label", " color: white;");
  rule(".destructive-text", " color: " + coral.css() + ";");
  // Both blocks go in at this point, so a rule further down wins over one of theirs with the same
  // weight.
  css += onboardingControlsCss();
  css += answerReviewCss();
  // The onboarding's progress rail, résumé card and the cards of parts still to come.
  rule(".rail-marker", " border-radius: 999px; border: 1px solid " + signal.css() + "; background-color: " + signal.css() + ";");
  rule(".rail-marker image", " color: white;");
  rule(".rail-marker.later", " background-color: " + paper.css() + "; border-color: " + line.css() + ";");
  rule(".resume-card", " background-color: " + canvas.css() + "; border: 1px solid " + line.css() + "; border-radius: 14px;");
  rule(".resume-card.ready", " background-color: " + signalSoft.css() + "; border-color: " + signal.withOpacity(0.45).css() + ";");
  rule(".onboarding-pending-card", " background-color: " + signalSoft.css() + "; border: 1px dashed " + line.css() +
                                       "; border-radius: 9px; padding: 12px 14px;");
  // The workspace.
  rule(".sidebar", " background-color: " + paper.css() + ";");
  rule(".job-row", " padding: 10px 14px; border-bottom: 1px solid " + line.css() + ";");
  rule(".job-row:selected, row:selected .job-row", " background-color: " + signalSoft.css() + ";");
  rule("list row:selected", " background-color: " + signalSoft.css() + "; color: " + ink.css() + ";");
  rule(".page-tab", " background-image: none; background-color: transparent; border: none; box-shadow: none; border-radius: 8px; padding: 6px 10px;");
  rule(".page-tab.current", " background-color: " + signalSoft.css() + "; color: " + signal.css() + ";");
  // The browser column.
  rule(".browser-canvas", " background-color: " + canvas.css() + ";");
  rule(".browser-tab", " background-color: " + canvas.css() + "; border-radius: 7px; padding: 10px;");
  rule(".question-card", " background-color: " + paper.css() + "; border-radius: 10px;");
  rule(".browser-tab.active", " background-color: " + signalSoft.css() + ";");
  rule(".dimmed-control, .dimmed-control image", " color: " + mutedInk.withOpacity(0.35).css() + ";");
  rule(".address-field", " background-color: " + paper.css() + "; border: 1px solid " + line.css() +
                             "; border-radius: 9px;");
  rule(".address-entry", " background-image: none; background-color: transparent; border: none; box-shadow: none;");
  rule(".white-page", " background-color: white;");
  rule(".address-notice", " background-color: " + amber.withOpacity(0.12).css() + "; border-bottom: 1px solid " +
                              amber.withOpacity(0.35).css() + ";");
  rule(".preparation-banner", " background-color: " + paper.withOpacity(0.96).css() + ";");
  // The job queue sidebar.
  const std::string flat = " background-image: none; border: none; box-shadow: none;";
  rule(".queue-sidebar", " background-color: " + canvas.css() + ";");
  rule(".brand-ink-tile", " background-color: " + ink.css() + "; border-radius: 9px;");
  rule(".page-switch", flat + " background-color: transparent; border-radius: 8px; padding: 8px 2px; color: " +
                           mutedInk.css() + ";");
  rule(".page-switch label, .page-switch image", " color: " + mutedInk.css() + ";");
  rule(".page-switch.current", " background-color: " + ink.css() + ";");
  rule(".page-switch.current label, .page-switch.current image", " color: white;");
  // The shared flat text comes first in the body. It says border: none, and the 1px border after
  // it wins as the later declaration; the other way round the button would lose its frame.
  rule(".queue-filter-menu", flat + " background-color: " + paper.css() + "; border: 1px solid " + line.css() +
                                 "; border-radius: 8px; min-height: 28px; padding: 0 9px; color: " + ink.css() + ";");
  rule(".queue-filter-menu:disabled", " opacity: 0.45;");
  // The search card's row holds three buttons in the sidebar's width: the two that stretch keep
  // narrow side padding, so that the GPT button beside them is never cut off.
  rule(".criteria-button", " padding-left: 6px; padding-right: 6px;");
  rule(".queue-filter-menu label, .queue-filter-menu image", " color: " + ink.css() + ";");
  rule(".auto-apply-start", flat + " background-color: " + ink.css() + "; border-radius: 8px; min-height: 32px;");
  rule(".auto-apply-start:disabled", " background-color: " + ink.withOpacity(0.35).css() + ";");
  rule(".auto-apply-start label, .auto-apply-start image", " color: white;");
  rule(".list-switch", " background-color: " + canvas.css() + "; border: 1px solid " + line.css() +
                           "; border-radius: 10px; padding: 3px;");
  rule(".segment", flat + " background-color: transparent; border-radius: 8px; min-height: 32px; padding: 0;");
  rule(".segment label", " color: " + mutedInk.css() + ";");
  rule(".segment.selected", " background-color: " + signal.css() + ";");
  rule(".segment.selected label", " color: white;");
  rule(".count-capsule", " background-color: " + paper.css() + "; border: 1px solid " + line.css() +
                             "; border-radius: 999px; padding: 2px 6px;");
  // Sets size and roundness only: the dot has no fill from these rules until one of the three
  // colour classes below joins it.
  rule(".service-dot", " border-radius: 999px; min-width: 7px; min-height: 7px;");
  // Each dot gets a halo of its own colour: a shadow without offset or blur, spread by 2.5px, at a
  // quarter of full opacity. Green isn't among the AppTheme colours and is given by value.
  for (const auto& [name, colour] : std::vector<std::pair<std::string, ThemeColor>>{
           {"amber", amber}, {"green", ThemeColor{0.2, 0.78, 0.35, 1}}, {"coral", coral}}) {
    rule(".service-dot." + name, " background-color: " + colour.css() + "; box-shadow: 0 0 0 2.5px " +
                                     colour.withOpacity(0.25).css() + ";");
  }
  rule(".job-card", " background-color: white; border: 1px solid " + line.css() + "; border-radius: 12px; padding: 11px;");
  // The border turns transparent and keeps its width, so a card doesn't change size when it is
  // selected.
  rule(".job-card.selected", " background-color: " + ink.css() + "; border-color: transparent;");
  rule(".company-mark", " background-color: " + ink.withOpacity(0.05).css() + "; border: 1px solid " +
                            ink.withOpacity(0.08).css() + "; border-radius: 9px; color: " + signal.css() + ";");
  // Faint tints of ink would vanish on the ink card, so the mark goes over to white at low
  // opacity; the skills badge below does the same.
  rule(".job-card.selected .company-mark", " background-color: rgba(255,255,255,0.12); border-color: rgba(255,255,255,0.18);");
  rule(".skills-badge", " background-color: " + signal.withOpacity(0.1).css() + "; border-radius: 999px; padding: 2px 6px;");
  rule(".skills-badge label, .skills-badge image", " color: " + signal.css() + ";");
  rule(".job-card.selected .skills-badge", " background-color: rgba(255,255,255,0.18);");
  rule(".job-card.selected .skills-badge label, .job-card.selected .skills-badge image", " color: white;");
  rule(".row-icon-button", flat + " background-color: transparent; padding: 0; min-width: 18px; min-height: 18px;");
  rule(".row-icon-button:disabled", " opacity: 0.4;");
  rule(".white-62", " color: " + kWhite.withOpacity(0.62).css() + ";");
  rule(".white-65", " color: " + kWhite.withOpacity(0.65).css() + ";");
  rule(".white-80", " color: " + kWhite.withOpacity(0.8).css() + ";");
  rule(".white-85", " color: " + kWhite.withOpacity(0.85).css() + ";");
  rule(".state-dot", " border-radius: 999px; min-width: 5px; min-height: 5px;");
  rule(".state-dot.amber", " background-color: " + amber.css() + ";");
  rule(".state-dot.signal", " background-color: " + signal.css() + ";");
  rule(".state-dot.muted", " background-color: " + mutedInk.withOpacity(0.55).css() + ";");
  // The fill is left to a second class. The paper fill also puts back the border that flat
  // removes, which works because its two classes outweigh .round-button.
  rule(".round-button", flat + " border-radius: 999px; min-width: 30px; min-height: 30px; padding: 0;");
  rule(".round-button.ink-fill", " background-color: " + ink.css() + ";");
  rule(".round-button.ink-fill image", " color: " + signal.css() + ";");
  rule(".round-button.signal-fill", " background-color: " + signal.css() + ";");
  rule(".round-button.signal-fill image", " color: " + signalForeground.css() + ";");
  rule(".round-button.paper-fill", " background-color: " + paper.css() + "; border: 1px solid " + line.css() + ";");
  rule(".discover-button", flat + " background-color: " + signal.css() + "; border-radius: 999px; padding: 6px 12px;");
  rule(".discover-button label", " color: " + signalForeground.css() + ";");
  // The add-jobs sheet: its own edge, so that the window below never reads as part of it; its
  // link field and its capsule button.
  rule(".sheet-edge", " border: 1px solid " + line.css() + "; padding: 25px;");
  // A GTK text view paints its text area as a child node, so the colours are set on both;
  // otherwise the theme's own background could cover the middle of the field.
  rule(".link-field, .link-field text", " background-color: " + canvas.css() + "; color: " + ink.css() +
                                         "; border-radius: 10px;");
  rule("scrolledwindow.link-field", " border: 1px solid " + line.css() + ";");
  rule(".capsule-button", flat + " background-color: " + signal.css() + "; border-radius: 999px; padding: 9px 16px;");
  rule(".capsule-button label", " color: " + signalForeground.css() + ";");
  // The guided tour's card, its progress bar and the tile of its symbol.
  rule(".tour-card", " background-color: " + paper.css() + "; border-radius: 20px; padding: 24px;"
                         " box-shadow: 0 10px 24px rgba(0,0,0,0.2);");
  rule(".tour-segment", " background-color: " + line.css() + "; border-radius: 999px; min-height: 3px;");
  rule(".tour-segment.reached", " background-color: " + signal.css() + ";");
  rule(".tour-symbol", " background-color: " + signalSoft.css() + "; border-radius: 14px;");
  rule(".tour-symbol image", " color: " + signal.css() + ";");
  // The keyboard's place: a solid ring in the signal colour (GTK draws it only while the keyboard is
  // in use), white on the controls filled with that colour; a field with the keyboard has a signal
  // frame; a job card and the address field, which draw no ring of their own, show theirs.
  rule("*", " outline-color: " + signal.css() +
                "; outline-style: solid; outline-width: 2px; outline-offset: -2px; -gtk-outline-radius: 5px;");
  rule(".primary-button, .mode-button.current, .capsule-button, .discover-button, .round-button.signal-fill, "
       ".segment.selected, .signal-pill",
       " outline-color: white;");
  // The inset shadow draws a second pixel inside the border and takes no space in the layout, so a
  // field doesn't move when it gets the keyboard.
  rule("entry:focus", " border-color: " + signal.css() + "; box-shadow: inset 0 0 0 1px " + signal.css() + ";");
  // A class with a state outweighs the element with a state above, so this entry drops the inner
  // shadow and leaves the focus frame to .address-field.
  rule(".address-entry:focus", " box-shadow: none;");
  rule(".address-field.keyboard-focus", " border-color: " + signal.css() + "; box-shadow: 0 0 0 1px " + signal.css() + ";");
  // The border grows from 1px to 2px while the padding falls from 11px to 10px. Both pairs add up
  // to 12px, so the card's content stays where it is.
  rule(".job-card.keyboard-focus", " border: 2px solid " + signal.css() + "; padding: 10px;");
  rule(".job-card.selected.keyboard-focus", " border-color: " + signal.css() + ";");
  // These four blocks end the sheet, so a rule in them wins over one above with the same weight,
  // the focus rules included.
  css += inspectorCss();
  css += contextPanelCss();
  css += directoryCss();
  css += linkedInCss();
  return css;
}

namespace {

// GTK's own light Adwaita, placed above the layers of the desktop's theme and settings. A copy of
// its own: the desktop's theme provider is removed and added by GTK as the theme changes, and must
// never be this one.
void installLightBase(const Glib::RefPtr<Gdk::Screen>& screen) {
  // install() and both setting signals can lead here, and the flag lets the copy go in once. It is
  // set before the load, so a GTK without the resource isn't asked again.
  static bool installed = false;
  if (installed) return;
  installed = true;
  try {
    auto light = Gtk::CssProvider::create();
    light->load_from_resource(kLightBaseResource);
    // Priorities make the layers: the desktop's theme at 200, settings at 400, this copy at 401,
    // the application's stylesheet at 600 and a widget's tint at 601. The copy covers the
    // desktop's theme and stays under the application's own rules.
    Gtk::StyleContext::add_provider_for_screen(screen, light, GTK_STYLE_PROVIDER_PRIORITY_SETTINGS + 1);
  } catch (const Glib::Error&) {
    // A GTK without the built-in theme: the desktop's theme stays below the stylesheet.
  }
}

// Whether the desktop's theme is GTK's light Adwaita itself, which the copy would only repeat.
bool desktopThemeIsLightAdwaita(const Glib::RefPtr<Gtk::Settings>& settings) {
  // GTK_THEME overrides the theme setting, so the name read below would not tell what is on
  // screen. Any text in it, even "Adwaita", leads to the copy being installed; an empty value
  // counts as unset.
  const char* forced = g_getenv("GTK_THEME");
  if (forced && *forced) return false;
  // Both must hold, since the dark variant goes by the same name and differs only in the
  // preference.
  return settings->property_gtk_theme_name().get_value() == "Adwaita" &&
         !settings->property_gtk_application_prefer_dark_theme().get_value();
}

}  // namespace

// Works once: later calls return at the flag. The flag is set only after a screen is found, so a
// call made before there is a display does nothing and a later one can still succeed.
void AppTheme::install() {
  static bool installed = false;
  if (installed) return;
  auto screen = Gdk::Screen::get_default();
  if (!screen) return;
  installed = true;
  // The application's look is light everywhere. The stylesheet draws the views' own surfaces; the
  // rest (menus, popovers, entries, header bars, scroll bars, the colours of symbolic icons) comes
  // from GTK's own light Adwaita, so a dark theme (a dark variant, a dark theme by name, or
  // GTK_THEME) never mixes dark surfaces with the light ones. While the desktop's theme is that
  // light Adwaita already, the copy waits until the desktop changes its theme (parsing it costs
  // about 20 ms of start-up).
  auto settings = Gtk::Settings::get_default();
  // Light Adwaita in use puts the copy off until either setting changes. Another theme, a dark
  // preference or GTK_THEME installs it now, and so does the lack of a settings object, since
  // there is then nothing to read or watch.
  if (settings && desktopThemeIsLightAdwaita(settings)) {
    const auto changed = [screen] { installLightBase(screen); };
    settings->property_gtk_theme_name().signal_changed().connect(changed);
    settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(changed);
  } else {
    installLightBase(screen);
  }
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css());
  Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // Set only when the desktop prefers dark: setting the property at all makes GTK resolve every
  // style again (about 15 ms at start-up).
  if (settings && settings->property_gtk_application_prefer_dark_theme()) {
    settings->property_gtk_application_prefer_dark_theme() = false;
  }
}

// A managed widget is deleted by the container it is added to, so the caller adds it to one and
// doesn't delete it; the other make functions here work the same way. Width -1 leaves the length
// to the layout.
Gtk::Widget* makeHairline() {
  auto* rule = Gtk::make_managed<Gtk::Box>();
  rule->get_style_context()->add_class("hairline");
  rule->set_size_request(-1, 1);
  return rule;
}

Gtk::Widget* makeVerticalHairline() {
  auto* rule = Gtk::make_managed<Gtk::Box>();
  rule->get_style_context()->add_class("hairline");
  rule->set_size_request(1, -1);
  return rule;
}

// The capitals come from Glib::ustring, which maps UTF-8 letters, so "é" becomes "É" where a
// bytewise conversion would leave it as it is.
Gtk::Label* makeSignalPill(const std::string& text) {
  auto* pill = Gtk::make_managed<Gtk::Label>(Glib::ustring(text).uppercase());
  pill->get_style_context()->add_class("signal-pill");
  pill->get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(9, FontWeight::bold)));
  pill->set_halign(Gtk::ALIGN_START);
  return pill;
}

// Adds classes and takes none away. After a second call with another font the label wears both,
// and the later rule in the sheet wins: of body-12-regular and body-14-regular that is 14, since
// css() writes the sizes upwards. A null colourClass leaves the label with the colour it inherits.
void styleLabel(Gtk::Label& label, const ThemeFont& font, const char* colourClass) {
  label.get_style_context()->add_class(AppTheme::fontClass(font));
  if (colourClass) label.get_style_context()->add_class(colourClass);
  label.set_xalign(0);
}

void addStyleClass(Gtk::Widget& widget, const std::string& name) { widget.get_style_context()->add_class(name); }

// Can be called on each update with the present state: adding a class that is there or removing
// one that is absent changes nothing.
void setStyleClass(Gtk::Widget& widget, const std::string& name, bool on) {
  if (on) {
    widget.get_style_context()->add_class(name);
  } else {
    widget.get_style_context()->remove_class(name);
  }
}

Gtk::Label* makeLabel(const std::string& text, const ThemeFont& font, const char* colourClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  styleLabel(*label, font, colourClass);
  return label;
}

// Wrapping alone would let the label ask for its full one-line width. The cap limits that request
// to about maxWidthChars average characters, so long text breaks into lines; -1 lifts it.
Gtk::Label* makeWrappedLabel(const std::string& text, const ThemeFont& font, const char* colourClass,
                             int maxWidthChars) {
  auto* label = makeLabel(text, font, colourClass);
  label->set_line_wrap(true);
  label->set_max_width_chars(maxWidthChars);
  return label;
}

// The button size passed with the name gives way to the pixel size set after it, unless that is
// -1. An unknown name still yields an image, showing the missing-icon picture.
Gtk::Image* makeSymbol(std::string_view systemName, int pixelSize) {
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(AppTheme::symbol(systemName), Gtk::ICON_SIZE_BUTTON);
  image->set_pixel_size(pixelSize);
  return image;
}

}  // namespace tavix
