// Entry point: parse the command line, run one command, turn its outcome into the exit status.
#include <malloc.h>

#include <variant>

#include "cli/args.hpp"
#include "commands/check.hpp"
#include "commands/hook.hpp"
#include "commands/index.hpp"
#include "commands/init.hpp"
#include "commands/parse.hpp"
#include "commands/policy.hpp"
#include "commands/print_error.hpp"
#include "commands/rule.hpp"

namespace {

using namespace tovik;

commands::CommandResult dispatch(const cli::Command& command) {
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
  };
  return std::visit(Visitor{}, command);
}

}  // namespace

int main(int argc, char** argv) {
  // The parsing threads allocate the documents that the rest of the run keeps; one arena for all
  // of them, besides the main one, keeps those documents dense and the peak memory low.
  ::mallopt(M_ARENA_MAX, 2);
  // Heaps grow 32 MB at a time instead of a page at a time: a thread's arena otherwise changes the
  // protection of its heap once per new page (thousands of system calls while documents are built
  // or read from the cache). Untouched room costs address space, not memory.
  ::mallopt(M_TOP_PAD, 32 << 20);
  auto outcome = cli::parse_command_line(argc, argv);
  if (auto* code = std::get_if<int>(&outcome)) return *code;
  auto result = dispatch(std::get<cli::Command>(outcome));
  if (auto* code = std::get_if<int>(&result)) return *code;
  commands::print_command_error(std::get<commands::CommandError>(result).message);
  return 2;
}
