/*
 * Builds the button's widget tree once, in the constructor: an icon badge, a wrapping title over a
 * detail line, and an arrow, all packed into one card. The look reaches the card as a style class.
 * Nothing here rebuilds or restyles the widgets later, so a caller that needs other texts or
 * another look makes a new button. A click runs the callback given at construction.
 */
#include "ui/copilot/action_button.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/copilot_theme.h"

namespace tavix {

namespace {
constexpr const char* kSparkleIcon = "ai-sparkles";
}  // namespace

ActionButton::ActionButton(const std::string& title, const std::string& detail, const std::string& icon, bool primary,
                           bool warning, bool disabled, std::function<void()> action)
    : look_(lookFor(primary, warning)), icon_(icon), action_(std::move(action)) {
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("action-button");
  set_hexpand(true);

  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 11);
  card->get_style_context()->add_class("action-card");
  card->get_style_context()->add_class(look_ == Look::primary   ? "primary"
                                       : look_ == Look::warning ? "warning"
                                                                : "standard");

  auto* badge = Gtk::make_managed<Gtk::Box>();
  badge->get_style_context()->add_class("action-badge");
  badge->set_size_request(28, 28);
  badge->set_valign(Gtk::ALIGN_CENTER);
  // The sparkle has its own maker; any other string goes to makeSymbol as it stands, so the name
  // has to match exactly.
  Gtk::Image* symbol = icon == kSparkleIcon ? makeSparkle(12) : makeSymbol(icon, 12);
  symbol->set_name("action.icon");
  symbol->set_halign(Gtk::ALIGN_CENTER);
  symbol->set_valign(Gtk::ALIGN_CENTER);
  badge->pack_start(*symbol, true, true);
  card->pack_start(*badge, false, false);

  auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
  lines->set_valign(Gtk::ALIGN_CENTER);
  title_ = makeLabel(title, AppTheme::body(11, FontWeight::semibold));
  title_->set_name("action.title");
  detail_ = makeLabel(detail, AppTheme::body(9));
  detail_->set_name("action.detail");
  detail_->get_style_context()->add_class("action-detail");
  for (auto* label : {title_, detail_}) {
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_max_width_chars(1);  // wrap at the column's width, not at the text's
    label->set_hexpand(true);
    lines->pack_start(*label, false, false);
  }
  card->pack_start(*lines, true, true);

  auto* arrow = makeSymbol("arrow.up.right", 9);
  arrow->get_style_context()->add_class("action-arrow");
  arrow->set_valign(Gtk::ALIGN_CENTER);
  card->pack_start(*arrow, false, false);
  add(*card);

  // The button's child is a box, not a plain label, so the accessible name and description are set
  // by hand from the same two texts.
  get_accessible()->set_name(title);
  get_accessible()->set_description(detail);
  set_sensitive(!disabled);
  set_opacity(disabled ? 0.42 : 1.0);
  show_all();
}

void ActionButton::on_clicked() {
  // Calling an empty std::function throws std::bad_function_call, so a button made without an
  // action ignores its click.
  if (action_) action_();
}

}  // namespace tavix
