/*
 * Draws the update screen and the sidebar's upgrade button from the state of one AppUpdateModel.
 * Both widgets work alike: a change in the model schedules a render in the main loop's idle time,
 * and render() reads the model afresh instead of tracking what changed. Clicks go the other way,
 * calling the model or setting its fields, and come back to the widgets as further changes. The
 * model must outlive both widgets, which hold it by reference.
 */
#include "ui/updates/app_update_view.h"

#include "platform/async/spawn.h"
#include "ui/theme/app_theme.h"
#include "updates/app_update_model.h"

namespace tavix {

namespace {

// The button is managed, so the container it is packed into owns it. `name` may be null, which
// leaves the widget name unset.
Gtk::Button* textButton(const std::string& text, const char* name, const char* styleClass) {
  auto* button = Gtk::make_managed<Gtk::Button>(text);
  if (name != nullptr) button->set_name(name);
  addStyleClass(*button, styleClass);
  return button;
}

}  // namespace

AppUpdateView::AppUpdateView(AppUpdateModel& updates) : updates_(updates) {
  set_name("app.updateScreen");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_hexpand(true);
  set_vexpand(true);
  addStyleClass(*this, "canvas");

  column_.set_border_width(48);
  // The requested width includes the border on both sides, so 696 leaves 600 for the content.
  column_.set_size_request(600 + 2 * 48, 650);
  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.pack_start(*makeSymbol("arrow.down.circle.fill", 48), false, false);
  // The last child is the symbol just packed, so these two calls must come before anything else is
  // added to the column.
  column_.get_children().back()->set_halign(Gtk::ALIGN_START);
  addStyleClass(*column_.get_children().back(), "signal-text");
  styleLabel(title_, AppTheme::display(34, FontWeight::semibold), "ink");
  title_.set_name("app.updateTitle");
  styleLabel(installed_, AppTheme::body(12), "muted-ink");
  styleLabel(status_, AppTheme::body(14), "ink");
  status_.set_name("app.updateStatus");
  for (auto* label : {&title_, &installed_, &status_}) {
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(60);
    column_.pack_start(*label, false, false);
  }
  column_.pack_start(release_, false, false);
  column_.pack_start(buttonRow_, false, false);

  auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  addStyleClass(*frame, "canvas");
  // Expanding without filling gives the column the spare height but keeps it at its own size, so
  // it can sit in the middle.
  frame->pack_start(column_, true, false);
  add(*frame);

  changed_ = updates_.objectWillChange().connect([this] { scheduleRender(); });
  render();
  show_all();
}

AppUpdateView::~AppUpdateView() {
  // Both handlers capture a bare `this`, which sigc++ does not track, so a change or an idle call
  // arriving after destruction would reach a dead view.
  changed_.disconnect();
  pendingRender_.disconnect();
}

std::vector<Gtk::Button*> AppUpdateView::buttons() const {
  std::vector<Gtk::Button*> result;
  // The cast yields pointers the caller may use to click or inspect the buttons; the row itself is
  // not altered. The spinner fails the dynamic_cast and is left out.
  for (auto* child : const_cast<RebuiltBox&>(buttonRow_).get_children()) {
    if (auto* button = dynamic_cast<Gtk::Button*>(child)) result.push_back(button);
  }
  return result;
}

void AppUpdateView::scheduleRender() {
  // Several changes in a row share one render: the end of a check may set the release, message,
  // details and checking fields, yet only the first schedules anything.
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    // Returning false removes the idle source, which also makes connected() false again so that
    // the next change can schedule a render.
    return false;
  });
}

// Rebuilds the release box and the button row from nothing at each call, so pointers to their
// children, such as those from buttons(), must not be kept across a render.
void AppUpdateView::render() {
  const bool available = updates_.available();
  const bool required = updates_.required();
  const auto& release = updates_.release.get();
  title_.set_text(required ? "Update Tavix to continue" : available ? "A better Tavix is ready" : "Tavix updates");
  installed_.set_text("Installed: " + updates_.installedVersion() + " \u00B7 build " +
                      std::to_string(updates_.installedBuild()));
  status_.set_text(updates_.message.get());

  release_.clear();
  if (available && release) {
    release_.set_visible(true);
    auto* line = makeLabel("Version " + release->version + " \u00B7 build " + std::to_string(release->build),
                           AppTheme::body(17, FontWeight::semibold), "ink");
    line->set_name("app.updateRelease");
    line->set_xalign(0);
    release_.append(line);
    if (!release->notes.empty()) {
      auto* notes = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
      for (const auto& note : release->notes) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* mark = makeSymbol("checkmark.circle.fill", 14);
        mark->set_valign(Gtk::ALIGN_START);
        row->pack_start(*mark, false, false);
        auto* text = makeWrappedLabel(note, AppTheme::body(14), "ink", 70);
        text->set_xalign(0);
        row->pack_start(*text, true, true);
        notes->pack_start(*row, false, false);
      }
      release_.append(notes);
    }
    auto* help = makeWrappedLabel(
        "Download the update, then install the new package. Your saved workspace and sign-ins stay on this computer.",
        AppTheme::body(12), "muted-ink", 80);
    help->set_xalign(0);
    release_.append(help);
  } else {
    release_.set_visible(false);
  }

  buttonRow_.clear();
  if (available) {
    auto* download = textButton("Download update", "app.downloadUpdate", "primary-button");
    download->signal_clicked().connect([this] { updates_.download(); });
    buttonRow_.append(download);
  }
  auto* again = textButton("Check again", "app.checkAgain", "secondary-button");
  // The model drops a check asked for while one runs, so the button is greyed out for that time.
  again->set_sensitive(!updates_.checking.get());
  again->signal_clicked().connect([this] { spawn(updates_.check(true)); });
  buttonRow_.append(again);
  if (updates_.checking.get()) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    buttonRow_.append(spinner);
  }
  // While the update is required, clearing showingDetails would not uncover the workspace, so no
  // dismiss button is offered.
  if (!required) {
    auto* dismiss = textButton(available ? "Later" : "Done", "app.dismissUpdate", "secondary-button");
    dismiss->signal_clicked().connect([this] { updates_.showingDetails = false; });
    buttonRow_.append(dismiss);
  }
  for (auto* child : buttonRow_.get_children()) child->set_size_request(-1, -1);
  buttonRow_.show_all();
  release_.show_all();
  // show_all() has just made the box itself visible as well, so its visibility has to be set after
  // that call.
  release_.set_visible(available && release);
}

AppUpgradeButton::AppUpgradeButton(AppUpdateModel& updates) : updates_(updates) {
  set_name("app.upgrade");
  set_tooltip_text("Check for Tavix app updates");
  set_relief(Gtk::RELIEF_NONE);
  addStyleClass(*this, "upgrade-button");
  row_.pack_start(*makeSymbol("arrow.down.circle", 14), false, false);
  row_.pack_start(*makeLabel("Upgrade", AppTheme::body(11, FontWeight::semibold), "signal-text"), false, false);
  styleLabel(badge_, AppTheme::body(10, FontWeight::semibold), "signal-text");
  row_.pack_end(badge_, false, false);
  add(row_);
  // Shown explicitly, because the button's own show_all() has no effect once set_no_show_all() is
  // in force.
  row_.show_all();
  signal_clicked().connect([this] { updates_.present(); });
  changed_ = updates_.objectWillChange().connect([this] { scheduleRender(); });
  // Keeps a show_all() on a parent from revealing the button while no update is available;
  // render() alone decides that.
  set_no_show_all(true);
  render();
}

AppUpgradeButton::~AppUpgradeButton() {
  // As in the update screen, neither handler may outlive the widget it captures.
  changed_.disconnect();
  pendingRender_.disconnect();
}

void AppUpgradeButton::scheduleRender() {
  if (pendingRender_.connected()) return;
  pendingRender_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void AppUpgradeButton::render() {
  // The badge text is set even when no update is available, which is harmless as the next line
  // then hides the whole button.
  badge_.set_text(updates_.required() ? "Update required" : "New version");
  set_visible(updates_.available());
}

}  // namespace tavix
