// The identity step of Oracle Candidate Experience sites (an e-mail address, often with a terms
// checkbox, then an e-mailed one-time code): which pages it runs on, the page script
// (src/scripts/oracle_entry.js) and what its inspection answers, the terms rule and the code rule,
// the one Apply control of the special-cased employer's posting page, and the records of the code
// e-mail. The script's calls into a frame are browser/sign_in/oracle_entry_page.h.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/date.h"
#include "model/wire_agent.h"
#include "platform/json/json.h"

namespace tavix {

// What the page script's inspection found: "none", "email" or "code", under a fresh identifier
// ("" on an unsupported page), with the page's address and its error text (at most 300 characters;
// a refusal the page still shows from before the last code went in is left out: it answers no code
// of this pass).
struct OracleEntryState {
  std::string id;
  std::string url;
  std::string stage;
  std::string error;
  std::string terms = "";  // the e-mail step's terms box, while it is not ticked: its label
  static OracleEntryState fromJson(const json::Json& object);  // the first four strings required
};

// Which e-mail carries the code: its recipient, the earliest time it was sent, and the requisition
// of the special-cased employer's page that started the verification.
class OracleVerificationRequest {
 public:
  // None when the page names no requisition. The recipient is kept trimmed and lower-cased.
  [[nodiscard]] static std::optional<OracleVerificationRequest> make(std::string_view page, std::string_view recipient,
                                                                     Date sentAfter);
  // The page names a requisition, and it is this request's.
  [[nodiscard]] bool matches(std::string_view page) const;
  [[nodiscard]] const std::string& recipient() const { return recipient_; }
  [[nodiscard]] Date sentAfter() const { return sentAfter_; }

 private:
  OracleVerificationRequest(std::string recipient, Date sentAfter, std::string requisition)
      : recipient_(std::move(recipient)), sentAfter_(sentAfter), requisition_(std::move(requisition)) {}
  std::string recipient_;
  Date sentAfter_;
  std::string requisition_;
};

// What a preparation run keeps across the entry steps.
struct OracleEntryProgress {
  // "<state url>|email" or "<state url>|code" → when the last successful submission was made.
  std::map<std::string, std::chrono::steady_clock::time_point> attemptTimes;
  int codeAttempts = 0;  // codes tried on this run's code stage, the inbox lookup counting as one
  std::optional<OracleVerificationRequest> verificationRequest;
};

namespace OracleApplicationEntry {

// An https page on the Oracle cloud domain on the apply route or the posting route.
[[nodiscard]] bool supports(std::optional<std::string_view> url);

// Whether the e-mail step's terms checkbox may be ticked without asking: never when interactive
// approval is required or the page is not supported; always with the user's preference; else only
// on an authorised host's ".../apply/email" page.
[[nodiscard]] bool mayAcceptEmailTerms(std::optional<std::string_view> url, bool preference,
                                       const std::vector<std::string>& authorizedHosts,
                                       bool requireInteractiveApproval);
// The same with the Info keys TavixAutomaticOracleEmailTermsHosts and
// TavixRequireInteractiveTermsApproval.
[[nodiscard]] bool mayAcceptEmailTerms(std::optional<std::string_view> url, bool preference);

// A typed code without white space and "-", when 4 to 10 ASCII digits remain.
[[nodiscard]] std::optional<std::string> validCode(std::string_view code);

// The one Apply control of the special-cased employer's posting page (differently worded Apply
// controls are ambiguous: none).
[[nodiscard]] std::optional<EmbeddedBrowserControl> applicationEntry(const EmbeddedBrowserSnapshot& snapshot);

// The host of the one employer whose posting page gets its own Apply rule.
[[nodiscard]] std::string_view employerHost();

// The page script: the DOM library followed by the entry's body.
[[nodiscard]] const std::string& script();

}  // namespace OracleApplicationEntry

}  // namespace tavix
