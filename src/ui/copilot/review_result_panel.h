#pragma once

// The review result panel: the outcome of the review pass over a prepared application, either
// ready to submit or the items still to add or correct on the page, with "Back to form", "Recheck"
// and "Apply". The action stack shows it in a modal window while the tab's browser model asks for
// it (`showsApplicationReview`); the panel itself only shows what it is given in update().

#include <gtkmm.h>


#include "ui/copilot/copilot_rules.h"
#include "ui/theme/rebuilt_box.h"

namespace tavix {

// What the panel's three buttons do; the action stack that shows the panel implements it and
// outlives the panel.
class ReviewResultPanelDelegate {
 public:
  virtual ~ReviewResultPanelDelegate() = default;

  // Closes the panel, back to the form.
  virtual void backToForm() = 0;
  // Runs the review pass again, without submitting.
  virtual void recheckApplication() = 0;
  // Submits the reviewed application.
  virtual void applyReviewedApplication() = 0;
};

class ReviewResultPanel : public Gtk::Box {
 public:
  explicit ReviewResultPanel(ReviewResultPanelDelegate& stack);
  void update(const ReviewPanelTexts& texts);

  [[nodiscard]] Gtk::Button& backButton() { return back_; }
  [[nodiscard]] Gtk::Button& recheckButton() { return recheck_; }
  [[nodiscard]] Gtk::Button& applyButton() { return apply_; }

 private:
  ReviewResultPanelDelegate& stack_;
  Gtk::Label* title_ = nullptr;
  Gtk::Label* subtitle_ = nullptr;
  Gtk::Label* message_ = nullptr;
  Gtk::ScrolledWindow items_;
  RebuiltBox itemRows_{Gtk::ORIENTATION_VERTICAL, 10};
  std::vector<std::string> shownItems_;
  Gtk::Button back_{"Back to form"};
  Gtk::Button recheck_{"Recheck"};
  Gtk::Button apply_{"Apply"};
};

}  // namespace tavix
