// The editor hook's event: the JSON object Claude Code sends on standard input after a tool ran.
#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovik::commands {

// What the hook takes from an event: the directory the check runs in and the file it checks.
struct HookEvent {
  std::string cwd;        // absolute, an existing directory when it was read
  std::string file_path;  // non-empty, absolute or relative to `cwd`
};

// Reads the event text of standard input; the error is the hook's message for an event that is
// not valid UTF-8, not JSON, or lacks a usable "cwd" or "tool_input"."file_path".
Result<HookEvent> read_hook_event(std::string_view text);

}  // namespace tovik::commands
