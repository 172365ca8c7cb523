// The duplication and ownership part of the cross-file pass: DUP001 (definition blocks), DUP002
// (sections restating their linked target), DUP003 (near-duplicate paragraphs), OWN001 (plans
// sharing definitions) and OWN002 (matches whose owners tie).
#pragma once

#include <functional>
#include <vector>

#include "rules/cross_file/match_graph.hpp"
#include "rules/cross_file/summary.hpp"
#include "rules/runners.hpp"

namespace tovik::rules::cross_file {

// The set join used for DUP001, OWN001 and DUP003; tests substitute a plain all-pairs one, and a
// check with a cache one that looks the joins up there. A matcher may rewrite the units' tokens (see
// match_sets): they are not read again.
using SetMatcher = std::function<MatchGraph(std::vector<SetUnit>& units, bool plan_pairs_only)>;

// Adds the findings of the five rules, and the DUP002 and OWN002 codes that could not be decided
// for a document whose trailing links do not resolve.
void check_duplication(const RunInput& input, CrossFileOutput& out, const SetMatcher& matcher = match_sets);

// The summary of every file of `input`, in its order (none when no file enables a duplication or
// ownership code). Each depends on its own file only: after one document changes, replacing its
// summary with `summarize_for_duplication` of the new file is enough.
std::vector<DuplicationSummary> duplication_summaries(const RunInput& input);

// The same findings from summaries kept by the caller, one per file of `input` in its order; the
// documents they view must still be those of `input`. The comparison itself is the set join and
// the link resolution of the sections, without rebuilding any summary.
void check_duplication(const RunInput& input, const std::vector<DuplicationSummary>& summaries,
                       CrossFileOutput& out, const SetMatcher& matcher = match_sets);

}  // namespace tovik::rules::cross_file
