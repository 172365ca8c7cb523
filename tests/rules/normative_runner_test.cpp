// The normative runner as a whole: enabled codes, selected languages, and one document with
// findings of every rule.
#include "normative_fixture.hpp"

namespace tovik::rules::normative_test {
namespace {

// Holds one finding for each of the six normative rules, in the same order as the expected codes
// at the next test: heading phrase, count, commit id, repository-root link, source pointer,
// conversation marker.
constexpr std::string_view kEveryRule =
    "# ⟦Why we chose⟧ Redis\n"
    "\n"
    "The pool currently has ⟦8⟧ replicas. It was built from commit ⟦a1b2c3d⟧.\n"
    "See [the project](⟦https://github.com/acme/widgets⟧); ⟦see the source⟧ for more.\n"
    "⟦As you requested⟧, the page is shorter.\n";

TEST(NormativeRunner, EveryRuleInOneDocument) {
  check_cases({{"all enabled", kEveryRule, {"RAT002", "STL001", "STL003", "PTR001", "PTR003", "VOX001"}}});
}

// The enabled set filters the output without reordering it, so STL003 still comes before PTR003.
// Codes that are not normative rules yield nothing.
TEST(NormativeRunner, EmitsOnlyEnabledCodes) {
  Marked marked = strip_markers(kEveryRule);
  RunSetup setup;
  setup.enabled = {"PTR003", "STL003"};
  std::vector<std::string> codes;
  for (const Found& f : findings(marked.source, setup)) codes.push_back(f.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"STL003", "PTR003"}));
  setup.enabled = {"KND001", "LNK001"};
  EXPECT_TRUE(findings(marked.source, setup).empty());
}

TEST(NormativeRunner, SkipsSentencesOfUnselectedLanguages) {
  const std::string text =
      "The pool currently has 8 replicas.\n\n目前有 8 个副本。\n\n現在のレプリカは 8 です。\n";
  auto rows = [&](std::vector<std::string> languages) {
    RunSetup setup = only("STL001");
    setup.lint.languages = std::move(languages);
    std::vector<std::uint64_t> rows;
    for (const auto& d : run_on(text, setup)) rows.push_back(d.location.row);
    return rows;
  };
  // Rows 1, 3 and 5 hold the English, Chinese and Japanese paragraphs. Each selected language
  // keeps only its own row, and an empty selection checks no sentence.
  EXPECT_EQ(rows({"en", "zh", "ja"}), (std::vector<std::uint64_t>{1, 3, 5}));
  EXPECT_EQ(rows({"en"}), (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(rows({"ja", "zh"}), (std::vector<std::uint64_t>{3, 5}));
  EXPECT_TRUE(rows({}).empty());
}

// A declared language overrides detection for every sentence of the page.
TEST(NormativeRunner, DeclaredLanguage) {
  // With lang: zh the English sentence is judged as Chinese, so only the 目前 sentence is reported.
  check_cases({{"declared zh",
                "---\nlang: zh\n---\n\nThe pool currently has 8 replicas. 目前有 ⟦8⟧ 个。\n",
                {"STL001"}}},
              only("STL001"));
}

// Columns count characters, not bytes.
TEST(NormativeRunner, PositionsInChineseText) {
  RunSetup setup = only("VOX001");
  auto found = run_on("说明：\n\n已更新，经用户确认。\n", setup);
  ASSERT_EQ(found.size(), 1u);
  // Row 3 is the third line. In 已更新，经用户确认 the marker starts at 经, the fifth character, where UTF-8
  // bytes would give 13. The end column 10 lies one past 认.
  EXPECT_EQ(found[0].location, (diagnostics::Position{3, 5}));
  EXPECT_EQ(found[0].end_location, (diagnostics::Position{3, 10}));
}

TEST(NormativeRunner, DocumentWithoutSentences) {
  // Empty text and text that lies only in fenced code have no sentences, so nothing fires.
  EXPECT_TRUE(findings("").empty());
  EXPECT_TRUE(findings("```\ncurrently 8\n```\n").empty());
}

}  // namespace
}  // namespace tovik::rules::normative_test
