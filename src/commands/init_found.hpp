// The suggestions of init that come from reading the repository's Markdown files rather than from
// fixed names: test inputs, licence texts and archived documentation to exclude; nested READMEs and
// change logs, conventional documentation folders, generated files and the folders whose documents
// all suggest one kind, to map.
#pragma once

#include <string>
#include <vector>

#include "commands/init.hpp"
#include "config/loader.hpp"

namespace tovik::commands {

// Appends to `suggestions.found_exclusions` and `suggestions.kinds`. Only files that the entries
// already in `suggestions` and the applying configuration leave checked are looked at, and an
// entry is added only when such a file matches it.
void add_found_suggestions(const config::WorkspaceConfig& workspace, InitSuggestions& suggestions);

// The lines of the found exclusions inside the `exclude` array, each after its comment.
std::string found_exclusions_text(const std::vector<ReasonedExclusion>& exclusions);

// One [[kinds]] table; a suggestion with a reason carries it as a comment on the table's header.
std::string kind_mapping_text(const KindSuggestion& kind);

}  // namespace tovik::commands
