// RAT002: headings that open with the reasons for a design choice.
#include "normative_fixture.hpp"

namespace tovik::rules::normative_test {
namespace {

// The phrase must open the heading's text. A leading link bracket is passed over, and a code span
// starts a new stretch, so a phrase right after the span also counts as an opening.
TEST(NormativeRat002, FiresOnAHeadingThatOpensWithAPhrase) {
  check_cases(
      {
          {"ATX heading", "# Cache\n\n## ⟦Why we chose⟧ Redis\n", {"RAT002"}},
          {"lower case", "## ⟦why not use⟧ a queue?\n", {"RAT002"}},
          {"setext heading", "⟦Why we use⟧ Redis\n===\n", {"RAT002"}},
          {"link label", "## [⟦Why we chose⟧ Redis](adr/0007.md)\n", {"RAT002"}},
          {"stretch after a code span", "## `cache` ⟦why we use⟧ it\n", {"RAT002"}},
          {"Chinese", "## ⟦为什么选择⟧ Redis\n", {"RAT002"}},
          {"Japanese phrase", "## ⟦採用した理由⟧\n", {"RAT002"}},
          {"Japanese question", "## ⟦なぜRedisを選んだ⟧のか\n", {"RAT002"}},
          {"Japanese question after a code span", "## `Redis` ⟦なぜこれを採用した⟧のか\n", {"RAT002"}},
      },
      only("RAT002"));
}

// The heading stays quiet when the phrase comes later, sits in a code span or is part of a longer
// word. It also stays quiet outside a heading, in fenced code, for a Japanese なぜ question without
// a choosing verb, and for an English phrase in a Chinese heading.
TEST(NormativeRat002, NearMisses) {
  check_cases(
      {
          {"phrase later in the heading", "## Notes: why we chose Redis\n", {}},
          {"other question", "## Why does the connection fail?\n", {}},
          {"longer word", "## Why we chosen ones\n", {}},
          {"phrase in a code span", "## `Why we chose` Redis\n", {}},
          {"paragraph", "Why we chose Redis is explained below.\n", {}},
          {"list item", "- Why we chose Redis\n", {}},
          {"table cell", "| Why we chose Redis |\n|---|\n| x |\n", {}},
          {"fenced code", "```\n## Why we chose Redis\n```\n", {}},
          {"Chinese phrase later", "## 缓存：为什么选择 Redis\n", {}},
          {"Japanese question without its verb", "## なぜ接続が切れるのか\n", {}},
          {"English phrase in a Chinese heading", "## why we chose 缓存方案的原因说明\n", {}},
      },
      only("RAT002"));
}

// The Japanese question form is read only in Japanese sentences.
TEST(NormativeRat002, JapaneseQuestionNeedsAJapaneseSentence) {
  // The frontmatter lang: en makes the heading an English sentence. So the same heading that fires
  // in the Japanese question case is not reported here.
  check_cases({{"declared English", "---\nlang: en\n---\n\n## なぜRedisを選んだのか\n", {}}}, only("RAT002"));
}

// Extending the ja phrases alone leaves the English heading quiet. Adding the same phrase to en in
// the same setup makes it fire, and the capital R shows that matching ignores letter case.
TEST(NormativeRat002, ConfiguredPhrases) {
  RunSetup setup = only("RAT002");
  setup.lint.lexicon["ja"].extend_rationale_headings = {"reasons for choosing"};
  check_cases({{"other language's phrase", "## Reasons for choosing Redis\n", {}}}, setup);
  setup.lint.lexicon["en"].extend_rationale_headings = {"reasons for choosing"};
  check_cases({{"own language's phrase", "## ⟦Reasons for choosing⟧ Redis\n", {"RAT002"}}}, setup);
}

}  // namespace
}  // namespace tovik::rules::normative_test
