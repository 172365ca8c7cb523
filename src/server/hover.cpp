// Rule summaries read from the rule pages compiled into the program.
#include "server/hover.hpp"

#include "catalogue/catalogue.hpp"
#include "diagnostics/diagnostic.hpp"

namespace tovik::server {

namespace {

// Only one trailing '\r' is removed, for pages with "\r\n" line ends.
std::string_view strip_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

// The title starts as "code: name", and each "# " line replaces it, so the last one wins. `checks`
// joins, with spaces, the lines of the first paragraph under "## What it checks". It stops at the
// first blank line or the next "## " heading once text has been collected. Without that section,
// `checks` stays empty.
std::optional<RuleSummary> rule_summary(std::string_view code) {
  const catalogue::RuleSpec* spec = catalogue::rule_spec(code);
  if (!spec) return std::nullopt;
  RuleSummary summary;
  summary.title = std::string(spec->code) + ": " + std::string(spec->name);
  summary.url = diagnostics::documentation_url(code).value_or("");
  std::string_view page = spec->page;
  bool in_checks = false;
  std::string paragraph;
  while (!page.empty()) {
    std::size_t end = page.find('\n');
    std::string_view line = strip_cr(page.substr(0, end));
    page = end == std::string_view::npos ? std::string_view() : page.substr(end + 1);
    if (line.starts_with("# ")) {
      summary.title = std::string(line.substr(2));
      continue;
    }
    if (line.starts_with("## ")) {
      // A heading reached before any checks text just moves on to the next section.
      if (in_checks && !paragraph.empty()) break;
      in_checks = line == "## What it checks";
      continue;
    }
    if (!in_checks) continue;
    if (line.find_first_not_of(" \t") == std::string_view::npos) {
      if (!paragraph.empty()) break;
      continue;
    }
    if (!paragraph.empty()) paragraph += ' ';
    paragraph += line;
  }
  summary.checks = std::move(paragraph);
  return summary;
}

// The checks paragraph and the link are left out when empty; the bold title is always present.
std::string hover_markdown(const RuleSummary& summary) {
  std::string out = "**" + summary.title + "**\n\n";
  if (!summary.checks.empty()) out += summary.checks + "\n\n";
  if (!summary.url.empty()) out += "[Rule page](" + summary.url + ")\n";
  return out;
}

}  // namespace tovik::server
