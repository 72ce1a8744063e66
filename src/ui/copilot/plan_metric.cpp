/*
 * Builds two display boxes once, in their constructors: a count over a caption, and a symbol
 * beside a wrapping message. The values are first stored in const members and the child widgets
 * are filled from those. Nothing here changes a box after it is built.
 */
#include "ui/copilot/plan_metric.h"

#include "platform/text/text.h"
#include "ui/theme/answer_review_theme.h"

namespace tavix {

namespace {
// The platform's default symbol size beside body text.
constexpr int kNoteSymbolSize = 16;
}  // namespace

PlanMetric::PlanMetric(int value, std::string label, ThemeColor color)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), value_(value), label_(std::move(label)), color_(color) {
  set_name("planMetric");
  valueLabel_.set_name("planMetric.value");
  valueLabel_.set_text(std::to_string(value_));
  valueLabel_.set_xalign(0);
  valueLabel_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::display(21, FontWeight::semibold)));
  tintWidget(valueLabel_, "color", color_);
  captionLabel_.set_name("planMetric.label");
  // Only the shown text is upper-cased; label() keeps the caller's spelling, so "Ready" reads
  // READY on screen and Ready from label().
  captionLabel_.set_text(text::uppercased(label_));
  captionLabel_.set_xalign(0);
  captionLabel_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(8, FontWeight::bold)));
  captionLabel_.get_style_context()->add_class(trackingClass(0.8));
  captionLabel_.get_style_context()->add_class("ink");
  pack_start(valueLabel_, false, false);
  pack_start(captionLabel_, false, false);
  show_all_children();
}

StatusNote::StatusNote(std::string icon, std::string text, ThemeColor color)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), icon_(std::move(icon)), text_(std::move(text)), color_(color) {
  set_name("statusNote");
  get_style_context()->add_class("status-note");
  // One colour serves twice: at 8% strength behind the whole note and as given on the symbol,
  // while the message stays in ink.
  tintWidget(*this, "background-color", color_.withOpacity(0.08));
  symbol_.set_name("statusNote.icon");
  symbol_.set_from_icon_name(AppTheme::symbol(icon_), Gtk::ICON_SIZE_BUTTON);
  // The pixel size overrides the button icon size named in the call above.
  symbol_.set_pixel_size(kNoteSymbolSize);
  // Aligned to the top so the symbol stays beside the first line when the message wraps.
  symbol_.set_valign(Gtk::ALIGN_START);
  tintWidget(symbol_, "color", color_);
  message_.set_name("statusNote.text");
  message_.set_text(text_);
  message_.set_xalign(0);
  message_.set_yalign(0);
  message_.set_valign(Gtk::ALIGN_START);
  message_.set_line_wrap(true);
  message_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // A wrapping label asks for the width it is given, not the width of its longest line.
  message_.set_max_width_chars(1);
  message_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(10)));
  message_.get_style_context()->add_class("ink");
  pack_start(symbol_, false, false);
  pack_start(message_, true, true);
  show_all_children();
}

}  // namespace tavix
