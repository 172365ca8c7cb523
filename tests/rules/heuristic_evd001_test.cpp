// EVD001: evaluative claims, the evidence window around them, asides, and the separate judgment
// of plain recommendations.
#include <gtest/gtest.h>

#include "heuristic_support.hpp"

namespace tovik::rules {
namespace {

using namespace heuristic_testing;

// One row of a table-driven test; the name tags any failing expectation so the loop can report
// which row broke.
struct Case {
  const char* name;
  // Only the section text; run_cases adds the page heading, so a body's first block is never the
  // page title.
  std::string body;
  // Expected findings, each the rule id followed by the flagged wording, such as "EVD001 is
  // faster"; an empty list means the body must yield nothing.
  Found found;
  // Defaults to false, so rows that give only three fields expect the rule to reach a decision; in
  // this file only the recommendation rows set it.
  bool incomplete = false;
};

// Runs every row even after a failure, since EXPECT_EQ does not stop the loop. No document kind is
// passed, so these tables test whatever kind check uses when none is given.
void run_cases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    // The heading "# Parser" puts the body in a section of a titled page, and the trailing newline
    // ends the last line of the body.
    Checked r = check("# Parser\n\n" + c.body + "\n", "EVD001");
    EXPECT_EQ(r.found(), c.found) << c.name;
    // Checked apart from the findings, because a row can find nothing yet still leave EVD001
    // undecided.
    EXPECT_EQ(r.incomplete("EVD001"), c.incomplete) << c.name;
  }
}

// These rows fix the evidence window. A claim is cleared by a measurement with a unit, a link, a
// footnote reference or the word benchmark, found in its own block or in the block just before or
// after it. In "two blocks away" one plain paragraph sits between the claim and "40%", so the
// claim is still flagged. A heading closes the window, while an HTML comment is skipped over. A
// measurement in a code span still counts, but one in quotes does not, and neither does a footnote
// marker inside a code span.
TEST(Evd001, ClaimsAndEvidence) {
  // Rows after the "Never read" comment are places where the claim wording is not read at all:
  // headings, conditions, questions, code spans, block quotes and example sections. A question
  // elsewhere in the block does not shield a claim: "X is faster than Y. Why?" is still flagged.
  const Case cases[] = {
      {"alone in its section", "X is faster than Y.", {"EVD001 is faster"}},
      {"measurement in the next block", "X is faster than Y.\n\nIt cut latency by 40% in our tests.", {}},
      {"link in the previous block", "See the [benchmark record](b.md).\n\nX is faster than Y.", {}},
      {"link in the same block", "X is faster than Y ([record](r.md)).", {}},
      {"two blocks away",
       "X is faster than Y.\n\nIt is simple.\n\nIt saves 40% of the time.",
       {"EVD001 is faster"}},
      {"image is no source", "X is faster than Y. ![chart](chart.png)", {"EVD001 is faster"}},
      {"measurement in a code span", "X is faster than Y at `12 ms` per call.", {}},
      {"measurement with a space and seconds", "X is faster than Y: 3 seconds against 9.", {}},
      {"number without a unit", "X is faster than Y by 3 runs.", {"EVD001 is faster"}},
      {"measurement in quotes is not read",
       "X is faster than Y, the log says \"12 ms\" here.",
       {"EVD001 is faster"}},
      {"benchmark word", "X is faster than Y in the benchmark.", {}},
      {"footnote reference", "X is faster than Y.[^1]\n\n[^1]: Nightly run.", {}},
      {"footnote reference inside the sentence", "X is faster[^1] than Y.\n\n[^1]: Nightly run.", {}},
      {"bracket in a code span is no footnote",
       "X is faster than Y for `[^a]` patterns.",
       {"EVD001 is faster"}},
      {"comment between the blocks is skipped", "X is faster than Y.\n\n<!-- note -->\n\nIt saves 40%.", {}},
      {"heading ends the window", "X is faster than Y.\n\n## Numbers\n\nIt saves 40%.", {"EVD001 is faster"}},
      {"nested list as the next block", "X is faster than Y.\n\n- saves 40%\n- costs less", {}},
      {"list item sibling is another parent",
       "- X is faster than Y.\n- It saves 40% of the time.",
       {"EVD001 is faster"}},
      {"same list item", "- X is faster than Y.\n\n  It saves 40% of the time.", {}},
      {"table cells of one row", "| claim | data |\n|---|---|\n| X is faster | 40% |", {}},
      {"quoted evidence does not count",
       "X is faster than Y.\n\n> It saves 40% of the time.",
       {"EVD001 is faster"}},
      {"only the first claim", "X is the best parser and is faster than Y.", {"EVD001 is the best"}},
      {"chinese", "X 比 Y 更快。", {"EVD001 更快"}},
      {"japanese", "X は Y より高速です。", {"EVD001 より高速"}},
      // Never read.
      {"heading", "## X is faster than Y", {}},
      {"conditional", "If X is faster than Y, use X.", {}},
      {"chinese conditional", "如果 X 更快，就使用 X。", {}},
      {"claim in a code span", "The flag `is faster` is set.", {}},
      {"question", "What is the best way to hook in?", {}},
      {"question in parentheses", "The cadence is slow (but is better than nothing?)", {}},
      {"chinese question", "哪种方案更快？", {}},
      {"question after the claim", "X is faster than Y. Why?", {"EVD001 is faster"}},
      {"block quote", "> X is faster than Y.", {}},
      {"example section", "## Example output\n\nX is faster than Y.", {}},
  };
  // The fixed array converts to std::span<const Case>, so each test passes its whole table without
  // giving a size.
  run_cases(cases);
}

// A claim that stands alone between paired marks counts as an aside and is not flagged. "(is
// faster)" and "，更快，" are asides. "which is faster," has another word inside the commas, and a
// comma on only one side is not enough, so both are still flagged.
TEST(Evd001, Asides) {
  const Case cases[] = {
      {"recommendation in parentheses", "Use Postgres (recommended approach) for production.", {}},
      {"a word between the comma and the claim",
       "The new engine, which is faster, uses less memory.",
       {"EVD001 is faster"}},
      {"in parentheses", "Use the new engine (is faster) for batch jobs.", {}},
      {"chinese commas", "新引擎，更快，占用更少内存。", {}},
      {"comma before only", "The new engine, which is faster.", {"EVD001 is faster"}},
      {"comma after only", "The new engine is faster, and uses less memory.", {"EVD001 is faster"}},
  };
  run_cases(cases);
}

// A bare recommendation is neither flagged nor cleared: it leaves EVD001 incomplete. A reason in
// the same block, an instruction in the next block or a measurement settles it with no finding. A
// reason in the next block does not count, and neither does an instruction before it. Naming a
// rival option ("over", "rather than", "优于") or giving a comparative word as the reason turns it
// into a claim, reported at "We recommend". "overall" does not match "over".
TEST(Evd001, Recommendations) {
  // The fourth field is true only for rows the rule must leave undecided, which also expect no
  // findings.
  const Case cases[] = {
      {"plain recommendation is undecided", "We recommend X.", {}, true},
      {"passive recommendation", "X is recommended.", {}, true},
      {"justified in the sentence", "We recommend X because it is simpler.", {}},
      {"justified elsewhere in the block", "We recommend X. It keeps files in one place to avoid drift.", {}},
      {"justification in the next block does not count", "We recommend X.\n\nThis avoids drift.", {}, true},
      {"followed by an instruction", "We recommend X.\n\nRun `x install`.", {}},
      {"preceded by an instruction", "Run `x install`.\n\nWe recommend X.", {}, true},
      {"evidence also supports it", "We recommend X.\n\nIt saves 40% of the time.", {}},
      {"over another option", "We recommend X over Y.", {"EVD001 We recommend"}},
      {"rather than", "We recommend X rather than Y.", {"EVD001 We recommend"}},
      {"overall is not over", "We recommend X overall.", {}, true},
      {"a comparative word ends recommendation mode",
       "We recommend X because it is better.",
       {"EVD001 We recommend"}},
      {"chinese recommendation", "我们推荐使用 X。", {}, true},
      {"chinese justified", "我们推荐使用 X，因为它更简单。", {}},
      {"chinese comparison of options", "我们推荐 X，它优于 Y。", {"EVD001 我们推荐"}},
      {"japanese recommendation", "X を推奨します。", {}, true},
      // "Case-sensitive" and "anew" hold a justification word but give no reason.
      {"chinese case-sensitive is no reason", "我们推荐使用区分大小写的 X。", {}, true},
      {"chinese distinguish is a reason", "我们推荐使用 X，以便区分两者。", {}},
      {"japanese anew is no reason", "あらためて X を推奨します。", {}, true},
      {"japanese for is a reason", "競合を防ぐため X を推奨します。", {}},
  };
  run_cases(cases);
}

// The same one-claim page is flagged for the adr, plan, changelog and howto kinds. A generated
// page yields nothing, and so does a page whose language is not among those configured.
TEST(Evd001, KindsAndLanguages) {
  const std::string text = "# Parser\n\nX is faster than Y.\n";
  for (auto kind : {config::DocumentKind::adr, config::DocumentKind::plan, config::DocumentKind::changelog,
                    config::DocumentKind::howto}) {
    // kind_name labels the failing expectation with the kind that broke.
    EXPECT_EQ(check(text, "EVD001", kind).found(), Found{"EVD001 is faster"}) << config::kind_name(kind);
  }
  EXPECT_TRUE(check(text, "EVD001", config::DocumentKind::generated).found().empty());
  // The fourth argument is configuration text; with languages set to ["ja"] the English claim is
  // never read.
  EXPECT_TRUE(check(text, "EVD001", config::DocumentKind::howto, "languages = [\"ja\"]\n").found().empty());
}

// Wordings that make no claim to measure, each beside the nearest claim that still needs evidence.
TEST(Evd001, IdiomsReasonsAndRemarks) {
  // Exempt cases here are idioms ("better suited", "best place", "for the best performance"),
  // descriptions of options, "Nothing is better", examples of a convention, wishes about an
  // unnamed thing, and remarks after a named speaker, whether the speaker opens the paragraph, the
  // list item or a pair of brackets. A reason clause clears a claim, but "because it is simpler
  // and faster" gives only another judgment. Labels such as "Note:" and "(Optional)" are not
  // speakers.
  const Case cases[] = {
      {"reason in the same sentence",
       "Unwinding is better than error codes here, because ignoring an exception aborts the process.",
       {}},
      {"no reason", "Unwinding is better than error codes here.", {"EVD001 is better"}},
      {"a judgment given as the reason",
       "Unwinding is better than error codes here, because it is simpler and faster.",
       {"EVD001 is better"}},
      {"better suited", "The current process is better suited for end user features.", {}},
      {"better served", "Such users are better served by the stable channel.", {}},
      {"best place", "The Java client is the best place to look for details.", {}},
      {"best client", "The Java client is the best client.", {"EVD001 is the best"}},
      {"purpose", "For the best performance, install the native package.", {}},
      {"performance claim", "The native package gives the best performance.", {"EVD001 best performance"}},
      {"option description", "Level 1 is the fastest.", {}},
      {"tool claim", "Zstd is the fastest.", {"EVD001 is the fastest"}},
      {"nothing is better", "Nothing is better than documentation with examples.", {}},
      {"example of a convention",
       "For example, `storage.Interface` is better than `storage.StorageInterface`.",
       {}},
      {"the same comparison as a claim",
       "`storage.Interface` is better than `storage.StorageInterface`.",
       {"EVD001 is better"}},
      {"wish for something unnamed", "Come up with a word that is better.", {}},
      {"named thing", "Pick the word that is better.", {"EVD001 is better"}},
      {"remark of a named speaker", "Morgan: more people is better.", {}},
      {"a label is no speaker", "Note: more people is better.", {"EVD001 is better"}},
      {"speaker named for the paragraph",
       "Robert B: but then there's a thousand comments. The KEP proposal is better.",
       {}},
      {"a label opening the paragraph",
       "Note: this needs comments. The KEP proposal is better.",
       {"EVD001 is better"}},
      {"speaker in brackets",
       "[Ben] We knew we are over budget. Traffic shifting is the best thing we can do.",
       {}},
      {"speaker in parentheses", "(Adolfo) So being transparent is better for the users.", {}},
      {"a label in parentheses",
       "(Optional) Being transparent is better for the users.",
       {"EVD001 is better"}},
      {"a list item opening with its speaker",
       "- (Adolfo) Anytime we change it breaks someone.\n  So being "
       "transparent is better for the users.",
       {}},
  };
  run_cases(cases);
}

}  // namespace
}  // namespace tovik::rules
