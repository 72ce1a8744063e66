#include "ui/context/workday_context_card.h"

#include "browser/browser_model.h"
#include "browser/prompts/browser_prompts.h"
#include "platform/text/text.h"
#include "ui/copilot/panel_pieces.h"
#include "ui/theme/answer_review_theme.h"
#include "ui/theme/app_theme.h"
#include "vault/workday_credential.h"

namespace tavix {

namespace {

constexpr std::string_view kSecureScheme = "https://";

Gtk::Label* mutedNote(const std::string& text) {
  return panel_pieces::wrapLeading(makeLabel(text, AppTheme::body(10), "muted-ink"));
}

// A button that draws only its label, in body 10.
void styleTextButton(Gtk::Button& button, const std::string& title, const std::string& name) {
  button.set_name(name);
  button.add(*makeLabel(title, AppTheme::body(10)));
  button.get_child()->show();
}

// The site as a row shows it: every "https://" taken out.
std::string shownSite(std::string site) {
  for (auto at = site.find(kSecureScheme); at != std::string::npos; at = site.find(kSecureScheme)) {
    site.erase(at, kSecureScheme.size());
  }
  return site;
}

}  // namespace

WorkdayContextCard::WorkdayContextCard(std::shared_ptr<BrowserModel> browser, std::string profileEmail)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), browser_(std::move(browser)), profileEmail_(std::move(profileEmail)) {
  set_name("contextWorkday");
  get_style_context()->add_class("context-workday-card");

  auto* title = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  title->pack_start(*makeSymbol("lock.shield", 12), false, false);
  title->pack_start(*makeLabel("WORKDAY SIGN-IN", AppTheme::body(9, FontWeight::bold), "ink"), false, false);
  pack_start(*title, false, false);
  pack_start(*mutedNote("Save one email and password for all Workday employers. Auto Apply reuses them for sign-in "
                        "and account creation."),
             false, false);

  email_.set_name("context.workday.email");
  email_.set_placeholder_text("Workday email");
  email_.get_accessible()->set_name("Workday email");
  email_.set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
  email_.signal_changed().connect([this] { scheduleRender(); });
  password_.set_name("context.workday.password");
  password_.set_visibility(false);
  password_.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  password_.get_accessible()->set_name("Workday password");
  password_.signal_changed().connect([this] { scheduleRender(); });
  auto* formButtons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  styleTextButton(save_, "Save for all Workday employers", "context.workday.save");
  save_.signal_clicked().connect([this] { save(); });
  styleTextButton(cancel_, "Cancel", "context.workday.cancel");
  cancel_.signal_clicked().connect([this] { cancel(); });
  formButtons->pack_start(save_, false, false);
  formButtons->pack_start(cancel_, false, false);
  form_.pack_start(email_, false, false);
  form_.pack_start(password_, false, false);
  form_.pack_start(*formButtons, false, false);
  pack_start(form_, false, false);

  savedEmail_.set_name("context.workday.savedEmail");
  savedEmail_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(11)));
  savedEmail_.set_selectable(true);
  savedEmail_.set_xalign(0);
  auto* summaryButtons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  summaryButtons->pack_start(*makeLabel("Password saved in Tavix", AppTheme::body(10), "muted-ink"), false, false);
  styleTextButton(edit_, "Edit", "context.workday.edit");
  edit_.signal_clicked().connect([this] { edit(); });
  styleTextButton(forget_, "Forget", "context.workday.forget");
  forget_.signal_clicked().connect([this] { forgetShared(); });
  summaryButtons->pack_end(forget_, false, false);
  summaryButtons->pack_end(edit_, false, false);
  summary_.pack_start(savedEmail_, false, false);
  summary_.pack_start(*summaryButtons, false, false);
  pack_start(summary_, false, false);

  pack_start(*mutedNote("Passwords stay in Tavix’s encrypted local storage. Employer account terms and verification "
                        "may still need your attention."),
             false, false);
  sites_.set_name("context.workday.sites");
  pack_start(sites_, false, false);
  message_.set_name("context.workday.message");
  message_.get_style_context()->add_class(AppTheme::fontClass(AppTheme::body(10)));
  message_.get_style_context()->add_class("coral-text");
  panel_pieces::wrapLeading(&message_);
  pack_start(message_, false, false);

  // Shown once here; render() decides which parts show from then on (the panel keeps its own
  // show_all() out of the card).
  show_all();
  browserChanged_ = browser_->objectWillChange().connect([this] { scheduleRender(); });
  signal_map().connect([this] { appear(); });
  // Whatever was typed as the password does not outlive the card's time on screen.
  signal_unmap().connect([this] { password_.set_text(""); });
  render();
}

WorkdayContextCard::~WorkdayContextCard() {
  pendingRender_.disconnect();
  browserChanged_.disconnect();
}

void WorkdayContextCard::appear() {
  auto& prompts = browser_->prompts();
  prompts.refreshWorkdaySignIns();
  email_.set_text(prompts.sharedWorkdayEmail.get().value_or(profileEmail_));
  render();
}

bool WorkdayContextCard::showsForm() const { return editing_ || !browser_->prompts().sharedWorkdayEmail.get(); }

void WorkdayContextCard::save() {
  auto& prompts = browser_->prompts();
  std::string password = password_.get_text();
  if (password.empty()) {
    if (auto saved = prompts.sharedWorkdayCredential()) password = std::move(saved->password);
  }
  const WorkdayCredential credential{text::trimWhitespaceAndNewlines(std::string(email_.get_text())), std::move(password)};
  if (!prompts.saveSharedWorkdaySignIn(credential)) return;
  password_.set_text("");
  editing_ = false;
  render();
}

void WorkdayContextCard::edit() {
  email_.set_text(browser_->prompts().sharedWorkdayEmail.get().value_or(""));
  editing_ = true;
  render();
}

void WorkdayContextCard::cancel() {
  password_.set_text("");
  editing_ = false;
  render();
}

void WorkdayContextCard::forgetShared() {
  browser_->prompts().forgetSharedWorkdaySignIn();
  password_.set_text("");
  render();
}

void WorkdayContextCard::forgetSite(const std::string& site) {
  browser_->prompts().forgetWorkdaySignIn(site);
  render();
}

std::vector<std::string> WorkdayContextCard::shownSites() const {
  std::vector<std::string> shown;
  for (const auto& site : rowsShown_) shown.push_back(shownSite(site));
  return shown;
}

void WorkdayContextCard::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void WorkdayContextCard::render() {
  pendingRender_.disconnect();
  const auto& prompts = browser_->prompts();
  const auto& shared = prompts.sharedWorkdayEmail.get();
  const bool saved = shared.has_value();
  const bool form = showsForm();
  form_.set_visible(form);
  summary_.set_visible(!form);
  password_.set_placeholder_text(saved ? "Saved password • type to replace" : "Workday password");
  cancel_.set_visible(editing_ && saved);
  save_.set_sensitive(!text::isBlank(std::string(email_.get_text())) && (!password_.get_text().empty() || saved));
  if (shared) savedEmail_.set_text(*shared);

  const auto& sites = prompts.savedWorkdaySites.get();
  if (!rowsBuilt_ || sites != rowsShown_) {
    rowsBuilt_ = true;
    rowsShown_ = sites;
    sites_.clear();
    for (const auto& site : sites) {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      row->set_name("context.workday.site");
      auto* label = makeLabel(shownSite(site), AppTheme::body(10));
      label->set_xalign(0);
      label->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
      row->pack_start(*label, true, true);
      auto* forget = Gtk::make_managed<Gtk::Button>();
      styleTextButton(*forget, "Forget", "context.workday.site.forget");
      forget->get_accessible()->set_name("Forget " + shownSite(site));
      forget->signal_clicked().connect([this, site] { forgetSite(site); });
      row->pack_end(*forget, false, false);
      sites_.append(row);
    }
    sites_.show_all();
  }

  const auto& message = prompts.workdayCredentialMessage.get();
  message_.set_visible(message.has_value());
  if (message) message_.set_text(*message);
}

}  // namespace tavix
