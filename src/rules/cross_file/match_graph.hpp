// Which comparison units match which: an exact set-similarity join over interned token sets that
// draws its candidate pairs from an inverted index of rare-token prefixes instead of all pairs.
#pragma once

#include <cstdint>
#include <vector>

namespace tovik::rules::cross_file {

// One unit of a set comparison. `tokens` are interned token ids, distinct, in any order.
struct SetUnit {
  std::uint32_t document = 0;   // units of the same document never match
  std::uint32_t partition = 0;  // only units of one partition (language, domain, ...) are compared
  bool plan = false;            // the document's kind is `plan`
  std::vector<std::uint32_t> tokens;
  // The thresholds of the unit's own file: the pair matches from this side when the shared
  // count reaches `min_shared` and the Jaccard similarity reaches `min_jaccard`.
  std::uint64_t min_shared = 0;
  double min_jaccard = 1.0;
};

// Unit index to the units it matches (ascending, no repeats).
using MatchGraph = std::vector<std::vector<std::uint32_t>>;

// Whether a pair with `shared` common tokens and `combined` tokens in the union matches from the
// side of `unit`.
inline bool matches_from(const SetUnit& unit, std::uint64_t shared, std::uint64_t combined) {
  double jaccard = combined == 0 ? 0.0 : static_cast<double>(shared) / static_cast<double>(combined);
  return shared >= unit.min_shared && jaccard >= unit.min_jaccard;
}

// The edge S -> T for every pair of units of different documents in one partition that matches
// from the side of S; with `plan_pairs_only`, only pairs where at least one side is a plan.
// The units' token lists are renumbered in place: afterwards they hold other ids, sorted.
MatchGraph match_sets(std::vector<SetUnit>& units, bool plan_pairs_only);

}  // namespace tovik::rules::cross_file
