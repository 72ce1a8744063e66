#include "vault/workday_credential.h"

#include <ostream>

#include "platform/json/decoding_error.h"
#include "platform/json/foundation_writer.h"
#include "platform/json/json.h"
#include "platform/text/text.h"

namespace tavix {

bool WorkdayCredential::valid() const {
  return !text::trimmedView(username).empty() && text::graphemeCount(username) <= kMaxUsernameLength &&
         !password.empty() && text::graphemeCount(password) <= kMaxPasswordLength;
}

std::string WorkdayCredential::json() const {
  json::OrderedJson object = json::OrderedJson::object();
  object["username"] = username;
  object["password"] = password;
  return json::dumpFoundation(object);
}

WorkdayCredential WorkdayCredential::fromJson(std::string_view text) {
  try {
    const json::Json value = json::parse(text);
    return {json::required<std::string>(value, "username"), json::required<std::string>(value, "password")};
  } catch (const json::DecodingError& error) {
    // The parser's own detail quotes the text it stopped at, which may be part of a password.
    throw json::DecodingError(error.kind(), "the data is not a saved sign-in", error.path());
  }
}

void PrintTo(const WorkdayCredential& credential, std::ostream* out) {
  *out << "WorkdayCredential{username: \"" << credential.username << "\", password: "
       << (credential.password.empty() ? "empty" : "hidden") << "}";
}

}  // namespace tavix
