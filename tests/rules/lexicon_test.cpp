/*
 * Checks the phrase lists that rules match against. Each category has a built-in list per
 * language, and lexicon_phrases appends the configured extensions for that language key only.
 * Fixed list sizes pin the built-in tables, and the last test shows configured phrases match
 * without their surrounding spaces.
 */
#include "rules/lexicon.hpp"

#include <gtest/gtest.h>

#include "md/phrase.hpp"

namespace tovik::rules {
namespace {

using md::Language;
using V = std::vector<std::string_view>;

TEST(Lexicon, ExtensionsFollowTheBuiltInListOfTheirOwnLanguageOnly) {
  config::LintSettings lint;
  lint.lexicon["en"].extend_stale_markers = {"as of today", "latest"};
  lint.lexicon["zh"].extend_conversation_markers = {"如您所愿"};
  // Extensions follow the built-in phrases in configured order, and the duplicate "latest" is kept
  // rather than merged.
  EXPECT_EQ(lexicon_phrases(LexiconCategory::stale_markers, Language::en, lint),
            (V{"currently", "latest", "at present", "as of today", "latest"}));
  EXPECT_EQ(lexicon_phrases(LexiconCategory::stale_markers, Language::zh, lint),
            (V{"目前", "当前", "最新", "现在"}));
  EXPECT_EQ(lexicon_phrases(LexiconCategory::conversation_markers, Language::zh, lint).back(), "如您所愿");
  // Japanese has no configured entry, so it keeps only its 4 built-in conversation markers.
  EXPECT_EQ(lexicon_phrases(LexiconCategory::conversation_markers, Language::ja, lint).size(), 4u);
  // A category with no extension returns exactly the built-in list.
  EXPECT_EQ(lexicon_phrases(LexiconCategory::constraint_markers, Language::en, lint),
            builtin_phrases(LexiconCategory::constraint_markers, Language::en));
}

TEST(Lexicon, BuiltInListSizes) {
  struct Case {
    LexiconCategory category;
    std::size_t en, zh, ja;
  };
  const Case cases[] = {
      {LexiconCategory::stale_markers, 3, 4, 3},          {LexiconCategory::constraint_markers, 8, 7, 6},
      {LexiconCategory::commit_contexts, 3, 5, 5},        {LexiconCategory::pointer_markers, 3, 4, 3},
      {LexiconCategory::source_pointers, 4, 5, 3},        {LexiconCategory::rationale_headings, 4, 5, 2},
      {LexiconCategory::conversation_markers, 14, 18, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(builtin_phrases(c.category, Language::en).size(), c.en);
    EXPECT_EQ(builtin_phrases(c.category, Language::zh).size(), c.zh);
    EXPECT_EQ(builtin_phrases(c.category, Language::ja).size(), c.ja);
  }
}

// A configured phrase with surrounding spaces matches as if trimmed.
TEST(Lexicon, ConfiguredPhrasesMatchTrimmed) {
  config::LintSettings lint;
  lint.lexicon["en"].extend_stale_markers = {"  as of today "};
  auto phrases = lexicon_phrases(LexiconCategory::stale_markers, Language::en, lint);
  // The capital A in the text also shows that the match ignores letter case here.
  EXPECT_TRUE(md::contains_phrase("Valid As of today.", phrases));
}

}  // namespace
}  // namespace tovik::rules
