/*
 * Shows one browser tab: a navigation bar, a notice line and a page area whose web view lies under
 * several overlays. The widgets are built once in the constructor, and render then copies the
 * model's state into them, at most once per idle turn for model changes. Buttons call the model
 * directly, while addresses from the field or the job-site menu pass through navigateAsTyped,
 * which compares the state before and after to decide on a notice. That notice belongs to the view
 * rather than the model, so code that changes it calls render itself. Commands from outside run
 * only after commandReadiness has found the tab's window able to take them.
 */
#include "ui/browser_column/browser_column_content.h"

#include <algorithm>

#include "browser/browser_model.h"
#include "sites/url_rules.h"
#include "browser/form/application_form.h"
#include "browser/browser_surface.h"
#include "browser/preparation_state.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {

// Side in pixels of the square buttons in the navigation bar, the job-site button included.
constexpr int kControlSize = 28;


}  // namespace

// Built on the first call and shared from then on, so the returned reference stays valid while the
// program runs. The order is the menu's order, and a title also becomes part of its item's widget
// name, so changing one changes both.
const std::vector<JobSiteStartPage>& jobSiteStartPages() {
  static const std::vector<JobSiteStartPage> pages = {
      {"LinkedIn Jobs", "https://www.linkedin.com/jobs/"},
      {"Indeed", "https://www.indeed.com/"},
      {"Dice", "https://www.dice.com/dashboard/login"},
      {"", ""},
      {"Workday", "https://www.workday.com/"},
      {"Greenhouse", "https://www.greenhouse.com/"},
      {"Ashby", "https://www.ashbyhq.com/"},
  };
  return pages;
}

const char* addressSecuritySymbol(std::string_view address) {
  // Judges the text alone, so a half-typed "https:/" still shows the globe. substr accepts an
  // address shorter than eight characters and returns what there is.
  return address.substr(0, 8) == "https://" ? "lock.fill" : "globe";
}

// Both ends are excluded: while loading, 0.4 shows the bar, but 0 and 1 do not. Once loading
// stops, no value does.
bool showsLoadProgress(double progress, bool isLoading) { return isLoading && progress > 0 && progress < 1; }

Gtk::Widget* makeBrowserEmptyState() {
  auto* layer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  layer->set_name("browser.emptyState");
  addStyleClass(*layer, "paper");
  auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 18);
  stack->set_halign(Gtk::ALIGN_CENTER);
  stack->set_valign(Gtk::ALIGN_CENTER);

  auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  tile->set_name("browser.emptyState.logo");
  addStyleClass(*tile, "brand-tile");
  tile->set_size_request(70, 70);
  tile->set_halign(Gtk::ALIGN_CENTER);
  if (auto mark = AppTheme::brandMark()) {
    // Fits the mark into 40 by 40 and keeps its proportions: 200 by 100 gives min(0.2, 0.4) = 0.2,
    // hence 40 by 20. A smaller mark is enlarged by the same rule. The lower limit of 1 keeps a
    // very flat or narrow mark from being rounded down to a size of zero.
    const double scale = std::min(40.0 / mark->get_width(), 40.0 / mark->get_height());
    auto* image = Gtk::make_managed<Gtk::Image>(mark->scale_simple(std::max(1, int(mark->get_width() * scale)),
                                                                   std::max(1, int(mark->get_height() * scale)),
                                                                   Gdk::INTERP_BILINEAR));
    image->set_valign(Gtk::ALIGN_CENTER);
    image->set_vexpand(true);
    tile->pack_start(*image, true, true);
  }
  tile->get_accessible()->set_name("Tavix");
  stack->pack_start(*tile, false, false);

  auto* title = makeLabel("Your application opens here", AppTheme::display(24, FontWeight::semibold), "ink");
  title->set_name("browser.emptyState.title");
  stack->pack_start(*title, false, false);
  auto* hint = makeLabel("Select a role from the queue or enter an employer URL above.\nLogins remain persistent on "
                         "this computer.",
                         AppTheme::body(11), "muted-ink");
  hint->set_name("browser.emptyState.hint");
  hint->set_justify(Gtk::JUSTIFY_CENTER);
  hint->set_xalign(0.5);
  stack->pack_start(*hint, false, false);
  layer->pack_start(*stack, true, true);
  // The contents are shown here because the caller marks the layer no-show-all, after which a
  // show_all from above no longer reaches them.
  layer->show_all();
  return layer;
}

// Hands the message label back through text so that the caller can fill it later; the label itself
// belongs to the returned layer.
Gtk::Widget* makeLoadFailureState(Gtk::Label*& text) {
  auto* layer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  layer->set_name("browser.loadFailure");
  addStyleClass(*layer, "paper");
  auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  stack->set_halign(Gtk::ALIGN_CENTER);
  stack->set_valign(Gtk::ALIGN_CENTER);
  stack->set_margin_start(32);
  stack->set_margin_end(32);
  auto* symbol = makeSymbol("exclamationmark.triangle.fill", 28);
  addStyleClass(*symbol, "amber-text");
  stack->pack_start(*symbol, false, false);
  text = makeLabel("", AppTheme::body(13, FontWeight::medium), "ink");
  text->set_name("browser.loadFailure.message");
  text->set_justify(Gtk::JUSTIFY_CENTER);
  text->set_xalign(0.5);
  text->set_line_wrap(true);
  text->set_max_width_chars(60);
  text->set_selectable(true);
  stack->pack_start(*text, false, false);
  layer->pack_start(*stack, true, true);
  layer->show_all();
  return layer;
}

BrowserTabContent::BrowserTabContent(std::shared_ptr<BrowserModel> browser)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), browser_(std::move(browser)) {
  set_name("browser.tabContent");
  set_size_request(560, -1);
  pack_start(*buildNavigationBar(), false, false);
  pack_start(*buildAddressNotice(), false, false);
  pack_start(*buildPageArea(), true, true);
  // Model changes do not touch widgets directly but wait for the idle turn, by which time the new
  // values can be read.
  connections_.push_back(browser_->objectWillChange().connect([this] { scheduleRender(); }));
  show_all();
  // Must follow both the building, since render uses the widgets without null checks, and
  // show_all, since render decides which of the optional parts are visible.
  render();
}

BrowserTabContent::~BrowserTabContent() {
  // The tab's web view belongs to its model and outlives this view: take it out before the surface
  // goes, or destroying the surface would destroy the view with it.
  GtkWidget* view = GTK_WIDGET(browser_->webView());
  // Only a view still sitting in this surface is taken out; one that has another parent by now is
  // left where it is.
  if (surface_ != nullptr && gtk_widget_get_parent(view) == GTK_WIDGET(surface_->gobj())) {
    gtk_container_remove(GTK_CONTAINER(surface_->gobj()), view);
  }
  pendingRender_.disconnect();
  selectAll_.disconnect();
  // Zero stands for no running animation. A callback left behind would draw through a destroyed
  // object.
  if (progressTick_ != 0) progressBar_.remove_tick_callback(progressTick_);
  for (auto& connection : connections_) connection.disconnect();
}

Gtk::Button* BrowserTabContent::makeControl(const std::string& name, const char* icon, const char* label) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(name);
  button->set_relief(Gtk::RELIEF_NONE);
  addStyleClass(*button, "plain-button");
  button->set_size_request(kControlSize, kControlSize);
  // A new button has no tooltip yet, so the comparison in setControl finds a difference and sets
  // symbol, tooltip and accessible name for the first time.
  setControl(*button, icon, label, true);
  return button;
}

// Uses the tooltip as the record of what the button currently shows, so a render without a change
// creates no new image. A different icon under an unchanged label would therefore not appear; the
// label has to change with it, as "Reload page" and "Stop loading" do.
void BrowserTabContent::setControl(Gtk::Button& button, const char* icon, const char* label, bool enabled) {
  if (button.get_tooltip_text() != label) {  // each label has its own symbol
    button.set_image(*makeSymbol(icon, 11));
    button.set_tooltip_text(label);
    button.get_accessible()->set_name(label);
  }
  button.set_sensitive(enabled);
  auto style = button.get_style_context();
  if (enabled) {
    style->remove_class("dimmed-control");
    style->add_class("ink");
  } else {
    style->remove_class("ink");
    style->add_class("dimmed-control");
  }
}

Gtk::Widget* BrowserTabContent::buildNavigationBar() {
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  bar->set_name("browser.navigationBar");
  addStyleClass(*bar, "browser-canvas");
  bar->set_border_width(0);
  bar->set_margin_start(0);
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  inner->set_margin_start(12);
  inner->set_margin_end(12);
  inner->set_margin_top(10);
  inner->set_margin_bottom(10);
  bar->pack_start(*inner, true, true);

  back_ = makeControl("browser.back", "chevron.left", "Go back");
  back_->signal_clicked().connect([this] { browser_->goBack(); });
  forward_ = makeControl("browser.forward", "chevron.right", "Go forward");
  forward_->signal_clicked().connect([this] { browser_->goForward(); });
  stopOrReload_ = makeControl("browser.stopOrReload", "arrow.clockwise", "Reload page");
  stopOrReload_->signal_clicked().connect([this] {
    // Asks the model at the moment of the click, since the symbol on the button may be one idle
    // turn behind.
    if (browser_->isLoading.get()) {
      browser_->stopLoading();
    } else {
      browser_->reload();
    }
  });
  inner->pack_start(*back_, false, false);
  inner->pack_start(*forward_, false, false);
  inner->pack_start(*stopOrReload_, false, false);

  // The job-site menu: each entry loads its start page in this tab.
  auto* menuButton = Gtk::make_managed<Gtk::MenuButton>();
  menuButton->set_name("browser.jobSites");
  menuButton->set_relief(Gtk::RELIEF_NONE);
  addStyleClass(*menuButton, "plain-button");
  menuButton->set_size_request(kControlSize, kControlSize);
  menuButton->set_image(*makeSymbol("square.grid.2x2", 11));
  menuButton->set_tooltip_text("Open a job site or ATS");
  menuButton->get_accessible()->set_name("Open a job site or ATS");
  auto* menu = Gtk::make_managed<Gtk::Menu>();
  for (const auto& page : jobSiteStartPages()) {
    if (*page.title == '\0') {
      menu->append(*Gtk::make_managed<Gtk::SeparatorMenuItem>());
      continue;
    }
    auto* item = Gtk::make_managed<Gtk::MenuItem>(page.title);
    item->set_name(std::string("browser.jobSite.") + page.title);
    // Taking the same path as a typed address means that leaving a job's application from this
    // menu produces the same notice.
    item->signal_activate().connect([this, address = std::string(page.address)] { navigateAsTyped(address); });
    menu->append(*item);
  }
  // The menu is a popup and no child of the bar, so the constructor's show_all does not reach its
  // items.
  menu->show_all();
  menuButton->set_popup(*menu);
  inner->pack_start(*menuButton, false, false);

  // The address field: its text is the tab's address, every keystroke included.
  auto* field = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  field->set_name("browser.addressField");
  addStyleClass(*field, "address-field");
  field->set_size_request(-1, 34);
  field->set_valign(Gtk::ALIGN_CENTER);
  security_ = makeSymbol("globe", 9);
  security_->set_name("browser.addressSecurity");
  addStyleClass(*security_, "muted-ink");
  security_->set_margin_start(11);
  field->pack_start(*security_, false, false);
  address_.set_name("browser.address");
  address_.set_placeholder_text("Open an employer or ATS page");
  address_.set_has_frame(false);
  addStyleClass(address_, AppTheme::fontClass(AppTheme::body(11)).c_str());
  addStyleClass(address_, "address-entry");
  address_.get_accessible()->set_name("Web address");
  address_.signal_changed().connect([this] {
    // render replaces the text under this flag; without it, the model's own address would be
    // handled as if the user had typed it.
    if (writingAddress_) return;
    const std::string text = address_.get_text();
    // Skips equal text so that the model is not assigned a value it already has.
    if (text != browser_->address.get()) browser_->address = text;
  });
  address_.signal_activate().connect([this] { submitAddress(); });
  address_.signal_focus_in_event().connect([this, field](GdkEventFocus*) {
    addressFocused_ = true;
    addStyleClass(*field, "keyboard-focus");
    // Returning false lets the entry's own focus handling run as well; these handlers only add the
    // highlight around the field.
    return false;
  });
  address_.signal_focus_out_event().connect([this, field](GdkEventFocus*) {
    addressFocused_ = false;
    field->get_style_context()->remove_class("keyboard-focus");
    return false;
  });
  field->pack_start(address_, true, true);
  loading_ = Gtk::make_managed<Gtk::Spinner>();
  loading_->set_name("browser.addressLoading");
  loading_->set_size_request(12, 12);
  loading_->set_no_show_all(true);
  loading_->set_margin_end(11);
  field->pack_end(*loading_, false, false);
  inner->pack_start(*field, true, true);
  return bar;
}

// What became of the typed address when it loads no page of the job: said under the address field.
Gtk::Widget* BrowserTabContent::buildAddressNotice() {
  noticeBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  noticeBox_->set_name("browser.addressNotice");
  addStyleClass(*noticeBox_, "address-notice");
  noticeBox_->set_no_show_all(true);
  auto* symbol = makeSymbol("exclamationmark.triangle.fill", 12);
  addStyleClass(*symbol, "amber-text");
  symbol->set_margin_start(14);
  noticeBox_->pack_start(*symbol, false, false);
  noticeText_ = makeLabel("", AppTheme::body(11, FontWeight::medium), "ink");
  noticeText_->set_name("browser.addressNotice.text");
  noticeText_->set_line_wrap(true);
  noticeText_->set_xalign(0);
  noticeText_->set_margin_top(7);
  noticeText_->set_margin_bottom(7);
  noticeBox_->pack_start(*noticeText_, true, true);
  auto* dismiss = Gtk::make_managed<Gtk::Button>();
  dismiss->set_name("browser.addressNotice.dismiss");
  dismiss->set_relief(Gtk::RELIEF_NONE);
  addStyleClass(*dismiss, "plain-button");
  dismiss->set_image(*makeSymbol("xmark", 9));
  dismiss->set_tooltip_text("Dismiss");
  dismiss->get_accessible()->set_name("Dismiss");
  dismiss->set_margin_end(14);
  dismiss->set_valign(Gtk::ALIGN_CENTER);
  dismiss->signal_clicked().connect([this] {
    notice_.reset();
    // No model signal follows a change of notice_, so the line would stay on screen without this
    // call.
    render();
  });
  noticeBox_->pack_end(*dismiss, false, false);
  // Calling show_all on the box itself would do nothing, as it is marked no-show-all; its children
  // are made visible one by one and appear as soon as render shows the box.
  for (auto* child : noticeBox_->get_children()) child->show_all();
  return noticeBox_;
}

// Stacks the layers of the page area: the web view's surface is the base, and each overlay lies
// above those added before it. The order of the add_overlay calls therefore matters: the progress
// bar comes last and stays visible above the empty state and the failure message.
Gtk::Widget* BrowserTabContent::buildPageArea() {
  page_.set_name("browser.pageArea");
  addStyleClass(page_, "white-page");
  surface_ = Gtk::make_managed<BrowserSurface>(browser_);
  surface_->set_hexpand(true);
  surface_->set_vexpand(true);
  page_.add(*surface_);

  banner_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  banner_->set_name("browser.preparationBanner");
  addStyleClass(*banner_, "preparation-banner");
  banner_->set_valign(Gtk::ALIGN_END);
  banner_->set_no_show_all(true);
  bannerSpinner_ = Gtk::make_managed<Gtk::Spinner>();
  bannerSpinner_->set_margin_start(12);
  bannerSpinner_->set_margin_top(12);
  bannerSpinner_->set_margin_bottom(12);
  bannerText_ = makeLabel("", AppTheme::body(11), "ink");
  bannerText_->set_name("browser.preparationMessage");
  bannerText_->set_margin_end(12);
  bannerText_->set_line_wrap(true);
  banner_->pack_start(*bannerSpinner_, false, false);
  banner_->pack_start(*bannerText_, false, false);
  // The banner is no-show-all like the other optional layers, so its children are shown
  // separately.
  bannerSpinner_->show();
  bannerText_->show();
  page_.add_overlay(*banner_);

  emptyState_ = makeBrowserEmptyState();
  emptyState_->set_no_show_all(true);
  page_.add_overlay(*emptyState_);

  loadFailure_ = makeLoadFailureState(loadFailureText_);
  loadFailure_->set_no_show_all(true);
  // makeLoadFailureState ends with show_all, so the layer would otherwise start out visible.
  loadFailure_->hide();
  page_.add_overlay(*loadFailure_);

  progressBar_.set_name("browser.progress");
  progressBar_.set_size_request(-1, 2);
  progressBar_.set_valign(Gtk::ALIGN_START);
  progressBar_.set_no_show_all(true);
  progressBar_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& signal = AppTheme::signal;
    cr->set_source_rgba(signal.red, signal.green, signal.blue, signal.opacity);
    // Draws the animated value, not the model's: at 0.5 in a bar 800 wide, the filled part is 400
    // pixels.
    cr->rectangle(0, 0, drawnProgress_ * progressBar_.get_allocated_width(), 2);
    cr->fill();
    return true;
  });
  page_.add_overlay(progressBar_);
  return &page_;
}

void BrowserTabContent::scheduleRender() {
  // A render already waiting will read the latest state anyway, so a burst of changes needs no
  // second one.
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

// Brings every widget in line with the model and notice_. It can be called at any time and
// repeatedly, because parts that would suffer from being set again, such as the address text and
// the progress animation, are compared first.
void BrowserTabContent::render() {
  const auto& model = *browser_;
  setControl(*back_, "chevron.left", "Go back", model.canGoBack.get());
  setControl(*forward_, "chevron.right", "Go forward", model.canGoForward.get());
  if (model.isLoading.get()) {
    setControl(*stopOrReload_, "xmark", "Stop loading", true);
  } else {
    setControl(*stopOrReload_, "arrow.clockwise", "Reload page", true);
  }

  const std::string& address = model.address.get();
  // While the user types, the changed handler has already stored the text in the model, so both
  // agree and the entry is left alone.
  if (address_.get_text() != address) {
    writingAddress_ = true;
    const int cursor = address_.get_position();
    address_.set_text(address);
    // Positions count characters, not bytes, hence g_utf8_strlen. A cursor at 20 moves to 12 when
    // the new address has only 12 characters; otherwise it stays where it was.
    address_.set_position(std::min<int>(cursor, static_cast<int>(g_utf8_strlen(address.c_str(), -1))));
    writingAddress_ = false;
  }
  security_->set_from_icon_name(AppTheme::symbol(addressSecuritySymbol(address)), Gtk::ICON_SIZE_MENU);
  // The explicit pixel size overrides the menu size named in the line above.
  security_->set_pixel_size(9);
  loading_->set_visible(model.isLoading.get());
  if (model.isLoading.get()) loading_->start(); else loading_->stop();

  banner_->set_visible(model.preparation().isPreparingInBrowser.get());
  if (model.preparation().isPreparingInBrowser.get()) bannerSpinner_->start(); else bannerSpinner_->stop();
  bannerText_->set_text(model.preparation().preparationMessage.get());
  emptyState_->set_visible(address.empty());
  if (notice_ && noticeText_->get_text() != *notice_) noticeText_->set_text(*notice_);
  // The label keeps its last text when the notice is gone; hiding the box is what removes it from
  // view.
  noticeBox_->set_visible(notice_.has_value());
  // A failed load leaves no page behind: its message stands in the page area until the next load.
  const auto& failure = model.loadFailure.get();
  // A retry hides the message as soon as loading starts, even if the old failure is still
  // recorded. With an empty address the empty state shows instead, so these two layers never
  // appear together.
  const bool failed = failure.has_value() && !model.isLoading.get() && !address.empty();
  if (failed && loadFailureText_->get_text() != *failure) loadFailureText_->set_text(*failure);
  loadFailure_->set_visible(failed);

  const double progress = model.progress.get();
  const bool showsProgress = showsLoadProgress(progress, model.isLoading.get());
  // Read before the visibility changes: the width is animated only if the bar was visible both
  // before and after this render.
  const bool wasShown = progressBar_.get_visible();
  progressBar_.set_visible(showsProgress);
  if (progress != progressTarget_) animateProgress(progress, showsProgress && wasShown);
}

// Width changes ease out over 0.18 s; a bar that just appeared starts at its value.
void BrowserTabContent::animateProgress(double target, bool animated) {
  // Stored first, since render compares the model's progress with it and a running tick callback
  // reads it on each frame.
  progressTarget_ = target;
  // Jumps straight to the value and stops any running animation, for example when a finished load
  // hides the bar.
  if (!animated || !progressBar_.get_mapped()) {
    if (progressTick_ != 0) progressBar_.remove_tick_callback(progressTick_);
    progressTick_ = 0;
    drawnProgress_ = target;
    progressBar_.queue_draw();
    return;
  }
  // Starts from the width currently drawn, so a new target in the middle of an animation continues
  // without a jump.
  progressFrom_ = drawnProgress_;
  progressStart_ = g_get_monotonic_time();
  // The callback already running reads the start, time and target from the members and so picks up
  // the new values by itself.
  if (progressTick_ != 0) return;
  progressTick_ = progressBar_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    constexpr double kDuration = 180000.0;  // microseconds
    const double elapsed = std::min(1.0, double(g_get_monotonic_time() - progressStart_) / kDuration);
    // Cubic ease-out. From 0.2 to 0.6, after 90 ms of 180, elapsed is 0.5 and eased is 1 - 0.125 =
    // 0.875, so 0.55 is drawn.
    const double eased = 1 - (1 - elapsed) * (1 - elapsed) * (1 - elapsed);
    drawnProgress_ = elapsed < 1 ? progressFrom_ + (progressTarget_ - progressFrom_) * eased : progressTarget_;
    progressBar_.queue_draw();
    if (elapsed < 1) return true;
    // Returning false removes the callback, so its id is cleared here and neither the destructor
    // nor a later jump removes it a second time.
    progressTick_ = 0;
    return false;
  });
}

// Loads an address the user gave and says what became of it when it shows no page of the tab's
// job: words that are no address, or a job's application left for a page of its own.
void BrowserTabContent::navigateAsTyped(std::optional<std::string> text) {
  // Copied rather than referenced, because navigate may replace the selected job and the
  // comparison below needs the old one. The typed text is saved before the call for the same
  // reason.
  const std::optional<Job> before = browser_->selectedJob.get();
  const std::string typed = text.value_or(browser_->address.get());
  notice_.reset();
  // Without a text of its own, as when the address field is submitted, the model's address counts
  // as what was typed.
  browser_->navigate(std::move(text));
  const auto& state = browser_->form().assistState.get();
  const std::optional<Job>& after = browser_->selectedJob.get();
  if (typed.find_first_not_of(" \t\r\n\v\f") == std::string::npos) {
    // Nothing typed: nothing loads, and there is nothing to say.
  } else if (state.kind == ApplicationForm::AssistState::Case::failed && state.message == "Enter a valid web address.") {
    // This branch depends on the exact wording of the form's message; if the text changes there,
    // the comparison above has to change with it.
    notice_ = state.message;
  } else if (before && !before->id.starts_with("browser-") && after && after->id != before->id) {
    // Reached only if the earlier job's id does not start with "browser-" and a job with another
    // id is selected now. Going from "job-1" to "browser-2" gives the notice; going from
    // "browser-1" to "browser-2" does not. If no host can be read from the address, the whole
    // address is named instead.
    const std::string host = url_rules::lowerCasedHost(browser_->address.get()).value_or(browser_->address.get());
    notice_ = "This tab left the application for " + before->displayTitle() + " at " + before->company + " to open " +
              host + ". Select the job in the queue to return to its application.";
  }
  // Rendered at once because notice_ may have changed without any signal from the model.
  render();
}

void BrowserTabContent::submitAddress() {
  addressFocused_ = false;
  // The changed handler has kept the model's address equal to the field, so no text needs to be
  // passed.
  navigateAsTyped(std::nullopt);
  // The keyboard goes to the page.
  GtkWidget* view = GTK_WIDGET(browser_->webView());
  // gtk_widget_get_toplevel returns the topmost ancestor even if that is no window, so the extra
  // check makes sure the view really sits in one before it takes the focus.
  if (view != nullptr && gtk_widget_get_toplevel(view) != nullptr &&
      gtk_widget_is_toplevel(gtk_widget_get_toplevel(view))) {
    gtk_widget_grab_focus(view);
  }
}

// Tells whether a command may run now; done means ready here. The search for a modal window comes
// before the test for the active window on purpose: an open popup usually makes the window beneath
// it inactive, and the other order would then report notKeyWindow instead of covered.
BrowserCommandOutcome BrowserTabContent::commandReadiness() const {
  GtkWidget* view = GTK_WIDGET(browser_->webView());
  if (view == nullptr) return BrowserCommandOutcome::notKeyWindow;
  GtkWidget* top = gtk_widget_get_toplevel(view);
  if (top == nullptr || !gtk_widget_is_toplevel(top) || !GTK_IS_WINDOW(top)) return BrowserCommandOutcome::notKeyWindow;
  // A modal window over this one (a popup of the column, or any other) takes the commands.
  for (auto* window : Gtk::Window::list_toplevels()) {
    if (window->gobj() == GTK_WINDOW(top) || !window->get_visible() || !window->get_modal()) continue;
    // Only a modal window attached directly to this one counts; a modal window belonging to
    // another window does not block the tab.
    if (window->get_transient_for() != nullptr && GTK_WIDGET(window->get_transient_for()->gobj()) == top) {
      return BrowserCommandOutcome::covered;
    }
  }
  if (!gtk_window_is_active(GTK_WINDOW(top))) return BrowserCommandOutcome::notKeyWindow;
  return BrowserCommandOutcome::done;
}

// The name is checked first, so an unknown command is reported as unknown whatever state the
// window is in. The result done means that the command was handed on, not that a page has finished
// loading.
BrowserCommandOutcome BrowserTabContent::handleCommand(const std::string& raw) {
  if (raw != "openLocation" && raw != "reload" && raw != "goBack" && raw != "goForward") {
    return BrowserCommandOutcome::unknown;
  }
  if (const auto readiness = commandReadiness(); readiness != BrowserCommandOutcome::done) return readiness;
  if (raw == "openLocation") {
    addressFocused_ = true;
    address_.grab_focus_without_selecting();
    // A repeated command replaces the selection still waiting, so at most one is pending.
    selectAll_.disconnect();
    selectAll_ = Glib::signal_idle().connect([this] {
      // Checked again because a popup may have opened or the focus may have moved before the idle
      // turn came.
      if (commandReadiness() == BrowserCommandOutcome::done && address_.has_focus()) address_.select_region(0, -1);
      return false;
    });
  } else if (raw == "reload") {
    browser_->reload();
  } else if (raw == "goBack") {
    browser_->goBack();
  } else {
    browser_->goForward();
  }
  return BrowserCommandOutcome::done;
}

}  // namespace tavix
