/*
 * Lists what tailoring changed in a résumé as cards with the old text above the new. The
 * constructor does all the work: it shows a single note when there is nothing to list, and
 * otherwise a summary, then the experience cards, then the skill cards. The view keeps no data and
 * has no update path here, so different changes need a new view. The helpers above it build the
 * managed widgets that the cards are made of.
 */
#include "ui/resume/tailoring_changes_view.h"

#include "resume/resume_sheet_rules.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {

Gtk::Label* wrappedChangeLabel(const std::string& text, const ThemeFont& font, const char* colour) {
  auto* label = makeLabel(text, font, colour);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // With a natural width of one character the label can't widen its parent; hexpand then gives it
  // the room there is, and the text wraps to that.
  label->set_max_width_chars(1);
  label->set_hexpand(true);
  label->set_xalign(0);
  return label;
}

// One line of a card: the plus or minus symbol, the caption and the text.
Gtk::Widget* diffRow(const char* caption, const std::string& text, bool isAfter) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  row->set_name(isAfter ? "resume.changes.after" : "resume.changes.before");
  const char* colour = isAfter ? "signal-text" : "muted-ink";
  auto* symbol = makeSymbol(isAfter ? "plus.circle.fill" : "minus.circle", 10);
  symbol->set_valign(Gtk::ALIGN_START);
  symbol->set_margin_top(1);
  addStyleClass(*symbol, isAfter ? "signal-text" : "muted-ink");
  row->pack_start(*symbol, false, false);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* label = makeLabel(caption, AppTheme::body(7, FontWeight::bold), colour);
  addStyleClass(*label, trackingClass(0.7));
  label->set_halign(Gtk::ALIGN_START);
  column->pack_start(*label, false, false);
  auto* body = wrappedChangeLabel(text, AppTheme::body(9), "ink");
  // Lets the user mark and copy the text of either version.
  body->set_selectable(true);
  column->pack_start(*body, false, false);
  row->pack_start(*column, true, true);
  return row;
}

Gtk::Box* changeCard() {
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  card->set_name("resume.changes.card");
  addStyleClass(*card, "resume-change-card");
  card->set_border_width(9);
  return card;
}

// Puts the separator before each name but the first: C++, Go and SQL become "C++ · Go · SQL", and
// an empty list gives an empty text.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : " · ") + name;
  return text;
}

}  // namespace

TailoringChangesView::TailoringChangesView(const std::optional<TailoringChanges>& changes)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
  set_name("resume.changes");
  // Absent changes and a total of zero are treated alike, and this branch returns early, so it
  // needs its own show_all().
  if (!changes || changes->totalCount() <= 0) {
    auto* note = wrappedChangeLabel(resume_rules::kOlderResumeNote, AppTheme::body(9), "muted-ink");
    note->set_name("resume.changes.note");
    auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    addStyleClass(*frame, "resume-change-note");
    frame->set_border_width(9);
    frame->pack_start(*note, false, false);
    pack_start(*frame, false, false);
    show_all();
    return;
  }
  auto* summary = wrappedChangeLabel(resume_rules::changesSummary(*changes), AppTheme::body(9, FontWeight::semibold),
                                     "muted-ink");
  summary->set_name("resume.changes.summary");
  pack_start(*summary, false, false);
  for (const auto& change : changes->experienceChanges) {
    auto* card = changeCard();
    auto* heading = wrappedChangeLabel(resume_rules::changeHeading(change),
                                       AppTheme::body(9, FontWeight::bold), "ink");
    heading->set_name("resume.changes.heading");
    card->pack_start(*heading, false, false);
    // The rules decide which sides are worth showing, so a card may hold one row instead of two.
    const auto rows = resume_rules::experienceRows(change);
    if (rows.before) card->pack_start(*diffRow("BEFORE", change.original, false), false, false);
    if (rows.after) card->pack_start(*diffRow("AFTER", change.tailored, true), false, false);
    pack_start(*card, false, false);
  }
  for (const auto& change : changes->technicalSkillChanges) {
    auto* card = changeCard();
    auto* heading = wrappedChangeLabel(change.category + " skills", AppTheme::body(9, FontWeight::bold), nullptr);
    heading->set_name("resume.changes.heading");
    card->pack_start(*heading, false, false);
    // Unlike experience cards, skill cards show both rows without a check, since the point is to
    // compare the order of the names.
    card->pack_start(*diffRow("BEFORE", joined(change.originalOrder), false), false, false);
    card->pack_start(*diffRow("AFTER", joined(change.tailoredOrder), true), false, false);
    pack_start(*card, false, false);
  }
  show_all();
}

}  // namespace tavix
