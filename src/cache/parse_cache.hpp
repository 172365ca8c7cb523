// The parse cache of one analysis pass: documents of source texts, shared in memory between the
// pass's inputs and kept on disk between runs, every stored entry checked before it is used.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "cache/entry.hpp"
#include "cache/findings.hpp"
#include "cache/matches.hpp"
#include "md/document.hpp"
#include "support/result.hpp"

namespace tovik::cache {

// Name of the cache directory under the workspace root.
inline constexpr std::string_view kCacheDirectoryName = ".tovik_cache";

// The cache directory of the workspace at `root`.
std::string cache_directory(const std::string& root);

using DocumentPtr = std::shared_ptr<const md::Document>;

// Lets go of `doc` and returns its source: moved out when `doc` was its last holder, copied
// otherwise. Every document the cache hands out is created as a mutable object, which makes
// taking the source of the last holder sound.
std::string release_source(DocumentPtr& doc);

class ParseCache {
 public:
  // Touches nothing on disk; a disabled cache parses every text and remembers nothing. Without
  // `share`, every call hands out a document of its own, never one another call holds too (the
  // caller may then change it).
  ParseCache(std::string directory, bool enabled, bool share = true);
  ParseCache(const ParseCache&) = delete;
  ParseCache& operator=(const ParseCache&) = delete;

  // The document of `text`, exactly as parsing would produce it, or the parser's failure
  // unchanged. No cache problem is ever reported: a missing, unreadable or faulty entry is
  // parsed again and stored anew. Safe to call from several threads at once.
  Result<DocumentPtr> get_or_parse(std::string text);

  // The findings entry of `key` (cache/findings.hpp) when a sound one is stored: one file read and
  // its checks, nothing for a disabled cache or any fault. `text_size` is the size of the text the
  // findings are of.
  std::optional<rules::FileRuleResult> find_findings(const FindingsKey& key, std::string_view display_path,
                                                     std::size_t text_size, const rules::CodeSet& enabled);
  // Stores the findings entry of `key` as document entries are stored; every error is ignored.
  void store_findings(const FindingsKey& key, std::string_view display_path, const rules::FileRuleResult& result);

  // The match graph of a set comparison over `units` when a sound entry is stored, and storing one;
  // like findings entries.
  std::optional<rules::cross_file::MatchGraph> find_matches(const MatchesKey& key,
                                                            const std::vector<rules::cross_file::SetUnit>& units);
  void store_matches(const MatchesKey& key, const rules::cross_file::MatchGraph& graph);

  // Texts shorter than `bytes` are parsed each time, with no entry read or written: for a page of
  // a few hundred bytes, finding and reading its entry costs more than parsing it. 0 (the default)
  // keeps an entry for every text.
  void parse_below(std::size_t bytes) { parse_below_ = bytes; }

  const std::string& directory() const { return directory_; }
  bool enabled() const { return enabled_; }

 private:
  struct KeyHash {
    std::size_t operator()(const EntryKey& key) const {
      std::size_t h;
      std::memcpy(&h, key.data(), sizeof h);  // the key is a digest: any slice is well spread
      return h;
    }
  };

  std::size_t parse_below_ = 0;

  DocumentPtr remembered(const EntryKey& key);
  DocumentPtr remember(const EntryKey& key, md::Document doc);
  void store(const std::string& file_name, const md::Document& doc);
  // Creates the cache directory, and readies it once per pass; false when it cannot be made.
  bool prepare_directory();
  void store_file(const std::string& file_name, std::initializer_list<std::string_view> pieces);

  std::string directory_;
  // Weak references only: a document lives as long as the pass holds it, and texts that occur
  // twice in one pass share it.
  std::unordered_map<EntryKey, std::weak_ptr<const md::Document>, KeyHash> memory_;
  std::mutex memory_mutex_;
  std::once_flag initialised_;
  bool enabled_;
  bool share_;
};

}  // namespace tovik::cache
