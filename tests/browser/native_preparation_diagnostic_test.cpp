// The native preparation diagnostics: the record built from an error, its JSON form, and the run
// files of the store (the limit, refused run ids, damaged files, permissions).
#include <sys/stat.h>

#include <fstream>

#include "browser/diagnostics/native_preparation_diagnostic.h"
#include "browser/page_script_error.h"
#include "platform/async/cancellation.h"
#include "platform/files/files.h"
#include "platform/http/http_client.h"
#include "support/test_support/temporary_folder.h"

namespace tavix::testing {
namespace {

using Diagnostic = NativePreparationDiagnostic;
using Stage = Diagnostic::Stage;
using Outcome = Diagnostic::Outcome;

mode_t modeOf(const std::filesystem::path& path) {
  struct stat status{};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Tests what a record keeps of each kind of error, and that counts and script positions stay in range.
TEST(NativePreparationDiagnostic, ClassifiesErrorsAndBoundsTheNumbers) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    std::optional<std::string> kind;
  };
  const std::vector<Case> cases = {
      {"none", nullptr, std::nullopt},
      {"page script", std::make_exception_ptr(PageScriptError("Error: boom")), "webkit"},
      {"transport", std::make_exception_ptr(HttpError(HttpError::Kind::transport, "refused", 0, 39)), "transport"},
      {"cancelled", std::make_exception_ptr(CancellationError()), "cancelled"},
      {"decoding", std::make_exception_ptr(json::DecodingError(json::DecodingError::Kind::keyNotFound, "missing")),
       "decoding"},
      {"other", std::make_exception_ptr(std::runtime_error("disk full")), "other"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const auto facts = Diagnostic::describe(each.error);
    EXPECT_EQ(facts ? std::optional<std::string>(facts->kind) : std::nullopt, each.kind);
    const auto record = Diagnostic::make(Stage::fields, Outcome::failed, 3, 1, false, facts);
    EXPECT_EQ(record.errorKind, each.kind);
    EXPECT_EQ(record.errorCode.has_value(), each.kind.has_value());
    EXPECT_FALSE(record.javaScriptLine);
  }
  EXPECT_EQ(Diagnostic::describe(std::make_exception_ptr(HttpError(HttpError::Kind::transport, "x", 0, 39)))->code, 39);

  // Line and column only for page-script errors, and only below ten million; negative counts are 0.
  const auto exception = Diagnostic::make(Stage::fields, Outcome::failed, -4, -1, true,
                                          Diagnostic::ErrorFacts{"webkit", 4, 12'000'000, 17});
  EXPECT_EQ(exception.fieldCount, 0);
  EXPECT_EQ(exception.plannedCount, 0);
  EXPECT_FALSE(exception.javaScriptLine);
  EXPECT_EQ(exception.javaScriptColumn, 17);
  const auto transport =
      Diagnostic::make(Stage::planning, Outcome::failed, 2, 0, false, Diagnostic::ErrorFacts{"transport", 7, 3, 4});
  EXPECT_FALSE(transport.javaScriptLine);
  EXPECT_FALSE(transport.javaScriptColumn);

  // A time-out without an error writes the five required keys only.
  const auto timedOut = Diagnostic::make(Stage::frame, Outcome::timedOut, 0, 0, true, std::nullopt);
  EXPECT_EQ(timedOut.toJson(), json::Json::parse(
                                   R"({"stage":"frame","outcome":"timedOut","fieldCount":0,"plannedCount":0,"hasFrame":true})"));
  EXPECT_EQ(Diagnostic::fromJson(exception.toJson()), exception);
  EXPECT_THROW(Diagnostic::fromJson(json::Json::parse(
                   R"({"stage":"plan","outcome":"failed","fieldCount":0,"plannedCount":0,"hasFrame":true})")),
               json::DecodingError);
}

class DiagnosticStoreTest : public TemporaryFolderTest {
 protected:
  DiagnosticStoreTest() : TemporaryFolderTest("tavix-diagnostics") {}

  std::filesystem::path folder() const { return root_ / "diagnostics" / "native-preparation"; }

  std::vector<int> fieldCountsIn(const std::string& runID) const {
    const auto text = files::readFileIfExists(folder() / (runID + ".json"));
    if (!text) return {};
    std::vector<int> counts;
    for (const auto& record : json::Json::parse(*text)) counts.push_back(Diagnostic::fromJson(record).fieldCount);
    return counts;
  }
};

// Tests that a run file keeps the last records up to the store's limit, clamped to 1..128.
TEST_F(DiagnosticStoreTest, KeepsTheLatestRecordsUpToTheLimit) {
  struct Case {
    int limit;
    int appends;
    int firstKept;
    int kept;
  };
  for (const Case& each : {Case{32, 33, 2, 32}, Case{0, 3, 3, 1}, Case{-5, 2, 2, 1}, Case{500, 130, 3, 128},
                           Case{4, 3, 1, 3}}) {
    SCOPED_TRACE("limit " + std::to_string(each.limit));
    const std::string runID = "run-" + std::to_string(each.limit + 1000);
    NativePreparationDiagnosticStore store{folder(), each.limit};
    for (int i = 1; i <= each.appends; ++i) {
      store.append(Diagnostic::make(Stage::scan, Outcome::started, i, 0, false, std::nullopt), runID);
    }
    std::vector<int> expected;
    for (int i = each.firstKept; i < each.firstKept + each.kept; ++i) expected.push_back(i);
    EXPECT_EQ(fieldCountsIn(runID), expected);
  }
  EXPECT_EQ(NativePreparationDiagnosticStore{folder()}.limit, 32);
  EXPECT_EQ(modeOf(folder()), 0700u);
  EXPECT_EQ(modeOf(folder().parent_path()), 0700u);
  EXPECT_EQ(modeOf(folder() / "run-1032.json"), 0600u);
  // Written in the record's key order, without pretty-printing.
  const std::string text = files::readFile(folder() / "run-1004.json");
  EXPECT_EQ(text.substr(0, 40), R"([{"stage":"scan","outcome":"started","fi)");
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

// Tests that a run id outside letters, digits and hyphens (or longer than 80) writes nothing.
TEST_F(DiagnosticStoreTest, RefusesRunIDsThatCouldLeaveTheFolder) {
  const NativePreparationDiagnosticStore store{folder()};
  const auto record = Diagnostic::make(Stage::flow, Outcome::failed, 1, 1, false, std::nullopt);
  for (const std::string& runID : {std::string("../escape"), std::string("run/1"), std::string("run.1"),
                                   std::string(""), std::string(81, 'a'), std::string("run 1"),
                                   std::string("r\xc3\xa9sum\xc3\xa9")}) {
    SCOPED_TRACE(runID);
    EXPECT_NO_THROW(store.append(record, runID));
    EXPECT_FALSE(std::filesystem::exists(folder())) << "nothing is created for a refused id";
    EXPECT_FALSE(std::filesystem::exists(folder().parent_path() / "escape.json"));
  }
  store.append(record, std::string(80, 'a'));
  EXPECT_EQ(fieldCountsIn(std::string(80, 'a')), std::vector<int>{1});
}

// Tests that a damaged run file, or one holding an unknown stage, is replaced by the new record.
TEST_F(DiagnosticStoreTest, ReplacesADamagedRunFile) {
  const NativePreparationDiagnosticStore store{folder()};
  for (const std::string damaged :
       {"{not json", R"({"stage":"scan"})",
        R"([{"stage":"drafting","outcome":"failed","fieldCount":1,"plannedCount":0,"hasFrame":false}])"}) {
    SCOPED_TRACE(damaged);
    files::createDirectories(folder());
    files::writeAtomically(folder() / "run-7.json", damaged);
    store.append(Diagnostic::make(Stage::decoding, Outcome::failed, 9, 0, false, std::nullopt), "run-7");
    EXPECT_EQ(fieldCountsIn("run-7"), std::vector<int>{9});
  }
}

}  // namespace
}  // namespace tavix::testing
