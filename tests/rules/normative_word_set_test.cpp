// The quick phrase test of the normative rules must never lose a word: every ASCII word of a text,
// wherever it falls in the 64-byte blocks the set is built from, is in the set.
#include "rules/normative/word_set.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovik::rules::normative {
namespace {

std::vector<std::uint16_t> bits_of(std::string_view word) {
  WordSet set;
  set.add_text(word);
  return set.positions();
}

TEST(NormativeWordSet, FindsWordsAtEveryOffsetAndLength) {
  for (const std::string& word :
       std::vector<std::string>{"a", "see", "Confirmed", "requested", std::string(70, 'x') + "Y"}) {
    const auto wanted = bits_of(word);
    ASSERT_EQ(wanted.size(), 1u) << word;
    for (std::size_t offset = 0; offset < 140; ++offset) {
      for (std::string_view tail : {"", " end", "-", "é"}) {
        std::string text;
        for (std::size_t i = 0; i < offset; ++i) text += "ab cd,; "[i % 8];
        // The word must stand on its own: no letter or digit right before it.
        if (!text.empty() && is_word_byte(text.back())) text.back() = ' ';
        text += word;
        text += tail;
        WordSet set;
        set.add_text(text);
        EXPECT_TRUE(set.has_all(wanted)) << "offset " << offset << " in \"" << text << "\"";
      }
    }
  }
}

TEST(NormativeWordSet, FoldsAsciiCaseOnly) {
  WordSet set;
  set.add_text("The USER has Confirmed 42 items");
  for (std::string_view word : {"the", "user", "has", "confirmed", "42", "ITEMS"}) {
    EXPECT_TRUE(set.has_all(bits_of(word))) << word;
  }
  // Words are whole runs of ASCII letters and digits: a part of one is not a word of the text.
  WordSet glued;
  glued.add_text("currentlyx latest_value");
  EXPECT_TRUE(glued.has_all(bits_of("latest")));  // `_` ends a word here; the phrase search decides
  EXPECT_TRUE(glued.has_all(bits_of("currentlyx")));
}

TEST(NormativeWordSet, EmptyAndWordlessTexts) {
  WordSet set;
  set.add_text("");
  set.add_text("目前，。");
  EXPECT_TRUE(set.positions().empty());
  EXPECT_TRUE(set.has_all({}));
}

}  // namespace
}  // namespace tovik::rules::normative
