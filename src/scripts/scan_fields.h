#pragma once
// The field scanner (with its combobox option reader).
#include <string>

namespace tavix::scripts {

// One immediately invoked async arrow function carrying its own portal search guard and DOM
// library; run as "return await " + text with the optional arguments `eagerOptionDiscovery` and
// `optionFieldIDs`. Built once.
const std::string& scanFieldsScript();

}  // namespace tavix::scripts
