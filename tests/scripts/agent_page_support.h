// Shared helpers of the flow, upload, observation, action, Workday, SmartRecruiters and LinkedIn
// script suites: a script page whose made-up https-less hosts still count as secure contexts (the
// real sites are served over https, where the scripts hash files with crypto.subtle), a small PDF
// résumé with its digest, and the script message a refusal carries.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/base64.h"
#include "platform/crypto/sha256.h"
#include "scripts/script_page.h"

namespace tavix::scripts::testing {

// A ScriptPage whose proxied http pages are secure contexts, as their https originals are.
class SecurePage : public ScriptPage {
 public:
  explicit SecurePage(Options options = {}) : ScriptPage(options) {
    WebKitSecurityManager* security =
        webkit_web_context_get_security_manager(webkit_web_view_get_context(browser().view()));
    webkit_security_manager_register_uri_scheme_as_secure(security, "http");
  }
};

// The file name of the prepared résumé the upload cases attach.
inline constexpr const char* kResumeName = "Ada-Lovelace-Resume.pdf";
// A page of another site, outside the application the flows work in.
inline constexpr const char* kElsewhere = "jobs.example-careers.test/apply/review-one-submit.html";

// The bytes of a tiny PDF standing in for the prepared résumé.
inline std::string resumeBytes(const std::string& marker = "Ada Lovelace") {
  return "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n% " + marker + "\ntrailer << /Root 1 0 R >>\n%%EOF\n";
}
inline std::string base64Of(const std::string& bytes) { return tavix::crypto::base64Encode(std::string_view(bytes)); }
inline std::string sha256Of(const std::string& bytes) { return tavix::crypto::sha256Hex(std::string_view(bytes)); }

// The message of the error a script threw (the frame call reports "Error: <message>"), or "" when
// the call returned a value.
template <typename Page>
std::string refusal(Page& page, const std::string& body, json arguments = json::object()) {
  try {
    page.run(body, std::move(arguments));
  } catch (const std::exception& error) {
    std::string text = error.what();
    const std::string prefix = "Error: ";
    return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
  }
  return "";
}

inline bool contains(const json& list, const std::string& text) {
  for (const auto& item : list) {
    if (item.is_string() && item.get<std::string>() == text) return true;
  }
  return false;
}

}  // namespace tavix::scripts::testing
