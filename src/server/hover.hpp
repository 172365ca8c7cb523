// Hover text for findings: the rule's title, what it checks, and its page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovik::server {

struct RuleSummary {
  std::string title;   // "LNK001: Missing local link target"
  std::string checks;  // the first paragraph of "What it checks"
  std::string url;     // the rule's page
};

// Nothing for a code outside the catalogue.
std::optional<RuleSummary> rule_summary(std::string_view code);

// The hover's Markdown for one code.
std::string hover_markdown(const RuleSummary& summary);

}  // namespace tovik::server
