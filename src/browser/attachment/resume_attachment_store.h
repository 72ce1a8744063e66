#pragma once
// ResumeAttachmentStore: the verified upload receipts of résumés, one per account scope and job
// URL, so that a retry or a restart never uploads a second copy of the same résumé to the same
// application. A receipt is written only after the page proved that it holds the attachment.
// Files are named by the SHA-256 of their key, in a 0700 folder, written atomically with 0600.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/json/json.h"

namespace tavix {

class ResumeAttachmentStore {
 public:
  struct Receipt {
    std::string name;      // the upload file name
    std::string hash;      // SHA-256 of the résumé, 64 lowercase hexadecimal digits
    std::string origin;    // the https origin of the page that holds the upload control
    std::string identity;  // the site's own identity of the attachment

    // A name of 1 to 240 characters without "/" or "\", a lowercase SHA-256, an https origin
    // with a host and nothing but "/" after it, an identity of 1 to 4,096 characters.
    [[nodiscard]] bool valid() const;
    static Receipt fromJson(const json::Json& object);
    [[nodiscard]] json::Json toJson() const;
    bool operator==(const Receipt&) const = default;
  };

  // Receipts under `directory`; none: Tavix/ResumeAttachments in the application support folder.
  explicit ResumeAttachmentStore(std::optional<std::filesystem::path> directory = std::nullopt);

  // The receipt stored for (scope, job URL) when it is valid and names this hash and file name;
  // nothing when none is stored or the file is larger than 16,383 bytes. Throws when the file
  // cannot be read or decoded.
  [[nodiscard]] std::optional<Receipt> load(const std::string& scope, const std::string& jobURL,
                                            const std::string& hash, const std::string& name) const;
  // Replaces the receipt of (scope, job URL). Refuses an invalid receipt, an empty scope or job
  // URL (DesktopServiceError); storage failures are thrown.
  void save(const Receipt& receipt, const std::string& scope, const std::string& jobURL) const;

  [[nodiscard]] const std::filesystem::path& directory() const { return directory_; }

 private:
  [[nodiscard]] std::filesystem::path file(const std::string& scope, const std::string& jobURL) const;
  std::filesystem::path directory_;
};

}  // namespace tavix
