// Rule selection per file: select/ignore specificity, per-file ignores, preview, kind scope, and
// the last-match-wins path mappings.
#include "config/policy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/loader.hpp"
#include "config/settings_json.hpp"
#include "paths/paths.hpp"

namespace tovik::config {
namespace {

using Codes = std::vector<std::string_view>;

// Loads the TOML with "/w" as base directory. On a load error it records a non-fatal failure
// carrying the error text and returns a default Config, so the calling test goes on and fails on
// its own expectations instead of dereferencing a failed result.
Config build(std::string_view text) {
  auto config = load_text(text, "/w");
  EXPECT_TRUE(config.ok()) << config.error();
  return config.ok() ? std::move(*config) : Config{};
}

// Builds the config, then asks enabled_rules for one file under the given kind and command-line
// arguments. An error is reported and turned into an empty list, so a broken case shows up as a
// mismatch. Results are compared as ordered vectors, so expected lists must follow the sorted
// order enabled_rules returns.
Codes rules_for(std::string_view toml, std::string_view file, std::optional<DocumentKind> kind,
                SelectionArgs args = {}) {
  Config config = build(toml);
  auto codes = enabled_rules(config, file, args, kind);
  EXPECT_TRUE(codes.ok()) << codes.error();
  return codes.ok() ? *codes : Codes{};
}

// The five codes that /w/docs/a.md of kind howto gets from an empty configuration with no
// command-line arguments; several cases expect exactly this list.
const Codes stable = {"KND001", "KND002", "LNK001", "SUP001", "SUP002"};

struct SelectionCase {
  std::string name;
  std::string toml;
  SelectionArgs args;
  Codes expected;  // for /w/docs/a.md of kind howto
};

// Parameterised fixture: each SelectionCase runs the same check against /w/docs/a.md as a howto.
class Selection : public testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, EnablesTheExpectedRules) {
  const SelectionCase& c = GetParam();
  EXPECT_EQ(rules_for(c.toml, "/w/docs/a.md", DocumentKind::howto, c.args), c.expected);
}

// Builds command-line arguments in the aggregate order preview, select, extend-select. A given
// select list replaces the configured selection rather than adding to it.
SelectionArgs select(std::vector<std::string> s, std::vector<std::string> extend = {}, bool preview = false) {
  return SelectionArgs{preview, std::move(s), std::move(extend)};
}
// Leaves select as nullopt, so the configured selection stays and only the extend list is added on
// top.
SelectionArgs extend_only(std::vector<std::string> extend) {
  return SelectionArgs{false, std::nullopt, std::move(extend)};
}

// Worked specificity examples: in code_beats_family, "ALL" selects everything, "KND" in ignore
// removes the family, and "KND001" comes back because a single code outranks a family; in
// family_beats_all, selecting "KND" outranks ignoring "ALL". At equal specificity,
// tie_goes_to_ignore shows ignore winning. Preview rules such as STL001 stay off unless preview is
// set in the config or on the command line. The last argument names each generated test after its
// case name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    testing::Values(
        SelectionCase{"defaults_stable_only", "", {}, stable},
        SelectionCase{"ignore_family", "[lint]\nignore = [\"KND\"]", {}, {"LNK001", "SUP001", "SUP002"}},
        SelectionCase{"code_beats_family",
                      "[lint]\nselect = [\"ALL\", \"KND001\"]\nignore = [\"KND\"]",
                      {},
                      {"KND001", "LNK001", "SUP001", "SUP002"}},
        SelectionCase{
            "family_beats_all", "[lint]\nselect = [\"KND\"]\nignore = [\"ALL\"]", {}, {"KND001", "KND002"}},
        SelectionCase{"tie_goes_to_ignore", "[lint]\nselect = [\"KND001\"]\nignore = [\"KND001\"]", {}, {}},
        SelectionCase{"all_and_all", "[lint]\nignore = [\"ALL\"]", {}, {}},
        SelectionCase{"empty_select", "[lint]\nselect = []", {}, {}},
        SelectionCase{
            "preview_rule_needs_preview", "[lint]\nselect = [\"STL001\", \"KND001\"]", {}, {"KND001"}},
        SelectionCase{"preview_from_config",
                      "preview = true\n[lint]\nselect = [\"STL001\", \"KND001\"]",
                      {},
                      {"KND001", "STL001"}},
        SelectionCase{"preview_from_command_line",
                      "[lint]\nselect = [\"STL\"]",
                      SelectionArgs{true, std::nullopt, {}},
                      {"STL001", "STL002", "STL003", "STL004"}},
        // --select replaces the configured selection, including its extend-select.
        SelectionCase{"select_replaces",
                      "[lint]\nextend-select = [\"KND\"]\nselect = [\"SUP\"]",
                      select({"LNK001"}),
                      {"LNK001"}},
        SelectionCase{"extend_select_adds",
                      "[lint]\nselect = [\"SUP\"]",
                      extend_only({"KND002"}),
                      {"KND002", "SUP001", "SUP002"}},
        SelectionCase{
            "command_line_cannot_beat_ignore", "[lint]\nignore = [\"KND001\"]", select({"KND"}), {"KND002"}},
        // Per-file ignores have no specificity and match the config path exactly.
        SelectionCase{"per_file_ignore_all",
                      "[lint.per-file-ignores]\n\"docs/a.md\" = [\"ALL\"]",
                      select({"KND001"}),
                      {}},
        SelectionCase{"per_file_ignore_family",
                      "[lint.per-file-ignores]\n\"docs/*.md\" = [\"SUP\", \"LNK001\"]",
                      {},
                      {"KND001", "KND002"}},
        SelectionCase{
            "per_file_ignore_other_file", "[lint.per-file-ignores]\n\"a.md\" = [\"ALL\"]", {}, stable}),
    [](const auto& info) { return info.param.name; });

// The kind scope is applied after selection: a rule left on by select still drops when the
// document kind is outside its scope, and an explicit select cannot bring it back.
TEST(EnabledRules, KindScopeNarrowsTheSelection) {
  const std::string all_preview = "preview = true\n";
  // With preview on but no kind resolved, only six rules remain, so rules with a narrower kind
  // scope are left out while the kind is unknown.
  Codes unresolved = rules_for(all_preview, "/w/a.md", std::nullopt);
  EXPECT_EQ(unresolved, (Codes{"KND001", "KND002", "LNK001", "LNK002", "SUP001", "SUP002"}));

  // The generated kind keeps no rule at all, even one named directly in select, as the next line
  // checks.
  EXPECT_TRUE(rules_for(all_preview, "/w/a.md", DocumentKind::generated).empty());
  EXPECT_TRUE(rules_for("[lint]\nselect = [\"KND001\"]", "/w/a.md", DocumentKind::generated).empty());

  // Each trailing comment names the scope of the rule counted: excluded for changelogs, long-lived
  // kinds only, or any kind.
  Codes changelog = rules_for(all_preview, "/w/a.md", DocumentKind::changelog);
  EXPECT_EQ(std::count(changelog.begin(), changelog.end(), "PTR001"), 0);  // not_changelog
  EXPECT_EQ(std::count(changelog.begin(), changelog.end(), "STL001"), 0);  // long_lived
  EXPECT_EQ(std::count(changelog.begin(), changelog.end(), "EVD001"), 1);  // any_kind

  // Runbook falls inside the howto/runbook and howto/reference/runbook scopes but not
  // howto/reference; the list must also stay sorted.
  Codes runbook = rules_for(all_preview, "/w/a.md", DocumentKind::runbook);
  EXPECT_EQ(std::count(runbook.begin(), runbook.end(), "ORD001"), 1);  // howto_runbook
  EXPECT_EQ(std::count(runbook.begin(), runbook.end(), "RAT001"), 0);  // howto_reference
  EXPECT_EQ(std::count(runbook.begin(), runbook.end(), "MIX001"), 1);  // howto_reference_runbook
  EXPECT_TRUE(std::is_sorted(runbook.begin(), runbook.end()));
  // A howto document with preview on gets 27 rules; this count moves whenever a rule is added or
  // its scope changes.
  EXPECT_EQ(rules_for(all_preview, "/w/a.md", DocumentKind::howto).size(), 27u);
}

// "KND" is a valid family, but the lower-case "knd" in extend-select is rejected, so selectors are
// case-sensitive; the whole message, including the version, is pinned.
TEST(EnabledRules, InvalidCommandLineSelector) {
  Config config = build("");
  auto codes = enabled_rules(config, "/w/a.md", select({"KND"}, {"knd"}), std::nullopt);
  ASSERT_FALSE(codes.ok());
  EXPECT_EQ(codes.error(),
            "invalid rule selector \"knd\" for tovik 0.4.0; use ALL, a rule family such as KND, or a code "
            "listed by "
            "`tovik rule --all`; rules added in a newer release need an upgrade");
  // Both selectors here are invalid; the reported one is "K", the earlier entry, so a prefix
  // shorter than a family name does not count as a selector.
  auto first = validate_selection_args(select({"K", "knd"}));
  ASSERT_TRUE(first.has_value());
  EXPECT_NE(first->message.find("\"K\""), std::string::npos);
}

// Kinds, domains and a site, each with an overlapping later entry where one can have it.
const char* const kMappings = R"(
[[kinds]]
path = "docs/**"
kind = "howto"
[[kinds]]
path = "docs/api/**"
kind = "reference"
[[domains]]
path = "**"
name = "general"
[[domains]]
path = "billing/**"
name = "billing"
[[sites]]
path = "site/**"
root = "site"
)";

// For docs/api/x.md both kind entries match and the later one, reference, wins; every domain file
// matches "**", so billing only wins because it comes later. config_path is the file relative to
// /w.
TEST(PathPolicy, LastMatchingMappingWins) {
  Config forward = build(kMappings);
  PathPolicy api = path_policy(forward, "/w/docs/api/x.md");
  EXPECT_EQ(api.configured_kind, DocumentKind::reference);
  EXPECT_EQ(api.config_path, std::optional<std::string>("docs/api/x.md"));
  EXPECT_EQ(path_policy(forward, "/w/docs/x.md").configured_kind, DocumentKind::howto);
  EXPECT_EQ(path_policy(forward, "/w/billing/x.md").domain, std::optional<std::string>("billing"));
  EXPECT_EQ(path_policy(forward, "/w/docs/x.md").domain, std::optional<std::string>("general"));
  // site is an optional, so this dereference relies on site/a.md matching the site entry.
  EXPECT_EQ(path_policy(forward, "/w/site/a.md").site->root, "site");
  EXPECT_FALSE(path_policy(forward, "/w/docs/x.md").site.has_value());

  // A file outside /w has no config path, so no mapping can match and every field is empty.
  PathPolicy outside = path_policy(forward, "/other/docs/x.md");
  EXPECT_FALSE(outside.config_path.has_value());
  EXPECT_FALSE(outside.configured_kind.has_value());
  EXPECT_FALSE(outside.domain.has_value());

  Config reversed = build(R"(
[[kinds]]
path = "docs/api/**"
kind = "reference"
[[kinds]]
path = "docs/**"
kind = "howto"
)");
  EXPECT_EQ(path_policy(reversed, "/w/docs/api/x.md").configured_kind, DocumentKind::howto);
}

// Plain paths below the base directory take a short route; every path must get what the general
// route (normalise, make relative, repair for display) gives.
TEST(ConfigPathOf, AgreesWithTheGeneralRoute) {
  // Cases cover a sibling directory sharing the base prefix (/wx), dot and double-slash segments,
  // a trailing slash, a backslash, invalid and valid UTF-8 bytes, a relative file, a nested base
  // and the root directory as base.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/w", "/w/docs/a.md"},
      {"/w", "/w/a.md"},
      {"/w", "/w"},
      {"/w", "/wx/a.md"},
      {"/w", "/other/a.md"},
      {"/w", "/w/docs/../a.md"},
      {"/w", "/w/./a.md"},
      {"/w", "/w/docs//a.md"},
      {"/w", "/w/docs/"},
      {"/w", "/w/docs/."},
      {"/w", "/w/../w/a.md"},
      {"/w", "/w/a\\b.md"},
      {"/w", std::string("/w/\xff.md")},
      {"/w", "/w/caf\xc3\xa9.md"},
      {"/w", "/w/a.md/"},
      {"/w", "docs/a.md"},
      {"/w/sub", "/w/sub/a.md"},
      {"/", "/a.md"},
      {"/", "/docs/a.md"},
      {"/", "/"},
  };
  // Each pair must give the same result from config_path_of on a Config and from
  // paths::config_path_of, the general route; SCOPED_TRACE names the failing pair.
  for (const auto& [base, file] : cases) {
    SCOPED_TRACE(base + " " + file);
    // Only base_dir is set, so the result may depend on nothing else in the Config.
    Config config;
    config.base_dir = base;
    EXPECT_EQ(config_path_of(config, file), paths::config_path_of(base, file));
  }
}

// path_mappings takes a config path rather than a file and must agree with path_policy for files
// inside and outside /w, with and without a site.
TEST(PathMappings, ViewTheSameEntriesAsThePathPolicy) {
  Config config = build(kMappings);
  for (std::string file :
       {"/w/docs/a.md", "/w/docs/api/a.md", "/w/billing/b.md", "/w/site/c.md", "/w/d.md", "/other/e.md"}) {
    SCOPED_TRACE(file);
    PathPolicy policy = path_policy(config, file);
    PathMappings mappings = path_mappings(config, config_path_of(config, file));
    EXPECT_EQ(mappings.configured_kind, policy.configured_kind);
    // domain is compared after converting it to an optional string, so it is a pointer-like view
    // rather than an owned string.
    EXPECT_EQ(mappings.domain ? std::optional<std::string>(*mappings.domain) : std::nullopt, policy.domain);
    EXPECT_EQ(mappings.site != nullptr, policy.site.has_value());
    if (mappings.site) {
      // Because site points into config.sites, the mappings are only valid while the config they
      // came from lives and its sites vector is unchanged.
      EXPECT_EQ(mappings.site, &config.sites[0].site);  // a view, not a copy
    }
  }
}

// Files are grouped by the per-file ignores that match them, and each group shares one list of
// enabled rules: the grouping must tell apart every pair of files whose rules differ.
TEST(MatchingPerFileIgnores, FlagsEachEntryAndDecidesTheEnabledRules) {
  // Three overlapping globs: "*.md" at the top level, everything under docs, and everything under
  // docs/old.
  Config config = build(R"(
[lint.per-file-ignores]
"docs/**" = ["KND001"]
"docs/old/**" = ["LNK"]
"*.md" = ["SUP002"]
)");
  // Entries are kept in ascending byte order of their globs: "*.md", "docs/**", "docs/old/**".
  struct Case {
    std::string file;
    // One flag per per-file-ignore entry, in the sorted order stated above.
    std::vector<bool> matching;
  };
  // "/w/docs/a.md" does not match "*.md", so that glob does not cross a directory separator;
  // docs/old/a.md matches both docs globs.
  const std::vector<Case> cases = {
      {"/w/a.md", {true, false, false}},      {"/w/docs/a.md", {false, true, false}},
      {"/w/docs/b.md", {false, true, false}}, {"/w/docs/old/a.md", {false, true, true}},
      {"/other/a.md", {false, false, false}},  // outside the base directory: none applies
  };
  // The selection is computed once from the config with no command-line arguments and reused for
  // every file.
  config::Selection selection = effective_selection(config, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(matching_per_file_ignores(config, config_path_of(config, c.file)), c.matching);
  }
  // Every pair of files with the same flags, a file paired with itself included, must get
  // identical results for an unresolved kind and for howto; files with different flags may still
  // agree.
  for (const Case& a : cases) {
    for (const Case& b : cases) {
      if (a.matching != b.matching) continue;
      SCOPED_TRACE(a.file + " and " + b.file);
      for (auto kind : {std::optional<DocumentKind>(), std::optional(DocumentKind::howto)}) {
        EXPECT_EQ(enabled_rules(config, a.file, selection, kind),
                  enabled_rules(config, b.file, selection, kind));
      }
    }
  }
  EXPECT_EQ(enabled_rules(config, "/w/docs/old/a.md", selection, DocumentKind::howto),
            (Codes{"KND002", "SUP001", "SUP002"}));
  // Only "*.md" matches the top-level file, which removes SUP002 from the stable five.
  EXPECT_EQ(enabled_rules(config, "/w/a.md", selection, DocumentKind::howto),
            (Codes{"KND001", "KND002", "LNK001", "SUP001"}));
}

TEST(EffectiveSettings, AppliesTheCommandLineAndSerialises) {
  Config config = build(R"(
exclude = ["x/**"]
[lint]
select = ["KND"]
extend-select = ["SUP"]
[[sites]]
path = "s/**"
root = "s"
)");
  // A command-line select replaces both configured lists: the result is the select list followed
  // by the extend list, and preview comes from the arguments.
  Settings replaced = effective_settings(config, select({"LNK001"}, {"DUP001"}, true));
  EXPECT_EQ(replaced.lint.select, (std::vector<std::string>{"LNK001", "DUP001"}));
  EXPECT_TRUE(replaced.preview);
  // With only extend given, the configured select, then the configured extend-select, then the
  // command-line extend are joined in that order, and preview keeps its configured false.
  Settings kept = effective_settings(config, extend_only({"DUP"}));
  EXPECT_EQ(kept.lint.select, (std::vector<std::string>{"KND", "SUP", "DUP"}));
  EXPECT_FALSE(kept.preview);

  // The JSON report fills in defaults: the dup threshold 0.8, a site base of "/", an empty
  // per-file-ignores object, while a site without public omits that key. The dump starts with
  // "domains", the first key in byte order.
  nlohmann::json json = settings_json(kept);
  EXPECT_EQ(json["exclude"], nlohmann::json::array({"x/**"}));
  EXPECT_EQ(json["lint"]["select"], nlohmann::json::array({"KND", "SUP", "DUP"}));
  EXPECT_EQ(json["lint"]["dup"]["min-jaccard"], 0.8);
  EXPECT_EQ(json["sites"][0], (nlohmann::json{{"path", "s/**"}, {"root", "s"}, {"base", "/"}}));
  EXPECT_FALSE(json["sites"][0].contains("public"));
  EXPECT_EQ(json["lint"]["per-file-ignores"], nlohmann::json::object());
  EXPECT_EQ(json.dump().substr(0, 12), "{\"domains\":[");  // keys in byte order
}

}  // namespace
}  // namespace tovik::config
