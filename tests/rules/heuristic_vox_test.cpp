// VOX002 and VOX003: excluded-scope headings and production narration, each by its own phrase
// lists for headings and for other blocks.
#include <gtest/gtest.h>

#include "heuristic_support.hpp"

namespace tovik::rules {
namespace {

using namespace heuristic_testing;

struct Case {
  const char* name;
  std::string body;
  Found found;
};

// VOX002 reads headings only, ATX or setext. It matches whole words anywhere in the heading,
// ignoring case, and reports the first phrase found; the same words in a paragraph, list item or
// table cell are not reported.
TEST(Vox002, Headings) {
  const Case cases[] = {
      {"out of scope", "## Out of scope", {"VOX002 Out of scope"}},
      {"anywhere in the heading", "## Limits and non-goals", {"VOX002 non-goals"}},
      {"case folded", "## Non-Goals", {"VOX002 Non-Goals"}},
      {"without the", "## Running without the cache", {"VOX002 without the"}},
      {"first phrase of the heading",
       "## What is not included, out of scope",
       {"VOX002 What is not included"}},
      {"chinese", "## 本次不做的功能", {"VOX002 本次不做"}},
      {"japanese", "## 今回の対象外", {"VOX002 対象外"}},
      {"setext heading", "Out of scope\n------------", {"VOX002 Out of scope"}},
      // Near misses.
      {"paragraph", "This is out of scope for the tool.", {}},
      {"list item", "- Out of scope", {}},
      {"table cell", "| area |\n|---|\n| out of scope |", {}},
      {"whole words only", "## Without thesis", {}},
      {"phrase in a code span", "## The `out of scope` flag", {}},
      {"phrase split by a code span", "## Out of `x` scope", {}},
      {"phrase in quotes", "## The \"non-goals\" field", {}},
      {"other language's list", "## 非目标 scope and goals here too", {}},
      {"quoted heading", "> ## Out of scope", {}},
      {"example section", "## Example output\n\n### Out of scope", {}},
  };
  // A phrase inside a code span or quotes, or split by a code span, does not count. A heading in a
  // block quote or under an example section is not read, and the Chinese phrase in the English
  // heading finds no match.
  for (const Case& c : cases) {
    Checked r = check("# Export\n\n" + c.body + "\n", "VOX002");
    EXPECT_EQ(r.found(), c.found) << c.name;
    // None of these cases leaves VOX002 undecided.
    EXPECT_FALSE(r.incomplete("VOX002")) << c.name;
  }
}

TEST(Vox002, Kinds) {
  const std::string text = "# Export\n\n## Out of scope\n";
  // readme reports the heading, while plan and adr report nothing.
  EXPECT_EQ(check(text, "VOX002", config::DocumentKind::readme).found(), Found{"VOX002 Out of scope"});
  EXPECT_TRUE(check(text, "VOX002", config::DocumentKind::plan).found().empty());
  EXPECT_TRUE(check(text, "VOX002", config::DocumentKind::adr).found().empty());
}

// VOX003 keeps one list for headings and one for other blocks. "Implementation notes" counts only
// as a heading and first-person narration only outside headings, while list items and table cells
// count as text. Code spans, quotes, block quotes and example sections are exempt.
TEST(Vox003, HeadingsAndText) {
  const Case cases[] = {
      {"implementation heading", "## Implementation notes", {"VOX003 Implementation notes"}},
      {"phrase anywhere in a heading", "## Cache: how we built it", {"VOX003 how we built"}},
      {"first person", "I have implemented the parser.", {"VOX003 I have implemented"}},
      {"first person later in the sentence", "Yesterday I updated the schema.", {"VOX003 I updated"}},
      {"this page demonstrates", "This page demonstrates the cache.", {"VOX003 This page demonstrates"}},
      {"table cell", "| note |\n|---|\n| I implemented this |", {"VOX003 I implemented"}},
      {"list item", "- I have added a flag.", {"VOX003 I have added"}},
      {"chinese heading", "## 实现思路", {"VOX003 实现思路"}},
      {"chinese text", "我已经实现了解析器。", {"VOX003 我已经实现"}},
      {"japanese heading", "## 今回の変更", {"VOX003 今回の変更"}},
      {"japanese text", "このページを作成しました。", {"VOX003 このページを作成しました"}},
      // Near misses: each list belongs to its block kind.
      {"heading phrase in a paragraph", "This lists what we changed in the schema.", {}},
      {"first person in a heading", "## I have implemented", {}},
      {"whole words", "## Implementation notesheet", {}},
      {"code span", "Run `i updated` to see it.", {}},
      {"quotes", "The commit says \"I updated the schema\".", {}},
      {"block quote", "> I have implemented the parser.", {}},
      {"example section", "## Sample conversation\n\nI have implemented the parser.", {}},
  };
  for (const Case& c : cases) {
    Checked r = check("# Cache\n\n" + c.body + "\n", "VOX003");
    EXPECT_EQ(r.found(), c.found) << c.name;
  }
}

TEST(Vox003, KindsAndLanguages) {
  const std::string text = "# Cache\n\nI have implemented the parser.\n\n我已经实现了解析器。\n";
  // A reference page reports both languages and adr reports none. A zh list keeps only the Chinese
  // sentence, and an empty list reports nothing.
  EXPECT_EQ(check(text, "VOX003", config::DocumentKind::reference).found().size(), 2u);
  EXPECT_TRUE(check(text, "VOX003", config::DocumentKind::adr).found().empty());
  EXPECT_EQ(check(text, "VOX003", config::DocumentKind::reference, "languages = [\"zh\"]\n").found(),
            Found{"VOX003 我已经实现"});
  EXPECT_TRUE(check(text, "VOX003", config::DocumentKind::reference, "languages = []\n").found().empty());
}

TEST(Vox003, QuotationsAcrossALineBreak) {
  // Quotes exempt the phrase even when the quotation, straight or typographic, runs across a soft
  // line break. A quotation closed before the phrase's line leaves the phrase reported.
  const Case cases[] = {
      {"quotation on one line", "The reply \"I have implemented the parser\" was rejected.", {}},
      {"quotation across a soft line break",
       "The reply \"I have implemented\nthe parser\" was rejected.",
       {}},
      {"typographic quotation across a line break",
       "The reply “I have implemented\nthe parser” was rejected.",
       {}},
      {"the same words unquoted", "I have implemented\nthe parser.", {"VOX003 I have implemented"}},
      {"quotation that ends before the phrase",
       "The reply was \"no\".\nI have implemented the parser.",
       {"VOX003 I have implemented"}},
  };
  for (const Case& c : cases) {
    Checked r = check("# Cache\n\n" + c.body + "\n", "VOX003");
    EXPECT_EQ(r.found(), c.found) << c.name;
  }
}

}  // namespace
}  // namespace tovik::rules
