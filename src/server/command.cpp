// Runs the language server on the process's standard streams.
#include "server/command.hpp"

#include <signal.h>
#include <unistd.h>

#include "server/server.hpp"

namespace tovik::server {

commands::CommandResult server_command(const cli::ServerArgs& args) {
  // A client that goes away must end the server through a failed write, not a signal.
  ::signal(SIGPIPE, SIG_IGN);
  ServerOptions options;
  options.selection.preview = args.preview;
  Server server(STDIN_FILENO, STDOUT_FILENO, options);
  return server.run();
}

}  // namespace tovik::server
