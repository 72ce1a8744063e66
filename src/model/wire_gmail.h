#pragma once
// The Gmail inbox as the local service reads it (GET /api/gmail/inbox): the state of the link, the
// counts of the last scan and the employers' messages with their classification.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace tavix {

struct GmailConnection {
  bool clientConfigured = false;
  bool tokenConfigured = false;
  bool readonly = false;
  bool configured = false;
  std::optional<bool> verificationAvailable;  // empty reads as false

  static GmailConnection fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  [[nodiscard]] std::size_t hashValue() const;
  bool operator==(const GmailConnection&) const = default;
};

struct GmailInboxSummary {
  std::int64_t total = 0;
  std::map<std::string, std::int64_t> classifications;
  std::optional<std::string> lastScannedAt;  // shown as sent, never parsed

  static GmailInboxSummary fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  [[nodiscard]] std::size_t hashValue() const;
  bool operator==(const GmailInboxSummary&) const = default;
};

struct GmailMessage {
  std::string id;
  std::optional<std::string> threadID;
  std::string jobURL;
  std::string company;
  std::optional<std::string> jobTitle;
  std::optional<std::string> sender;
  std::optional<std::string> senderName;
  std::string subject;
  std::optional<std::string> receivedAt;
  std::string snippet;
  std::string body;
  std::string classification;  // "offer", "interview", "follow_up", "rejection" or another class
  std::string summary;
  std::string action;
  std::optional<std::string> actionDue;
  std::optional<std::string> classifiedAt;

  // The sender's name, else the sender, else "Unknown sender" (blank values count as absent).
  [[nodiscard]] std::string displaySender() const;
  // The summary, else the snippet, else the body, else "No preview available.".
  [[nodiscard]] std::string preview() const;

  static GmailMessage fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  [[nodiscard]] std::size_t hashValue() const;
  bool operator==(const GmailMessage&) const = default;
};

struct GmailInbox {
  GmailConnection connection;
  GmailInboxSummary summary;
  std::vector<GmailMessage> messages;

  static GmailInbox fromJson(const json::Json& object);
  [[nodiscard]] json::Json toJson() const;
  [[nodiscard]] std::size_t hashValue() const;
  bool operator==(const GmailInbox&) const = default;
};

}  // namespace tavix

template <>
struct std::hash<tavix::GmailConnection> {
  std::size_t operator()(const tavix::GmailConnection& v) const { return v.hashValue(); }
};
template <>
struct std::hash<tavix::GmailInboxSummary> {
  std::size_t operator()(const tavix::GmailInboxSummary& v) const { return v.hashValue(); }
};
template <>
struct std::hash<tavix::GmailMessage> {
  std::size_t operator()(const tavix::GmailMessage& v) const { return v.hashValue(); }
};
template <>
struct std::hash<tavix::GmailInbox> {
  std::size_t operator()(const tavix::GmailInbox& v) const { return v.hashValue(); }
};
