// The rule command: one rule's page, or every page.
#pragma once

#include "cli/args.hpp"
#include "commands/command.hpp"

namespace tovik::commands {

CommandResult rule_command(const cli::RuleArgs& args);

}  // namespace tovik::commands
