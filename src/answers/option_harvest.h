// The choices of option-less comboboxes read from the live page for the questions popup: which
// fields are read, how the choices read are laid over the fields, and the run's event record.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/plan.h"
#include "platform/json/json.h"

namespace tavix::OptionHarvest {

// What the harvest read, by field id: an entry means the reading of that field ended (with or
// without choices); a field that timed out has none.
using Table = std::map<std::string, std::vector<FormOption>>;

// Between a category and one of its rows in a choice read from a prompt of two levels ("Job Board >
// Indeed").
inline constexpr const char* kLevelSeparator = " > ";

// A combobox the form listed no options for.
[[nodiscard]] bool isCandidate(const PlannedField& field);
// The fields in their order, each with the choices read for it when some were read; a field whose
// reading found nothing, failed or timed out keeps its own options, so a question that offered
// choices can still be answered. Referral sources and question groups are not carried over.
[[nodiscard]] std::vector<PlannedField> withHarvestedChoices(const std::vector<PlannedField>& fields,
                                                             const Table& table);
// Whether `offered` holds the second level of `firstLevel`: some of its choices are rows of a
// category ("Category > Row") and each first-level choice is offered as itself or as the category
// of such rows. A scan that reads the prompt's first level again sees only `firstLevel`.
[[nodiscard]] bool offersLevelsOf(const std::vector<FormOption>& firstLevel, const std::vector<FormOption>& offered);
// The "scan-application-fields" event: whether every candidate got choices, how many fields were
// given, how many got choices, and the milliseconds the harvest took.
[[nodiscard]] json::Json eventRecord(std::size_t fieldCount, std::size_t candidateCount, const Table& table,
                                     std::int64_t elapsedMilliseconds);

}  // namespace tavix::OptionHarvest
