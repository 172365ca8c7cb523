// The policy command: every file's effective policy and suppression records as deterministic JSON.
#pragma once

#include "cli/args.hpp"
#include "commands/command.hpp"

namespace tovik::commands {

CommandResult policy_command(const cli::PolicyArgs& args);

}  // namespace tovik::commands
