// The résumé upload names: checks, the default name, the named copies and the name records.
#include "service/resume_filename_store.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <set>

#include "cloud/desktop_service_error.h"
#include "platform/crypto/sha256.h"
#include "platform/files/files.h"
#include "platform/folders/folders.h"
#include "platform/json/json.h"
#include "platform/text/regex.h"
#include "platform/text/text.h"

namespace tavix {

namespace {

constexpr std::size_t kMaxRecordSize = 16384;
// Bytes of UTF-8, not characters: "é" counts as two.
constexpr std::size_t kMaxNameBytes = 240;
// Limits the history in the account's record; the list returned with the documents can be longer.
constexpr std::size_t kMaxEarlierNames = 6;
constexpr const char* kInvalidName = "Enter a filename without slashes, colons, or control characters.";

struct RoleToken {
  const char* pattern;
  const char* token;
};

// Tried in order; the first that occurs in the title names the role.
constexpr std::array<RoleToken, 15> kRoleTokens = {{
    {R"(full[\s-]*stack)", "FullStackDeveloper"},
    {R"(\b(?:golang|go)\b)", "GolangDeveloper"},
    {R"(\bjava\b)", "JavaDeveloper"},
    {R"(\b(?:agentic|agenti\s*ai|ai|artificial intelligence|multi[ -]?agent|llm)\b)", "AgentiAI"},
    {R"(\b(?:front[ -]?end|react|angular|vue)\b)", "FrontendDeveloper"},
    {R"(\bpython\b)", "PythonDeveloper"},
    {R"(\b(?:node(?:\.js)?|nodejs)\b)", "NodeJSDeveloper"},
    {R"((?:\.net|\bc#\b|\bdotnet\b))", "DotNetDeveloper"},
    {R"(\bdata\s+engineer)", "DataEngineer"},
    {R"(\b(?:machine learning|ml)\b)", "MachineLearningEngineer"},
    {R"(\b(?:devops|site reliability|sre)\b)", "DevOpsEngineer"},
    {R"(\bplatform\b)", "PlatformEngineer"},
    {R"(\bcloud\b)", "CloudEngineer"},
    {R"(\bback[ -]?end\b)", "BackendDeveloper"},
    {R"(\b(?:ios|android|mobile)\b)", "MobileDeveloper"},
}};

// The order of the table decides between several matches: "Senior Python Cloud Engineer" gives
// "PythonDeveloper" because that row comes before the cloud one. An empty title matches nothing
// and gets the general token.
std::string roleToken(const std::string& title) {
  // Compiled once, on the first call, and reused. The list is built in table order, because the
  // loop below uses one index for both the expression and its token.
  static const auto expressions = [] {
    std::vector<text::Regex> compiled;
    for (const auto& role : kRoleTokens) compiled.emplace_back(role.pattern, text::RegexOptions{.caseInsensitive = true});
    return compiled;
  }();
  for (std::size_t index = 0; index < kRoleTokens.size(); ++index) {
    if (expressions[index].search(title)) return kRoleTokens[index].token;
  }
  return "SoftwareDeveloper";
}

// The text decomposed with its combining marks dropped: "é" becomes "e".
std::string withoutDiacritics(const std::string& value) {
  // Invalid UTF-8 gives an empty text, which defaultUploadName then replaces with "Applicant".
  if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) return "";
  // NFD splits "é" into "e" and a separate accent, which is what lets the loop drop the accent
  // alone. The result is newly allocated and must be released with g_free.
  char* decomposed = g_utf8_normalize(value.data(), static_cast<gssize>(value.size()), G_NORMALIZE_NFD);
  if (!decomposed) return "";
  std::string result;
  for (const char* p = decomposed; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    const GUnicodeType type = g_unichar_type(c);
    if (type == G_UNICODE_NON_SPACING_MARK || type == G_UNICODE_SPACING_MARK || type == G_UNICODE_ENCLOSING_MARK) {
      continue;
    }
    // Copies all bytes of the character. Letters that have no decomposition, such as "ø", pass
    // through unchanged.
    result.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
  }
  g_free(decomposed);
  return result;
}

bool hasControlOrFormat(const std::string& value) {
  // Text that is not valid UTF-8, or that holds a NUL byte, is reported as bad, so validatedName
  // refuses it. The walk below also depends on this check, since g_utf8_next_char expects valid
  // text.
  if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) return true;
  for (const char* p = value.c_str(); *p; p = g_utf8_next_char(p)) {
    const GUnicodeType type = g_unichar_type(g_utf8_get_char(p));
    // Format characters are invisible but can change how a name is displayed, as a right-to-left
    // override does.
    if (type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT) return true;
  }
  return false;
}

// A small JSON record of the store; nothing when it is missing, unreadable, empty, too large or
// not JSON.
std::optional<json::Json> record(const std::filesystem::path& file) {
  try {
    const auto contents = files::readFileIfExists(file, kMaxRecordSize);
    if (!contents || contents->empty()) return std::nullopt;
    return json::parse(*contents);
  } catch (const std::exception&) {
    // A damaged record counts as no record, so the callers fall back to another name instead of
    // failing.
    return std::nullopt;
  }
}

// The set removes duplicates and fixes the order by byte value, so the same names give the same
// list however they were gathered.
std::vector<std::string> sortedUnion(std::set<std::string> names) { return {names.begin(), names.end()}; }

std::filesystem::path sourceOf(const DocumentsResponse& documents) { return std::filesystem::path(*documents.resume); }

// The default name ends in ".pdf"; for a résumé of another kind (a DOCX not yet tailored) it takes
// the résumé's own extension instead, so "Ada-PythonDeveloper.pdf" names a DOCX
// "Ada-PythonDeveloper.docx", never "Ada-PythonDeveloper.pdf.docx".
std::string withSourceExtension(const std::string& name, const std::filesystem::path& source) {
  const std::string extension = source.extension().string();
  // The test ignores case, so "Ada.PDF" is changed too; the 4 below is the length of ".pdf". A
  // source without an extension leaves the name as it is.
  if (extension.empty() || !text::lowercased(name).ends_with(".pdf")) return name;
  return name.substr(0, name.size() - 4) + extension;
}

}  // namespace

ResumeFilenameStore::ResumeFilenameStore(std::optional<std::filesystem::path> directory)
    : directory_(directory ? std::move(*directory) : folders::applicationSupport() / "Tavix" / "ResumeNames") {}

// The result is used as a single path component below the store's folder, hence the ban on
// separators and a leading dot. For the source "cv.docx", " Ada " becomes "Ada.docx", while
// "Ada.DOCX" is kept as typed because the extension is compared without case. Checking an accepted
// name again with the same source returns it unchanged, so repeated checks do no harm.
std::string ResumeFilenameStore::validatedName(std::string_view proposed, const std::filesystem::path& source) {
  std::string name = text::trimWhitespaceAndNewlines(proposed);
  if (name.empty() || name.front() == '.' || name.find_first_of("/\\:") != std::string::npos ||
      hasControlOrFormat(name)) {
    throw DesktopServiceError::server(kInvalidName);
  }
  std::string extension = source.extension().string();
  // Drops the dot that path::extension includes, so that it can be put back in one place below.
  if (!extension.empty()) extension.erase(0, 1);
  if (!extension.empty() && !text::lowercased(name).ends_with("." + text::lowercased(extension))) {
    name += "." + extension;
  }
  // Checked last so that the appended extension counts: 236 bytes plus ".docx" make 241 and are
  // refused.
  if (name.size() > kMaxNameBytes) throw DesktopServiceError::server("Choose a shorter résumé filename (240 bytes or fewer).");
  return name;
}

std::string ResumeFilenameStore::defaultUploadName(const std::optional<std::string>& applicantName,
                                                   const std::optional<std::string>& title) {
  // "José de la Cruz" with the title "Go Engineer" becomes "JoseDeLaCruz-GolangDeveloper.pdf": the
  // accent goes, each space starts a new piece, and each piece gets a capital.
  const std::string folded = withoutDiacritics(applicantName.value_or("Applicant"));
  std::string applicant;
  bool startOfPiece = true;
  for (const char c : folded) {
    // Compared by hand so that the locale has no say. The bytes of a non-ASCII letter all fail the
    // test and so act as a break: "Bjørn" becomes "BjRn".
    const bool asciiAlnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!asciiAlnum) {
      startOfPiece = true;
      continue;
    }
    // Only the first character of a piece is raised; the others keep their case, so "McDonald"
    // stays as it is.
    applicant += startOfPiece && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    startOfPiece = false;
  }
  // Reached for an empty name or one with no ASCII letters or digits left, for example one written
  // wholly in Chinese characters.
  if (applicant.empty()) applicant = "Applicant";
  // Only ASCII is left, so the cut cannot split a character. With the longest role token the whole
  // name is at most 100 + 1 + 23 + 4 = 128 bytes, well within kMaxNameBytes.
  applicant.resize(std::min<std::size_t>(applicant.size(), 100));
  return applicant + "-" + roleToken(title.value_or("")) + ".pdf";
}

std::filesystem::path ResumeFilenameStore::folder(const std::string& scope, const std::string& jobURL) const {
  // The newline keeps the two parts apart, so "ab" with "c" and "a" with "bc" give different
  // folders. Hashing also turns an address full of slashes into one folder name of fixed length.
  return directory_ / crypto::sha256Hex(scope + "\n" + jobURL);
}

std::filesystem::path ResumeFilenameStore::commonPreferencePath(const std::string& scope) const {
  // The prefix keeps account folders distinct from application folders, whose names are bare
  // hashes.
  return directory_ / ("account-" + crypto::sha256Hex(scope)) / "upload-name.json";
}

std::optional<std::string> ResumeFilenameStore::applicationName(const std::string& scope, const std::string& jobURL,
                                                                const std::filesystem::path& source) const {
  const auto stored = record(folder(scope, jobURL) / "name.json");
  if (!stored || !stored->is_string()) return std::nullopt;
  try {
    // The stored text is checked again because it becomes part of a path in namedCopy; a name that
    // fails counts as not set.
    return validatedName(stored->get_ref<const std::string&>(), source);
  } catch (const DesktopServiceError&) {
    return std::nullopt;
  }
}

std::optional<ResumeFilenameStore::UploadPreference> ResumeFilenameStore::uploadPreference(
    const std::string& scope, const std::filesystem::path& source) const {
  const auto stored = record(commonPreferencePath(scope));
  if (!stored || !stored->is_object()) return std::nullopt;
  const auto name = stored->find("name");
  const auto previous = stored->find("previousNames");
  // Both keys must be present with the right types, otherwise the whole record is ignored.
  if (name == stored->end() || !name->is_string() || previous == stored->end() || !previous->is_array()) {
    return std::nullopt;
  }
  UploadPreference preference;
  try {
    preference.name = validatedName(name->get_ref<const std::string&>(), source);
  } catch (const DesktopServiceError&) {
    // Without a valid current name the history is of no use either, so the record is dropped as a
    // whole.
    return std::nullopt;
  }
  for (const auto& earlier : *previous) {
    // An entry of the wrong type rejects the whole record, unlike a string that merely fails the
    // name check below.
    if (!earlier.is_string()) return std::nullopt;
    try {
      preference.previousNames.push_back(validatedName(earlier.get_ref<const std::string&>(), source));
    } catch (const DesktopServiceError&) {
      // an invalid earlier name is dropped on its own
    }
  }
  return preference;
}

DocumentsResponse ResumeFilenameStore::namedCopy(DocumentsResponse documents, const std::string& name,
                                                 const std::string& scope, const std::string& jobURL) const {
  if (!documents.resume) return documents;
  const std::filesystem::path source = sourceOf(documents);
  const std::string bytes = files::readFile(source);
  // The hash of the bytes names the folder, so a changed résumé gets a new folder and a copy made
  // from an earlier version keeps its contents under the same file name.
  const std::filesystem::path content = folder(scope, jobURL) / crypto::sha256Hex(bytes);
  files::createDirectories(content);
  const std::filesystem::path target = content / name;
  std::optional<std::string> present;
  try {
    present = files::readFileIfExists(target, bytes.size());
  } catch (const std::exception&) {
    // unreadable or of another size: written again
  }
  // An empty optional differs from any string, so a missing copy is written as well. An identical
  // copy is left untouched.
  if (present != bytes) files::writeAtomically(target, bytes);
  // Set only when absent: documents that already point to a named copy keep the name of the
  // original file, not that of the copy.
  if (!documents.sourceResumeName) documents.sourceResumeName = source.filename().string();
  documents.resume = target.string();
  documents.resumeName = name;
  return documents;
}

DocumentsResponse ResumeFilenameStore::applying(DocumentsResponse documents, const std::string& scope,
                                                const std::string& jobURL, const std::optional<std::string>& defaultName,
                                                bool perJob) const {
  if (!documents.resume) return documents;
  // Taken before the documents are moved into namedCopy, whose result points to the copy instead.
  const std::filesystem::path source = sourceOf(documents);
  const auto account = uploadPreference(scope, source);
  const auto application = applicationName(scope, jobURL, source);
  // Fitted before validatedName sees it, which would otherwise append the extension and make
  // "Ada.pdf" into "Ada.pdf.docx" for a DOCX.
  const std::optional<std::string> fittedDefault =
      defaultName ? std::optional(withSourceExtension(*defaultName, source)) : std::nullopt;
  std::optional<std::string> chosen;
  if (perJob) {
    chosen = application ? application : fittedDefault ? fittedDefault : documents.resumeName;
  } else {
    chosen = account ? std::optional(account->name) : fittedDefault ? fittedDefault : application;
  }
  if (!chosen) return documents;
  std::set<std::string> earlier(documents.previousResumeUploadNames.begin(), documents.previousResumeUploadNames.end());
  // Names from the records have passed this check already and come through unchanged; it matters
  // for the default name and the documents' own, which have not.
  DocumentsResponse named = namedCopy(std::move(documents), validatedName(*chosen, source), scope, jobURL);
  if (account) earlier.insert(account->previousNames.begin(), account->previousNames.end());
  if (application) earlier.insert(*application);
  // The original file name counts as an earlier one too; namedCopy has filled it in by now if it
  // was missing.
  if (named.sourceResumeName) earlier.insert(*named.sourceResumeName);
  named.previousResumeUploadNames = sortedUnion(std::move(earlier));
  return named;
}

DocumentsResponse ResumeFilenameStore::rename(DocumentsResponse documents, std::string_view name,
                                              const std::string& scope, const std::string& jobURL) const {
  if (!documents.resume) throw DesktopServiceError::server("Load a résumé before renaming it.");
  const std::string valid = validatedName(name, sourceOf(documents));
  DocumentsResponse named = namedCopy(std::move(documents), valid, scope, jobURL);
  // Written after the copy, so a failed copy leaves the earlier record in force. namedCopy has
  // also created this folder, as the parent of the one for the contents.
  files::writeAtomically(folder(scope, jobURL) / "name.json", json::Json(valid).dump());
  return named;
}

DocumentsResponse ResumeFilenameStore::renameCommon(DocumentsResponse documents, std::string_view name,
                                                    const std::string& scope, const std::string& jobURL) const {
  if (!documents.resume) throw DesktopServiceError::server("Load a résumé before renaming it.");
  const std::filesystem::path source = sourceOf(documents);
  const std::string valid = validatedName(name, source);
  const auto account = uploadPreference(scope, source);
  // Gathered from newest to oldest: the name the documents carry now, the account's name so far,
  // then its recorded history. The limit below relies on this order.
  std::vector<std::string> gathered;
  if (documents.resumeName) gathered.push_back(*documents.resumeName);
  if (account) {
    gathered.push_back(account->name);
    gathered.insert(gathered.end(), account->previousNames.begin(), account->previousNames.end());
  }
  std::vector<std::string> kept;
  for (const auto& earlier : gathered) {
    if (kept.size() == kMaxEarlierNames) break;
    // Skips the new name and repeats. With the documents at A, the account at B with the history C
    // to H, and C as the new name, the list becomes A, B, D, E, F, G, and H drops out.
    if (earlier != valid && std::find(kept.begin(), kept.end(), earlier) == kept.end()) kept.push_back(earlier);
  }
  // A separate set for the returned documents: sorting would lose the order by age that the record
  // needs, so "kept" itself is stored unchanged.
  std::set<std::string> earlier(kept.begin(), kept.end());
  earlier.insert(documents.previousResumeUploadNames.begin(), documents.previousResumeUploadNames.end());
  DocumentsResponse named = namedCopy(std::move(documents), valid, scope, jobURL);
  if (named.sourceResumeName) earlier.insert(*named.sourceResumeName);
  named.previousResumeUploadNames = sortedUnion(std::move(earlier));
  const std::filesystem::path preference = commonPreferencePath(scope);
  // This folder lies outside the one namedCopy creates, so it has to be made here.
  files::createDirectories(preference.parent_path());
  json::Json stored = json::Json::object();
  stored["name"] = valid;
  stored["previousNames"] = kept;
  // The record is replaced only after the copy has succeeded, so an error before this point leaves
  // the account's previous name in force.
  files::writeAtomically(preference, stored.dump());
  return named;
}

}  // namespace tavix
