#pragma once

// The guided tour over the workspace: the window dimmed except a rounded hole around the control
// the step is about, a ring around that hole, and a card beside it with the step's number, a
// ten-part progress bar, the step's symbol, title and text, and the tour's buttons. The dimming
// lets every click through, so the user works in the application itself while the card says what
// to do; the tour moves on when what the user did is reported to the progress.
//
// The workspace makes one while a run is shown and drops it when the run ends or the local service
// is not connected. It lays two layers over `host` (the dimming, which takes no input, and the
// card) and removes them again when it goes. The hole follows the marked control of the step
// under `content` on every frame, and glides from one control to the next unless the desktop asks
// for no animations. Main thread only.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/tour/portal_tour_progress.h"
#include "ui/tour/portal_tour_rules.h"

namespace tavix {

class PortalTourOverlay {
 public:
  // `session` names the run (the card's tips are told apart by it); `finish` ends the guide.
  PortalTourOverlay(Gtk::Overlay& host, Gtk::Widget& content, PortalTourProgress& progress, std::string session,
                    std::function<void()> finish);
  ~PortalTourOverlay();
  PortalTourOverlay(const PortalTourOverlay&) = delete;
  PortalTourOverlay& operator=(const PortalTourOverlay&) = delete;

  [[nodiscard]] Gtk::Widget& card() const { return *card_; }
  [[nodiscard]] Gtk::Widget& dimming() const;
  // Where the hole and the card are drawn now, and where they are heading.
  [[nodiscard]] const TourPlacement& shownPlacement() const noexcept { return shown_; }
  [[nodiscard]] const TourPlacement& targetPlacement() const noexcept { return target_; }
  // The identity of the tip the card shows.
  [[nodiscard]] const std::string& tipID() const noexcept { return tipID_; }
  // Moves the keyboard to the card: its main button while that can be pressed, else its first button.
  void focusCard();

 private:
  class Dimming;
  struct Spring;

  void buildCard();
  void showStep(PortalTourStep step);
  void replaceTip(PortalTourStep step);
  // Works out where the hole and the card go now; on a frame, moves what is drawn toward it.
  bool tick(GdkFrameClock* clock);
  bool placeCard(Gtk::Widget* widget, Gdk::Rectangle& allocation);
  [[nodiscard]] bool keyboardInCard() const;

  Gtk::Overlay& host_;
  Gtk::Widget& content_;
  PortalTourProgress& progress_;
  std::string session_;
  std::function<void()> finish_;
  std::unique_ptr<Dimming> dimming_;
  std::unique_ptr<Gtk::Box> card_;
  Gtk::Label* header_ = nullptr;
  std::vector<Gtk::Widget*> segments_;
  Gtk::Box* tipSlot_ = nullptr;
  Gtk::Widget* tip_ = nullptr;
  Gtk::Button* back_ = nullptr;
  Gtk::Button* primary_ = nullptr;
  Gtk::Button* skip_ = nullptr;
  Gtk::Button* exit_ = nullptr;
  std::string tipID_;
  PortalTourStep shownStep_ = PortalTourStep::search;
  TourPlacement target_;
  TourPlacement shown_;
  std::unique_ptr<Spring> spring_;
  bool placed_ = false;
  double tipProgress_ = 1;  // how far the new tip has moved in, 0 to 1
  gint64 lastFrame_ = 0;
  guint tickID_ = 0;
  sigc::connection stepConnection_;
  sigc::connection positionConnection_;
  sigc::connection pendingStep_;
};

}  // namespace tavix
