#include "app/launch_overlay.h"

#include "ui/theme/app_theme.h"

namespace tavix {

LaunchOverlay::LaunchOverlay(const std::string& title, const std::string& detail, std::function<void()> retry)
    : retry_(std::move(retry)) {
  set_name("launch.overlay");
  // The veil covers the whole window and takes every click, so nothing behind it can be used.
  get_style_context()->add_class("launch-veil");
  set_above_child(false);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_valign(Gtk::ALIGN_CENTER);

  auto* tile = Gtk::make_managed<Gtk::Box>();
  tile->get_style_context()->add_class("brand-tile");
  tile->set_size_request(64, 64);
  tile->set_halign(Gtk::ALIGN_CENTER);
  auto* mark = Gtk::make_managed<Gtk::Image>(AppTheme::brandMark()->scale_simple(46, 46, Gdk::INTERP_BILINEAR));
  tile->pack_start(*mark, true, true);
  column->pack_start(*tile, false, false);

  auto* titleLabel = makeLabel(title, AppTheme::display(24, FontWeight::semibold), "ink");
  titleLabel->set_name("launch.title");
  titleLabel->set_xalign(0.5);
  column->pack_start(*titleLabel, false, false);

  auto* detailLabel = makeLabel(detail, AppTheme::body(11), "muted-ink");
  detailLabel->set_name("launch.detail");
  detailLabel->set_xalign(0.5);
  detailLabel->set_justify(Gtk::JUSTIFY_CENTER);
  detailLabel->set_line_wrap(true);
  detailLabel->set_max_width_chars(60);  // about 430 points of body 11
  detailLabel->set_size_request(-1, -1);
  column->pack_start(*detailLabel, false, false);

  if (retry_) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("launch.retry");
    button->get_style_context()->add_class("try-again");
    button->add(*makeLabel("Try again", AppTheme::body(11, FontWeight::bold)));
    button->set_halign(Gtk::ALIGN_CENTER);
    button->signal_clicked().connect([this] { retry_(); });
    column->pack_start(*button, false, false);
  } else {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("launch.progress");
    spinner->start();
    column->pack_start(*spinner, false, false);
  }
  add(*column);
  show_all();
}

}  // namespace tavix
