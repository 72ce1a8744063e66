#include "ui/account/onboarding_view.h"

#include "ui/account/application_checkbox_settings.h"

#include <filesystem>

#include "cloud/hosted_account_model.h"
#include "model/wire_context.h"
#include "platform/async/spawn.h"
#include "ui/theme/app_theme.h"

namespace tavix {
namespace {

// A wrapping label that asks for no width of its own: it takes the width of its column and wraps
// in it, instead of widening the column to its whole text.
Gtk::Label* wrapInColumn(Gtk::Label* label) {
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_max_width_chars(1);
  return label;
}

Gtk::Box* makeSpacer(Gtk::Orientation orientation) {
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  (orientation == Gtk::ORIENTATION_HORIZONTAL ? spacer->property_hexpand() : spacer->property_vexpand()) = true;
  return spacer;
}

Gtk::Box* makeSymbolLabel(const std::string& symbol, const std::string& text, const ThemeFont& font,
                          const char* colourClass, int pixelSize = 12) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* image = makeSymbol(symbol, pixelSize);
  if (colourClass) image->get_style_context()->add_class(colourClass);
  row->pack_start(*image, false, false);
  auto* label = makeLabel(text, font, colourClass);
  row->pack_start(*label, false, false);
  return row;
}

}  // namespace

ApplicantOnboardingView::ApplicantOnboardingView(HostedAccountModel& account, bool editingExistingProfile,
                                                 std::function<void()> onClose,
                                                 std::function<void()> onWorkdayCredentialSaved,
                                                 std::shared_ptr<ApplicantOnboardingFlow> flow)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      account_(account),
      editing_(editingExistingProfile),
      onClose_(std::move(onClose)),
      onWorkdayCredentialSaved_(std::move(onWorkdayCredentialSaved)),
      flow_(flow ? std::move(flow) : std::make_shared<ApplicantOnboardingFlow>()) {
  set_name("onboarding.screen");
  pack_start(*buildRail(), false, false);
  auto* rule = Gtk::make_managed<Gtk::Box>();
  rule->set_size_request(1, -1);
  addStyleClass(*rule, "hairline");
  pack_start(*rule, false, false);

  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  addStyleClass(*content, "canvas");
  content->pack_start(*buildTopBar(), false, false);
  content->pack_start(*makeHairline(), false, false);
  steps_.add(*buildEssentialsStep(), "essentials");
  steps_.add(*buildWorkStep(), "work");
  steps_.add(*buildResumeStep(), "resume");
  steps_.set_vexpand(true);
  steps_.set_hexpand(true);
  content->pack_start(steps_, true, true);
  content->pack_start(*makeHairline(), false, false);
  content->pack_start(*buildFooter(), false, false);
  pack_start(*content, true, true);

  // The fields that can carry a message: a change clears the account's error and redraws.
  for (auto* field : {fullName_, email_, country_, dateOfBirth_, pageGrowth_}) {
    field->entry().signal_changed().connect([this] { watchedFieldChanged(); });
  }
  accountChanged_ = account_.objectWillChange().connect([this] { scheduleRender(); });
  flowChanged_ = flow_->objectWillChange().connect([this] { scheduleRender(); });
  show_all();
  render();
}

ApplicantOnboardingView::~ApplicantOnboardingView() {
  *alive_ = false;
  accountChanged_.disconnect();
  flowChanged_.disconnect();
  pendingRender_.disconnect();
}

void ApplicantOnboardingView::on_map() {
  Gtk::Box::on_map();
  loadExistingValues();
}

void ApplicantOnboardingView::scheduleRender() {
  // The models announce a change before storing it: read them on the next turn.
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

// ---- Building --------------------------------------------------------------------------------

Gtk::Widget* ApplicantOnboardingView::buildRail() {
  auto* rail = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  rail->set_name("onboarding.rail");
  rail->set_size_request(300, -1);
  addStyleClass(*rail, "signal-soft");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  for (auto setter : {&Gtk::Widget::set_margin_start, &Gtk::Widget::set_margin_end, &Gtk::Widget::set_margin_top,
                      &Gtk::Widget::set_margin_bottom}) {
    (column->*setter)(32);
  }
  column->set_vexpand(true);
  rail->pack_start(*column, true, true);

  auto* brand = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 9);
  auto* tile = Gtk::make_managed<Gtk::Box>();
  addStyleClass(*tile, "brand-ink-tile");
  tile->add(*Gtk::make_managed<Gtk::Image>(AppTheme::brandMark()->scale_simple(34, 34, Gdk::INTERP_BILINEAR)));
  brand->pack_start(*tile, false, false);
  auto* wordmark = makeLabel("TAVIX", AppTheme::body(12, FontWeight::bold), "ink");
  Pango::AttrList attributes;
  auto tracking = Pango::Attribute::create_attr_letter_spacing(2 * PANGO_SCALE);
  attributes.insert(tracking);
  wordmark->set_attributes(attributes);
  wordmark->set_valign(Gtk::ALIGN_CENTER);
  brand->pack_start(*wordmark, false, false);
  brand->set_margin_bottom(54);
  column->pack_start(*brand, false, false);

  railHeading_ = makeLabel(editing_ ? "Application Context" : "Set up Application Context",
                           AppTheme::display(27, FontWeight::semibold), "ink");
  railHeading_->set_name("onboarding.railHeading");
  wrapInColumn(railHeading_);
  column->pack_start(*railHeading_, false, false);
  auto* subheading = makeLabel(editing_ ? "Keep your reusable application facts current." : "Answer once, review every time.",
                               AppTheme::body(11), "muted-ink");
  wrapInColumn(subheading);
  subheading->set_margin_top(7);
  column->pack_start(*subheading, false, false);

  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 18);
  list->set_margin_top(34);
  for (int index = 0; index < static_cast<int>(kOnboardingTitles.size()); ++index) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_name("onboarding.railStep" + std::to_string(index));
    auto* marker = Gtk::make_managed<RebuiltBox>(Gtk::ORIENTATION_HORIZONTAL);
    marker->set_size_request(26, 26);
    marker->set_valign(Gtk::ALIGN_CENTER);
    addStyleClass(*marker, "rail-marker");
    row->pack_start(*marker, false, false);
    railMarkers_.push_back(marker);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = makeLabel(kOnboardingTitles[static_cast<std::size_t>(index)], AppTheme::body(11, FontWeight::medium), "ink");
    texts->pack_start(*title, false, false);
    railTitles_.push_back(title);
    texts->pack_start(*makeLabel(kOnboardingRailDetails[static_cast<std::size_t>(index)], AppTheme::body(9), "muted-ink"),
                      false, false);
    texts->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*texts, false, false);
    list->pack_start(*row, false, false);
  }
  column->pack_start(*list, false, false);
  column->pack_start(*makeSpacer(Gtk::ORIENTATION_VERTICAL), true, true);
  column->pack_start(*makeSymbolLabel("lock.fill", "Saved to your private cloud Context",
                                      AppTheme::body(9, FontWeight::medium), "muted-ink", 11),
                     false, false);
  return rail;
}

Gtk::Widget* ApplicantOnboardingView::buildTopBar() {
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  bar->set_margin_start(44);
  bar->set_margin_end(44);
  bar->set_margin_top(26);
  bar->set_margin_bottom(26);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  title_ = makeLabel("", AppTheme::display(31, FontWeight::semibold), "ink");
  title_->set_name("onboarding.title");
  detail_ = makeLabel("", AppTheme::body(12), "muted-ink");
  detail_->set_name("onboarding.detail");
  detail_->set_line_wrap(true);
  texts->pack_start(*title_, false, false);
  texts->pack_start(*detail_, false, false);
  bar->pack_start(*texts, true, true);

  logOut_ = Gtk::make_managed<Gtk::Button>("Log out");
  logOut_->set_name("onboarding.logout");
  logOut_->set_valign(Gtk::ALIGN_CENTER);
  logOut_->set_no_show_all(true);
  logOut_->signal_clicked().connect([this] { logOut(); });
  bar->pack_start(*logOut_, false, false);

  skipOrClose_ = Gtk::make_managed<Gtk::Button>();
  auto* skipLabel = makeLabel(editing_ ? "Close" : "Skip setup", AppTheme::body(12, FontWeight::medium), "muted-ink");
  skipOrClose_->add(*skipLabel);
  skipOrClose_->set_name(editing_ ? "onboarding.close" : "onboarding.skip");
  skipOrClose_->set_valign(Gtk::ALIGN_CENTER);
  addStyleClass(*skipOrClose_, "plain-button");
  skipOrClose_->signal_clicked().connect([this] {
    if (!editing_) {
      finish(true);
    } else if (onClose_) {
      onClose_();
    }
  });
  bar->pack_start(*skipOrClose_, false, false);
  return bar;
}

// The frame of the two form steps: a vertical scroller holding a column at most 680 wide, inset 40,
// centred across the scroller.
Gtk::Box* ApplicantOnboardingView::formColumn(Gtk::Box*& column) {
  column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 18);
  column->set_size_request(680, -1);
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_margin_start(40);
  column->set_margin_end(40);
  column->set_margin_top(40);
  column->set_margin_bottom(40);
  auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  holder->pack_start(*column, false, false);
  return holder;
}

OnboardingField* ApplicantOnboardingView::makeField(const std::string& title, const std::string& prompt,
                                                    Gtk::InputPurpose purpose, const std::string& identifier) {
  return Gtk::make_managed<OnboardingField>(title, prompt, purpose, identifier);
}

OnboardingField* ApplicantOnboardingView::addField(Gtk::Box& column, const std::string& title, const std::string& prompt,
                                                   Gtk::InputPurpose purpose, const std::string& identifier) {
  auto* field = makeField(title, prompt, purpose, identifier);
  column.pack_start(*field, false, false);
  return field;
}

Gtk::Box* ApplicantOnboardingView::pair(Gtk::Widget& first, Gtk::Widget& second) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
  row->set_homogeneous(true);
  first.set_valign(Gtk::ALIGN_START);
  second.set_valign(Gtk::ALIGN_START);
  row->pack_start(first, true, true);
  row->pack_start(second, true, true);
  return row;
}

void ApplicantOnboardingView::addNote(Gtk::Box& column, const std::string& text) {
  column.pack_start(*wrapInColumn(makeLabel(text, AppTheme::body(10), "muted-ink")), false, false);
}

Gtk::Widget* ApplicantOnboardingView::buildEssentialsStep() {
  Gtk::Box* column = nullptr;
  auto* holder = formColumn(column);
  fullName_ = addField(*column, "Full name", "Name used on applications", Gtk::INPUT_PURPOSE_NAME, "onboarding.fullName");
  legalName_ = addField(*column, "Legal name (optional)", "Uses your full name above when blank", Gtk::INPUT_PURPOSE_NAME);
  dateOfBirth_ = addField(*column, "Date of birth (optional)", "YYYY-MM-DD");
  dateOfBirth_->set_name("onboarding.dateOfBirth");
  addNote(*column, "Used to calculate age questions accurately. Your birth date is excluded from AI answer prompts.");
  email_ = addField(*column, "Email", ApplicantSetupValidation::kExampleEmail, Gtk::INPUT_PURPOSE_EMAIL, "onboarding.email");
  column->pack_start(*Gtk::make_managed<ApplicationCheckboxSettings>(), false, false);
  workdayPassword_ = Gtk::make_managed<WorkdayPasswordSettings>(account_, onWorkdayCredentialSaved_);
  email_->entry().signal_changed().connect([this] { workdayPassword_->setEmail(email_->text()); });
  column->pack_start(*workdayPassword_, false, false);
  phone_ = addField(*column, "Phone", "+1 555 000 0000", Gtk::INPUT_PURPOSE_PHONE);
  city_ = makeField("City", "Austin");
  provinceState_ = makeField("State / province", "Texas");
  column->pack_start(*pair(*city_, *provinceState_), false, false);
  postalCode_ = makeField("Postal code", "78701");
  country_ = makeField("Country", "United States", Gtk::INPUT_PURPOSE_FREE_FORM, "onboarding.country");
  column->pack_start(*pair(*postalCode_, *country_), false, false);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_name("onboarding.essentialsStep");
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*holder);
  return scroller;
}

Gtk::Widget* ApplicantOnboardingView::buildWorkStep() {
  Gtk::Box* column = nullptr;
  auto* holder = formColumn(column);
  currentTitle_ = makeField("Current title", "Software Engineer");
  yearsExperience_ = makeField("Years of experience", "4", Gtk::INPUT_PURPOSE_DIGITS);
  column->pack_start(*pair(*currentTitle_, *yearsExperience_), false, false);
  educationLevel_ = makeField("Highest degree", "Master's Degree");
  school_ = makeField("School", "University name");
  column->pack_start(*pair(*educationLevel_, *school_), false, false);
  authorizedToWork_ = Gtk::make_managed<OnboardingChoice>("Authorized to work?");
  sponsorship_ = Gtk::make_managed<OnboardingChoice>("Require sponsorship?");
  column->pack_start(*pair(*authorizedToWork_, *sponsorship_), false, false);
  familyEmployed_ = Gtk::make_managed<OnboardingChoice>("Family employed by any prospective employer?");
  familyEmployed_->set_name("onboarding.familyEmployed");
  column->pack_start(*familyEmployed_, false, false);
  outsideEmployment_ = Gtk::make_managed<OnboardingChoice>("Outside employment or commitments after joining?");
  outsideEmployment_->set_name("onboarding.outsideEmployment");
  column->pack_start(*outsideEmployment_, false, false);
  addNote(*column, "A saved No is reused for equivalent questions across companies. A Yes needs the specific employer's details.");
  pageGrowth_ = addField(*column, "Résumé length (0 = one page; 1–200 = growth %)", "0", Gtk::INPUT_PURPOSE_FREE_FORM,
                         "onboarding.pageGrowth");
  addNote(*column, "Default: one page. Set a positive growth percentage only when you want a longer résumé; 50 allows a "
                   "two-page base to grow to three pages.");
  linkedIn_ = addField(*column, "LinkedIn URL", "https://www.linkedin.com/in/…", Gtk::INPUT_PURPOSE_URL);
  portfolio_ = addField(*column, "Portfolio URL", "https://example.com/…", Gtk::INPUT_PURPOSE_URL);
  addNote(*column, "Tavix will not guess eligibility or sponsorship answers. Blank answers remain under Needs you.");

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_name("onboarding.workStep");
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*holder);
  return scroller;
}

Gtk::Widget* ApplicantOnboardingView::buildResumeStep() {
  auto* step = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 24);
  step->set_name("onboarding.resumeStep");
  step->set_halign(Gtk::ALIGN_CENTER);
  step->set_valign(Gtk::ALIGN_CENTER);
  for (auto setter : {&Gtk::Widget::set_margin_start, &Gtk::Widget::set_margin_end, &Gtk::Widget::set_margin_top,
                      &Gtk::Widget::set_margin_bottom}) {
    (step->*setter)(40);
  }
  resumeCard_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 13);
  resumeCard_->set_name("onboarding.resumeCard");
  addStyleClass(*resumeCard_, "resume-card");
  resumeCard_->set_size_request(680, -1);
  resumeSymbol_ = Gtk::make_managed<Gtk::Image>();
  resumeSymbol_->set_pixel_size(38);
  resumeSymbol_->set_margin_top(46);
  resumeCard_->pack_start(*resumeSymbol_, false, false);
  resumeTitle_ = makeLabel("", AppTheme::display(25, FontWeight::semibold), "ink");
  resumeTitle_->set_name("onboarding.resumeTitle");
  resumeTitle_->set_xalign(0.5);
  resumeCard_->pack_start(*resumeTitle_, false, false);
  resumeText_ = makeLabel("", AppTheme::body(11), "muted-ink");
  resumeText_->set_xalign(0.5);
  resumeText_->set_justify(Gtk::JUSTIFY_CENTER);
  resumeText_->set_line_wrap(true);
  resumeText_->set_max_width_chars(62);
  resumeText_->set_margin_start(46);
  resumeText_->set_margin_end(46);
  resumeCard_->pack_start(*resumeText_, false, false);
  resumeFile_ = makeLabel("", AppTheme::body(11, FontWeight::semibold), "ink");
  resumeFile_->set_name("onboarding.resumeFile");
  resumeFile_->set_xalign(0.5);
  resumeFile_->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  resumeFile_->set_max_width_chars(62);
  resumeFile_->set_no_show_all(true);
  resumeCard_->pack_start(*resumeFile_, false, false);
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  buttons->set_halign(Gtk::ALIGN_CENTER);
  buttons->set_margin_bottom(46);
  resumeButton_ = makeOnboardingButton("Choose PDF or DOCX", OnboardingButtonStyle::secondary, "onboarding.resumeUpload");
  resumeButton_->signal_clicked().connect([this] { importResume(); });
  buttons->pack_start(*resumeButton_, false, false);
  resumeCard_->pack_start(*buttons, false, false);
  step->pack_start(*resumeCard_, false, false);

  resumeBusy_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  resumeBusy_->set_halign(Gtk::ALIGN_CENTER);
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->start();
  resumeBusy_->pack_start(*spinner, false, false);
  resumeBusy_->pack_start(*makeLabel("Preparing your formatted résumé…", AppTheme::body(11), "muted-ink"), false, false);
  resumeBusy_->set_no_show_all(true);
  for (auto* child : resumeBusy_->get_children()) child->show();
  step->pack_start(*resumeBusy_, false, false);
  resumeShield_ = makeSymbolLabel("checkmark.shield.fill", "Your original upload remains saved separately from tailored copies.",
                                  AppTheme::body(10, FontWeight::medium), "muted-ink");
  resumeShield_->set_name("onboarding.resumeShield");
  resumeShield_->set_halign(Gtk::ALIGN_CENTER);
  resumeShield_->set_no_show_all(true);
  for (auto* child : resumeShield_->get_children()) child->show();
  step->pack_start(*resumeShield_, false, false);
  return step;
}

Gtk::Widget* ApplicantOnboardingView::buildFooter() {
  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  footer->set_name("onboarding.footer");
  footer->set_margin_start(40);
  footer->set_margin_end(40);
  footer->set_margin_top(16);
  footer->set_margin_bottom(16);
  feedbackRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* symbol = makeSymbol("exclamationmark.circle.fill", 13);
  symbol->get_style_context()->add_class(kOnboardingErrorText);
  symbol->set_valign(Gtk::ALIGN_START);
  feedbackRow_->pack_start(*symbol, false, false);
  feedback_ = makeLabel("", AppTheme::body(11, FontWeight::medium), kOnboardingErrorText);
  feedback_->set_name("onboarding.error");
  feedback_->set_line_wrap(true);
  feedbackRow_->pack_start(*feedback_, true, true);
  feedbackRow_->set_no_show_all(true);
  for (auto* child : feedbackRow_->get_children()) child->show();
  footer->pack_start(*feedbackRow_, false, false);

  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  back_ = makeOnboardingButton("Back", OnboardingButtonStyle::secondary);
  back_->set_name("onboarding.back");
  back_->set_valign(Gtk::ALIGN_CENTER);
  back_->set_no_show_all(true);
  back_->signal_clicked().connect([this] { flow_->back(account_); });
  row->pack_start(*back_, false, false);
  row->pack_start(*makeSpacer(Gtk::ORIENTATION_HORIZONTAL), true, true);
  counter_ = makeLabel("", AppTheme::body(10, FontWeight::medium), "muted-ink");
  counter_->set_name("onboarding.counter");
  row->pack_start(*counter_, false, false);
  row->pack_start(*makeSpacer(Gtk::ORIENTATION_HORIZONTAL), true, true);
  continue_ = makeOnboardingButton("Save and continue", OnboardingButtonStyle::primary, "onboarding.continue");
  continue_->set_no_show_all(true);
  continue_->signal_clicked().connect([this] { saveAndContinue(); });
  row->pack_start(*continue_, false, false);
  finish_ = makeOnboardingButton(editing_ ? "Save and close" : "Open my workspace", OnboardingButtonStyle::primary,
                                 "onboarding.finish");
  finish_->set_no_show_all(true);
  finish_->signal_clicked().connect([this] { finish(false); });
  row->pack_start(*finish_, false, false);
  footer->pack_start(*row, false, false);
  return footer;
}

// ---- State -----------------------------------------------------------------------------------

void ApplicantOnboardingView::loadExistingValues() {
  if (loaded_) return;
  loaded_ = true;
  const OnboardingProfile profile =
      OnboardingProfile::loaded(account_.onboardingContext.get().get());
  loading_ = true;
  const std::pair<OnboardingField*, const std::string*> fields[] = {
      {fullName_, &profile.fullName},         {legalName_, &profile.legalName},
      {dateOfBirth_, &profile.dateOfBirth},   {email_, &profile.email},
      {phone_, &profile.phone},               {city_, &profile.city},
      {provinceState_, &profile.provinceState}, {postalCode_, &profile.postalCode},
      {country_, &profile.country},           {currentTitle_, &profile.currentTitle},
      {yearsExperience_, &profile.yearsExperience}, {educationLevel_, &profile.educationLevel},
      {school_, &profile.school},             {pageGrowth_, &profile.pageGrowth},
      {linkedIn_, &profile.linkedIn},         {portfolio_, &profile.portfolio}};
  for (const auto& [field, value] : fields) field->setText(*value);
  authorizedToWork_->setSelection(profile.authorizedToWork);
  sponsorship_->setSelection(profile.sponsorship);
  familyEmployed_->setSelection(profile.familyEmployed);
  outsideEmployment_->setSelection(profile.outsideEmployment);
  loading_ = false;
  render();
}

OnboardingProfile ApplicantOnboardingView::profile() const {
  OnboardingProfile values;
  values.fullName = fullName_->text();
  values.legalName = legalName_->text();
  values.dateOfBirth = dateOfBirth_->text();
  values.email = email_->text();
  values.phone = phone_->text();
  values.city = city_->text();
  values.provinceState = provinceState_->text();
  values.postalCode = postalCode_->text();
  values.country = country_->text();
  values.currentTitle = currentTitle_->text();
  values.yearsExperience = yearsExperience_->text();
  values.educationLevel = educationLevel_->text();
  values.school = school_->text();
  values.pageGrowth = pageGrowth_->text();
  values.linkedIn = linkedIn_->text();
  values.portfolio = portfolio_->text();
  values.authorizedToWork = authorizedToWork_->selection();
  values.sponsorship = sponsorship_->selection();
  values.familyEmployed = familyEmployed_->selection();
  values.outsideEmployment = outsideEmployment_->selection();
  return values;
}

ProfileFieldRecords ApplicantOnboardingView::essentialFields() const {
  const OnboardingProfile values = profile();
  return values.essentialFields(applicantTimeZone(currentTimeZoneIdentifier(), values.provinceState, values.country));
}

ProfileFieldRecords ApplicantOnboardingView::workFields() const { return profile().workFields(); }

std::optional<std::string> ApplicantOnboardingView::fieldError(const std::string& key) const {
  const auto errors = ApplicantSetupValidation::errors(flow_->step.get(), fieldValues(essentialFields(), workFields()));
  return onboardingFieldError(flow_->attemptedContinue.get(), errors, key);
}

void ApplicantOnboardingView::watchedFieldChanged() {
  if (loading_) return;
  account_.clearOnboardingError();
  render();
}

// ---- Actions ---------------------------------------------------------------------------------

void ApplicantOnboardingView::saveAndContinue() {
  // The task belongs to no view: it runs to its end even if the view goes away meanwhile.
  spawn([](std::shared_ptr<ApplicantOnboardingFlow> flow, HostedAccountModel& account, ProfileFieldRecords essentials,
           ProfileFieldRecords work) -> Task<void> {
    co_await flow->continueSetup(account, std::move(essentials), std::move(work));
  }(flow_, account_, essentialFields(), workFields()));
}

void ApplicantOnboardingView::finish(bool skip) {
  spawn([](std::shared_ptr<ApplicantOnboardingFlow> flow, HostedAccountModel& account, bool editing, bool skip,
           ProfileFieldRecords essentials, ProfileFieldRecords work, std::function<void()> onClose,
           std::shared_ptr<bool> alive) -> Task<void> {
    const bool saved = co_await flow->finish(account, editing, skip, std::move(essentials), std::move(work));
    if (saved && *alive && onClose) onClose();
  }(flow_, account_, editing_, skip, essentialFields(), workFields(), onClose_, alive_));
}

void ApplicantOnboardingView::importResume() {
  flow_->completionError = std::nullopt;
  // The panel is shown over this view's window; the upload then belongs to the account object.
  spawn([](ApplicantOnboardingView& view, std::shared_ptr<bool> alive, HostedAccountModel& account,
           ResumeFileChooser chooseFile) -> Task<void> {
    const std::optional<std::string> file = co_await chooseFile(view);
    if (!file) co_return;  // cancelled
    // The step names the picked file while it uploads and once it is ready.
    if (*alive) {
      view.pickedFile_ = std::filesystem::path(*file).filename().string();
      view.render();
    }
    (void)co_await account.importResume(*file);
  }(*this, alive_, account_, chooseFile_));
}

void ApplicantOnboardingView::logOut() {
  if (editing_ && onClose_) onClose_();
  (void)account_.disconnect();
}

// ---- Drawing ---------------------------------------------------------------------------------

void ApplicantOnboardingView::render() {
  const int step = std::clamp(flow_->step.get(), 0, 2);
  const bool busy = account_.busy.get();
  const bool ready = account_.resumeSourceReady.get();
  const bool attempted = flow_->attemptedContinue.get();

  title_->set_text(kOnboardingTitles[static_cast<std::size_t>(step)]);
  detail_->set_text(kOnboardingDetails[static_cast<std::size_t>(step)]);
  steps_.set_visible_child(step == 0 ? "essentials" : step == 1 ? "work" : "resume");

  for (int index = 0; index < static_cast<int>(railMarkers_.size()); ++index) {
    const RailRowState state = railRowState(index, step);
    RebuiltBox& marker = *railMarkers_[static_cast<std::size_t>(index)];
    marker.clear();
    setStyleClass(marker, "done", state == RailRowState::done);
    setStyleClass(marker, "current", state == RailRowState::current);
    setStyleClass(marker, "later", state == RailRowState::later);
    Gtk::Widget* mark = nullptr;
    if (state == RailRowState::done) {
      auto* image = Gtk::make_managed<Gtk::Image>();
      image->set_from_icon_name(AppTheme::symbol("checkmark"), Gtk::ICON_SIZE_MENU);
      image->set_pixel_size(11);
      mark = image;
    } else {
      mark = makeLabel(std::to_string(index + 1), AppTheme::body(9, FontWeight::bold),
                       state == RailRowState::current ? "white-text" : "muted-ink");
    }
    mark->set_halign(Gtk::ALIGN_CENTER);
    mark->set_valign(Gtk::ALIGN_CENTER);
    marker.append(mark, true, true);
    mark->show();
    Gtk::Label& title = *railTitles_[static_cast<std::size_t>(index)];
    auto style = title.get_style_context();
    style->remove_class(AppTheme::fontClass(AppTheme::body(11, FontWeight::bold)));
    style->remove_class(AppTheme::fontClass(AppTheme::body(11, FontWeight::medium)));
    style->add_class(AppTheme::fontClass(AppTheme::body(11, state == RailRowState::current ? FontWeight::bold
                                                                                              : FontWeight::medium)));
  }

  logOut_->set_visible(account_.connected.get());
  logOut_->set_sensitive(!busy);
  skipOrClose_->set_sensitive(!busy);

  // Validation messages under the fields, once the user tried to continue.
  const std::pair<OnboardingField*, const char*> validated[] = {{fullName_, "personal.full_name"},
                                                                 {email_, "personal.email"},
                                                                 {dateOfBirth_, "personal.date_of_birth"},
                                                                 {country_, "personal.country"},
                                                                 {pageGrowth_, "tailoring.page_growth_percent"}};
  for (const auto& [field, key] : validated) field->setError(fieldError(key));

  // The résumé step.
  setStyleClass(*resumeCard_, "ready", ready);
  resumeSymbol_->set_from_icon_name(AppTheme::symbol(ready ? "checkmark.circle.fill" : "doc.badge.plus"),
                                    Gtk::ICON_SIZE_DIALOG);
  resumeSymbol_->set_pixel_size(38);
  setStyleClass(*resumeSymbol_, "signal-text", ready);
  setStyleClass(*resumeSymbol_, "ink", !ready);
  resumeTitle_->set_text(ready ? "Résumé ready for tailoring" : "Upload your résumé");
  resumeText_->set_text(ready ? "Your uploaded content is saved in the résumé format."
                              : "Choose a PDF or DOCX. Tavix preserves your facts, skills, and achievements in the "
                                "résumé format.");
  resumeFile_->set_text(pickedFile_.value_or(""));
  resumeFile_->set_visible(pickedFile_ && (busy || ready));
  static_cast<Gtk::Label*>(resumeButton_->get_child())->set_text(ready ? "Replace résumé" : "Choose PDF or DOCX");
  resumeButton_->set_sensitive(!busy);
  resumeBusy_->set_visible(busy);
  resumeShield_->set_visible(ready);

  // The footer.
  const auto errors = ApplicantSetupValidation::errors(step, fieldValues(essentialFields(), workFields()));
  const auto message = onboardingFeedback(attempted, errors, account_.errorMessage.get(), flow_->completionError.get());
  feedbackRow_->set_visible(message.has_value());
  feedback_->set_text(message.value_or(""));
  back_->set_visible(step > 0);
  back_->set_sensitive(!busy);
  counter_->set_text(onboardingStepCounter(step, busy));
  continue_->set_visible(step <= 1);
  finish_->set_visible(step > 1);
  continue_->set_sensitive(!busy);
  finish_->set_sensitive(!busy);
}

}  // namespace tavix
