#pragma once

// The two cards of the Gmail inbox panel. `GmailConnectionCard` shows whether Gmail is set up,
// whether its access is read-only and when a message was last scanned. `GmailMessageCard` shows
// one classified application e-mail, collapsed to its preview or expanded to its full text; its
// one button calls the panel's toggle. Neither holds state: the panel builds them anew.

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "model/wire_gmail.h"

namespace tavix {

class GmailConnectionCard : public Gtk::Box {
 public:
  GmailConnectionCard(const GmailConnection& connection, const std::optional<std::string>& lastScan);
};

class GmailMessageCard : public Gtk::Box {
 public:
  GmailMessageCard(const GmailMessage& message, bool expanded, std::function<void()> toggle);

  [[nodiscard]] Gtk::Button& toggleButton() { return toggle_; }

 private:
  Gtk::Button toggle_;
};

}  // namespace tavix
