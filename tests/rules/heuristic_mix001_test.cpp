// MIX001: rationale sections with a decision heading or decision prose and two paragraphs of their
// own, read from the section annotations.
#include <gtest/gtest.h>

#include "heuristic_support.hpp"

namespace tovik::rules {
namespace {

using namespace heuristic_testing;

// One table row, shaped like the rows of the other rule tests; in this file only the component tag
// row sets incomplete.
struct Case {
  const char* name;
  // Section text placed under the page heading "# Queue API".
  std::string body;
  Found found;
  bool incomplete = false;
};

// A section is flagged when its heading names a decision or rationale, or when its prose states a
// decision, and it also holds at least two paragraphs of its own. "decision heading, one
// paragraph" stops at one paragraph and is clear. Paragraphs in list items count. Quoted
// paragraphs and those under a sub-heading do not. A table or an instruction right after the
// decision paragraph gives the section another role, so it is not flagged. A "Trade-offs" heading
// needs decision prose as well. In the component tag row the section is still reported, but MIX001
// is also left incomplete.
TEST(Mix001, Sections) {
  const Case cases[] = {
      {"decision heading, two paragraphs",
       "## Design decisions\n\nDelivery is at least once.\n\nConsumers dedupe.",
       {"MIX001 ## Design decisions"}},
      {"decision heading, one paragraph", "## Design decisions\n\nSee [ADR 12](adr/12.md).", {}},
      {"heading that begins with why we chose",
       "## Why we chose Redis\n\nIt is fast.\n\nIt is known.",
       {"MIX001 ## Why we chose Redis"}},
      {"normalised heading",
       "## Rationale: {#why}\n\nIt is fast.\n\nIt is known.",
       {"MIX001 ## Rationale: {#why}"}},
      {"trade-offs heading needs decision prose", "## Trade-offs\n\nIt is fast.\n\nIt is known.", {}},
      {"trade-offs heading with decision prose",
       "## Trade-offs\n\nWe chose speed.\n\nIt is known.",
       {"MIX001 ## Trade-offs"}},
      {"decision prose makes the section",
       "## Storage\n\nWe chose Postgres for storage.\n\nIt is known.",
       {"MIX001 ## Storage"}},
      {"list item paragraphs count",
       "## Design decisions\n\n- Delivery is at least once.\n- Consumers dedupe.",
       {"MIX001 ## Design decisions"}},
      {"quoted paragraphs do not count",
       "## Design decisions\n\nDelivery is at least once.\n\n> Consumers dedupe.",
       {}},
      {"sub-section paragraphs do not count",
       "## Design decisions\n\nDelivery is at least once.\n\n### Detail\n\nConsumers dedupe.",
       {}},
      {"another role comes first",
       "## Storage\n\nWe chose Postgres.\n\n| a |\n|---|\n| b |\n\nIt is known.",
       {}},
      {"an instruction comes first", "## Storage\n\nWe chose Postgres.\n\nRun `make db`.", {}},
      {"decision phrase in a code span", "## Storage\n\nThe flag `we chose` is set.\n\nIt is known.", {}},
      {"component tag",
       "## Design decisions\n\nOne.\n\nTwo.\n\n<Note>\n\nx\n\n</Note>",
       {"MIX001 ## Design decisions"},
       true},
      {"chinese decision heading",
       "## 设计决策\n\n消息至少投递一次。\n\n消费者需要去重。",
       {"MIX001 ## 设计决策"}},
      {"japanese decision prose",
       "## ストレージ\n\nPostgres を採用しました。\n\n運用が簡単です。",
       {"MIX001 ## ストレージ"}},
  };
  for (const Case& c : cases) {
    // Every row runs as a reference page, one of the kinds for which the Kinds test shows the rule
    // reporting.
    Checked r = check("# Queue API\n\n" + c.body + "\n", "MIX001", config::DocumentKind::reference);
    EXPECT_EQ(r.found(), c.found) << c.name;
    EXPECT_EQ(r.incomplete("MIX001"), c.incomplete) << c.name;
  }
}

// With no languages configured, the Chinese paragraph's decision phrase makes the English page's
// "Storage" section a finding. Limiting languages to ["en"] leaves that paragraph unread, so the
// section has no decision prose and nothing is found.
TEST(Mix001, DecisionProseInAnUnselectedLanguage) {
  // The page is English; its one Chinese paragraph holds the only decision phrase.
  const std::string text =
      "# Queue API\n\n## Storage\n\n我们选择了 Postgres 数据库。\n\nThe database keeps every message for a "
      "week.\n";
  EXPECT_EQ(check(text, "MIX001", config::DocumentKind::reference).found(), Found{"MIX001 ## Storage"});
  EXPECT_TRUE(
      check(text, "MIX001", config::DocumentKind::reference, "languages = [\"en\"]\n").found().empty());
}

// Howto, reference and runbook pages report the section, while readme, adr and agents pages report
// nothing. With no kind given, the page still yields exactly one diagnostic, whose message and
// suggestion are fixed here.
TEST(Mix001, Kinds) {
  const std::string text = "# Queue API\n\n## Design decisions\n\nOne.\n\nTwo.\n";
  for (auto kind :
       {config::DocumentKind::howto, config::DocumentKind::reference, config::DocumentKind::runbook}) {
    EXPECT_EQ(check(text, "MIX001", kind).found().size(), 1u) << config::kind_name(kind);
  }
  for (auto kind : {config::DocumentKind::readme, config::DocumentKind::adr, config::DocumentKind::agents}) {
    EXPECT_TRUE(check(text, "MIX001", kind).found().empty()) << config::kind_name(kind);
  }
  // The diagnostics are inspected directly because found() gives only the rule id and flagged
  // text.
  Checked r = check(text, "MIX001");
  ASSERT_EQ(r.out.diagnostics.size(), 1u);
  EXPECT_EQ(r.out.diagnostics[0].message,
            "An extended rationale section conflicts with this procedure or reference page.");
  EXPECT_EQ(
      r.out.diagnostics[0].suggestion,
      "Move the decision rationale to an ADR and keep a link beside the procedure or contract it explains.");
  // No related location is attached, unlike the preamble rules, which point at where the main flow
  // starts.
  EXPECT_TRUE(r.out.diagnostics[0].related.empty());
}

// Decision wording that decides nothing, beside the nearest section that argues a decision.
TEST(Mix001, ChoicesThatAreNoDecision) {
  // Each exempt wording is set against a near copy that is flagged. Choices in a condition or a
  // whether clause, "decision" as the object of a verb, and decision prose that explains the code
  // example following it are not decisions. Under a "Design decisions" heading, a code example
  // does not clear the section.
  const Case cases[] = {
      {"choice in a condition",
       "## Future possibilities\n\nIf we choose to stabilise this, the API changes.\n\nIt is known.",
       {}},
      {"choice taken",
       "## Future possibilities\n\nWe chose to stabilise this, so the API changes.\n\nIt is known.",
       {"MIX001 ## Future possibilities"}},
      {"choice in a whether clause",
       "## Paths\n\nWhether we chose the absolute or relative path, it works.\n\nIt is known.",
       {}},
      {"worked example explains its code",
       "## Method syntax\n\nWe chose `&self` here for the same reason.\n\n```rust\nfn area(&self) {}\n```\n\n"
       "It is known.",
       {}},
      {"the same prose without the example",
       "## Method syntax\n\nWe chose `&self` here for the same reason.\n\nIt is known.",
       {"MIX001 ## Method syntax"}},
      {"decision heading with an example",
       "## Design decisions\n\nWe chose `&self`.\n\n```rust\nfn area(&self) {}\n```\n\nIt is known.",
       {"MIX001 ## Design decisions"}},
      {"decision as the object of a verb",
       "## Actions\n\nWe communicate our decision to those who need it.\n\nIt is known.",
       {}},
      {"decision that opens the clause",
       "## Actions\n\nOur decision was to keep the queue.\n\nIt is known.",
       {"MIX001 ## Actions"}},
  };
  // Only findings are compared here; none of these rows sets the incomplete flag.
  for (const Case& c : cases) {
    Checked r = check("# Queue API\n\n" + c.body + "\n", "MIX001", config::DocumentKind::reference);
    EXPECT_EQ(r.found(), c.found) << c.name;
  }
}

}  // namespace
}  // namespace tovik::rules
