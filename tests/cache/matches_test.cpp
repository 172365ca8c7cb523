// Match entries: their key, their round trip, and damaged or foreign entries read as absent.
#include "cache/matches.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../config/scratch.hpp"
#include "cache/parse_cache.hpp"

namespace tovik::cache {
namespace {

using rules::cross_file::MatchGraph;
using rules::cross_file::SetUnit;
using testing_support::ScratchDir;

// Four units with documents 0 to 3 and tokens {1,2,3,4+i}, so each unit differs from the others
// only in its last token; unit 3 alone gets partition 1, which keeps it apart from the graph's
// triangle of units 0, 1 and 2.
std::vector<SetUnit> sample_units() {
  std::vector<SetUnit> units(4);
  for (std::uint32_t i = 0; i < units.size(); ++i) {
    units[i].document = i;
    units[i].tokens = {1, 2, 3, 4 + i};
    units[i].min_jaccard = 0.5;
  }
  units[3].partition = 1;
  return units;
}

// Units 0, 1 and 2 match each other; unit 3 is alone in its partition.
const MatchGraph kGraph = {{1, 2}, {0, 2}, {0, 1}, {}};

// A key built from a fresh copy of the same units must be equal, so the key is deterministic; each
// change below alters exactly one thing and must give a different key.
TEST(Matches, KeyCoversEveryFieldOfEveryUnit) {
  const std::vector<SetUnit> base = sample_units();
  const MatchesKey key = matches_key(base, false);
  EXPECT_EQ(matches_key(sample_units(), false), key);
  EXPECT_NE(matches_key(base, true), key) << "plan pairs only";
  const std::vector<std::pair<const char*, std::function<void(std::vector<SetUnit>&)>>> changes = {
      {"document", [](auto& u) { u[1].document = 7; }},
      {"partition", [](auto& u) { u[1].partition = 2; }},
      {"plan", [](auto& u) { u[1].plan = true; }},
      {"token", [](auto& u) { u[1].tokens.back() = 99; }},
      {"token moved to the next unit", [](auto& u) {
         // Unit 1 goes from {1,2,3,5} to {1,2,3} and unit 2 from {1,2,3,6} to {5,1,2,3,6}; the
         // tokens read end to end stay 1,2,3,5,1,2,3,6, so the key must also encode where one
         // unit's tokens end.
         u[2].tokens.insert(u[2].tokens.begin(), u[1].tokens.back());
         u[1].tokens.pop_back();
       }},
      {"min shared", [](auto& u) { u[1].min_shared = 3; }},
      {"min jaccard", [](auto& u) { u[1].min_jaccard = 0.51; }},
      {"one unit fewer", [](auto& u) { u.pop_back(); }},
  };
  // Each change gets its own fresh copy of the units, so the changes never accumulate.
  for (const auto& [name, change] : changes) {
    std::vector<SetUnit> changed = sample_units();
    change(changed);
    EXPECT_NE(matches_key(changed, false), key) << name;
  }
}

TEST(Matches, RoundTripAndDamagedEntries) {
  const std::vector<SetUnit> units = sample_units();
  const MatchesKey key = matches_key(units, false);
  const std::string good = encode_matches(key, kGraph);
  auto back = decode_matches(good, key, units);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, kGraph);

  // An entry is the tag line, then a 32-byte SHA-256 digest, then the payload; resealed re-encodes
  // a graph and writes a correct digest over its payload, so those cases pass the integrity check
  // and reach the structural checks.
  const std::size_t header = kMatchesTagLine.size() + 32;
  auto resealed = [&](const MatchGraph& graph) {
    std::string payload = encode_matches(key, graph).substr(header);
    return std::string(kMatchesTagLine) +
           std::string(reinterpret_cast<const char*>(sha256::digest(payload).data()), 32) + payload;
  };
  std::string flipped = good;
  // Flipping the low bit of the final payload byte leaves the stored digest stale.
  flipped.back() ^= 1;
  std::string foreign = good;
  foreign[6] = 'X';
  // Each resealed graph breaks one rule: one list per unit, neighbours below the unit count,
  // ascending and without repeats, no unit paired with its own document, and no pair across
  // partitions (unit 3 is in partition 1).
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() - 2)},
      {"payload byte flipped", flipped},
      {"another tag", foreign},
      {"fewer lists than units", resealed({{1, 2}, {0, 2}, {0, 1}})},
      {"unit out of range", resealed({{1, 9}, {0, 2}, {0, 1}, {}})},
      {"not ascending", resealed({{2, 1}, {0, 2}, {0, 1}, {}})},
      {"repeated unit", resealed({{1, 1}, {0, 2}, {0, 1}, {}})},
      {"same document", resealed({{0}, {}, {}, {}})},
      {"another partition", resealed({{3}, {}, {}, {}})},
  };
  for (const auto& [name, file] : cases) EXPECT_FALSE(decode_matches(file, key, units)) << name;
  // Intact bytes under the key built with the plan flag set are still rejected, so decoding
  // compares the stored key.
  EXPECT_FALSE(decode_matches(good, matches_key(units, true), units)) << "another key";
}

TEST(Matches, ParseCacheStoresAndFindsThem) {
  ScratchDir ws;
  const std::vector<SetUnit> units = sample_units();
  const MatchesKey key = matches_key(units, false);
  {
    ParseCache disabled(cache_directory(ws.path()), false);
    disabled.store_matches(key, kGraph);
    EXPECT_FALSE(disabled.find_matches(key, units));
  }
  // This cache uses the same directory the disabled one wrote to, so the miss at the next line
  // also shows that the disabled store left nothing behind.
  ParseCache cache(cache_directory(ws.path()), true);
  EXPECT_FALSE(cache.find_matches(key, units));
  cache.store_matches(key, kGraph);
  auto found = cache.find_matches(key, units);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, kGraph);
}

}  // namespace
}  // namespace tovik::cache
