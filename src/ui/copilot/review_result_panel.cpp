/*
 * Builds the panel's widgets once and then refreshes them from a set of ready texts. The
 * constructor lays out three labels, the scrolling item list and the button row, and sends each
 * click straight to the delegate; update() sets texts, visibility and button states. The panel
 * decides nothing itself, so a click changes what it shows only if its owner calls update() again.
 */
#include "ui/copilot/review_result_panel.h"

#include "ui/theme/app_theme.h"

namespace tavix {

namespace {
constexpr int kWidth = 540;
constexpr int kInset = 24;
constexpr int kListHeight = 250;
}  // namespace

ReviewResultPanel::ReviewResultPanel(ReviewResultPanelDelegate& stack)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), stack_(stack) {
  set_name("review.panel");
  get_style_context()->add_class("review-panel");
  set_border_width(kInset);
  set_size_request(kWidth - 2 * kInset, -1);

  title_ = makeLabel("", AppTheme::body(17, FontWeight::bold), "ink");
  title_->set_name("review.title");
  subtitle_ = makeLabel("", AppTheme::body(12), "muted-ink");
  subtitle_->set_name("review.subtitle");
  message_ = makeLabel("", AppTheme::body(12), "ink");
  message_->set_name("review.message");
  for (auto* label : {title_, subtitle_, message_}) {
    label->set_line_wrap(true);
    label->set_max_width_chars(1);
    label->set_hexpand(true);
  }
  pack_start(*title_, false, false);
  pack_start(*subtitle_, false, false);
  // The show_all() at the end of the constructor must pass this label by, because update() decides
  // whether it is visible; items_ is treated the same way.
  message_->set_no_show_all(true);
  pack_start(*message_, false, false);

  items_.set_name("review.items");
  items_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  items_.set_propagate_natural_height(true);
  items_.set_max_content_height(kListHeight);
  items_.add(itemRows_);
  items_.set_no_show_all(true);
  pack_start(items_, false, false);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  back_.set_name("review.back");
  recheck_.set_name("review.recheck");
  apply_.set_name("review.apply");
  apply_.get_style_context()->add_class("apply-button");
  back_.signal_clicked().connect([this] {
    stack_.backToForm();
  });
  recheck_.signal_clicked().connect([this] {
    stack_.recheckApplication();
  });
  apply_.signal_clicked().connect([this] {
    stack_.applyReviewedApplication();
  });
  buttons->pack_start(back_, false, false);
  // Packed from the end in this order, Apply lands at the far right with Recheck to its left.
  buttons->pack_end(apply_, false, false);
  buttons->pack_end(recheck_, false, false);
  pack_start(*buttons, false, false);
  show_all();
}

void ReviewResultPanel::update(const ReviewPanelTexts& texts) {
  title_->set_text(texts.title);
  subtitle_->set_text(texts.subtitle);
  message_->set_visible(texts.message.has_value());
  message_->set_text(texts.message.value_or(""));
  // Rows are rebuilt only when the items differ from those on screen. shownItems_ starts empty, so
  // a first call without items builds nothing and the list is just hidden.
  if (texts.items != shownItems_) {
    shownItems_ = texts.items;
    itemRows_.clear();
    for (const auto& item : texts.items) {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      row->set_name("review.item");
      auto* symbol = makeSymbol("exclamationmark.circle", 14);
      symbol->set_valign(Gtk::ALIGN_START);
      auto* text = makeLabel(item, AppTheme::body(12), "ink");
      text->set_name("review.item.text");
      text->set_line_wrap(true);
      text->set_max_width_chars(1);
      text->set_hexpand(true);
      row->pack_start(*symbol, false, false);
      row->pack_start(*text, true, true);
      itemRows_.append(row);
    }
    // New widgets start hidden, and the constructor's show_all() skipped this list, so the rows
    // are shown here.
    itemRows_.show_all();
  }
  items_.set_visible(!texts.items.empty());
  recheck_.set_sensitive(texts.recheckEnabled);
  apply_.set_label(texts.applyTitle);
  apply_.set_sensitive(texts.applyEnabled);
}

}  // namespace tavix
