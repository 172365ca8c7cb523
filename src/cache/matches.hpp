// Match entries: the outcome of one set comparison of the duplication rules (which units match
// which), keyed by every unit compared, so that a workspace compared before in the same state is
// not joined again. The key covers the whole input of the join: any change of any unit is
// another key.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/cross_file/match_graph.hpp"
#include "support/sha256.hpp"

namespace tovik::cache {

inline constexpr std::string_view kMatchesTag = "tovik-matches-cache-1";
inline constexpr std::string_view kMatchesTagLine = "tovik-matches-cache-1\n";

using MatchesKey = sha256::Digest;

// SHA-256 of the tag, the program version, `plan_pairs_only` and every field of every unit.
MatchesKey matches_key(const std::vector<rules::cross_file::SetUnit>& units, bool plan_pairs_only);

// The entry file's bytes: the tag line, the payload's digest, then the payload (the key, then the
// graph's lists).
std::string encode_matches(const MatchesKey& key, const rules::cross_file::MatchGraph& graph);

// The graph stored in `file` when it is a sound entry for `key` over `units`: the tag line, the
// digest of its payload, the same key, one list per unit with nothing left over, and in each list
// ascending units of other documents of the same partition. Anything else is nothing.
std::optional<rules::cross_file::MatchGraph> decode_matches(std::string_view file, const MatchesKey& key,
                                                            const std::vector<rules::cross_file::SetUnit>& units);

}  // namespace tovik::cache
