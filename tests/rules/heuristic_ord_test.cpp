// ORD001 and ORD002: what stands before the main flow of a how-to or runbook, counted in occupied
// source lines, and troubleshooting sections placed ahead of it.
#include <gtest/gtest.h>

#include "heuristic_support.hpp"

namespace tovik::rules {
namespace {

using namespace heuristic_testing;

// A paragraph of `lines` source lines.
std::string prose(std::size_t lines) {
  // Each line carries its own number, so no two lines are equal. No blank line is added, so
  // prose(n) is one paragraph of n source lines, and prose(0) is empty.
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) text += "Line " + std::to_string(i + 1) + " of the background\n";
  return text;
}

// A table of `lines` source lines: header, delimiter and body rows.
std::string table(std::size_t lines) {
  std::string text = "| key | value |\n|---|---|\n";
  // Counting starts at 2 because the header and delimiter already fill two lines: table(12) has
  // ten body rows, and any n below 3 gives only those two lines.
  for (std::size_t i = 2; i < lines; ++i) text += "| k" + std::to_string(i) + " | v |\n";
  return text;
}

// A list of `entries` links, to headings of the page when `prefix` is "#".
std::string contents(std::size_t entries, const std::string& prefix) {
  std::string text;
  for (std::size_t i = 0; i < entries; ++i)
    text += "- [Part " + std::to_string(i + 1) + "](" + prefix + "part-" + std::to_string(i + 1) + ")\n";
  return text;
}

struct Case {
  const char* name;
  std::string body;
  // Each expected row is "RULE start -> flow message": the source row where the flagged content
  // starts and the row where the main flow starts.
  std::vector<std::string> rows;
  bool incomplete = false;
};

// More than 30 occupied lines of paragraphs and tables before the first step, or one table longer
// than 10 lines, gives a finding from the preamble to the flow. For "31 prose lines" the text
// fills rows 3–33, a blank line is 34 and the step is 35, hence "3 -> 35". In "the last long
// table" the second table starts at 17 and the step is at 30, so only the last long table is
// reported. Four 8-line tables total 32 lines but hold no paragraph, so the finding starts at the
// step itself, "39 -> 39".
TEST(Ord001, Preambles) {
  const std::string steps = "1. Run `gatewayctl key rotate`.\n";
  const Case cases[] = {
      // The page heading is line 1; the body starts on line 3.
      {"30 prose lines", prose(30) + "\n" + steps, {}},
      {"31 prose lines", prose(31) + "\n" + steps, {"ORD001 3 -> 35 The main flow starts here."}},
      {"31 lines over two paragraphs",
       prose(20) + "\n" + prose(11) + "\n" + steps,
       {"ORD001 3 -> 36 The main flow starts here."}},
      {"10-line table", table(10) + "\n" + steps, {}},
      {"11-line table", table(11) + "\n" + steps, {"ORD001 3 -> 15 The main flow starts here."}},
      {"the last long table",
       prose(1) + "\n" + table(11) + "\n" + table(12) + "\n" + steps,
       {"ORD001 17 -> 30 The main flow starts here."}},
      {"tables add to the prose lines",
       prose(21) + "\n" + table(10) + "\n" + steps,
       {"ORD001 3 -> 36 The main flow starts here."}},
      {"without a paragraph the flow is marked",
       table(8) + "\n" + table(8) + "\n" + table(8) + "\n" + table(8) + "\n" + steps,
       {"ORD001 39 -> 39 The main flow starts here."}},
      {"headings and code blocks add nothing",
       "## A\n\n```text\n" + prose(40) + "```\n\n" + prose(29) + "\n" + steps,
       {}},
      {"list item paragraphs count",
       "- " + prose(31) + "\n" + steps,
       {"ORD001 3 -> 35 The main flow starts here."}},
      {"quoted lines do not count", "> " + prose(31) + "\n" + prose(1) + "\n" + steps, {}},
      {"lines after the flow do not count", steps + "\n" + prose(40), {}},
      {"no main flow", prose(40), {}, true},
  };
  for (const Case& c : cases) {
    // The bodies already end in a newline, so unlike the EVD001 and MIX001 loops nothing is
    // appended.
    Checked r = check("# Rotate\n\n" + c.body, "ORD001", config::DocumentKind::runbook);
    EXPECT_EQ(r.rows(), c.rows) << c.name;
    EXPECT_EQ(r.incomplete("ORD001"), c.incomplete) << c.name;
  }
}

// Titles that open with a verb are not the first step: the flow is the instruction after them.
TEST(Ord001, TitlesAreNoSteps) {
  const std::string steps = "Run `gatewayctl key rotate`.\n";
  const Case cases[] = {
      {"a contents entry", prose(31) + "\n- [Test Organization](tests.md)\n", {}, true},
      {"a link inside a step",
       prose(31) + "\n- [Test](tests.md) the gateway.\n",
       {"ORD001 3 -> 35 The main flow starts here."}},
      {"a strong caption", prose(31) + "\n**Test Grids**:\n\n* overview\n", {}, true},
      {"a strong title over a line break",
       prose(31) + "\n- **Build Yourself a Redux** <br/>\n  An in-depth article.\n",
       {},
       true},
      {"a strong verb inside a step",
       prose(31) + "\n**Run** `gatewayctl key rotate`.\n",
       {"ORD001 3 -> 35 The main flow starts here."}},
      {"the step after a caption",
       prose(31) + "\n**Test Grids**:\n\n" + steps,
       {"ORD001 3 -> 37 The main flow starts here."}},
      {"a table of contents", contents(31, "#") + "\n" + steps, {}},
      {"a list of other pages",
       contents(31, "") + "\n" + steps,
       {"ORD001 3 -> 35 The main flow starts here."}},
      {"prose after a table of contents",
       contents(5, "#") + "\n" + prose(31) + "\n" + steps,
       {"ORD001 9 -> 41 The main flow starts here."}},
  };
  for (const Case& c : cases) {
    Checked r = check("# Rotate\n\n" + c.body, "ORD001", config::DocumentKind::runbook);
    EXPECT_EQ(r.rows(), c.rows) << c.name;
    EXPECT_EQ(r.incomplete("ORD001"), c.incomplete) << c.name;
  }
}

// No kind is passed, and the page is flagged for its one 12-line table. The found text is the
// table without its final newline, which the substr drops. A reference page yields no rows and
// does not leave ORD001 undecided.
TEST(Ord001, RangeAndKinds) {
  const std::string text = "# Rotate\n\n" + table(12) + "\nRun `make`.\n";
  Checked r = check(text, "ORD001");
  ASSERT_EQ(r.out.diagnostics.size(), 1u);
  EXPECT_EQ(r.found(), Found{"ORD001 " + table(12).substr(0, table(12).size() - 1)});
  EXPECT_EQ(r.out.diagnostics[0].message, "A long preamble delays the first procedure or runnable example.");
  EXPECT_EQ(r.out.diagnostics[0].suggestion,
            "Put the runnable example or ordered procedure before extended background and reference tables.");
  EXPECT_TRUE(check(text, "ORD001", config::DocumentKind::reference).rows().empty());
  EXPECT_FALSE(check(text, "ORD001", config::DocumentKind::reference).incomplete("ORD001"));
}

// Each outer troubleshooting-like section before the main flow gives a row from its heading to the
// flow; a sub-section inside one adds no row of its own. In "troubleshooting first" the heading is
// row 3 and "Run `make`." is row 9, under the "Getting started" heading at 7. A heading such as
// "Sync not working" counts, but "Troubleshooting tips" does not. Instructions inside these
// sections are not the flow, so a page with only such instructions leaves ORD002 incomplete.
TEST(Ord002, Pages) {
  const Case cases[] = {
      {"troubleshooting first",
       "## Troubleshooting\n\nIf it hangs, kill it.\n\n## Getting started\n\nRun `make`.\n",
       {"ORD002 3 -> 9 The main flow starts here."}},
      {"nested recovery headings give one",
       "## Troubleshooting\n\nKill it.\n\n### FAQ\n\nNo.\n\n## Usage\n\nRun `make`.\n",
       {"ORD002 3 -> 13 The main flow starts here."}},
      {"each outer section",
       "## FAQ\n\nNo.\n\n## Known issues\n\nNone.\n\n## Usage\n\nRun `make`.\n",
       {"ORD002 3 -> 13 The main flow starts here.", "ORD002 7 -> 13 The main flow starts here."}},
      {"heading forms",
       "## Sync not working\n\nRestart it.\n\n## Usage\n\nRun `make`.\n",
       {"ORD002 3 -> 9 The main flow starts here."}},
      {"after the flow", "## Usage\n\nRun `make`.\n\n## Troubleshooting\n\nKill it.\n", {}},
      {"instructions inside it are not the flow",
       "## Troubleshooting\n\nRun `make clean`.\n\n## Usage\n\nRun `make`.\n",
       {"ORD002 3 -> 9 The main flow starts here."}},
      {"similar heading", "## Troubleshooting tips\n\nKill it.\n\n## Usage\n\nRun `make`.\n", {}},
      {"only troubleshooting instructions", "## Troubleshooting\n\nRun `make clean`.\n", {}, true},
  };
  for (const Case& c : cases) {
    Checked r = check("# Queue\n\n" + c.body, "ORD002", config::DocumentKind::runbook);
    EXPECT_EQ(r.rows(), c.rows) << c.name;
    EXPECT_EQ(r.incomplete("ORD002"), c.incomplete) << c.name;
  }
}

TEST(Ord002, RangeAndKinds) {
  const std::string text = "# Queue\n\n## Troubleshooting\n\nKill it.\n\n## Usage\n\nRun `make`.\n";
  Checked r = check(text, "ORD002");
  // found() reports the section by its heading line.
  EXPECT_EQ(r.found(), Found{"ORD002 ## Troubleshooting"});
  ASSERT_EQ(r.out.diagnostics.size(), 1u);
  EXPECT_EQ(r.out.diagnostics[0].message, "Troubleshooting or exceptions appear before the main flow.");
  EXPECT_EQ(r.out.diagnostics[0].suggestion,
            "Move this section after the main procedure so readers can reach the common path first.");
  // Reference and agents pages report no troubleshooting order.
  EXPECT_TRUE(check(text, "ORD002", config::DocumentKind::reference).rows().empty());
  EXPECT_TRUE(check(text, "ORD002", config::DocumentKind::agents).rows().empty());
}

// One page whose flow cannot be found leaves all three flow rules undecided and reports nothing.
TEST(MainFlow, ComponentTagLeavesTheFlowRulesUndecided) {
  const std::string text =
      "# Deploy\n\n## FAQ\n\nNo.\n\n## Usage\n\n<Tabs>\n<TabItem value=\"a\">\n\nRun "
      "`make`.\n\n</TabItem>\n</Tabs>\n\n1. Run "
      "`make`.\n";
  // Passing "ALL" instead of one rule id lets one check decide the three flow rules together.
  Checked r = check(text, "ALL");
  // A capitalised component tag comes before any instruction, so no flow is found and no rows are
  // reported, even though a numbered step follows the tags.
  EXPECT_TRUE(r.rows().empty());
  EXPECT_TRUE(r.incomplete("ORD001"));
  EXPECT_TRUE(r.incomplete("ORD002"));
  EXPECT_TRUE(r.incomplete("RAT001"));
  // Lower-case tags are plain HTML, and an HTML block that holds a code fence shows an example.
  Checked fenced = check(
      "# Deploy\n\n## FAQ\n\nNo.\n\n## "
      "Usage\n\n<details>\n\n<Tabs>\n```js\nx\n```\n</Tabs>\n\n</details>\n\n1. Run `make`.\n",
      "ALL");
  // Inside a lower-case <details> block the tags no longer stop the search. The FAQ at row 3 is
  // reported against the numbered step at row 19.
  EXPECT_EQ(fenced.rows(), (std::vector<std::string>{"ORD002 3 -> 19 The main flow starts here."}));
}

}  // namespace
}  // namespace tovik::rules
