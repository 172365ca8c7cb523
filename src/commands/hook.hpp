// The Claude Code editor hook: reads one PostToolUse event from standard input and checks the
// Markdown file it names. It prints its own messages and picks its own exit code: 0 nothing to
// report, 1 the event or the check failed, 2 findings were printed on standard error.
#pragma once

#include <cstddef>

#include "cli/args.hpp"
#include "commands/command.hpp"

namespace tovik::commands {

// The most standard input the hook reads. An event carries the tool's input and response, for a
// Write the whole new file, so it can be large, but nothing near this.
inline constexpr std::size_t max_hook_event_bytes = std::size_t{64} << 20;

// Always returns an exit code, never a CommandError.
CommandResult claude_code_hook_command(const cli::ClaudeCodeArgs& args);

}  // namespace tovik::commands
