// Findings entries: what enters their key, their round trip, and the damaged or foreign entries
// that must read as absent.
#include "cache/findings.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../config/scratch.hpp"
#include "cache/parse_cache.hpp"
#include "documents.hpp"

namespace tovik::cache {
namespace {

using testing_support::ScratchDir;

// A 43-byte text; the findings below span bytes 10 to 19 and 0 to 7 of it.
const std::string kText = "# Title\n\nThe pool currently has 8 workers.\n";
const std::string kPath = "guide.md";

diagnostics::Diagnostic finding(std::string code, std::uint64_t start, std::uint64_t end) {
  diagnostics::Diagnostic d = diagnostics::make_diagnostic(code, "A finding.", kPath, kText,
                                                           diagnostics::ByteRange{start, end}, "Do it.");
  return d;
}

// Every field of a diagnostic set, the shared documentation link included.
rules::FileRuleResult sample_result() {
  rules::FileRuleResult result;
  diagnostics::Diagnostic full = finding("STL001", 10, 19);
  full.fix = diagnostics::Fix{"Remove it.", diagnostics::Applicability::unsafe,
                              {{{10, 19}, ""}, {{20, 21}, "é"}}};
  full.related.push_back({"other.md", {2, 3}, {2, 9}, {5, 11}, "Here too."});
  full.unused_code = "STL002";
  result.diagnostics.push_back(std::move(full));
  diagnostics::Diagnostic plain = finding("VOX001", 0, 7);
  plain.url.reset();
  result.diagnostics.push_back(std::move(plain));
  result.incomplete_reasons.push_back("Something could not finish.");
  result.incomplete.insert("EVD001");
  return result;
}

// The codes a decode accepts; STL002 is left out so it can stand for a known code that is not
// enabled.
const rules::CodeSet kEnabled = {"STL001", "VOX001", "EVD001"};

// Owns every value a FindingsPolicy refers to; view() takes the addresses of kind, domain, enabled
// and config, so a Policy must outlive the views made from it.
struct Policy {
  config::Config config;
  config::KindResolution kind;
  std::optional<std::string_view> domain;
  std::vector<std::string_view> enabled = {"EVD001", "STL001", "VOX001"};
  std::string root = "/ws";
  std::string path = "/ws/guide.md";
  std::string display = kPath;

  FindingsPolicy view() const {
    FindingsPolicy p;
    p.root = root;
    p.path = path;
    p.display_path = display;
    p.kind = &kind;
    p.domain = &domain;
    p.enabled = &enabled;
    p.config = &config;
    return p;
  }
};

// Equal inputs give equal keys, and each case changes exactly one input of a copy of the base, so
// each different key is owed to that input alone.
TEST(Findings, KeyChangesWithEveryInputTheRulesRead) {
  Policy base;
  base.kind.state = config::KindResolution::State::from_configuration;
  base.kind.kind = config::DocumentKind::howto;
  const FindingsKey key = findings_key(base.view(), kText);
  EXPECT_EQ(findings_key(base.view(), kText), key);

  const std::vector<std::pair<const char*, std::function<void(Policy&)>>> changes = {
      {"root", [](Policy& p) { p.root = "/other"; }},
      {"path", [](Policy& p) { p.path = "/ws/guide2.md"; }},
      {"display path", [](Policy& p) { p.display = "docs/guide.md"; }},
      {"kind", [](Policy& p) { p.kind.kind = config::DocumentKind::reference; }},
      {"kind state", [](Policy& p) { p.kind.state = config::KindResolution::State::from_frontmatter; }},
      {"domain", [](Policy& p) { p.domain = "billing"; }},
      {"enabled rules", [](Policy& p) { p.enabled = {"EVD001", "STL001"}; }},
      {"base directory", [](Policy& p) { p.config.base_dir = "/ws/sub"; }},
      {"preview", [](Policy& p) { p.config.settings.preview = true; }},
      {"ignore", [](Policy& p) { p.config.settings.lint.ignore = {"STL001"}; }},
      {"languages", [](Policy& p) { p.config.settings.lint.languages = {"en"}; }},
      {"lexicon", [](Policy& p) { p.config.settings.lint.lexicon["en"].extend_stale_markers = {"lately"}; }},
      {"lexicon list", [](Policy& p) { p.config.settings.lint.lexicon["en"].extend_commit_contexts = {"lately"}; }},
      {"dup option", [](Policy& p) { p.config.settings.lint.dup.min_jaccard = 0.7; }},
      {"catalog dirs", [](Policy& p) { p.config.settings.lint.ptr.catalog_dirs = {"docs"}; }},
      {"kind mapping", [](Policy& p) { p.config.settings.kinds.push_back({"**", "howto"}); }},
      {"site", [](Policy& p) { p.config.settings.sites.push_back({"**", ".", std::nullopt, "/", "vitepress", std::nullopt, std::nullopt}); }},
      {"per-file ignores", [](Policy& p) { p.config.settings.lint.per_file_ignores["*.md"] = {"STL"}; }},
  };
  for (const auto& [name, change] : changes) {
    Policy changed = base;
    change(changed);
    EXPECT_NE(findings_key(changed.view(), kText), key) << name;
  }
  // The text enters the key as well: one added space gives another key.
  EXPECT_NE(findings_key(base.view(), kText + " "), key) << "text";
  // Fields do not run together: moving a byte from the root to the path is another key.
  Policy split = base;
  split.root = "/ws/";
  split.path = "guide.md";
  Policy joined = base;
  joined.root = "/ws";
  joined.path = "/guide.md";
  EXPECT_NE(findings_key(split.view(), kText), findings_key(joined.view(), kText));
}

// Decoding needs the same key, display path, text length and enabled set that the entry was
// written for.
TEST(Findings, RoundTripKeepsEveryField) {
  const FindingsKey key = findings_key(Policy{}.view(), kText);
  const rules::FileRuleResult result = sample_result();
  auto file = encode_findings(key, kPath, result);
  ASSERT_TRUE(file.has_value());
  auto back = decode_findings(*file, key, kPath, kText.size(), kEnabled);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->diagnostics, result.diagnostics);
  EXPECT_EQ(back->incomplete_reasons, result.incomplete_reasons);
  EXPECT_EQ(back->incomplete, result.incomplete);
  // Declarations are never kept, so a decoded result has none; a result holding any is refused
  // below.
  EXPECT_TRUE(back->declarations.empty());
  // The documentation link is the one every finding of the code shares, not a copy.
  EXPECT_EQ(&*back->diagnostics[0].url, &*diagnostics::shared_documentation_url("STL001"));

  // A result with no findings round-trips too, giving an empty list rather than a miss.
  rules::FileRuleResult empty;
  auto none = decode_findings(*encode_findings(key, kPath, empty), key, kPath, kText.size(), kEnabled);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->diagnostics.empty());
}

// Three results are refused: a finding in another file, a result with declarations, and a message
// that is not UTF-8.
TEST(Findings, ResultsThatCannotBeKeptAreNotEncoded) {
  const FindingsKey key = findings_key(Policy{}.view(), kText);
  rules::FileRuleResult elsewhere = sample_result();
  elsewhere.diagnostics[1].filename = "other.md";
  EXPECT_FALSE(encode_findings(key, kPath, elsewhere));
  rules::FileRuleResult declared = sample_result();
  declared.declarations.emplace_back();
  EXPECT_FALSE(encode_findings(key, kPath, declared));
  rules::FileRuleResult bad_text = sample_result();
  bad_text.diagnostics[0].message = "\xff";
  EXPECT_FALSE(encode_findings(key, kPath, bad_text));
}

TEST(Findings, DamagedOrForeignEntriesAreAbsent) {
  const FindingsKey key = findings_key(Policy{}.view(), kText);
  Policy other_policy;
  other_policy.display = "other.md";
  const FindingsKey other_key = findings_key(other_policy.view(), kText);
  const std::string good = *encode_findings(key, kPath, sample_result());
  // The file's header is the tag line followed by the 32 raw digest bytes.
  const std::size_t header = kFindingsTagLine.size() + 32;
  // A payload whose digest is right but whose values are not: the digest is made anew.
  auto resealed = [&](std::string payload) {
    sha256::Digest digest = sha256::digest(payload);
    return std::string(kFindingsTagLine) + std::string(reinterpret_cast<const char*>(digest.data()), 32) +
           payload;
  };
  std::string payload = good.substr(header);

  std::string flipped = good;
  // Changing the last payload byte breaks the digest.
  flipped.back() ^= 1;
  std::string foreign = good;
  foreign[6] = 'X';
  std::string extra = payload + '\0';
  std::string cut = payload.substr(0, payload.size() - 1);
  // Byte 32 is the diagnostics' count; the code's length and bytes follow, then the message.
  ASSERT_EQ(payload[32], 2);
  ASSERT_EQ(payload.substr(34, 6), "STL001");
  // Both replacements keep the code six bytes long, so the rest of the payload still parses:
  // XYZ999 is a code no rule has, STL002 one outside kEnabled.
  std::string unknown_code = payload;
  unknown_code.replace(34, 6, "XYZ999");
  std::string disabled_code = payload;
  disabled_code.replace(34, 6, "STL002");

  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"header only", good.substr(0, header)},
      {"payload byte flipped", flipped},
      {"another tag", foreign},
      {"truncated", good.substr(0, good.size() - 3)},
      {"bytes left over", resealed(extra)},
      {"values cut short", resealed(cut)},
      {"unknown code", resealed(unknown_code)},
      {"code not enabled", resealed(disabled_code)},
  };
  for (const auto& [name, file] : cases) {
    EXPECT_FALSE(decode_findings(file, key, kPath, kText.size(), kEnabled)) << name;
  }
  // A sound entry read for another key (copied under another name), or for a shorter text.
  EXPECT_FALSE(decode_findings(good, other_key, kPath, kText.size(), kEnabled));
  // 15 is shorter than the first finding's end of 19, so the entry cannot belong to a text that
  // short.
  EXPECT_FALSE(decode_findings(good, key, kPath, 15, kEnabled));
  EXPECT_TRUE(decode_findings(good, key, kPath, kText.size(), kEnabled));
}

// A disabled cache stores nothing, does not even create its directory, and finds nothing.
TEST(Findings, ParseCacheStoresAndFindsThemBesideDocuments) {
  ScratchDir ws;
  const std::string dir = cache_directory(ws.path());
  const FindingsKey key = findings_key(Policy{}.view(), kText);
  const rules::FileRuleResult result = sample_result();
  {
    ParseCache disabled(dir, false);
    disabled.store_findings(key, kPath, result);
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_FALSE(disabled.find_findings(key, kPath, kText.size(), kEnabled));
  }
  ParseCache cache(dir, true);
  EXPECT_FALSE(cache.find_findings(key, kPath, kText.size(), kEnabled));
  cache.store_findings(key, kPath, result);
  // One ".cache" file, so that pruning keeps the findings no longer than the documents.
  const std::string path = dir + "/" + entry_file_name(key);
  ASSERT_TRUE(std::filesystem::exists(path));
  auto found = cache.find_findings(key, kPath, kText.size(), kEnabled);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->diagnostics, result.diagnostics);

  // A damaged file is absent, and storing again replaces it.
  std::string bytes = read_bytes(path);
  // Flips one bit of the middle byte and writes the file back whole; the next find must miss and
  // the next store must overwrite it.
  bytes[bytes.size() / 2] ^= 0x20;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_FALSE(cache.find_findings(key, kPath, kText.size(), kEnabled));
  cache.store_findings(key, kPath, result);
  EXPECT_TRUE(cache.find_findings(key, kPath, kText.size(), kEnabled));
}

}  // namespace
}  // namespace tovik::cache
