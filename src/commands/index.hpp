// The index command: the workspace index (documents, anchors, links and their resolution) as
// tree-shaped JSON, with or without --dump.
#pragma once

#include "cli/args.hpp"
#include "commands/command.hpp"

namespace tovik::commands {

CommandResult index_command(const cli::IndexArgs& args);

}  // namespace tovik::commands
