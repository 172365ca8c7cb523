// ORD002: a troubleshooting or exceptions section comes before the main flow of a how-to or runbook.
#include "rules/heuristic/rules.hpp"

namespace tovik::rules::heuristic {

namespace {

constexpr std::string_view kMessage = "Troubleshooting or exceptions appear before the main flow.";
constexpr std::string_view kSuggestion =
    "Move this section after the main procedure so readers can reach the common path first.";

}  // namespace

void check_exceptions_before_procedure(Context& context, const MainFlow& flow) {
  const md::Document& doc = context.doc();
  const std::uint64_t start = doc.blocks[flow.block].span.start;
  for (std::uint32_t s = 0; s < doc.sections.size(); ++s) {
    const md::Section& section = doc.sections[s];
    if (!section.heading_span || section.heading_span->start >= start || !context.troubleshooting(s))
      continue;
    // Nested recovery sections are part of the outermost one's diagnosis.
    if (section.parent && in_troubleshooting(context, *section.parent)) continue;
    context.report("ORD002", kMessage, kSuggestion, *section.heading_span, doc.blocks[flow.block].span);
  }
}

}  // namespace tovik::rules::heuristic
