// The prefix-filtered set join behind the duplication graphs. Tokens are ranked from rare to
// frequent; two sets that reach an overlap of k must share a token among the first |S| - k + 1
// ranked tokens of each, so only those prefixes are indexed and probed. Candidates then pass a
// size test and an exact count, which keeps the result that of comparing every pair.
#include "rules/cross_file/match_graph.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tovik::rules::cross_file {

namespace {

// Guards the threshold arithmetic against rounding up past an exact product (0.9 * 10 is not 9
// in binary): a bound may only err on the side of more candidates.
constexpr double kSlack = 1e-9;

std::uint64_t overlap(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::uint64_t shared = 0;
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i < *j) {
      ++i;
    } else if (*j < *i) {
      ++j;
    } else {
      ++shared;
      ++i;
      ++j;
    }
  }
  return shared;
}

// Renumbers each unit's tokens by rank (rarest first, ties by id) and sorts them, so that a prefix
// of the list is the unit's rarest tokens. Done in place: a second copy of every token would be the
// largest record of the join. Returns the number of distinct tokens.
std::uint32_t rank_tokens(std::vector<SetUnit>& units) {
  std::uint32_t token_count = 0;
  for (const auto& unit : units) {
    for (std::uint32_t token : unit.tokens) token_count = std::max(token_count, token + 1);
  }
  std::vector<std::uint32_t> rank(token_count);
  {
    std::vector<std::uint32_t> frequency(token_count, 0);
    for (const auto& unit : units) {
      for (std::uint32_t token : unit.tokens) ++frequency[token];
    }
    std::vector<std::uint32_t> order(token_count);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return frequency[a] != frequency[b] ? frequency[a] < frequency[b] : a < b;
    });
    for (std::uint32_t i = 0; i < token_count; ++i) rank[order[i]] = i;
  }
  for (auto& unit : units) {
    for (std::uint32_t& token : unit.tokens) token = rank[token];
    std::sort(unit.tokens.begin(), unit.tokens.end());
  }
  return token_count;
}

}  // namespace

MatchGraph match_sets(std::vector<SetUnit>& units, bool plan_pairs_only) {
  MatchGraph graph(units.size());
  const std::uint32_t token_count = rank_tokens(units);

  // Partitions one after another; inside one, units by increasing size, so that an index entry
  // too small for the current unit is too small for every later one and can be skipped for good.
  std::vector<std::uint32_t> order(units.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (units[a].partition != units[b].partition) return units[a].partition < units[b].partition;
    if (units[a].tokens.size() != units[b].tokens.size())
      return units[a].tokens.size() < units[b].tokens.size();
    return a < b;
  });

  std::vector<std::vector<std::uint32_t>> postings(token_count);
  std::vector<std::size_t> first_live(token_count, 0);
  std::vector<std::uint32_t> touched;
  std::vector<std::uint32_t> seen(units.size(), 0);
  std::vector<std::uint32_t> candidates;

  for (std::size_t begin = 0; begin < order.size();) {
    std::size_t end = begin;
    double min_jaccard = units[order[begin]].min_jaccard;
    std::uint64_t min_shared = units[order[begin]].min_shared;
    while (end < order.size() && units[order[end]].partition == units[order[begin]].partition) {
      min_jaccard = std::min(min_jaccard, units[order[end]].min_jaccard);
      min_shared = std::min(min_shared, units[order[end]].min_shared);
      ++end;
    }
    // The loosest thresholds of the partition bound every pair from both sides. A pair needs at
    // least one shared token (thresholds are validated so that no empty overlap can match).
    for (std::size_t k = begin; k < end; ++k) {
      std::uint32_t u = order[k];
      const auto& tokens = units[u].tokens;
      double size = static_cast<double>(tokens.size());
      auto needed = std::max<std::uint64_t>(
          {min_shared, static_cast<std::uint64_t>(std::ceil(min_jaccard * size - kSlack)), 1});
      if (needed > tokens.size()) continue;
      std::size_t prefix = tokens.size() - needed + 1;
      double smallest = min_jaccard * size - kSlack;

      candidates.clear();
      for (std::size_t p = 0; p < prefix; ++p) {
        std::uint32_t token = tokens[p];
        auto& list = postings[token];
        std::size_t& live = first_live[token];
        while (live < list.size() && static_cast<double>(units[list[live]].tokens.size()) < smallest) ++live;
        for (std::size_t e = live; e < list.size(); ++e) {
          std::uint32_t v = list[e];
          if (seen[v] == u + 1) continue;
          seen[v] = u + 1;
          if (units[v].document == units[u].document) continue;
          if (plan_pairs_only && !units[v].plan && !units[u].plan) continue;
          candidates.push_back(v);
        }
      }
      for (std::uint32_t v : candidates) {
        std::uint64_t shared = overlap(tokens, units[v].tokens);
        std::uint64_t combined = tokens.size() + units[v].tokens.size() - shared;
        if (matches_from(units[u], shared, combined)) graph[u].push_back(v);
        if (matches_from(units[v], shared, combined)) graph[v].push_back(u);
      }
      // Every later unit is at least as large, so a match needs an overlap of 2t/(1+t) of this
      // unit's size: a shorter prefix is enough in the index than in the probe.
      auto indexed_needed = std::max<std::uint64_t>(
          {min_shared,
           static_cast<std::uint64_t>(std::ceil(2 * min_jaccard / (1 + min_jaccard) * size - kSlack)), 1});
      std::size_t indexed = indexed_needed > tokens.size() ? 0 : tokens.size() - indexed_needed + 1;
      for (std::size_t p = 0; p < indexed; ++p) {
        if (postings[tokens[p]].empty()) touched.push_back(tokens[p]);
        postings[tokens[p]].push_back(u);
      }
    }
    for (std::uint32_t token : touched) {
      postings[token].clear();
      first_live[token] = 0;
    }
    touched.clear();
    begin = end;
  }

  for (auto& targets : graph) std::sort(targets.begin(), targets.end());
  return graph;
}

}  // namespace tovik::rules::cross_file
