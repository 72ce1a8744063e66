#include "ui/copilot/gmail_cards.h"

#include "platform/text/text.h"
#include "ui/copilot/inbox_rules.h"
#include "ui/copilot/panel_pieces.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {


Gtk::Label* cardLabel(Gtk::Label* label, const std::string& name) {
  label->set_name(name);
  label->set_xalign(0);
  return label;
}

// A widget-scoped stylesheet, for the colours that come from the record.
void paint(Gtk::Widget& widget, const std::string& css) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data("* {" + css + "}");
  widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

}  // namespace

GmailConnectionCard::GmailConnectionCard(const GmailConnection& connection, const std::optional<std::string>& lastScan)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10) {
  set_name("gmailConnection");
  addStyleClass(*this, "gmail-connection-card");
  const auto texts = inbox_rules::connectionTexts(connection, lastScan);
  auto* icon = makeSymbol(texts.symbol, 9);
  icon->set_name("gmailConnection.symbol");
  icon->set_size_request(25, 25);
  addStyleClass(*icon, connection.configured ? "gmail-status-ready" : "gmail-status-setup");
  icon->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*icon, false, false);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  column->pack_start(*cardLabel(makeLabel(texts.title, AppTheme::body(11, FontWeight::semibold), "ink"),
                              "gmailConnection.title"),
                     false, false);
  auto* scan = cardLabel(makeLabel(texts.lastScan, AppTheme::body(9), "muted-ink"), "gmailConnection.lastScan");
  scan->set_ellipsize(Pango::ELLIPSIZE_END);
  column->pack_start(*scan, false, false);
  column->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*column, true, true);
  auto* badge = cardLabel(makeLabel(texts.badge, AppTheme::body(8, FontWeight::bold), "muted-ink"), "gmailConnection.badge");
  addStyleClass(*badge, trackingClass(0.7));
  pack_end(*badge, false, false);
  show_all();
}

GmailMessageCard::GmailMessageCard(const GmailMessage& message, bool expanded, std::function<void()> toggle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 9) {
  set_name("gmailMessage." + message.id);
  addStyleClass(*this, "gmail-message-card");
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  const auto pill = inbox_rules::classificationPill(message.classification);
  auto* pillLabel = cardLabel(makeLabel(pill.text, AppTheme::body(9, FontWeight::bold)), "gmailMessage.classification");
  addStyleClass(*pillLabel, "gmail-pill");
  paint(*pillLabel, "background-color: " + pill.color.css() + "; color: " + pill.foreground.css() + ";");
  header->pack_start(*pillLabel, false, false);
  if (const auto received = text::nilIfBlank(message.receivedAt)) {
    header->pack_end(*cardLabel(makeLabel(inbox_rules::shownTime(*received), AppTheme::body(8), "muted-ink"),
                                "gmailMessage.received"),
                     false, false);
  }
  pack_start(*header, false, false);

  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
  auto* company = cardLabel(makeLabel(text::uppercased(message.company), AppTheme::body(9, FontWeight::bold), "muted-ink"),
                          "gmailMessage.company");
  titles->pack_start(*company, false, false);
  titles->pack_start(*panel_pieces::wrapLeading(cardLabel(makeLabel(message.subject, AppTheme::display(16, FontWeight::semibold), "ink"),
                                       "gmailMessage.subject")),
                     false, false);
  titles->pack_start(*cardLabel(makeLabel(message.displaySender(), AppTheme::body(9), "muted-ink"), "gmailMessage.sender"),
                     false, false);
  pack_start(*titles, false, false);

  auto* preview = panel_pieces::wrapLeading(cardLabel(makeLabel(message.preview(), AppTheme::body(10), "ink"), "gmailMessage.preview"));
  if (!expanded) {
    preview->set_lines(3);
    preview->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  pack_start(*preview, false, false);

  if (const auto job = text::nilIfBlank(message.jobTitle)) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
    line->set_name("gmailMessage.job");
    line->pack_start(*makeSymbol("briefcase", 10), false, false);
    line->pack_start(*cardLabel(makeLabel(*job, AppTheme::body(9, FontWeight::medium), "muted-ink"), "gmailMessage.jobTitle"),
                     false, false);
    pack_start(*line, false, false);
  }
  if (const auto action = text::nilIfBlank(std::string_view(message.action))) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 7);
    box->set_name("gmailMessage.actionBox");
    addStyleClass(*box, "gmail-action");
    auto* bolt = makeSymbol("bolt.fill", 9);
    addStyleClass(*bolt, "amber-text");
    bolt->set_valign(Gtk::ALIGN_START);
    box->pack_start(*bolt, false, false);
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    lines->pack_start(*panel_pieces::wrapLeading(cardLabel(makeLabel(*action, AppTheme::body(10, FontWeight::semibold), "ink"),
                                        "gmailMessage.action")),
                      false, false);
    if (const auto due = text::nilIfBlank(message.actionDue)) {
      lines->pack_start(*cardLabel(makeLabel("Due " + inbox_rules::shownTime(*due), AppTheme::body(8), "muted-ink"), "gmailMessage.due"), false,
                        false);
    }
    box->pack_start(*lines, true, true);
    pack_start(*box, false, false);
  }
  if (inbox_rules::showsFullText(message, expanded)) {
    auto* rule = makeHairline();
    rule->set_name("gmailMessage.hairline");
    pack_start(*rule, false, false);
    auto* body = panel_pieces::wrapLeading(cardLabel(makeLabel(message.body, AppTheme::body(10), "ink"), "gmailMessage.body"));
    body->set_selectable(true);
    pack_start(*body, false, false);
  }
  toggle_.set_name("gmailMessage.toggle");
  addStyleClass(toggle_, "plain-button");
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
  content->pack_start(*cardLabel(makeLabel(expanded ? "Show less" : "Read message", AppTheme::body(9, FontWeight::semibold),
                                         "ink"),
                               "gmailMessage.toggle.label"),
                      false, false);
  content->pack_start(*makeSymbol(expanded ? "chevron.up" : "chevron.down", 10), false, false);
  toggle_.add(*content);
  toggle_.set_halign(Gtk::ALIGN_START);
  toggle_.signal_clicked().connect(std::move(toggle));
  pack_start(toggle_, false, false);
  show_all();
}

}  // namespace tavix
