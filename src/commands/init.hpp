// The init command: a first tovik.toml at the workspace root, with exclusions, kind mappings and
// documentation-site entries suggested from what the repository holds.
#pragma once

#include <string>
#include <vector>

#include "cli/args.hpp"
#include "commands/command.hpp"
#include "config/loader.hpp"
#include "config/site_detection.hpp"

namespace tovik::commands {

struct KindSuggestion {
  std::string glob;
  std::string kind;  // a document kind name such as "howto"
  // Why it was suggested, written as a comment; empty for the fixed candidates.
  std::string reason = {};
};

// An exclusion found by looking at the repository's files, with the comment that says why.
struct ReasonedExclusion {
  std::string glob;
  std::string reason;
};

struct InitSuggestions {
  std::vector<std::string> exclusions;  // globs
  // Test inputs, licence texts and archived copies of the documentation, after `exclusions`.
  std::vector<ReasonedExclusion> found_exclusions;
  std::vector<KindSuggestion> kinds;
  std::vector<config::DetectedSite> sites;
};

// What the repository at `workspace.root` suggests; `workspace` is the configuration that applies
// there today (nested configurations decide which agent instruction files count).
InitSuggestions collect_init_suggestions(const config::WorkspaceConfig& workspace);

// The text of the new configuration file.
std::string init_file_text(const InitSuggestions& suggestions);

CommandResult init_command(const cli::InitArgs& args);

}  // namespace tovik::commands
