/*
 * Tests for the check report's comparison and its statistics output. report_with builds a
 * one-input report whose single SUP002 diagnostic carries a safe fix, and each test changes copies
 * of it. same_report must reject a change to any field that a fix depends on and accept changes
 * only to notices or enabled_rule_count. statistics and statistics_text are checked against a
 * report that also holds an unselected input with a suppression.
 */
#include <functional>

#include <gtest/gtest.h>

#include "commands/check.hpp"

namespace tovik::commands {
namespace {

CheckReport report_with(const std::string& source) {
  CheckReport report;
  report.inputs.push_back({"a.md", "/ws/a.md", source, 4, true, {}});
  auto d = diagnostics::make_diagnostic("SUP002", "Suppression for KND001 did not suppress any diagnostic.",
                                        "a.md", source, {0, 10}, "Remove KND001.");
  d.unused_code = "KND001";
  // The single edit replaces bytes 0 to 10 with nothing, which is exactly "<!-- x -->" (10
  // characters) at the start of the source.
  d.fix = diagnostics::Fix{
      "Remove unused suppression codes.", diagnostics::Applicability::safe, {diagnostics::Edit{{0, 10}, ""}}};
  report.diagnostics.push_back(d);
  return report;
}

// The verification pass must reproduce the first in every field that a fix depends on.
TEST(SameReport, ComparesDiagnosticsInEveryFieldAndInputSources) {
  const std::string source = "<!-- x -->\n# A\n";
  CheckReport first = report_with(source);
  EXPECT_TRUE(same_report(first, report_with(source)));

  std::vector<std::function<void(CheckReport&)>> changes{
      [](CheckReport& r) { r.inputs[0].source += "\n"; },
      [](CheckReport& r) { r.inputs[0].file_path = "/ws/b.md"; },
      [](CheckReport& r) { r.inputs.push_back(r.inputs[0]); },
      [](CheckReport& r) { r.diagnostics[0].unused_code = "KND002"; },
      [](CheckReport& r) { r.diagnostics[0].fix->edits[0].content = " "; },
      [](CheckReport& r) { r.diagnostics[0].fix->applicability = diagnostics::Applicability::unsafe; },
      [](CheckReport& r) { r.diagnostics[0].end_location.column += 1; },
      [](CheckReport& r) { r.diagnostics.clear(); },
  };
  // Each change gets a fresh report, so only one field differs from first at a time.
  for (std::size_t i = 0; i < changes.size(); ++i) {
    CheckReport second = report_with(source);
    changes[i](second);
    EXPECT_FALSE(same_report(first, second)) << "change " << i;
  }
  // Fields the fix does not depend on may differ.
  CheckReport second = report_with(source);
  second.notices.push_back({".", "A note."});
  second.inputs[0].enabled_rule_count = 9;
  EXPECT_TRUE(same_report(first, second));
}

TEST(Statistics, CountsRulesAndListsSuppressionsOfSelectedOrReportedFiles) {
  CheckReport report = report_with("<!-- x -->\n# A\n");
  rules::SuppressionDeclaration declaration;
  declaration.codes = {"KND001"};
  // The CRLF in the reason checks how line breaks are flattened: statistics_text prints "Two
  // lines" with two spaces.
  declaration.reason = "Two\r\nlines";
  declaration.states["KND001"] = {rules::SuppressionState::active, 2};
  report.inputs[0].suppressions.push_back(declaration);
  CheckInput unselected{"b.md", "/ws/b.md", "", 4, false, {declaration}};
  report.inputs.push_back(unselected);

  nlohmann::json value = statistics(report);
  EXPECT_EQ(value["rules"], nlohmann::json({{"SUP002", 1}}));
  // Only a.md's suppression is listed, because b.md was built with the selected flag false and has
  // no diagnostic.
  ASSERT_EQ(value["suppressions"].size(), 1u);  // b.md is neither selected nor reported
  EXPECT_EQ(value["suppressions"][0]["states"]["KND001"],
            nlohmann::json({{"count", 2}, {"state", "active"}}));
  EXPECT_EQ(statistics_text(report),
            "Rule counts:\n  SUP002: 1\nSuppressions:\n"
            "  a.md: [\"KND001\"] -- Two  lines ({\"KND001\":{\"count\":2,\"state\":\"active\"}})\n");
}

}  // namespace
}  // namespace tovik::commands
