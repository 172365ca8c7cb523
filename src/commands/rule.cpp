// The rule command.
#include "commands/rule.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/output.hpp"
#include "rules/catalogue.hpp"
#include "rules/pages.hpp"

namespace tovik::commands {

CommandResult rule_command(const cli::RuleArgs& args) {
  std::string text;
  if (args.all) {
    std::vector<const rules::RuleSpec*> specs;
    for (const auto& spec : rules::catalogue()) specs.push_back(&spec);
    std::sort(specs.begin(), specs.end(),
              [](const rules::RuleSpec* a, const rules::RuleSpec* b) { return a->code < b->code; });
    for (const rules::RuleSpec* spec : specs) {
      if (!text.empty()) text += "\n\n";
      text += rules::render_rule_page(*spec);
    }
  } else {
    std::string code = args.code.value_or("");
    std::string upper = code;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    const rules::RuleSpec* spec = rules::rule_spec(upper);
    if (!spec) {
      return CommandError{
          "Rule " + code + " is not in tovik " + std::string(rules::program_version) +
          "; run `tovik rule --all` to list this version's rules. Rules added in a newer release "
          "need an upgrade."};
    }
    text = rules::render_rule_page(*spec);
  }
  text += "\n";
  std::string write_error;
  if (!write_stdout(text, write_error)) return CommandError{"Cannot write output: " + write_error};
  return 0;
}

}  // namespace tovik::commands
