#pragma once
// ResumeFilenameStore: the file name under which a job's résumé is uploaded to the employer. It
// keeps the name chosen for one application (scope and job address) and the account's own, and
// presents the résumé under the chosen name through a copy in its folder, one subfolder per
// application and per version of the résumé file (its SHA-256). Nothing here is ever deleted:
// copies under earlier names and of earlier versions stay. Folders are made 0700, files written
// atomically with 0600. Every call reads and writes the disk; the documents' load names its copy on
// a pool thread while the main thread may rename: each file is replaced atomically, so a reader
// finds the old file or the new one.
//
// Layout below the folder (default: Tavix/ResumeNames of the user's application support):
//   <sha256(scope "\n" jobURL)>/name.json                 the application's name, a JSON string
//   <sha256(scope "\n" jobURL)>/<sha256(bytes)>/<name>     the named copy
//   account-<sha256(scope)>/upload-name.json               {"name", "previousNames"}

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/wire_documents.h"

namespace tavix {

class ResumeFilenameStore {
 public:
  explicit ResumeFilenameStore(std::optional<std::filesystem::path> directory = std::nullopt);

  // The documents with the résumé copied under the chosen name: with `perJob`, the application's
  // name, else `defaultName`, else the documents' resumeName; without, the account's name, else
  // `defaultName`, else the application's. Unchanged without a résumé or a name. Throws the name
  // checks' errors (for a default name too) and file errors.
  [[nodiscard]] DocumentsResponse applying(DocumentsResponse documents, const std::string& scope,
                                           const std::string& jobURL, const std::optional<std::string>& defaultName,
                                           bool perJob) const;
  // Records `name` as the application's upload name and returns the documents under it.
  [[nodiscard]] DocumentsResponse rename(DocumentsResponse documents, std::string_view name, const std::string& scope,
                                         const std::string& jobURL) const;
  // Records `name` as the account's upload name (six earlier names kept, most recent first) and
  // returns the documents under it.
  [[nodiscard]] DocumentsResponse renameCommon(DocumentsResponse documents, std::string_view name,
                                               const std::string& scope, const std::string& jobURL) const;

  // "<applicant>-<role>.pdf": the applicant's name folded to ASCII letters and digits in capitalised
  // pieces ("Applicant" when none are left, at most 100 characters) and a role token from the title.
  [[nodiscard]] static std::string defaultUploadName(const std::optional<std::string>& applicantName,
                                                     const std::optional<std::string>& title);
  // The trimmed name with the source file's extension appended when it lacks it. Throws
  // DesktopServiceError for a blank name, a leading dot, a slash, backslash, colon, control or
  // format character, and for more than 240 bytes.
  [[nodiscard]] static std::string validatedName(std::string_view proposed, const std::filesystem::path& source);

 private:
  struct UploadPreference {
    std::string name;
    std::vector<std::string> previousNames;
  };
  [[nodiscard]] DocumentsResponse namedCopy(DocumentsResponse documents, const std::string& name,
                                            const std::string& scope, const std::string& jobURL) const;
  [[nodiscard]] std::filesystem::path folder(const std::string& scope, const std::string& jobURL) const;
  [[nodiscard]] std::filesystem::path commonPreferencePath(const std::string& scope) const;
  [[nodiscard]] std::optional<std::string> applicationName(const std::string& scope, const std::string& jobURL,
                                                           const std::filesystem::path& source) const;
  [[nodiscard]] std::optional<UploadPreference> uploadPreference(const std::string& scope,
                                                                 const std::filesystem::path& source) const;

  std::filesystem::path directory_;
};

}  // namespace tavix
