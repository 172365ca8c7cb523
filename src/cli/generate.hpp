// The manual page and the shell completions, generated from the argument grammar itself so that
// every command and option appears in them as soon as it exists.
#pragma once

#include <optional>

namespace CLI {
class App;
}

namespace tovik::cli {

// `tovik --generate man|bash|zsh|fish` (used by the build, not listed in the help): prints the
// manual page or the completion script for `app` and returns the exit code; nothing for any
// other command line.
std::optional<int> print_generated(const CLI::App& app, int argc, const char* const* argv);

}  // namespace tovik::cli
