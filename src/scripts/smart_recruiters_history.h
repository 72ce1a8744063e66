#pragma once
// SmartRecruiters' Experience and Education sections: the history step machine and the country of
// a history location. Built once, at first use.
#include <string>

namespace tavix::scripts {

// The DOM library followed by the body. operation ("inspect" | "save" | "save-when-ready"),
// entries {work, education}, planned → {recognized, blocked?, changed?, waiting?, editing?, …}.
const std::string& smartRecruitersHistoryScript();

// A function expression (location text → country name or null), inserted by the history input
// driver at its "__SOURCE_COUNTRY__" placeholder.
const std::string& smartRecruitersSourceCountryFunction();

}  // namespace tavix::scripts
