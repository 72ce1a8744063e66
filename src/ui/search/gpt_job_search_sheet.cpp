/*
 * Runs a search as a coroutine and shows its state as one of three faces. search() stores either a
 * result or a failure and calls render(), which rebuilds the whole content from the face that
 * face() derives from those two values. Ticking a job changes selection_ and schedules another
 * render(), so the rows and the prepare button are redrawn from the selection. The buttons that
 * close the sheet go through finish(), which may also hand over the chosen jobs.
 */
#include "ui/search/gpt_job_search_sheet.h"

#include <glib.h>

#include <algorithm>

#include "cloud/desktop_service_error.h"
#include "platform/async/cancellation.h"
#include "service/desktop_service.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {

// Tests the syntax only. GLib wants an absolute URI here, so empty text or text without a scheme
// fails; a successful parse returns a reference that has to be released.
bool parsesAsURL(const std::string& text) {
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return false;
  g_uri_unref(uri);
  return true;
}

Gtk::Label* secondary(const std::string& text) {
  auto* label = makeWrappedLabel(text, AppTheme::body(12), "muted-ink", 70);
  label->set_xalign(0);
  return label;
}

}  // namespace

// The limit counts positions, not distinct ids: for the ids a, a, b, c the selection is a and b,
// and c is not reached.
GPTJobSelection GPTJobSelection::firstOf(const std::vector<Job>& jobs) {
  GPTJobSelection selection;
  for (std::size_t i = 0; i < jobs.size() && i < kLimit; ++i) selection.selected.insert(jobs[i].id);
  return selection;
}

// Removing is always possible, while an id beyond the limit is ignored. With a, b and c chosen,
// adding d changes nothing until one of them is removed.
void GPTJobSelection::set(const std::string& id, bool on) {
  if (!on) {
    selected.erase(id);
  } else if (!isDisabled(id)) {
    selected.insert(id);
  }
}

// Walks the jobs rather than the set, because the set is ordered by id.
std::vector<Job> GPTJobSelection::chosen(const std::vector<Job>& jobs) const {
  std::vector<Job> kept;
  for (const auto& job : jobs) {
    if (selected.contains(job.id)) kept.push_back(job);
  }
  return kept;
}

GPTJobSearchSheet::GPTJobSearchSheet(std::shared_ptr<DesktopService> service, Prepare prepare,
                                     std::function<void()> dismiss)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      service_(std::move(service)),
      prepare_(std::move(prepare)),
      dismiss_(std::move(dismiss)) {
  set_name("jobs.gptSearchSheet");
  set_border_width(24);
  // 48 is twice the border of 24, which makes the requested width 532.
  set_size_request(kWidth - 48, -1);
  addStyleClass(*this, "canvas");
  auto* title = makeLabel("GPT job search", AppTheme::display(24, FontWeight::semibold), "ink");
  title->set_xalign(0);
  pack_start(*title, false, false);
  pack_start(face_, false, false);
  startSearch();
  render();
  show_all();
}

// The coroutine uses members of the sheet once it resumes, so it is cancelled before they are
// destroyed.
GPTJobSearchSheet::~GPTJobSearchSheet() {
  if (task_) task_->cancel();
}

void GPTJobSearchSheet::startSearch() {
  if (task_) task_->cancel();
  task_ = spawn(search(attempt_));
}

// Outcomes are held in locals until the check after the try block, so an outdated search leaves
// the members alone. Cancellation is tested before attempt_, so a cancelled search returns without
// reading that member.
Task<void> GPTJobSearchSheet::search(int attempt) {
  std::optional<GPTJobSearchResult> found;
  std::optional<std::string> failure;
  // Cancellation is caught ahead of the general handler so that it does not appear as a failure
  // with "Retry".
  try {
    found = co_await service_->searchJobsWithGPT();
  } catch (const CancellationError&) {
    co_return;
  } catch (const std::exception& error) {
    // Only the message is kept here, since co_await is not allowed inside a handler and the check
    // for cancellation still has to run.
    failure = error.what();
  }
  // A search of an earlier attempt, or one cancelled meanwhile, changes nothing.
  if (co_await isCancelled() || attempt != attempt_) co_return;
  if (found) {
    // The selection is taken from the jobs before the next line moves them into result_.
    selection_ = GPTJobSelection::firstOf(found->jobs);
    result_ = std::move(found);
  } else {
    failure_ = failure;
  }
  render();
}

// A result wins over a failure, and with neither the search counts as running. Clearing failure_
// is therefore enough to bring back the progress line.
std::string GPTJobSearchSheet::face() const {
  if (result_) return "result";
  if (failure_) return "failure";
  return "searching";
}

// Compares the exact label, and the prepare button's label changes with the choice: with two jobs
// chosen it is "Prepare 2 for review". The pointer is good only until the next render().
Gtk::Button* GPTJobSearchSheet::button(const std::string& label) const {
  for (auto* button : buttons_) {
    if (button->get_label() == label) return button;
  }
  return nullptr;
}

// The chosen jobs and the prepare action are copied to locals first, because dismiss_ may destroy
// the sheet; after that call no member may be touched. With no job chosen the sheet just closes.
void GPTJobSearchSheet::finish(bool prepareChosen) {
  std::vector<Job> chosen;
  if (prepareChosen && result_) chosen = selection_.chosen(result_->jobs);
  auto prepare = prepare_;
  if (dismiss_) dismiss_();
  if (!chosen.empty() && prepare) prepare(chosen);
}

// The raw pointers refer to widgets of the face being replaced, so they are dropped before the new
// face is built. Those that the new face does not set stay null, and the accessors then return
// null or empty text.
void GPTJobSearchSheet::render() {
  face_.clear();
  checks_.clear();
  buttons_.clear();
  prepareButton_ = nullptr;
  explanation_ = nullptr;
  sources_ = nullptr;
  const auto textButton = [this](const std::string& label, bool prominent) {
    auto* button = Gtk::make_managed<Gtk::Button>(label);
    addStyleClass(*button, prominent ? "primary-button" : "secondary-button");
    buttons_.push_back(button);
    return button;
  };
  const std::string shown = face();
  if (shown == "searching") {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    line->pack_start(*spinner, false, false);
    line->pack_start(*makeLabel("Searching public sources and checking employer postings\u2026", AppTheme::body(12), "ink"),
                     false, false);
    face_.append(line);
    auto* cancel = textButton("Cancel", false);
    cancel->set_halign(Gtk::ALIGN_START);
    cancel->signal_clicked().connect([this] { finish(false); });
    face_.append(cancel);
  } else if (shown == "failure") {
    face_.append(secondary(*failure_));
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* close = textButton("Close", false);
    close->signal_clicked().connect([this] { finish(false); });
    line->pack_start(*close, false, false);
    auto* retry = textButton("Retry", true);
    // The failure is cleared and the number raised before the search starts: the new search
    // carries 1 where the first had 0, so a late end of the first no longer matches attempt_.
    // render() then finds no failure and shows the progress line.
    retry->signal_clicked().connect([this] {
      failure_.reset();
      ++attempt_;
      startSearch();
      render();
    });
    line->pack_end(*retry, false, false);
    face_.append(line);
  } else {
    renderResult();
  }
  face_.show_all();
}

// Needs result_ to be set, which render() ensures by calling it only for the "result" face.
void GPTJobSearchSheet::renderResult() {
  const auto& jobs = result_->jobs;
  explanation_ = secondary(jobs.empty()
                               ? "No verified postings matched your selected roles."
                               : "Choose up to three jobs. Tavix will tailor a résumé and prepare each application for Review.");
  face_.append(explanation_);

  // The list grows with its content and scrolls beyond 340 pixels. Two jobs with sources ask for 2
  // * 56 + 30 = 142; six jobs with sources come to 366 and are cut to 340.
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_propagate_natural_height(true);
  scroller->set_max_content_height(340);
  // Tall enough for the rows it holds, up to the limit, before they are measured.
  scroller->set_min_content_height(std::min<int>(340, static_cast<int>(jobs.size()) * 56 + (result_->sources.empty() ? 0 : 30)));
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  list->set_margin_end(6);
  for (const auto& job : jobs) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* check = Gtk::make_managed<Gtk::CheckButton>();
    check->set_name("jobs.gptMatch");
    auto* label = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
    auto* title = makeLabel(job.displayTitle(), AppTheme::body(12, FontWeight::semibold), "ink");
    title->set_xalign(0);
    title->set_line_wrap(true);
    label->pack_start(*title, false, false);
    auto* place = makeLabel(job.company + " \u00B7 " + job.displayLocation(), AppTheme::body(11), "muted-ink");
    place->set_xalign(0);
    place->set_line_wrap(true);
    label->pack_start(*place, false, false);
    // The text is the check button's own child, so a click on the title or place toggles the
    // choice too.
    check->add(*label);
    check->set_valign(Gtk::ALIGN_START);
    // The state is set before the handler is connected, so building a row does not count as a
    // toggle.
    check->set_active(selection_.selected.contains(job.id));
    check->set_sensitive(!selection_.isDisabled(job.id));
    // The id is captured by value, independent of the job record. render() replaces this very
    // check button, so it waits for an idle call instead of running inside the button's own
    // signal.
    check->signal_toggled().connect([this, check, id = job.id] {
      if (rendering_) return;
      selection_.set(id, check->get_active());
      // Every row's enabled state and the count follow the new choice.
      Glib::signal_idle().connect_once([this] { render(); });
    });
    row->pack_start(*check, true, true);
    checks_.push_back(check);
    auto* side = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    side->set_valign(Gtk::ALIGN_START);
    if (const auto score = job.effectiveFitScore()) {
      auto* scoreLabel = makeLabel(std::to_string(*score) + "/10 match", AppTheme::body(10), "muted-ink");
      scoreLabel->set_xalign(1);
      side->pack_start(*scoreLabel, false, false);
    }
    // A target that does not parse gets no link; the row is otherwise the same.
    if (parsesAsURL(job.targetURL)) {
      auto* posting = Gtk::make_managed<Gtk::LinkButton>(job.targetURL, "Posting");
      posting->set_halign(Gtk::ALIGN_END);
      side->pack_start(*posting, false, false);
    }
    row->pack_end(*side, false, false);
    list->pack_start(*row, false, false);
  }
  if (!result_->sources.empty()) {
    sources_ = Gtk::make_managed<Gtk::Expander>("Search sources");
    sources_->set_name("jobs.gptSources");
    sources_->set_expanded(false);
    auto* links = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    for (const auto& source : result_->sources) {
      auto* link = Gtk::make_managed<Gtk::LinkButton>(source.url, source.title);
      link->set_halign(Gtk::ALIGN_FILL);
      // The child is reached through a cast because the button exposes it as a plain widget; if it
      // is no label, the link keeps its default look.
      if (auto* text = dynamic_cast<Gtk::Label*>(link->get_child())) {
        text->set_xalign(0);
        text->set_ellipsize(Pango::ELLIPSIZE_END);
      }
      links->pack_start(*link, false, false);
    }
    sources_->add(*links);
    list->pack_start(*sources_, false, false);
  }
  scroller->add(*list);
  face_.append(scroller);

  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* done = Gtk::make_managed<Gtk::Button>("Done");
  addStyleClass(*done, "secondary-button");
  buttons_.push_back(done);
  done->signal_clicked().connect([this] { finish(false); });
  line->pack_start(*done, false, false);
  prepareButton_ = Gtk::make_managed<Gtk::Button>("Prepare " + std::to_string(selection_.selected.size()) + " for review");
  prepareButton_->set_name("jobs.prepareGPTMatches");
  addStyleClass(*prepareButton_, "primary-button");
  // With nothing chosen the button reads "Prepare 0 for review" and cannot be pressed.
  prepareButton_->set_sensitive(!selection_.selected.empty());
  buttons_.push_back(prepareButton_);
  prepareButton_->signal_clicked().connect([this] { finish(true); });
  line->pack_end(*prepareButton_, false, false);
  face_.append(line);
}

}  // namespace tavix
