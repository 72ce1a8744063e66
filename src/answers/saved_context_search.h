// The search state of saved-Context recovery, kept by a preparation for its whole run: which
// questions of which page were sent to the planner, what came back, and which could not be asked.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "model/form_field.h"
#include "model/plan.h"

namespace tavix::ApplicationQuestionRecovery {

// The reason of a manual work-example question.
inline constexpr const char* missingWorkExample =
    "Review this question and add a matching example from your work history.";

// The saved-context searches of one preparation run; changed by the question subsystem only.
struct ContextSearch {
  // One scanned question on one page, compared character for character; options sorted, so the
  // order a page lists them in does not make another question.
  struct Key {
    std::string page;
    std::string label;
    std::string name;
    std::string type;
    std::vector<FormOption> options;

    Key(std::string pageAddress, const FormField& field)
        : page(std::move(pageAddress)), label(field.label), name(field.name), type(field.type), options(field.options) {
      // Byte order of UTF-8 is Unicode scalar order.
      std::sort(options.begin(), options.end(), optionLess);
    }
    bool operator<(const Key& other) const {
      if (std::tie(page, label, name, type) != std::tie(other.page, other.label, other.name, other.type)) {
        return std::tie(page, label, name, type) < std::tie(other.page, other.label, other.name, other.type);
      }
      return std::lexicographical_compare(options.begin(), options.end(), other.options.begin(), other.options.end(),
                                          optionLess);
    }
    bool operator==(const Key&) const = default;

   private:
    static bool optionLess(const FormOption& a, const FormOption& b) {
      return std::tie(a.label, a.value) < std::tie(b.label, b.value);
    }
  };

  std::set<Key> searched;               // looked up at most once per run
  std::map<Key, PlannedField> matched;  // a saved answer was found, carried by this field
  std::set<Key> unavailable;            // the lookup failed during this run
};

}  // namespace tavix::ApplicationQuestionRecovery
