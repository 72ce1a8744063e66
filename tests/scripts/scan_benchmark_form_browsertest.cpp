// The scanner's whole result on the field-scan benchmark's form, against a recorded scan: the
// fields, the identifiers written on the page, the identity receipts and the waits the scanner
// asked for. Work on the scanner's speed must leave every one of them as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "scripts/script_page.h"
#include "support/browser/microtask_waits.h"

namespace tavix::scripts::testing {
namespace {

using tavix::testing::awaitWithoutWaits;

// One scan with the waits fired as microtasks (the form renders its pickers synchronously), and
// everything it left, with the time stamp of the identifiers taken out.
json recordOfScan(ScriptPage& page) {
  return page.run(awaitWithoutWaits(scanFieldsScript()) + R"JS(
    const fields = result;
    const stamp = /^vorn-((?:group-|radio-)?)[0-9a-z]+-/;
    const plain = (id) => String(id).replace(stamp, "vorn-$1T-");
    const tags = [];
    const names = ["data-vorn-apply-field", "data-vorn-apply-group", "data-vorn-apply-radio-group",
                   "data-vorn-apply-option-cache-key"];
    for (const element of document.querySelectorAll(names.map((name) => `[${name}]`).join(","))) {
      const key = element.id || `${element.name}=${element.value}`;
      for (const name of names) {
        const value = element.getAttribute(name);
        if (value !== null) tags.push([key, name, name.endsWith("cache-key") ? value : plain(value)]);
      }
    }
    const receipts = [...window.__tavixScannedFieldIdentities].map(([id, receipt]) =>
      [plain(id), receipt.descriptor, receipt.valid()]);
    const groups = [...window.__tavixScannedChoiceGroups].map(([id, receipt]) =>
      [plain(id), receipt.label, receipt.type, receipt.controls.length, receipt.valid()]);
    return { fields: fields.map((field) => ({ ...field, id: plain(field.id) })), tags, receipts, groups, waits };
  )JS",
                  json::object(), 120s);
}

json recordedScans() {
  std::ifstream file(TAVIX_SOURCE_DIR "/fixtures/sites/bench.example-careers.test/apply/recorded-scans.json");
  return json::parse(file);
}

struct FormCase {
  const char* name;
  const char* address;
};

class ScanOfTheBenchmarkForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(ScanOfTheBenchmarkForm, LeavesExactlyTheRecordedResult) {
  ScriptPage page;
  page.open(GetParam().address);
  const json recorded = recordedScans().at(GetParam().name);
  const json scanned = recordOfScan(page);
  for (const char* part : {"fields", "tags", "receipts", "groups", "waits"}) {
    EXPECT_EQ(scanned.at(part), recorded.at(part)) << part << " differ; now:\n" << scanned.at(part).dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, ScanOfTheBenchmarkForm,
                         ::testing::Values(FormCase{"comboboxes", "bench.example-careers.test/apply/"},
                                           FormCase{"plain", "bench.example-careers.test/apply/?plain"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavix::scripts::testing
