// Keys, layout and validation of cache entry files.
#include "cache/entry.hpp"

#include <algorithm>

#include "cache/codec.hpp"
#include "md/consistency.hpp"
#include "catalogue/catalogue.hpp"

namespace tovik::cache {

// Zero bytes mark where the tag and the program version end, before the text is hashed.
EntryKey entry_key(std::string_view text) {
  static constexpr char kZero[1] = {'\0'};
  sha256::Hasher hasher;
  hasher.update(kEntryTag);
  hasher.update({kZero, 1});
  hasher.update(catalogue::program_version);
  hasher.update({kZero, 1});
  hasher.update(text);
  return hasher.finish();
}

std::string entry_file_name(const EntryKey& key) {
  return sha256::to_hex(key) + ".cache";
}

std::string entry_header(std::string_view payload) { return entry_header(sha256::digest(payload)); }

std::string entry_header(const sha256::Digest& digest) {
  // The digest goes in as its raw bytes, not hex, after the tag line, which together give the
  // bytes counted by kEntryHeaderSize.
  std::string header(kEntryTagLine);
  header.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  return header;
}

std::optional<md::Document> read_entry(std::string_view file, std::string_view text) {
  if (file.size() < kEntryHeaderSize) return std::nullopt;
  if (file.substr(0, kEntryTagLine.size()) != kEntryTagLine) return std::nullopt;
  // The size check above guarantees that the digest bytes and the payload view both exist; an
  // entry with an empty payload still reaches the digest comparison.
  std::string_view stored_digest = file.substr(kEntryTagLine.size(), sha256::Digest{}.size());
  std::string_view payload = file.substr(kEntryHeaderSize);
  sha256::Digest digest = sha256::digest(payload);
  if (!std::equal(digest.begin(), digest.end(), stored_digest.begin(),
                  [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
    return std::nullopt;
  auto doc = decode_document(payload, text);
  if (!doc) return std::nullopt;
  // A truthy result from the consistency check rejects the decoded document instead of returning
  // it.
  if (md::check_consistency(*doc)) return std::nullopt;
  return std::move(*doc);
}

}  // namespace tovik::cache
