// Definition blocks across documents: which lists and tables define keys, DUP001 on the lower
// owner, OWN001 for plans, OWN002 for tied owners, and the thresholds on both sides.
#include <gtest/gtest.h>

#include "dup_support.hpp"
#include "md/convert.hpp"
#include "rules/cross_file/dup_units.hpp"

namespace tovik::rules {
namespace {

using testing_support::described_list;
using testing_support::DupRun;
using testing_support::findings;
using testing_support::frontmatter;

const std::vector<std::string> kFive = {"timeout", "retries", "backoff", "endpoint", "token"};

struct KeyCase {
  const char* name;
  const char* markdown;
  std::vector<std::string> keys;  // of the only definition block; empty: no block at all
};

TEST(DefinitionBlocks, WhichListsAndTablesDefineKeys) {
  const std::vector<KeyCase> cases = {
      {"separators",
       "- `a`: x\n- `b` - x\n- `c` = x\n- `d` \xE2\x80\x93 x\n- `e` \xE2\x80\x94 x\n- `f`\xEF\xBC\x9Ax\n",
       {"a", "b", "c", "d", "e", "f"}},
      {"separator without a letter after it", "- `a`: ...\n- `b`: 2\n", {"b"}},
      {"words after the identifier", "- `a` sets the mode\n- **`b`** controls retries\n", {"a", "b"}},
      {"only connectives", "- `a` or `b`\n- `c` and `d`\n- `e` \xE5\x92\x8C `f`\n", {}},
      {"connectives compare byte for byte", "- `a` Or `b`\n", {"a"}},
      {"bare identifiers", "- `a`\n- `b`\n", {}},
      {"identifier after prose", "- Set `a`: x\n", {}},
      {"emphasis markers before the key", "- *_`a`_*: x\n", {"a"}},
      {"link text describes", "- `a` [the guide](g.md)\n", {"a"}},
      {"link destination alone does not", "- `a` [](g.md)\n", {}},
      {"code block of keys", "```\n- `a`: x\n```\n", {}},
      {"prose mention", "Set `a`: it matters.\n", {}},
      {"nested list gives no keys", "- `a`: x\n  - `b`: y\n", {"a"}},
      {"table rows after the header",
       "| `h` | d |\n|---|---|\n| `a` `b` | x |\n| `c` |  |\n| `a` | y |\n",
       {"a", "b"}},
      {"table with one column", "| `h` |\n|---|\n| `a` |\n", {}},
      // An item that opens with an identifier and ends in a colon captions the command after it
      // and defines no key; a described key still does.
      {"translated caption of a command",
       "- `--oneline` auf einer Zeile anzeigen:\n\n`git log --oneline`\n",
       {}},
      {"caption with a full-width colon",
       "- `--oneline` \xE3\x82\x92\xE8\xA1\xA8\xE7\xA4\xBA\xEF\xBC\x9A\n",
       {}},
      {"described key", "- `--oneline` shows one commit per line\n", {"--oneline"}},
      {"separator before the description", "- `--oneline`: shows one commit per line:\n", {"--oneline"}},
      {"caption followed by a nested list",
       "- `--format` takes one of:\n  - `short`\n  - `full`\n",
       {"--format"}},
      {"only the caption item loses its key",
       "- `--oneline` auf einer Zeile anzeigen:\n- `--graph` draws the history\n",
       {"--graph"}},
  };
  for (const auto& c : cases) {
    auto doc = md::parse_document(c.markdown);
    ASSERT_TRUE(doc.ok()) << c.name;
    auto blocks = cross_file::definition_blocks(*doc);
    if (c.keys.empty()) {
      EXPECT_TRUE(blocks.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(blocks.size(), 1u) << c.name;
    std::vector<std::string> keys(blocks[0].keys.begin(), blocks[0].keys.end());
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

TEST(DefinitionBlocks, ComparedIdentifiersIncludeDescriptionsAndNestedLists) {
  auto doc = md::parse_document("- `a`: uses `x`\n  - `b`: y\n- `a`: again\n");
  ASSERT_TRUE(doc.ok());
  auto blocks = cross_file::definition_blocks(*doc);
  ASSERT_EQ(blocks.size(), 1u);
  std::vector<std::string> identifiers(blocks[0].identifiers.begin(), blocks[0].identifiers.end());
  EXPECT_EQ(identifiers, (std::vector<std::string>{"a", "b", "x"}));
  EXPECT_EQ(blocks[0].keys.size(), 1u);
}

TEST(Dup001, LowerOwnerReportsWithTheHigherAsRelatedLocation) {
  DupRun run;
  run.write("ref.md", frontmatter("reference") + "# Client\n\n" + described_list(kFive));
  run.write("guide.md", frontmatter("howto") + "# Connect\n\nSet these:\n\n" + described_list(kFive));
  auto out = run.run();
  EXPECT_EQ(findings(out), (std::vector<std::string>{"guide.md:9 DUP001 -> ref.md:7"}));
  ASSERT_EQ(out.diagnostics.size(), 1u);
  const auto& d = out.diagnostics[0];
  EXPECT_EQ(d.message, "This definition block repeats identifiers defined in a higher-priority document.");
  EXPECT_EQ(d.suggestion,
            "Keep the shared definition or explanation in its authoritative document and replace the "
            "repeated content with a focused link.");
  EXPECT_FALSE(d.fix.has_value());
  ASSERT_EQ(d.related.size(), 1u);
  EXPECT_EQ(d.related[0].message, "Matching content with higher ownership priority.");
  const std::string& source = run.f.document("guide.md").document->source;
  EXPECT_EQ(source.substr(d.byte_range.start, d.byte_range.end - d.byte_range.start).substr(0, 12),
            "- `timeout`:");
  EXPECT_TRUE(out.incomplete.empty());
}

TEST(Own002, TiedOwnersReportEachOtherUntilOneIsCanonical) {
  const std::string list = "# Settings\n\n" + described_list(kFive);
  {
    DupRun run;
    run.write("a.md", frontmatter("reference") + list);
    run.write("b.md", frontmatter("reference") + list);
    auto out = run.run();
    EXPECT_EQ(findings(out),
              (std::vector<std::string>{"a.md:7 OWN002 -> b.md:7", "b.md:7 OWN002 -> a.md:7"}));
    ASSERT_EQ(out.diagnostics.size(), 2u);
    EXPECT_EQ(out.diagnostics[0].message,
              "Directly matching content has multiple owners at the same highest priority.");
    EXPECT_EQ(out.diagnostics[0].suggestion,
              "Choose one authoritative document, declare canonical: true there if needed, and link to it "
              "from the other documents.");
    EXPECT_EQ(out.diagnostics[0].related[0].message, "Matching content with the same ownership priority.");
  }
  {
    DupRun run;
    run.write("a.md", "---\nkind: reference\ncanonical: true\n---\n\n" + list);
    run.write("b.md", frontmatter("reference") + list);
    EXPECT_EQ(findings(run.run()), (std::vector<std::string>{"b.md:7 DUP001 -> a.md:8"}));
  }
  {
    // Two canonical documents tie whatever their kinds; a frontmatter with errors grants nothing.
    DupRun run;
    run.write("a.md", "---\nkind: reference\ncanonical: true\n---\n\n" + list);
    run.write("b.md", "---\nkind: howto\ncanonical: true\n---\n\n" + list);
    run.write("c.md", "---\nkind: adr\ncanonical: true\nlang: 5\n---\n\n" + list);
    // c's kind is unresolved too, so it only shows as a partner that a and b do not tie with.
    EXPECT_EQ(findings(run.run()),
              (std::vector<std::string>{"a.md:8 OWN002 -> b.md:8", "b.md:8 OWN002 -> a.md:8"}));
  }
}

TEST(Dup001, ThresholdsOnBothSides) {
  struct Case {
    const char* name;
    std::vector<std::string> reference;
    std::vector<std::string> howto;
    std::optional<config::DupSettings> howto_settings;
    bool reported;
  };
  config::DupSettings loose;
  loose.min_identifiers = 3;
  loose.min_jaccard = 0.5;
  const std::vector<Case> cases = {
      {"four shared", {"a", "b", "c", "d"}, {"a", "b", "c", "d"}, std::nullopt, false},
      {"five shared", {"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}, std::nullopt, true},
      // 8 shared of 10 is exactly 0.8; 8 of 11 is under it.
      {"jaccard at the limit",
       {"a", "b", "c", "d", "e", "f", "g", "h", "x"},
       {"a", "b", "c", "d", "e", "f", "g", "h", "y"},
       std::nullopt,
       true},
      {"jaccard under the limit",
       {"a", "b", "c", "d", "e", "f", "g", "h", "x", "z"},
       {"a", "b", "c", "d", "e", "f", "g", "h", "y"},
       std::nullopt,
       false},
      {"the reported side's settings decide", {"a", "b", "c", "x"}, {"a", "b", "c", "y"}, loose, true},
  };
  for (const auto& c : cases) {
    DupRun run;
    run.write("ref.md", frontmatter("reference") + described_list(c.reference));
    run.write("guide.md", frontmatter("howto") + described_list(c.howto));
    if (c.howto_settings) run.settings["guide.md"] = *c.howto_settings;
    auto out = run.run();
    std::vector<std::string> expected;
    if (c.reported) expected.push_back("guide.md:5 DUP001 -> ref.md:5");
    EXPECT_EQ(findings(out), expected) << c.name;
  }
  {
    // Loose settings on the higher side make it match, but it never reports against a lower one.
    DupRun run;
    run.write("ref.md", frontmatter("reference") + described_list({"a", "b", "c", "x"}));
    run.write("guide.md", frontmatter("howto") + described_list({"a", "b", "c", "y"}));
    run.settings["ref.md"] = loose;
    EXPECT_TRUE(findings(run.run()).empty());
  }
}

TEST(Dup001, OnlySameLanguageAndDomainAreCompared) {
  const std::string list = described_list(kFive);
  {
    DupRun run;
    run.write("api/ref.md", frontmatter("reference") + list);
    run.write("web/guide.md", frontmatter("howto") + list);
    run.domains["api/ref.md"] = "api";
    run.domains["web/guide.md"] = "web";
    EXPECT_TRUE(findings(run.run()).empty());
  }
  {
    DupRun run;
    run.write("ref.md", frontmatter("reference") + list);
    run.write("guide.md", "---\nkind: howto\nlang: zh\n---\n\n" + list);
    EXPECT_TRUE(findings(run.run()).empty());
  }
  {
    // Two blocks of one document are never a pair.
    DupRun run;
    run.write("guide.md", frontmatter("howto") + list + "\nText.\n\n" + list);
    EXPECT_TRUE(findings(run.run()).empty());
  }
}

TEST(Own001, PlanKeysOverlappingAnotherDocument) {
  // Identifiers in the descriptions differ, so DUP001 sees 5 shared of 10 and only the keys match.
  std::string plan_list, ref_list;
  for (const auto& key : kFive) {
    plan_list += "- `" + key + "`: replaces `old_" + key + "`.\n";
    ref_list += "- `" + key + "`: see `new_" + key + "`.\n";
  }
  {
    DupRun run;
    run.write("plan.md", frontmatter("plan") + plan_list);
    run.write("ref.md", frontmatter("reference") + ref_list);
    auto out = run.run();
    EXPECT_EQ(findings(out), (std::vector<std::string>{"plan.md:5 OWN001 -> ref.md:5"}));
    ASSERT_EQ(out.diagnostics.size(), 1u);
    EXPECT_EQ(out.diagnostics[0].message, "A plan and another document both define these identifiers.");
  }
  {
    // Without a plan on either side the keys are not compared.
    DupRun run;
    run.write("runbook.md", frontmatter("runbook") + plan_list);
    run.write("ref.md", frontmatter("reference") + ref_list);
    EXPECT_TRUE(findings(run.run()).empty());
  }
  {
    // Two plans tie; the same tie found by DUP001 and OWN001 is reported once.
    DupRun run;
    run.write("a.md", frontmatter("plan") + described_list(kFive));
    run.write("b.md", frontmatter("plan") + described_list(kFive));
    EXPECT_EQ(findings(run.run()),
              (std::vector<std::string>{"a.md:5 OWN002 -> b.md:5", "b.md:5 OWN002 -> a.md:5"}));
  }
}

TEST(Dup001, GeneratedAndUnresolvedDocuments) {
  DupRun run;
  run.write("gen.md", "# Generated\n\n" + described_list(kFive));
  run.write("ref.md", frontmatter("reference") + described_list(kFive));
  run.write("notes.md", "# No kind\n\n" + described_list(kFive));
  run.configured["gen.md"] = config::DocumentKind::generated;
  // The reference reports against the generated page (rank 6); the generated page and the
  // document without a kind (rank 1, no enabled DUP code) receive nothing.
  EXPECT_EQ(findings(run.run()), (std::vector<std::string>{"ref.md:5 DUP001 -> gen.md:3"}));
}

TEST(Dup001, OnlyEnabledCodesAreEmitted) {
  DupRun run;
  run.write("a.md", frontmatter("reference") + described_list(kFive));
  run.write("b.md", frontmatter("reference") + described_list(kFive));
  run.write("c.md", frontmatter("howto") + described_list(kFive));
  // With only OWN002 enabled the graph is still built and the tie reported; c's DUP001 is not.
  EXPECT_EQ(findings(run.run({"OWN002"})),
            (std::vector<std::string>{"a.md:5 OWN002 -> b.md:5", "b.md:5 OWN002 -> a.md:5"}));
  DupRun none;
  none.write("a.md", frontmatter("reference") + described_list(kFive));
  none.write("b.md", frontmatter("reference") + described_list(kFive));
  EXPECT_TRUE(findings(none.run({"LNK002"})).empty());
}

}  // namespace
}  // namespace tovik::rules
