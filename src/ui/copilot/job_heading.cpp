#include "ui/copilot/job_heading.h"

#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"
#include "ui/copilot/copilot_rules.h"

namespace tavix {

namespace {

// A label that wraps onto as many lines as it needs inside the column.
Gtk::Label* wrapping(Gtk::Label* label) {
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_max_width_chars(1);
  label->set_hexpand(true);
  return label;
}

}  // namespace

JobHeading::JobHeading(const Job& job, bool loading) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 9) {
  set_name("jobHeading");

  auto* stateRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* pill = makeSignalPill(job.displayState());
  pill->set_name("jobHeading.state");
  if (job.state == std::optional<std::string>("needs_human")) pill->get_style_context()->add_class("amber-pill");
  stateRow->pack_start(*pill, false, false);
  if (loading) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("jobHeading.loading");
    spinner->set_size_request(14, 14);
    spinner->start();
    stateRow->pack_end(*spinner, false, false);
  }
  pack_start(*stateRow, false, false);

  auto* title = wrapping(makeLabel(job.displayTitle(), AppTheme::display(25, FontWeight::semibold), "ink"));
  title->set_name("jobHeading.title");
  pack_start(*title, false, false);

  auto* company = wrapping(makeLabel(job.company + "  /  " + job.displayLocation(),
                                     AppTheme::body(11, FontWeight::medium), "muted-ink"));
  company->set_name("jobHeading.company");
  pack_start(*company, false, false);

  if (const auto fit = job.experienceFitLabel()) {
    const bool below = job.experienceFit == std::optional<std::string>("below_minimum");
    const char* colour = below ? "coral-text" : "muted-ink";
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
    line->set_name("experience-fit");
    auto* symbol = makeSymbol(below ? "xmark.circle.fill" : "checkmark.circle.fill", 10);
    symbol->set_name("experience-fit.symbol");
    symbol->get_style_context()->add_class(colour);
    symbol->set_valign(Gtk::ALIGN_START);
    auto* text = wrapping(makeLabel(*fit, AppTheme::body(9, FontWeight::semibold), colour));
    text->set_name("experience-fit.text");
    line->pack_start(*symbol, false, false);
    line->pack_start(*text, true, true);
    line->get_accessible()->set_name(*fit);
    pack_start(*line, false, false);
  }

  if (const auto score = job.effectiveFitScore()) {
    auto* signal = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 9);
    signal->set_name("jobHeading.fitSignal");
    signal->set_margin_top(3);
    auto* number = makeLabel(fitSignalScore(*score), AppTheme::display(30, FontWeight::semibold), "ink");
    number->set_name("jobHeading.fitScore");
    auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    words->set_valign(Gtk::ALIGN_CENTER);
    auto* eyebrow = makeLabel("FIT SIGNAL", AppTheme::body(8, FontWeight::bold), "ink");
    eyebrow->get_style_context()->add_class(trackingClass(1.2));
    auto* grade = makeLabel(fitGrade(*score), AppTheme::body(10), "muted-ink");
    grade->set_name("jobHeading.fitGrade");
    words->pack_start(*eyebrow, false, false);
    words->pack_start(*grade, false, false);
    signal->pack_start(*number, false, false);
    signal->pack_start(*words, false, false);
    pack_start(*signal, false, false);
  }
  show_all();
}

PolicyCard::PolicyCard(const PolicyMode& policy) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10) {
  const bool guided = policy.isGuided();
  set_name("policyCard");
  get_style_context()->add_class("policy-card");
  get_style_context()->add_class(guided ? "guided" : "manual");
  auto* icon = makeSymbol(guided ? "hand.raised.fill" : "person.crop.circle.badge.checkmark", 13);
  icon->set_name("policyCard.icon");
  icon->get_style_context()->add_class(guided ? "ink" : "coral-text");
  icon->set_valign(Gtk::ALIGN_START);
  pack_start(*icon, false, false);
  auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
  auto* title = makeLabel(guided ? "GUIDED ASSISTANCE" : "MANUAL MODE", AppTheme::body(9, FontWeight::bold), "ink");
  title->set_name("policyCard.title");
  title->get_style_context()->add_class(trackingClass(1.0));
  auto* reason = wrapping(makeLabel(policy.reason, AppTheme::body(10), "muted-ink"));
  reason->set_name("policyCard.reason");
  lines->pack_start(*title, false, false);
  lines->pack_start(*reason, false, false);
  pack_start(*lines, true, true);
  show_all();
}

}  // namespace tavix
