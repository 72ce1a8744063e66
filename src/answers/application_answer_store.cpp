/*
 * Reads, checks and rewrites the answer document of one application, and gathers answers from many
 * such documents for reuse. load() sorts what goes wrong into damage, which is set aside and read
 * as empty, and errors that pass to the caller with the file still in place. remember() goes
 * through load() first, so a new answer joins the stored ones, and then replaces the whole
 * document. reusableContextFields() reads the files itself, sets none aside and lists those it had
 * to skip.
 */
#include "answers/application_answer_store.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>

#include "answers/auto_apply_question.h"
#include "cloud/desktop_service_error.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "platform/files/store_notices.h"
#include "platform/folders/folders.h"
#include "platform/text/regex.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

constexpr const char* kUnreadable = "Saved application answers could not be read.";
constexpr std::int64_t kVersion = 1;

struct Document {
  std::int64_t version = 0;
  std::map<std::string, ApplicationAnswerStore::Entry> answers;
};

// The file's document, within the size limit; errors of reading and decoding as they come.
Document readDocument(const std::string& contents) {
  // The version is read here but not judged, because load() and reusableContextFields() treat a
  // foreign version differently.
  const json::Json value = json::parse(contents);
  const auto& object = json::expectObject(value);
  Document document;
  document.version = json::required<std::int64_t>(object, "version");
  document.answers = json::required<std::map<std::string, ApplicationAnswerStore::Entry>>(object, "answers");
  return document;
}

// What stands at an answer file's path is no answer file this version reads, nor one of a later
// version: it is set aside and the application's answers start afresh.
class DamagedAnswers : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole file, or nullopt when there is none. A symbolic link is not followed; it, anything but
// a regular file and a file over the size limit are DamagedAnswers. A failing system call (no
// permission, too many open files) passes through: the file may be good.
std::optional<std::string> readLimited(const std::filesystem::path& path) {
  try {
    return files::readFileIfExists(path, ApplicationAnswerStore::kMaxFileBytes, true);
  } catch (const files::RefusedFile& refused) {
    if (refused.reason() == files::RefusedFile::Reason::tooLarge) {
      throw DamagedAnswers("it is larger than " + std::to_string(ApplicationAnswerStore::kMaxFileBytes) + " bytes");
    }
    throw DamagedAnswers(refused.code() == EISDIR ? "it is a folder" : "it is not a regular file");
  } catch (const files::FileError& error) {
    struct stat link {};
    // ELOOP alone does not prove that the file itself is a link, since a loop among its parent
    // folders gives it too. lstat does not follow the last component, so it settles the question;
    // any other case is rethrown unchanged.
    if (error.code() == ELOOP && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      throw DamagedAnswers("it is a symbolic link");
    }
    throw;
  }
}

// Lengths are counted in graphemes, not bytes, so a letter with a combining accent counts once.
// One entry outside the limits fails the whole document: a value of 20,000 graphemes passes, an
// empty one or one of 20,001 does not.
bool withinLimits(const Document& document) {
  if (document.version != kVersion || document.answers.size() > ApplicationAnswerStore::kMaxAnswers) return false;
  return std::all_of(document.answers.begin(), document.answers.end(), [](const auto& answer) {
    const std::size_t key = text::graphemeCount(answer.first);
    const std::size_t value = text::graphemeCount(answer.second.value);
    return key >= 1 && key <= ApplicationAnswerStore::kMaxKeyLength && value >= 1 &&
           value <= ApplicationAnswerStore::kMaxValueLength;
  });
}

std::string describe(const std::exception_ptr& error) {
  try {
    // Rethrowing lets a catch (...) handler, which has no typed exception at hand, still obtain
    // the message.
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

ApplicationAnswerStore::Entry ApplicationAnswerStore::Entry::fromJson(const json::Json& object) {
  Entry entry;
  // Both members are required, so toJson() writes the options list even when it is empty.
  entry.value = json::required<std::string>(object, "value");
  entry.options = json::required<std::vector<FormOption>>(object, "options");
  return entry;
}

json::Json ApplicationAnswerStore::Entry::toJson() const {
  json::Json object = json::Json::object();
  object["value"] = value;
  json::Json list = json::Json::array();
  for (const auto& option : options) list.push_back(option.toJson());
  object["options"] = std::move(list);
  return object;
}

ApplicationAnswerStore::ApplicationAnswerStore(std::optional<std::filesystem::path> directory)
    : directory_(directory ? std::move(*directory) : folders::applicationSupport() / "Tavix" / "ApplicationAnswers") {}

std::filesystem::path ApplicationAnswerStore::file(const std::string& scope, const std::string& jobURL) const {
  // Hashing gives names of fixed length without separators, whatever the job url contains. The
  // names cannot be turned back into their keys, so a change to either hashed text would leave the
  // stored answers unfound.
  return directory_ / crypto::sha256Hex(std::string_view(scope)) / (crypto::sha256Hex(std::string_view(jobURL)) + ".json");
}

void ApplicationAnswerStore::openFolder() const {
  if (folderOpened_) return;
  // Set before the work, so a preparation that throws is not tried again by this store.
  folderOpened_ = true;
  files::prepareStoreFolder(directory_, [](std::string_view name) { return crypto::isSha256HexName(name, ".json"); });
}

std::map<std::string, ApplicationAnswerStore::Entry> ApplicationAnswerStore::load(const std::string& scope,
                                                                                 const std::string& jobURL) const {
  openFolder();
  const std::filesystem::path path = file(scope, jobURL);
  (void)files::tightenMode(path, files::kPrivateFileMode);  // also one made too open since the folder was opened
  // Reading, decoding and the limits share this try, so every kind of damage meets in one handler.
  // Other exceptions are not DamagedAnswers and leave load() without the file being moved.
  try {
    const std::optional<std::string> contents = readLimited(path);
    if (!contents) return {};
    Document document;
    try {
      document = readDocument(*contents);
    } catch (const json::DecodingError& error) {
      throw DamagedAnswers(std::string("it is not an answer file: ") + error.what());
    }
    // A later version's file is its own to read: it stays, and this version refuses it.
    if (document.version > kVersion) throw DesktopServiceError::server(kUnreadable);
    // Only version 1 or lower gets this far, and withinLimits() demands exactly 1: a document of
    // version 0 is damage, while one of version 2 was refused above.
    if (!withinLimits(document)) throw DamagedAnswers("an answer or the number of answers is outside its limits");
    return std::move(document.answers);
  } catch (const DamagedAnswers& damage) {
    // Kept byte for byte beside, out of the way of the application's new answers.
    const std::filesystem::path aside = files::setAside(path);
    g_warning("The saved answers %s could not be read (%s); they were kept as %s and the application's answers "
              "start afresh.",
              path.c_str(), damage.what(), aside.c_str());
    store_notices::post("The answers saved for one application could not be read, so its questions will be asked "
                        "again. A copy was kept as " +
                        aside.string());
    // The same result as for an application without a file, so remember() carries on and writes a
    // new document at the path just vacated.
    return {};
  }
}

bool ApplicationAnswerStore::remember(const PlannedField& field, const std::string& value, const std::string& scope,
                                      const std::string& jobURL) {
  if (!AutoApplyQuestion::answerable(field) || AutoApplyQuestion::reusable(field) || scope.empty() || jobURL.empty()) {
    return false;
  }
  AutoApplyQuestion question;
  question.field = field;
  const std::optional<std::string> accepted = question.acceptedValue(value);
  // A refused value ends here, before the disk is touched. From here on the accepted text is used,
  // not the one passed in.
  if (!accepted) return false;
  std::map<std::string, Entry> answers = load(scope, jobURL);
  // Answering the same question again replaces its entry. The options are kept with the value
  // because reusableContextFields() rebuilds the question from them.
  answers[AutoApplyQuestion::overrideKey(field)] = Entry{question.portableValue(*accepted), question.options()};
  // Checked after the insertion: with 250 answers stored, a changed answer leaves the count at 250
  // and passes, while a new key makes 251 and throws with the file unchanged.
  if (answers.size() > kMaxAnswers) throw DesktopServiceError::server("Too many saved answers for this application.");

  const std::filesystem::path path = file(scope, jobURL);
  files::createDirectories(path.parent_path(), files::kPrivateFolderMode);
  // The root may already exist with a wider mode, so it is set outright at each write; if that
  // fails, no answer is written.
  if (::chmod(directory_.c_str(), files::kPrivateFolderMode) != 0) {
    throw files::FileError("Could not protect", directory_, errno);
  }
  json::Json entries = json::Json::object();
  for (const auto& [key, entry] : answers) entries[key] = entry.toJson();
  json::Json document = json::Json::object();
  document["version"] = kVersion;
  document["answers"] = std::move(entries);
  const std::string bytes = document.dump();
  // The limit is the one readLimited() applies. A larger file would count as damaged at the next
  // load(), so it is refused while the old one still stands.
  if (bytes.size() > kMaxFileBytes) throw DesktopServiceError::server("Saved application answers are too large.");
  // Created readable by the owner only: the answers are never visible to others, not even for a moment.
  files::writeAtomically(path, bytes, files::kPrivateFileMode);
  return true;
}

ApplicationAnswerStore::ReusableAnswers ApplicationAnswerStore::reusableContextFields(
    const std::string& scope, const std::set<std::string>& excluding) const {
  ReusableAnswers result;
  openFolder();
  const std::filesystem::path folder = directory_ / crypto::sha256Hex(std::string_view(scope));
  std::error_code missing;
  // A scope without a folder simply has no answers yet. With the error_code overload, a failed
  // status query also ends here instead of throwing.
  if (!std::filesystem::is_directory(folder, missing)) return result;

  static const text::Regex answerFileName("^[0-9a-f]{64}\\.json$");
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The anchored pattern leaves out copies that were set aside, whose names go on after ".json".
    if (!answerFileName.search(name)) continue;
    std::error_code unreadable;
    auto modified = entry.last_write_time(unreadable);
    // The earliest possible time sorts such a file last, so it is among the first to fall to the
    // cut below.
    if (unreadable) modified = std::filesystem::file_time_type::min();
    files.emplace_back(modified, entry.path());
  }
  // The order serves twice: the cut keeps the newest files (of 620, the 120 oldest go), and the
  // loop below keeps the first answer it accepts for a key.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (files.size() > kMaxFilesForReuse) files.resize(kMaxFilesForReuse);

  // Compared with normalised keys below, so an excluded key takes effect only in its normalised
  // form.
  std::set<std::string> seen = excluding;
  for (const auto& [modified, path] : files) {
    Document document;
    try {
      const std::optional<std::string> contents = readLimited(path);
      if (!contents) continue;  // removed since the listing
      document = readDocument(*contents);
      if (document.version != kVersion) {
        throw DesktopServiceError::server("Saved application answers of another format version (" +
                                          std::to_string(document.version) + ") are not read.");
      }
      // Only the count is checked for the file as a whole. Key lengths are checked entry by entry
      // below, so an overlong key costs one answer and not the file.
      if (document.answers.size() > kMaxAnswers) {
        throw DesktopServiceError::server("Saved application answers hold more than 250 answers.");
      }
    } catch (...) {
      // One damaged or foreign file costs only its own answers, never the account's preparations.
      result.skipped.push_back({path, describe(std::current_exception())});
      continue;
    }
    for (const auto& [key, entry] : document.answers) {
      const std::string normalized = AutoApplyQuestion::normalized(key);
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      if (normalized.rfind("history:", 0) == 0 || seen.contains(normalized) ||
          text::graphemeCount(normalized) > kMaxKeyLength) {
        continue;
      }
      PlannedField candidate;
      // Numbered by the fields accepted so far: after two, the candidate is "legacy-context-2",
      // and if it is refused the next one takes the same id, so the ids have no gaps.
      candidate.id = "legacy-context-" + std::to_string(result.fields.size());
      candidate.label = key;
      // An entry does not store the type of its field, so the type is inferred from whether
      // options were saved.
      candidate.type = entry.options.empty() ? "text" : "combobox";
      candidate.value = entry.value;
      candidate.source = "human popup";
      candidate.required = false;
      candidate.options = entry.options;
      // The test sees the rebuilt field, with the stored key as its label, so its outcome can
      // differ from the one remember() got for the original field.
      if (!AutoApplyQuestion::reusable(candidate)) continue;
      AutoApplyQuestion question;
      question.field = candidate;
      const std::optional<std::string> accepted = question.acceptedValue(entry.value);
      if (!accepted) continue;
      result.fields.push_back(candidate.replacingValue(*accepted));
      // Marked only after acceptance, so a refused answer in a newer file does not hide a usable
      // one for the same key in an older file.
      seen.insert(normalized);
    }
  }
  return result;
}

}  // namespace tavix
