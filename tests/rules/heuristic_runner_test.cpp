// The heuristic runner as a whole: which codes it emits and leaves undecided, the languages it
// reads, and the shared phrase searches with their longer-word guard.
#include <gtest/gtest.h>

#include "heuristic_support.hpp"
#include "md/prose.hpp"
#include "rules/heuristic/phrases.hpp"
#include "rules/suppression.hpp"

namespace tovik::rules {
namespace {

using namespace heuristic_testing;

// Packs a trigger for several rules into one page. The bare passive "Files are deployed to a
// branch." is the sentence that leaves STL002 undecided, while "is deployed to production" still
// yields a STL002 finding.
const std::string kBusyPage =
    "# Billing\n\n"
    "## Troubleshooting\n\nIf it hangs, stop it.\n\n"
    "## Out of scope\n\n"
    "The service is deployed to production. The package version is 2.4.1.\n\n"
    "I have implemented the parser. X is faster than Y.\n\n"
    "Files are deployed to a branch.\n\n"
    "## Design decisions\n\nWe chose Postgres.\n\nIt is known.\n\n"
    "## Usage\n\nRun `make`.\n";

// Keeps only the codes, in emission order, so a test can pin which rules fired and in what
// sequence without comparing the matched text.
std::vector<std::string> codes(const Checked& r) {
  std::vector<std::string> list;
  for (const auto& d : r.out.diagnostics) list.push_back(d.code);
  return list;
}

TEST(HeuristicRunner, EmitsOnlyEnabledCodesInRuleOrder) {
  Checked all = check(kBusyPage, "ALL");
  EXPECT_EQ(codes(all),
            (std::vector<std::string>{"VOX002", "STL002", "STL004", "VOX003", "EVD001", "MIX001", "ORD002"}));
  // A code can be reported and undecided at once: STL002 fires on the production sentence and
  // stays incomplete because of the bare passive, with no reason attached.
  EXPECT_EQ(all.out.incomplete, (CodeSet{"STL002"}));
  EXPECT_TRUE(all.out.incomplete_reasons.empty());

  // A prefix selects a family. Only the two VOX codes run, and since STL002 is not enabled, its
  // undecided sentence leaves nothing incomplete.
  Checked vox = check(kBusyPage, "VOX");
  EXPECT_EQ(codes(vox), (std::vector<std::string>{"VOX002", "VOX003"}));
  EXPECT_TRUE(vox.out.incomplete.empty());
}

TEST(HeuristicRunner, NoLanguageSelectedReadsNothing) {
  // An empty language list means no rule reads any sentence, so the seven findings and the
  // undecided STL002 of the ALL run all vanish.
  Checked r = check(kBusyPage, "ALL", config::DocumentKind::howto, "languages = []\n");
  EXPECT_TRUE(r.out.diagnostics.empty());
  EXPECT_TRUE(r.out.incomplete.empty());
}

TEST(HeuristicRunner, StructureRulesFollowTheDocumentLanguage) {
  // A Chinese page with one English sentence: with only English selected, the sentence rules read
  // that sentence and the structure rules do not run at all.
  const std::string text =
      "# 部署\n\n## 常见问题\n\n服务会自动重启，无需人工处理。\n\n## 步骤\n\n运行部署脚本。\n\nThe service "
      "is live.\n";
  EXPECT_EQ(codes(check(text, "ALL")), (std::vector<std::string>{"STL002", "ORD002"}));
  // Limiting to English drops ORD002 but keeps the STL002 on the English sentence, and the skipped
  // structure rules are not counted as undecided.
  Checked en = check(text, "ALL", config::DocumentKind::howto, "languages = [\"en\"]\n");
  EXPECT_EQ(codes(en), (std::vector<std::string>{"STL002"}));
  EXPECT_TRUE(en.out.incomplete.empty());
}

// Undecided codes keep their suppressions out of the unused report.
TEST(HeuristicRunner, UndecidedCodesKeepSuppressionsIncomplete) {
  const std::string text =
      "# Deploy\n\n<!-- tovik: allow STL002, EVD001, ORD001 -- Kept on purpose. -->\nFiles are deployed to a "
      "branch. We recommend the branch.\n";
  // Nothing is reported, yet five codes stay undecided for this page, two of them not named in the
  // allow comment.
  Checked r = check(text, "ALL");
  EXPECT_TRUE(r.out.diagnostics.empty());
  EXPECT_EQ(r.out.incomplete, (CodeSet{"EVD001", "ORD001", "ORD002", "RAT001", "STL002"}));
  auto doc = md::parse_document(text);
  ASSERT_TRUE(doc.ok());
  const CodeSet enabled{"EVD001", "ORD001", "ORD002", "RAT001", "STL002", "SUP002"};
  // The runner's undecided set is handed to the suppression evaluation. It then reports nothing
  // and marks every code of the single allow comment as incomplete.
  SuppressionResult evaluated = evaluate_suppressions(*doc, "doc.md", {}, enabled, r.out.incomplete);
  EXPECT_TRUE(evaluated.diagnostics.empty());
  ASSERT_EQ(evaluated.declarations.size(), 1u);
  for (const auto& [code, state] : evaluated.declarations[0].states) {
    EXPECT_EQ(state.state, SuppressionState::incomplete) << code;
  }
}

// The rules read the text, not the Markdown source: a phrase whose source is interrupted by
// markup, references or escapes is still found.
TEST(HeuristicRunner, MarkupInsideWordsDoesNotHidePhrases) {
  // The markup cases split a word with emphasis, a character reference, a link and inline HTML. In
  // the backslash and underscore cases those characters form no markup, so they stay in the text
  // and the phrase is not matched.
  const struct {
    const char* body;
    std::vector<std::string> found;
  } cases[] = {
      {"The service is de*ployed* to production.", {"STL002 is de*ployed"}},
      {"The service is &#100;eployed to production.", {"STL002 is &#100;eployed"}},
      {"The service is [de](x.md)ployed to production.", {"STL002 is [de](x.md)ployed"}},
      {"The service is de<b>ployed</b> to production.", {"STL002 is de<b>ployed"}},
      {"The version is 2.*4*.1 today.", {"STL004 2.*4*.1"}},
      {"X is fast\\er than Y.", {}},
      {"X is *fast*er than Y.", {"EVD001 is *fast*er"}},
      {"I up_dated the schema.", {}},
      {"I **updated** the schema.", {"VOX003 I **updated"}},
  };
  for (const auto& c : cases) {
    Checked r = check(std::string("# Page\n\n") + c.body + "\n", "ALL");
    // The found strings show that the range covers the source with its markup and ends where the
    // matched word ends, before any closing marker.
    EXPECT_EQ(r.found(), c.found) << c.body;
  }
}

TEST(HeuristicRunner, FirstOccurrenceIsTheEarliestThenTheLongest) {
  using heuristic::first_occurrence;
  md::Sentence sentence;
  // One text fragment spans the whole sentence, 0..25: "is live" sits at 2..9 and "is deployed" at
  // 14..25.
  sentence.fragments.push_back(md::make_fragment("a is live and is deployed", md::FragmentKind::text,
                                                 "a is live and is deployed", {0, 25}));
  const auto views = md::masked_sentence_views(sentence, false);
  constexpr std::string_view by_list[] = {"is deployed", "is live"};
  // The earliest start wins whatever the list order, so "is live" at 2 beats "is deployed" at 14.
  auto found = first_occurrence(views, by_list);
  ASSERT_TRUE(found);
  EXPECT_EQ(views[0].text.substr(found->start, found->end - found->start), "is live");
  constexpr std::string_view nested[] = {"is", "is live"};
  // Both phrases start at 2, so the tie goes to the longer one.
  found = first_occurrence(views, nested);
  ASSERT_TRUE(found);
  EXPECT_EQ(views[0].text.substr(found->start, found->end - found->start), "is live");
  constexpr std::string_view none[] = {"is down"};
  EXPECT_FALSE(first_occurrence(views, none));
}

TEST(HeuristicRunner, LongerWordsGuardOnlyTheirOwnOccurrences) {
  using heuristic::GuardedPhrases;
  using heuristic::LongerWord;
  // A guard hides only the occurrences inside its own longer word: in "当前版本，当它" the second 当 is
  // free, and in "abc b" the lone b counts. English phrases also match whole words only and ignore
  // case, so "ab" and "iffy" give nothing while "If it fails" matches.
  constexpr std::string_view phrases[] = {"当", "if", "b"};
  constexpr LongerWord longer[] = {{"当", "当前"}, {"b", "abc"}};
  const GuardedPhrases guarded(phrases, longer);
  const struct {
    std::string_view text;
    bool found;
  } cases[] = {
      {"当前版本为 2.4.1", false},
      {"当版本为 2.4.1 时", true},
      {"当前版本，当它", true},
      {"当前当前", false},
      {"abc", false},
      {"xabcx", false},
      {"abc b", true},
      {"ab", false},
      {"If it fails", true},
      {"iffy", false},
  };
  for (const auto& c : cases) EXPECT_EQ(guarded.found_in(c.text), c.found) << c.text;
}

}  // namespace
}  // namespace tovik::rules
