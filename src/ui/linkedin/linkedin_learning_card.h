#pragma once

// The learning-mode card of the LinkedIn inspector: how the user supervises the visual model that
// proposes the next click in LinkedIn's Easy Apply steps. It shows whether learning mode or
// autopilot is in force with a switch between them (autopilot is refused until the store says the
// agent is ready), the readiness line, the one proposal waiting for a verdict with what to do now
// and the three verdicts (approve, teach the correct click, reject and stop), the latest six
// visual actions as a trace with their rewards, and a button that shows the training exports.
//
// Every fact comes from the browser's learning store, read afresh whenever it publishes; every
// verdict is one call into the store or (teaching) into the browser through the delegate. The note
// typed in the proposal panel is the card's only state.

#include <gtkmm.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "learning/browser_learning_event.h"
#include "ui/linkedin/linkedin_panel_delegate.h"
#include "ui/theme/rebuilt_box.h"

namespace tavix {

class LinkedInLearningCard : public Gtk::Box {
 public:
  static constexpr std::size_t kTraceRows = 6;

  LinkedInLearningCard(std::shared_ptr<LinkedInInspectorDelegate> delegate, std::shared_ptr<BrowserLearningStore> store);
  ~LinkedInLearningCard() override;
  LinkedInLearningCard(const LinkedInLearningCard&) = delete;
  LinkedInLearningCard& operator=(const LinkedInLearningCard&) = delete;

  // The four instruction lines of the proposal panel for `event`; they depend on its state alone.
  [[nodiscard]] static std::array<std::string, 4> teachingSteps(const BrowserLearningEvent& event);

  // Reads the store again now (it also does so on the main loop's next turn after each change).
  void render();

  [[nodiscard]] Gtk::Switch& modeSwitch() { return switch_; }
  [[nodiscard]] Gtk::Label& modeLine() { return modeLine_; }
  [[nodiscard]] Gtk::Label& readinessLine() { return readiness_; }
  // The proposal panel, shown while a proposal waits for a verdict.
  [[nodiscard]] Gtk::Widget& proposalPanel() { return panel_; }
  [[nodiscard]] Gtk::Label& proposalTitle() { return proposalTitle_; }
  [[nodiscard]] Gtk::Label& proposalAction() { return proposalAction_; }
  [[nodiscard]] Gtk::Label& proposalThought() { return proposalThought_; }
  [[nodiscard]] Gtk::Label& proposalRationale() { return proposalRationale_; }
  [[nodiscard]] Gtk::Label& proposalTarget() { return proposalTarget_; }
  [[nodiscard]] Gtk::Label& stepLine(std::size_t index) { return *steps_.at(index); }
  [[nodiscard]] Gtk::Entry& noteField() { return note_; }
  [[nodiscard]] Gtk::Button& approveButton() { return approve_; }
  [[nodiscard]] Gtk::Button& teachButton() { return teach_; }
  [[nodiscard]] Gtk::Button& rejectButton() { return reject_; }
  [[nodiscard]] Gtk::Label& footnote() { return footnote_; }
  // The trace: the empty text, or the rows with a hairline between each two.
  [[nodiscard]] Gtk::Label& emptyTrace() { return emptyTrace_; }
  [[nodiscard]] Gtk::Box& trace() { return trace_; }
  [[nodiscard]] Gtk::Button& exportsButton() { return exports_; }

 private:
  Gtk::Widget* buildHeader();
  void buildPanel();
  void scheduleRender();
  void renderPanel(const BrowserLearningEvent& event);
  void renderTrace(const std::vector<BrowserLearningEvent>& shown);
  void modeSwitched();

  std::shared_ptr<LinkedInInspectorDelegate> delegate_;
  std::shared_ptr<BrowserLearningStore> store_;
  bool rendering_ = false;
  std::string waitingID_;
  std::vector<BrowserLearningEvent> traceShown_;
  bool traceBuilt_ = false;

  Gtk::Switch switch_;
  Gtk::Label modeLine_;
  Gtk::Label readiness_;
  Gtk::Box panel_{Gtk::ORIENTATION_VERTICAL, 7};
  Gtk::Label proposalTitle_;
  Gtk::Label proposalAction_;
  Gtk::Label proposalThought_;
  Gtk::Label proposalRationale_;
  Gtk::Label proposalTarget_;
  std::array<Gtk::Label*, 4> steps_{};
  Gtk::Entry note_;
  Gtk::Button approve_;
  Gtk::Button teach_;
  Gtk::Button reject_;
  Gtk::Label footnote_;
  Gtk::Label emptyTrace_;
  RebuiltBox trace_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Button exports_;
  sigc::connection changed_;
  sigc::connection pendingRender_;
};

}  // namespace tavix
