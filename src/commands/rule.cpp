// The rule command.
#include "commands/rule.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "commands/output.hpp"
#include "rules/pages.hpp"

namespace tovik::commands {

CommandResult rule_command(const cli::RuleArgs& args) {
  std::string text;
  if (args.all) {
    std::vector<const catalogue::RuleSpec*> specs;
    // Sorting the pointers by code makes `--all` output independent of catalogue order; pages are
    // separated by one blank line.
    for (const auto& spec : catalogue::catalogue()) specs.push_back(&spec);
    std::sort(specs.begin(), specs.end(),
              [](const catalogue::RuleSpec* a, const catalogue::RuleSpec* b) { return a->code < b->code; });
    for (const catalogue::RuleSpec* spec : specs) {
      if (!text.empty()) text += "\n\n";
      text += rules::render_rule_page(*spec);
    }
  } else {
    std::string code = args.code.value_or("");
    std::string upper = code;
    // Only ASCII a–z are uppercased, so "abc1" looks up "ABC1". The error message below echoes the
    // code exactly as typed.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    const catalogue::RuleSpec* spec = catalogue::rule_spec(upper);
    if (!spec) {
      return CommandError{
          "Rule " + code + " is not in tovik " + std::string(catalogue::program_version) +
          "; run `tovik rule --all` to list this version's rules. Rules added in a newer release "
          "need an upgrade."};
    }
    text = rules::render_rule_page(*spec);
  }
  // Both the single page and the `--all` output end with exactly one newline.
  text += "\n";
  std::string write_error;
  if (!write_stdout(text, write_error)) return CommandError{"Cannot write output: " + write_error};
  return 0;
}

}  // namespace tovik::commands
