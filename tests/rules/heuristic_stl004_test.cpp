// STL004: version labels and version-state statements, the constraints and contexts that exempt
// them, and which numbers of a statement are candidates.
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

// A sentence needs either a version label at its very start or a state relation such as "is"
// before the number. A label in a code span counts only with a v prefix, which stays in the range,
// and each qualifying number gets its own finding.
TEST(Stl004, Sentences) {
  const Case cases[] = {
      {"state relation", "The package version is 2.4.1.", {"STL004 2.4.1"}},
      {"label", "Version: 2.4.1", {"STL004 2.4.1"}},
      {"label without a colon", "Version 2.4.1 ships with the agent.", {"STL004 2.4.1"}},
      {"colon before the number after a label", "Version:2.4.1", {"STL004 2.4.1"}},
      {"release label with v", "Release v3.1", {"STL004 v3.1"}},
      {"v prefix kept in the range", "The agent release is v2.5.0.", {"STL004 v2.5.0"}},
      {"two parts", "The server version is 2.4 today.", {"STL004 2.4"}},
      {"every candidate",
       "The version is 2.4.1 on servers and 2.4.2 on laptops.",
       {"STL004 2.4.1", "STL004 2.4.2"}},
      {"number in a code span", "The version is `2.4.1`.", {"STL004 2.4.1"}},
      {"label in a code span needs a v", "`release v2.4.1` is pinned here.", {"STL004 v2.4.1"}},
      {"label in a code span without a v", "`version 2.4.1` is pinned here.", {}},
      {"label must open the sentence", "Pin `release v2.4.1` here.", {}},
      {"chinese", "服务版本为 2.4.1。", {"STL004 2.4.1"}},
      {"japanese", "エージェントのバージョンは 1.2.3 です。", {"STL004 1.2.3"}},
      {"version word in japanese with ascii colon", "バージョン: 1.2.3", {"STL004 1.2.3"}},
      // Constraints.
      {"constraint marker", "The package requires version 2.4.1 or later.", {}},
      {"constraint marker at least", "The version is 2.4.1 at least.", {}},
      {"constraint marker in a code span", "The version is 2.4.1 `or later`.", {}},
      {"range marker", "The version is >= 2.4.1.", {}},
      {"plus range", "The version is 2.4+ on every host.", {}},
      {"chinese constraint", "服务版本为 2.4.1 以上。", {}},
      // Conditional and context words.
      {"conditional", "If the version is 2.4.1, upgrade first.", {}},
      {"compatible", "Version 2.4.1 is compatible with the old format.", {}},
      {"history", "The version is 2.4.1 since the March release.", {}},
      {"example", "For example, the version is 2.4.1.", {}},
      {"such as", "A label such as version: 2.4.1 works.", {}},
      {"chinese context", "支持的版本为 2.4.1。", {}},
      {"japanese example", "例: バージョンは 1.2.3", {}},
      {"context word in a code span does not count", "The version is 2.4.1 `since`.", {"STL004 2.4.1"}},
      // Not a version statement.
      {"no dotted number", "Use v2 of the API.", {}},
      {"no label and no relation", "The tool uses 3.11.", {}},
      {"release word without relation", "The release notes cover 2.4.1.", {}},
      {"label not at the start", "The new Version label says 2.4.1.", {}},
      {"comparison equals", "The version = 2.4.1 here.", {}},
      {"comparison tilde", "The version is ~2.4.", {}},
      {"pre-release suffix is a comparison", "The version is 2.5.0-rc.1 now.", {}},
      {"build suffix is a comparison", "The version is 2.5.0+build.7 now.", {}},
      {"number in quotes", "The version is \"2.4.1\" in the log.", {}},
      // Candidates attached to other text.
      {"path before", "The release is path/to/1.2.3 here.", {}},
      {"letters before", "The version is py3.11 here.", {}},
      {"colon before without a label", "The release is build:2.4.1 here.", {}},
      {"hyphen before", "The version is x-2.4.1 here.", {}},
      {"four parts", "The version is 1.2.3.4 here.", {}},
      {"letter after", "The version is 2.4.1a here.", {}},
      {"slash after", "The version is 2.4.1/linux here.", {}},
      {"dot then the end", "The version is 2.4.1.", {"STL004 2.4.1"}},
      // Where the rule does not read.
      {"block quote", "> The package version is 2.4.1.", {}},
      {"example section", "## Example usage\n\nThe package version is 2.4.1.", {}},
  };
  // One constraint, range, conditional or context word anywhere in the sentence drops all of its
  // numbers. A constraint marker counts even inside a code span, but a context word there does
  // not.
  for (const Case& c : cases) {
    Checked r = check("# Agent\n\n" + c.body + "\n", "STL004");
    // A number qualifies only with two or three parts and nothing attached, whether letters, a
    // path, a colon, a hyphen, a slash, a pre-release or build suffix, or quotes. A sentence-final
    // period is not counted as attached.
    EXPECT_EQ(r.found(), c.found) << c.name;
    // STL004 is decided for every case here, found or not.
    EXPECT_FALSE(r.incomplete("STL004")) << c.name;
  }
}

// A short context word inside a longer word with another meaning does not exempt the sentence.
TEST(Stl004, ShortWordsInsideLongerWords) {
  // Each pair sets a longer word beside the short word standing alone: 当前 and 例外 keep the finding,
  // while 当 and 例 on their own exempt the sentence.
  EXPECT_EQ(check("# 服务\n\n当前版本为 2.4.1。\n", "STL004").found(), Found{"STL004 2.4.1"});
  EXPECT_TRUE(check("# 服务\n\n当版本为 2.4.1 时，请升级。\n", "STL004").found().empty());
  EXPECT_EQ(check("# 例外\n\n例外のバージョンは 1.2.3 です。\n", "STL004").found(), Found{"STL004 1.2.3"});
  EXPECT_TRUE(check("# 例\n\n例のバージョンは 1.2.3 です。\n", "STL004").found().empty());
  // "Instance" holds the word for "example".
  EXPECT_EQ(check("# 服务\n\n实例版本为 2.4.1。\n", "STL004").found(), Found{"STL004 2.4.1"});
}

TEST(Stl004, ConfiguredConstraintMarkers) {
  // "pinned to" is not a built-in marker, so the plain run reports 2.4.1 until the English lexicon
  // adds it.
  const std::string text = "# Agent\n\nThe version is pinned to 2.4.1.\n";
  EXPECT_EQ(check(text, "STL004").found(), Found{"STL004 2.4.1"});
  EXPECT_TRUE(check(text, "STL004", config::DocumentKind::howto,
                    "[lint.lexicon.en]\nextend-constraint-markers = [\"pinned to\"]\n")
                  .found()
                  .empty());
  // Another language's extension does not apply to an English sentence.
  EXPECT_EQ(check(text, "STL004", config::DocumentKind::howto,
                  "[lint.lexicon.zh]\nextend-constraint-markers = [\"pinned to\"]\n")
                .found(),
            Found{"STL004 2.4.1"});
}

TEST(Stl004, Kinds) {
  const std::string text = "# Agent\n\nVersion: 2.4.1\n";
  // The same label is reported in an agents file and ignored in a changelog or an ADR.
  EXPECT_EQ(check(text, "STL004", config::DocumentKind::agents).found(), Found{"STL004 2.4.1"});
  EXPECT_TRUE(check(text, "STL004", config::DocumentKind::changelog).found().empty());
  EXPECT_TRUE(check(text, "STL004", config::DocumentKind::adr).found().empty());
}

TEST(Stl004, RangesInWordsAndDatedStatements) {
  // "and later" reads as a range, and "At time of writing" dates the statement, so both drop the
  // number. The paired cases show that the finding returns without those words, code spans
  // included.
  const Case cases[] = {
      {"range in words", "The version is 6.0 and later.", {}},
      {"version alone", "The version is 6.0.", {"STL004 6.0"}},
      {"dated by its wording", "At time of writing, the most recent `starlette` version is `0.37.2`.", {}},
      {"the same without the date", "The most recent `starlette` version is `0.37.2`.", {"STL004 0.37.2"}},
  };
  for (const Case& c : cases) {
    Checked r = check("# Agent\n\n" + c.body + "\n", "STL004");
    EXPECT_EQ(r.found(), c.found) << c.name;
  }
}

}  // namespace
}  // namespace tovik::rules
