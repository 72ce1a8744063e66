/*
 * Lays a dimmed layer with a hole and a card over the host, and keeps both at the place worked out
 * for the current step. The constructor builds the card, fills it for the step, adds the two
 * layers and starts a callback that runs on each frame. That callback moves shown_ toward a
 * freshly computed target, and both the drawing of the hole and the placing of the card read
 * shown_. The card's buttons change the progress or call finish_ and leave the card's content
 * alone; a step change comes back through the progress's signal, and an idle callback then
 * refreshes the card.
 */
#include "ui/tour/portal_tour_overlay.h"

#include <cmath>
#include <numbers>

#include "ui/theme/app_theme.h"
#include "ui/tour/portal_tour_anchor.h"

namespace tavix {

namespace {

constexpr double kShadowRoom = 24;  // the transparent border that holds the card's shadow
constexpr double kTipEntry = 8;     // how far below its place a new tip starts
// tick() counts at most 0.05 s per frame, so the entry takes at least five frames however slow
// they are.
constexpr double kTipEntrySeconds = 0.25;

// Where there is no default settings object, animations count as wanted.
bool animationsWanted() {
  auto settings = Gtk::Settings::get_default();
  return !settings || settings->property_gtk_enable_animations().get_value();
}

// The radius is cut to half the shorter side so that the corner arcs cannot overlap: radius 12 on
// a 100 by 16 rectangle becomes 8. The new sub-path keeps cairo from drawing a line from the
// current point to the first arc.
void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, const TourRect& rect, double radius) {
  const double r = std::min({radius, rect.width / 2, rect.height / 2});
  const double pi = std::numbers::pi;
  cr->begin_new_sub_path();
  cr->arc(rect.maxX() - r, rect.y + r, r, -pi / 2, 0);
  cr->arc(rect.maxX() - r, rect.maxY() - r, r, 0, pi / 2);
  cr->arc(rect.x + r, rect.maxY() - r, r, pi / 2, pi);
  cr->arc(rect.x + r, rect.y + r, r, pi, 3 * pi / 2);
  cr->close_path();
}

Gtk::Button* plainButton(const std::string& name, const std::string& text, const ThemeFont& font, const char* colour) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(name);
  button->set_relief(Gtk::RELIEF_NONE);
  addStyleClass(*button, "plain-button");
  button->add(*makeLabel(text, font, colour));
  return button;
}

}  // namespace

// The dimming with its hole and the ring around the hole.
class PortalTourOverlay::Dimming : public Gtk::DrawingArea {
 public:
  // Holds a reference, not a copy, so a redraw is enough to show the placement tick() has just
  // moved.
  explicit Dimming(const TourPlacement& shown) : shown_(shown) {
    set_name("portalTour.dimming");
    // Drawn in the overlay's layer: a window of its own would lie above the card and take the
    // clicks the dimming lets through.
    set_has_window(false);
  }

 protected:
  // The window rectangle and the hole form one path, and under the even-odd rule the area inside
  // both stays unfilled. fill() clears the path, so the hole is traced again for the ring, whose
  // 3-pixel line lies half inside and half outside the edge.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const TourRect& hole = shown_.target;
    cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
    cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
    roundedRectangle(cr, hole, 12);
    cr->set_source_rgba(0, 0, 0, 0.18);
    cr->fill();
    roundedRectangle(cr, hole, 12);
    cr->set_line_width(3);
    const auto& signal = AppTheme::signal;
    cr->set_source_rgb(signal.red, signal.green, signal.blue);
    cr->stroke();
    return true;
  }

 private:
  const TourPlacement& shown_;
};

// The glide of the hole and the card toward their places: a damped spring per coordinate
// (response 0.45 s, damping fraction 0.88).
struct PortalTourOverlay::Spring {
  // Pixels per second, in the order of values(). Kept between frames and steps, so a target that
  // changes in mid-glide bends the movement instead of restarting it.
  std::array<double, 6> velocity{};

  // The pointers lead into `placement` itself, so writing through them moves it; they must not
  // outlive it.
  static std::array<double*, 6> values(TourPlacement& placement) {
    auto& t = placement.target;
    return {&t.x, &t.y, &t.width, &t.height, &placement.cardCentreX, &placement.cardCentreY};
  }
  // Moves `shown` toward `target` by `seconds`; true while it still moves.
  bool step(TourPlacement& shown, TourPlacement target, double seconds) {
    constexpr double response = 0.45, damping = 0.88;
    // With these constants omega is about 13.96, stiffness about 195 and friction about 24.6.
    const double omega = 2 * std::numbers::pi / response;
    const double stiffness = omega * omega, friction = 2 * damping * omega;
    auto from = values(shown);
    auto to = values(target);
    bool moving = false;
    // Slices of at most 4 ms keep the integration steady on slow frames: 50 ms gives 13 slices, a
    // 60 Hz frame 5. Zero seconds still gives one slice, which moves nothing and avoids a division
    // by zero.
    const int slices = std::max(1, static_cast<int>(std::ceil(seconds / 0.004)));
    const double dt = seconds / slices;
    for (std::size_t i = 0; i < from.size(); ++i) {
      for (int slice = 0; slice < slices; ++slice) {
        const double force = -stiffness * (*from[i] - *to[i]) - friction * velocity[i];
        // Velocity is updated first and the position uses the new value; this order keeps a stiff
        // spring from gaining energy.
        velocity[i] += force * dt;
        *from[i] += velocity[i] * dt;
      }
      // Both tests are needed, since a value may pass its target at speed. Landing on the exact
      // target is what lets tick() find the placements equal and stop redrawing.
      if (std::abs(*from[i] - *to[i]) < 0.25 && std::abs(velocity[i]) < 1) {
        *from[i] = *to[i];
        velocity[i] = 0;
      } else {
        moving = true;
      }
    }
    return moving;
  }
};

PortalTourOverlay::PortalTourOverlay(Gtk::Overlay& host, Gtk::Widget& content, PortalTourProgress& progress,
                                     std::string session, std::function<void()> finish)
    : host_(host),
      content_(content),
      progress_(progress),
      session_(std::move(session)),
      finish_(std::move(finish)),
      spring_(std::make_unique<Spring>()) {
  dimming_ = std::make_unique<Dimming>(shown_);
  buildCard();
  // Needs the widgets buildCard() made. The card is not in the host yet, so this first call cannot
  // take the keyboard.
  showStep(progress_.step.get());
  // Connected ahead of the default handler and before the card is added, so placeCard() decides
  // the card's first allocation too.
  positionConnection_ = host_.signal_get_child_position().connect(
      [this](Gtk::Widget* widget, Gdk::Rectangle& allocation) { return placeCard(widget, allocation); }, false);
  host_.add_overlay(*dimming_);
  host_.set_overlay_pass_through(*dimming_, true);
  host_.add_overlay(*card_);
  dimming_->show();
  card_->show_all();
  // show_all() has just shown the row that showStep() may have hidden, so it is hidden again.
  if (!tourShowsSkipStep(shownStep_)) skip_->get_parent()->hide();
  tickID_ = gtk_widget_add_tick_callback(
      GTK_WIDGET(dimming_->gobj()),
      [](GtkWidget*, GdkFrameClock* clock, gpointer self) {
        return static_cast<PortalTourOverlay*>(self)->tick(clock) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      this, nullptr);
  // The step is stored after its will-change signal: the card follows once it is.
  stepConnection_ = progress_.step.willChange().connect([this](PortalTourStep) {
    // Several changes before the loop is idle end in one refresh, which reads the step as it then
    // stands.
    pendingStep_.disconnect();
    pendingStep_ = Glib::signal_idle().connect([this] {
      showStep(progress_.step.get());
      return false;
    });
  });
}

// The handlers and the frame callback hold a bare `this`, so they are cut first. The callback is
// removed through the dimming widget, which must still exist.
PortalTourOverlay::~PortalTourOverlay() {
  stepConnection_.disconnect();
  pendingStep_.disconnect();
  positionConnection_.disconnect();
  if (tickID_ != 0) gtk_widget_remove_tick_callback(GTK_WIDGET(dimming_->gobj()), tickID_);
  // The cast reaches the container's remove(widget), which Gtk::Bin hides behind its own remove()
  // without arguments.
  static_cast<Gtk::Container&>(host_).remove(*card_);
  static_cast<Gtk::Container&>(host_).remove(*dimming_);
}

Gtk::Widget& PortalTourOverlay::dimming() const { return *dimming_; }

// The widgets kept as plain pointers are managed and belong to their containers inside card_.
// Texts that depend on the step stay empty until showStep() runs.
void PortalTourOverlay::buildCard() {
  card_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  card_->set_name("portalTour.card");
  // placeCard() adds this border on both sides to the card's width; the two must agree.
  card_->set_border_width(static_cast<unsigned>(kShadowRoom));
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 20);
  addStyleClass(*inner, "tour-card");
  inner->set_size_request(static_cast<int>(kTourCardWidth), -1);
  card_->pack_start(*inner, true, true);

  // Header: the step's number and the way out.
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  header_ = makeLabel("", AppTheme::body(10, FontWeight::bold), "muted-ink");
  header_->set_name("portalTour.stepNumber");
  auto attributes = Pango::AttrList();
  auto spacing = Pango::Attribute::create_attr_letter_spacing(static_cast<int>(1.2 * PANGO_SCALE));
  attributes.insert(spacing);
  header_->set_attributes(attributes);
  header_->set_xalign(0);
  header->pack_start(*header_, false, false);
  exit_ = plainButton("portalTour.skip", "Exit guide", AppTheme::body(11), "muted-ink");
  exit_->signal_clicked().connect([this] { finish_(); });
  header->pack_end(*exit_, false, false);
  inner->pack_start(*header, false, false);

  // Progress: one bar per step, filled up to the current one.
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
  bar->set_name("portalTour.progress");
  bar->set_homogeneous(true);
  for (std::size_t i = 0; i < kPortalTourSteps.size(); ++i) {
    auto* segment = Gtk::make_managed<Gtk::Box>();
    addStyleClass(*segment, "tour-segment");
    segment->set_size_request(-1, 3);
    bar->pack_start(*segment, true, true);
    segments_.push_back(segment);
  }
  bar->get_accessible()->set_role(Atk::ROLE_REDUNDANT_OBJECT);
  inner->pack_start(*bar, false, false);

  tipSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  inner->pack_start(*tipSlot_, false, false);

  // Buttons: back, and the one the step allows.
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  back_ = Gtk::make_managed<Gtk::Button>("Back");
  back_->set_name("portalTour.back");
  addStyleClass(*back_, "secondary-button");
  back_->set_size_request(84, -1);
  back_->signal_clicked().connect([this] {
    // When no step has the raw value below, nothing changes.
    if (auto previous = portalTourStep(rawValue(progress_.step.get()) - 1)) progress_.step = *previous;
  });
  buttons->pack_start(*back_, false, false);
  primary_ = Gtk::make_managed<Gtk::Button>();
  primary_->set_name("portalTour.next");
  addStyleClass(*primary_, "primary-button");
  primary_->signal_clicked().connect([this] {
    // Read once, because record() may move the step on; the second test must still concern the
    // step the click was made on.
    const PortalTourStep step = progress_.step.get();
    if (step == PortalTourStep::employer) progress_.record(PortalTourProgress::Event::formOpened);
    if (step == PortalTourStep::complete) finish_();
  });
  buttons->pack_end(*primary_, false, false);
  inner->pack_start(*buttons, false, false);

  auto* skipRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  skip_ = plainButton("portalTour.skipStep", "Skip step", AppTheme::body(12, FontWeight::medium), "signal-text");
  skip_->signal_clicked().connect([this] {
    // skipStep() ignores the review step, so skipping there ends the guide instead.
    if (progress_.step.get() == PortalTourStep::review) {
      finish_();
    } else {
      progress_.skipStep();
    }
  });
  skipRow->pack_end(*skip_, false, false);
  inner->pack_start(*skipRow, false, false);
}

void PortalTourOverlay::showStep(PortalTourStep step) {
  // Both are read before any widget changes, since disabling or hiding a button can move the
  // focus.
  const bool keyboardWasInCard = keyboardInCard();
  const bool primaryWasEnabled = primary_->is_sensitive();
  shownStep_ = step;
  header_->set_text(tourStepHeader(step));
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    // Raw values start at 0, so raw value 2 fills three bars.
    setStyleClass(*segments_[i], "reached", static_cast<int>(i) <= rawValue(step));
  }
  back_->set_sensitive(tourBackEnabled(step));
  primary_->set_label(tourPrimaryLabel(step));
  primary_->set_sensitive(tourPrimaryEnabled(step));
  if (auto* row = skip_->get_parent()) row->set_visible(tourShowsSkipStep(step));
  replaceTip(step);
  // The keyboard stays in the card when it was there: on the main button when that can now be
  // pressed (Return presses it), else where it was unless that button can no longer be used.
  if (!keyboardWasInCard) return;
  auto* window = dynamic_cast<Gtk::Window*>(host_.get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  // The parent is checked too: hiding the skip row leaves the button's own visible flag set.
  const bool focusUsable = focus && focus->is_sensitive() && focus->is_visible() && focus->get_parent()->is_visible();
  if ((primary_->is_sensitive() && !primaryWasEnabled) || !focusUsable) focusCard();
}

void PortalTourOverlay::replaceTip(PortalTourStep step) {
  const std::string id = tourTipID(session_, step);
  // The same session and step give the same tip, so a repeated refresh neither rebuilds it nor
  // replays its entry.
  if (id == tipID_) return;
  tipID_ = id;
  if (tip_) tipSlot_->remove(*tip_);
  auto* tip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  tip->set_name("portalTour.tip");
  auto* tile = Gtk::make_managed<Gtk::Box>();
  addStyleClass(*tile, "tour-symbol");
  tile->set_size_request(54, 54);
  tile->set_halign(Gtk::ALIGN_START);
  auto* symbol = makeSymbol(portalTourSymbol(step), 25);
  symbol->set_hexpand(true);
  symbol->set_vexpand(true);
  tile->pack_start(*symbol, true, true);
  tile->get_accessible()->set_role(Atk::ROLE_REDUNDANT_OBJECT);
  tip->pack_start(*tile, false, false);
  auto* title = makeLabel(std::string(portalTourTitle(step)), AppTheme::display(25, FontWeight::semibold), "ink");
  title->set_name("portalTour.title");
  title->set_xalign(0);
  title->set_line_wrap(true);
  title->get_accessible()->set_role(Atk::ROLE_HEADING);
  tip->pack_start(*title, false, false);
  auto* detail = makeLabel(std::string(portalTourDetail(step)), AppTheme::body(13), "muted-ink");
  detail->set_name("portalTour.detail");
  detail->set_xalign(0);
  detail->set_line_wrap(true);
  detail->set_max_width_chars(1);  // as wide as the card, wrapped within it
#if PANGO_VERSION_CHECK(1, 50, 0)
  auto lines = Pango::AttrList();
  // The `false` hands the new attribute to the wrapper without a copy.
  Pango::Attribute height(pango_attr_line_height_new_absolute(21 * PANGO_SCALE), false);  // 13-point text, 4 points apart
  lines.insert(height);
  detail->set_attributes(lines);
#endif
  tip->pack_start(*detail, false, false);
  tip->get_accessible()->set_name(std::string(portalTourTitle(step)));
  tip->get_accessible()->set_description(std::string(portalTourDetail(step)));
  tip_ = tip;
  tipSlot_->pack_start(*tip, false, false);
  // The constructor's show_all() ran once, so a later tip has to be shown here.
  tip->show_all();
  // The new tip moves in from a little below while it fades in.
  tipProgress_ = animationsWanted() && placed_ ? 0 : 1;
  // An animated tip starts at opacity 0 and 8 pixels low. The constructor's tip starts in place,
  // as placed_ is still false.
  tip->set_opacity(tipProgress_);
  tip->set_margin_top(static_cast<int>(kTipEntry * (1 - tipProgress_)));
}

bool PortalTourOverlay::tick(GdkFrameClock* clock) {
  const double width = host_.get_allocated_width(), height = host_.get_allocated_height();
  // Collected anew on each frame, so the hole follows a control that scrolls, resizes or
  // disappears.
  const TourPlacement target = placeTour(shownStep_, width, height, collectPortalTourAnchors(content_, host_));
  const gint64 now = gdk_frame_clock_get_frame_time(clock);
  // Frame times are in microseconds. The first frame counts as 0, and a 2-second stall as 0.05, so
  // the glide does not leap after a pause.
  const double seconds = lastFrame_ == 0 ? 0 : std::min(0.05, static_cast<double>(now - lastFrame_) / 1e6);
  lastFrame_ = now;
  const TourPlacement before = shown_;
  if (!placed_ || !animationsWanted()) {
    shown_ = target;
    // Leftover speed would otherwise push the next glide off from its start.
    spring_->velocity = {};
    placed_ = true;
  } else if (!(shown_ == target)) {
    spring_->step(shown_, target, seconds);
  }
  target_ = target;
  if (!(shown_ == before)) {
    dimming_->queue_draw();
    // A resize makes the host ask placeCard() for the position again; a redraw alone would leave
    // the card where it was.
    card_->queue_resize();
  }
  if (tipProgress_ < 1 && tip_) {
    tipProgress_ = std::min(1.0, tipProgress_ + seconds / kTipEntrySeconds);
    tip_->set_opacity(tipProgress_);
    tip_->set_margin_top(static_cast<int>(std::lround(kTipEntry * (1 - tipProgress_))));
  }
  return true;
}

// Returning false leaves other layers, the dimming among them, to the host's default placement.
// The height follows from the width because the text wraps. With a natural height of 400 and a
// centre at 300, the top lands at 100.
bool PortalTourOverlay::placeCard(Gtk::Widget* widget, Gdk::Rectangle& allocation) {
  if (widget != card_.get()) return false;
  int minimum = 0, natural = 0;
  const int width = static_cast<int>(kTourCardWidth + 2 * kShadowRoom);
  card_->get_preferred_height_for_width(width, minimum, natural);
  allocation.set_x(static_cast<int>(std::lround(shown_.cardCentreX - width / 2.0)));
  allocation.set_y(static_cast<int>(std::lround(shown_.cardCentreY - natural / 2.0)));
  allocation.set_width(width);
  allocation.set_height(natural);
  return true;
}

bool PortalTourOverlay::keyboardInCard() const {
  auto* window = dynamic_cast<Gtk::Window*>(host_.get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  return focus && focus->is_ancestor(*card_);
}

// Takes the first usable button of main, skip and exit; if none is usable the focus stays where it
// is.
void PortalTourOverlay::focusCard() {
  for (Gtk::Button* button : {primary_, skip_, exit_}) {
    if (button->is_sensitive() && button->is_visible() && button->get_parent()->is_visible()) {
      button->grab_focus();
      return;
    }
  }
}

}  // namespace tavix
