// Keys and the binary form of match entries: numbers as 4-byte (or, for the thresholds, 8-byte)
// little-endian values in the machine's byte order, which a cache never leaves.
#include "cache/matches.hpp"

#include <algorithm>
#include <cstring>

#include "catalogue/catalogue.hpp"

namespace tovik::cache {

namespace {

using rules::cross_file::MatchGraph;
using rules::cross_file::SetUnit;

// Copies the value's object bytes as they are, sizeof(T) of them, with no byte-order conversion.
template <typename T>
void put(std::string& out, T value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

// Reads sizeof(T) bytes and advances; on short input it leaves both the value and the input
// unchanged and returns false.
template <typename T>
bool get(std::string_view& in, T& value) {
  if (in.size() < sizeof value) return false;
  std::memcpy(&value, in.data(), sizeof value);
  in.remove_prefix(sizeof value);
  return true;
}

// The sizes are compared too, so a short view is simply unequal rather than read past its end.
bool same_bytes(const sha256::Digest& a, std::string_view b) {
  return b.size() == a.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

MatchesKey matches_key(const std::vector<SetUnit>& units, bool plan_pairs_only) {
  sha256::Hasher hasher;
  std::string head;
  // The tag and the version each carry a 4-byte length prefix, so the two strings cannot run
  // together.
  put(head, static_cast<std::uint32_t>(kMatchesTag.size()));
  head.append(kMatchesTag);
  put(head, static_cast<std::uint32_t>(catalogue::program_version.size()));
  head.append(catalogue::program_version);
  put(head, static_cast<std::uint8_t>(plan_pairs_only));
  put(head, static_cast<std::uint64_t>(units.size()));
  hasher.update(head);
  for (const SetUnit& unit : units) {
    const auto& [document, partition, plan, tokens, min_shared, min_jaccard] = unit;
    std::string fields;
    put(fields, document);
    put(fields, partition);
    put(fields, static_cast<std::uint8_t>(plan));
    put(fields, min_shared);
    put(fields, min_jaccard);
    // The token count comes before the raw token bytes, which are hashed directly at 4 bytes per
    // token.
    put(fields, static_cast<std::uint64_t>(tokens.size()));
    hasher.update(fields);
    hasher.update(std::string_view(reinterpret_cast<const char*>(tokens.data()),
                                   tokens.size() * sizeof(std::uint32_t)));
  }
  return hasher.finish();
}

std::string encode_matches(const MatchesKey& key, const MatchGraph& graph) {
  // For the graph {{1},{0}} the payload is the 32-byte key, count 2, then size 1 and target 1,
  // then size 1 and target 0: 32 + 4 + 8 + 8 = 52 bytes.
  std::string payload(reinterpret_cast<const char*>(key.data()), key.size());
  put(payload, static_cast<std::uint32_t>(graph.size()));
  for (const auto& targets : graph) {
    put(payload, static_cast<std::uint32_t>(targets.size()));
    for (std::uint32_t target : targets) put(payload, target);
  }
  sha256::Digest digest = sha256::digest(payload);
  std::string file(kMatchesTagLine);
  file.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  file.append(payload);
  return file;
}

std::optional<MatchGraph> decode_matches(std::string_view file, const MatchesKey& key,
                                         const std::vector<SetUnit>& units) {
  // A 22-byte tag line plus a 32-byte digest makes a 54-byte header, so a file under 86 bytes
  // cannot hold the key.
  const std::size_t header = kMatchesTagLine.size() + sha256::Digest{}.size();
  if (file.size() < header + key.size()) return std::nullopt;
  if (file.substr(0, kMatchesTagLine.size()) != kMatchesTagLine) return std::nullopt;
  std::string_view payload = file.substr(header);
  if (!same_bytes(sha256::digest(payload), file.substr(kMatchesTagLine.size(), sha256::Digest{}.size())))
    return std::nullopt;
  if (!same_bytes(key, payload.substr(0, key.size()))) return std::nullopt;
  std::string_view in = payload.substr(key.size());
  std::uint32_t count = 0;
  // The stored graph must have exactly one list for each unit of the current input.
  if (!get(in, count) || count != units.size()) return std::nullopt;
  MatchGraph graph(count);
  for (std::uint32_t u = 0; u < count; ++u) {
    std::uint32_t size = 0;
    // Each target takes 4 bytes, so a size larger than the remaining bytes allow is rejected
    // before the reserve: with 12 bytes left, at most 3.
    if (!get(in, size) || size > in.size() / sizeof(std::uint32_t)) return std::nullopt;
    auto& targets = graph[u];
    targets.reserve(size);
    for (std::uint32_t i = 0; i < size; ++i) {
      std::uint32_t v = 0;
      get(in, v);
      // v >= count is tested first, so units[v] is only read in range; targets must be strictly
      // ascending, which also rules out duplicates, and each must be in another document of the
      // same partition.
      if (v >= count || (!targets.empty() && v <= targets.back()) ||
          units[v].document == units[u].document || units[v].partition != units[u].partition)
        return std::nullopt;
      targets.push_back(v);
    }
  }
  // Any bytes after the last list reject the entry.
  if (!in.empty()) return std::nullopt;
  return graph;
}

}  // namespace tovik::cache
