// ApplicationAnswerStore: the answers the applicant gave in the questions popup, one JSON document
// per account scope and application under $XDG_DATA_HOME/Tavix/ApplicationAnswers (folders 0700,
// files 0600 from their creation, replaced atomically), each named by the SHA-256 of its key. The
// first read of a store gives the whole folder those modes, whatever older builds left, and removes
// the temporaries of killed writes (those not changed for files::kStaleTemporaryAge); each load
// gives its file 0600 first.
//
// Owner: the workspace makes one and hands it to the root browser, which gives its tabs and batch
// workers the same store. Main thread only: every call reads and writes the disk synchronously.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/form_field.h"
#include "model/plan.h"
#include "platform/json/json.h"

namespace tavix {

class ApplicationAnswerStore {
 public:
  // One stored answer: its portable value and the options the question offered then.
  struct Entry {
    std::string value;
    std::vector<FormOption> options;

    static Entry fromJson(const json::Json& object);
    [[nodiscard]] json::Json toJson() const;
    bool operator==(const Entry&) const = default;
  };

  // An answer file the collection of reusable answers left out, and why.
  struct SkippedFile {
    std::filesystem::path file;
    std::string message;
  };
  struct ReusableAnswers {
    // Ready to be saved to the applicant Context: ids "legacy-context-0", "-1", …, source "human popup".
    std::vector<PlannedField> fields;
    std::vector<SkippedFile> skipped;
  };

  static constexpr std::size_t kMaxFileBytes = 5'000'000;
  static constexpr std::size_t kMaxAnswers = 250;
  static constexpr std::size_t kMaxKeyLength = 2'000;
  static constexpr std::size_t kMaxValueLength = 20'000;
  static constexpr std::size_t kMaxFilesForReuse = 500;

  // The default root is the application data folder's "Tavix/ApplicationAnswers"; nothing is created.
  explicit ApplicationAnswerStore(std::optional<std::filesystem::path> directory = std::nullopt);

  [[nodiscard]] const std::filesystem::path& directory() const { return directory_; }

  // The application's answers by override key; empty when none were stored. A damaged file (not
  // an answer file, over its size or answer limit, an entry outside its limits, or not a regular
  // file: a symbolic link, a folder) is set aside as "<name>.corrupt-<UTC time>", named in the log
  // and in a notice for the user (store_notices.h), and reads as empty, so the application's new
  // answers are kept again. Throws DesktopServiceError "Saved application answers could not be
  // read." for a file of a later version, which stays as it is; errors of reading a file that may
  // be good (no permission, too many open files) as they come.
  [[nodiscard]] std::map<std::string, Entry> load(const std::string& scope, const std::string& jobURL) const;
  // Stores the accepted answer of an answerable field that is not reusable (reusable answers belong
  // to Context) under its override key, beside the answers load() reads; false, writing nothing,
  // for any other field or answer, or an empty scope or job url. Throws "Too many saved answers for this application." past 250
  // answers, "Saved application answers are too large." past the size limit, and load's errors.
  bool remember(const PlannedField& field, const std::string& value, const std::string& scope,
                const std::string& jobURL);
  // The reusable answers of the scope's 500 newest answer files, the newest file winning for each
  // normalised key; keys in `excluding`, history rows and answers the rules no longer accept are
  // left out. A file that cannot be read, is of another version or breaks a limit is skipped and
  // named in `skipped`; only a failure to list the scope's folder throws.
  [[nodiscard]] ReusableAnswers reusableContextFields(const std::string& scope,
                                                      const std::set<std::string>& excluding) const;

  [[nodiscard]] std::filesystem::path file(const std::string& scope, const std::string& jobURL) const;

 private:
  // Once per store, before its first use of the folder.
  void openFolder() const;

  std::filesystem::path directory_;
  mutable bool folderOpened_ = false;
};

}  // namespace tavix
