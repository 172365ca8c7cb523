// Entry point: parse the command line, run one command, turn its outcome into the exit status.
#include <variant>

#include "cli/args.hpp"
#include "commands/check.hpp"
#include "commands/hook.hpp"
#include "commands/index.hpp"
#include "commands/init.hpp"
#include "commands/kinds.hpp"
#include "commands/parse.hpp"
#include "commands/policy.hpp"
#include "commands/print_error.hpp"
#include "commands/rule.hpp"
#include "server/command.hpp"
#include "support/allocator.hpp"

namespace {

using namespace tovik;

// Hands the parsed command to its handler, chosen by the alternative the variant holds; the
// handler's result (an exit code or a CommandError) is returned unchanged.
commands::CommandResult dispatch(const cli::Command& command) {
  // One call operator per command alternative; std::visit needs a matching overload for every
  // alternative of cli::Command.
  struct Visitor {
    commands::CommandResult operator()(const cli::CheckArgs& args) { return commands::check_command(args); }
    commands::CommandResult operator()(const cli::PolicyArgs& args) { return commands::policy_command(args); }
    commands::CommandResult operator()(const cli::IndexArgs& args) { return commands::index_command(args); }
    commands::CommandResult operator()(const cli::RuleArgs& args) { return commands::rule_command(args); }
    commands::CommandResult operator()(const cli::InitArgs& args) { return commands::init_command(args); }
    commands::CommandResult operator()(const cli::ClaudeCodeArgs& args) {
      return commands::claude_code_hook_command(args);
    }
    commands::CommandResult operator()(const cli::ParseArgs& args) { return commands::parse_command(args); }
    commands::CommandResult operator()(const cli::KindsArgs& args) { return commands::kinds_command(args); }
    // The server command's handler lives in the server namespace but returns the same result type
    // as the others.
    commands::CommandResult operator()(const cli::ServerArgs& args) { return server::server_command(args); }
  };
  return std::visit(Visitor{}, command);
}

}  // namespace

int main(int argc, char** argv) {
  allocator::tune();
  auto outcome = cli::parse_command_line(argc, argv);
  // When parsing yields an int, that is the exit status and no command runs.
  if (auto* code = std::get_if<int>(&outcome)) return *code;
  auto result = dispatch(std::get<cli::Command>(outcome));
  // A command that returns an int gives the process its exit status directly.
  if (auto* code = std::get_if<int>(&result)) return *code;
  // Only a CommandError reaches here: its message is printed and the exit status is 2.
  commands::print_command_error(std::get<commands::CommandError>(result).message);
  return 2;
}
