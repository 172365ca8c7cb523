// The duplication and ownership part of the cross-file pass: DUP001 (definition blocks), DUP002
// (sections restating their linked target), DUP003 (near-duplicate paragraphs), OWN001 (plans
// sharing definitions) and OWN002 (matches whose owners tie).
#pragma once

#include <vector>

#include "rules/cross_file/match_graph.hpp"
#include "rules/runners.hpp"

namespace tovik::rules::cross_file {

// The set join used for DUP001, OWN001 and DUP003; tests substitute a plain all-pairs one.
using SetMatcher = MatchGraph (*)(const std::vector<SetUnit>& units, bool plan_pairs_only);

// Adds the findings of the five rules, and the DUP002 and OWN002 codes that could not be decided
// for a document whose trailing links do not resolve.
void check_duplication(const RunInput& input, CrossFileOutput& out, SetMatcher matcher = match_sets);

}  // namespace tovik::rules::cross_file
