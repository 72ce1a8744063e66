/*
 * Converts the Gmail inbox reply to and from JSON, hashes its records and picks the texts to show
 * for a message. GmailInbox is the root and decodes the connection state, the summary and the
 * messages through their own types. The display helpers work on the decoded members and store
 * nothing, so absent or blank values survive unchanged into toJson and the hash.
 */
#include "model/wire_gmail.h"

#include "model/hashing.h"
#include "model/job.h"

namespace tavix {

using json::Json;
using json::optional;
using json::put;
using json::required;

GmailConnection GmailConnection::fromJson(const Json& object) {
  GmailConnection connection;
  connection.readonly = required<bool>(object, "readonly");
  connection.configured = required<bool>(object, "configured");
  connection.clientConfigured = required<bool>(object, "client_configured");
  connection.tokenConfigured = required<bool>(object, "token_configured");
  // The only flag that may be absent, so callers must tell "not reported" from false. The four
  // others are read separately, and configured is not derived from the client and token flags.
  connection.verificationAvailable = optional<bool>(object, "verification_available");
  return connection;
}

Json GmailConnection::toJson() const {
  Json object = Json::object();
  put(object, "readonly", readonly);
  put(object, "configured", configured);
  put(object, "client_configured", clientConfigured);
  put(object, "token_configured", tokenConfigured);
  put(object, "verification_available", verificationAvailable);
  return object;
}

std::size_t GmailConnection::hashValue() const {
  return hashing::of(clientConfigured, tokenConfigured, readonly, configured, verificationAvailable);
}

GmailInboxSummary GmailInboxSummary::fromJson(const Json& object) {
  GmailInboxSummary summary;
  summary.total = required<std::int64_t>(object, "total");
  // Class names are open-ended map keys, so a name that this code has never seen is kept with its
  // count. The counts are not added up or compared with total.
  summary.classifications = required<std::map<std::string, std::int64_t>>(object, "classifications");
  summary.lastScannedAt = optional<std::string>(object, "last_scanned_at");
  return summary;
}

Json GmailInboxSummary::toJson() const {
  Json object = Json::object();
  put(object, "total", total);
  put(object, "classifications", classifications);
  put(object, "last_scanned_at", lastScannedAt);
  return object;
}

std::size_t GmailInboxSummary::hashValue() const {
  std::size_t seed = hashing::of(total, lastScannedAt);
  // The map is folded in entry by entry. std::map iterates in key order, so equal maps give the
  // same sequence whatever order they were filled in; an unordered map would break that. With no
  // entries, the hash is that of the total and scan time alone.
  for (const auto& [name, count] : classifications) hashing::combine(seed, hashing::of(name, count));
  return seed;
}

std::string GmailMessage::displaySender() const {
  // The name wins over the sender, and an absent or blank value falls through to the next choice.
  // The dereference relies on nilIfBlank giving a result only when the optional holds a value. The
  // text is returned as stored.
  if (nilIfBlank(senderName)) return *senderName;
  if (nilIfBlank(sender)) return *sender;
  return "Unknown sender";
}

std::string GmailMessage::preview() const {
  // The order sets the preference: summary, then snippet, then body. A blank summary with the
  // snippet "Hello" gives "Hello". Pointers let the loop visit the members without copying a long
  // body.
  for (const std::string* text : {&summary, &snippet, &body}) {
    // The chosen text is returned whole, so a message with only a body yields all of it;
    // shortening is left to the caller.
    if (nilIfBlank(std::string_view(*text))) return *text;
  }
  return "No preview available.";
}

GmailMessage GmailMessage::fromJson(const Json& object) {
  GmailMessage message;
  message.id = required<std::string>(object, "id");
  message.company = required<std::string>(object, "company");
  // Sender, thread, job title and the time and due texts may be absent, while the texts that
  // preview() reads are required, though they may be blank.
  message.sender = optional<std::string>(object, "sender");
  message.subject = required<std::string>(object, "subject");
  message.snippet = required<std::string>(object, "snippet");
  message.body = required<std::string>(object, "body");
  message.classification = required<std::string>(object, "classification");
  message.summary = required<std::string>(object, "summary");
  message.action = required<std::string>(object, "action");
  message.threadID = optional<std::string>(object, "thread_id");
  message.jobURL = required<std::string>(object, "job_url");
  message.jobTitle = optional<std::string>(object, "job_title");
  message.senderName = optional<std::string>(object, "sender_name");
  message.receivedAt = optional<std::string>(object, "received_at");
  message.actionDue = optional<std::string>(object, "action_due");
  message.classifiedAt = optional<std::string>(object, "classified_at");
  return message;
}

Json GmailMessage::toJson() const {
  Json object = Json::object();
  put(object, "id", id);
  put(object, "company", company);
  put(object, "sender", sender);
  put(object, "subject", subject);
  put(object, "snippet", snippet);
  put(object, "body", body);
  put(object, "classification", classification);
  put(object, "summary", summary);
  put(object, "action", action);
  put(object, "thread_id", threadID);
  put(object, "job_url", jobURL);
  put(object, "job_title", jobTitle);
  put(object, "sender_name", senderName);
  put(object, "received_at", receivedAt);
  put(object, "action_due", actionDue);
  put(object, "classified_at", classifiedAt);
  return object;
}

std::size_t GmailMessage::hashValue() const {
  // Covers all sixteen members read above, so the same message with a new classification or
  // summary hashes as a different value. Use the id alone to follow one message across scans.
  return hashing::of(id, threadID, jobURL, company, jobTitle, sender, senderName, subject, receivedAt, snippet, body,
                     classification, summary, action, actionDue, classifiedAt);
}

GmailInbox GmailInbox::fromJson(const Json& object) {
  // Positional initialization: this order must stay that of the member declarations.
  return {required<GmailConnection>(object, "connection"), required<GmailInboxSummary>(object, "summary"),
          required<std::vector<GmailMessage>>(object, "messages")};
}

Json GmailInbox::toJson() const {
  Json object = Json::object();
  put(object, "connection", connection);
  put(object, "summary", summary);
  put(object, "messages", messages);
  return object;
}

// Hashes the full content of the inbox, message bodies included, so the cost grows with the mail
// held.
std::size_t GmailInbox::hashValue() const { return hashing::of(connection, summary, messages); }

}  // namespace tavix
