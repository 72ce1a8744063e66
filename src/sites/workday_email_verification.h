// Workday account e-mail verification: which activation links from an e-mail may be opened for a
// Workday page, and the records of the local service's Gmail search for such e-mails and of the
// user's choice among several matches.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/date.h"
#include "platform/json/json.h"

namespace tavix {

namespace WorkdayEmailVerification {

// The tenant a Workday page belongs to: the lower-cased host and the tenant's path segment as written.
struct Target {
  std::string host;
  std::string tenant;
  bool operator==(const Target&) const = default;
};

// The target of an https page (no user, no password, no port but 443) on a sub-host of the first
// Workday tenant domain: the first path segment after an optional locale ("en-US"), of 1 to 160
// letters, digits, "_" and "-". None for any other address.
[[nodiscard]] std::optional<Target> target(std::string_view url);

// The link itself when it may be opened for the page at `expected`: at most 8,192 characters,
// no fragment, the same host and tenant (exactly), the path [locale/]tenant/activate/<token> with a
// token of 16 to 2,048 letters, digits, "_" and "-", and a query that is empty or one "redirect"
// item whose value, when it has one, is a path on the same tenant (no "//" start, no backslash, no
// control or format character, no "." or ".." segment). None otherwise.
[[nodiscard]] std::optional<std::string> activation(std::string_view link, std::string_view expected);

}  // namespace WorkdayEmailVerification

// One candidate e-mail of a Gmail verification search.
struct GmailVerificationChoice {
  std::string id;   // the message identifier, sent back as message_id when the user picks it
  Date receivedAt;  // JSON "received_at": seconds since 1970 (a number; fractions allowed)
  static GmailVerificationChoice fromJson(const json::Json& object);
  bool operator==(const GmailVerificationChoice&) const = default;
};

// The local service's answer to a Gmail verification search.
struct GmailVerificationResolution {
  bool found = false;
  std::optional<std::string> url;  // opened only once WorkdayEmailVerification::activation accepts it
  std::optional<std::string> code;
  std::optional<std::string> recipient;
  std::optional<std::string> message;
  std::optional<bool> requiresManual;  // JSON "requires_manual"
  std::optional<std::vector<GmailVerificationChoice>> choices;
  static GmailVerificationResolution fromJson(const json::Json& object);  // only "found" required
};

// The tab showing a Workday page when the user asked for its verification e-mails.
struct WorkdayVerificationPage {
  std::string tabID;
  std::string url;
  std::optional<std::string> account;  // the cloud account's subject then
  bool operator==(const WorkdayVerificationPage&) const = default;
};

// The e-mails the user chooses from for one page.
struct WorkdayVerificationSelection {
  WorkdayVerificationPage page;
  std::string recipient;
  std::vector<GmailVerificationChoice> choices;
};

class WorkdayGmailVerificationError : public std::runtime_error {
 public:
  enum class Kind { ambiguous };
  static WorkdayGmailVerificationError ambiguous() {
    return WorkdayGmailVerificationError(
        Kind::ambiguous,
        "Multiple Workday verification emails match. Open Inbox and choose Find verification emails.");
  }
  [[nodiscard]] Kind kind() const { return kind_; }
  bool operator==(const WorkdayGmailVerificationError& other) const { return kind_ == other.kind_; }

 private:
  WorkdayGmailVerificationError(Kind kind, const char* message) : std::runtime_error(message), kind_(kind) {}
  Kind kind_;
};

}  // namespace tavix
