// The Oracle Candidate Experience location picker: fills a country, state, city, county or
// postal-code combobox whose value counts only when the applicant picks a row of the site's own
// results, with a native click to open it, the query as native keys, and a native click on the
// one matching row; then waits for the site to show the value committed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/widgets/widget_page.h"

namespace tavix::OracleCountryPicker {

// Whether the host is an Oracle Candidate Experience application host: it ends, case-sensitively,
// with ".fa", optionally one more label of lower-case letters, digits and hyphens, and the Oracle
// Cloud application domain ("x.fa.us2.oraclecloud.com").
[[nodiscard]] bool supports(std::optional<std::string_view> host);

// True once the site shows the planned value committed (with `searchOnly`: once the results list
// shows the query's rows, never selecting). `domID` finds a picker the site replaced, dropping the
// scan tag; `qualifiedCity` (city, county, state) lets qualified rows match. False for a child frame,
// a view outside a window or that cannot take the focus, a field that is not one recognised usable
// picker, a value the approved choice contradicts or several rows match, a second opening click, a
// query that cannot be typed, and after 8 s of passes. Throws what `check`, the page script, a key
// press or the native click throw.
Task<bool> fill(WebFrames& frames, std::optional<FrameInfo> frame, std::string fieldID, std::string value,
                std::string domID, std::string qualifiedCity, bool searchOnly, widgets::Check check);

// The ids of the requests ({id, value, domID?}) whose picker does not show its value committed now,
// in request order; requests without a text id and value are passed over. The page script's
// failure passes through.
Task<std::vector<std::string>> reconcile(WebFrames& frames, std::optional<FrameInfo> frame,
                                         std::vector<json::Json> requests, std::string qualifiedCity);

}  // namespace tavix::OracleCountryPicker
