// The `server` command: a language server on standard input and output.
#pragma once

#include "cli/args.hpp"
#include "commands/command.hpp"

namespace tovik::server {

commands::CommandResult server_command(const cli::ServerArgs& args);

}  // namespace tovik::server
