// The Claude Code hook: reads the event, checks the file it names and prints the findings.
#include "commands/hook.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "commands/check.hpp"
#include "commands/hook_event.hpp"
#include "diagnostics/outputs/text.hpp"
#include "paths/paths.hpp"
#include "support/files.hpp"
#include "workspace/walk.hpp"

namespace tovik::commands {

namespace {

// Writes all of `text` to standard error; the errno value on failure, or 0.
int write_stderr(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// The hook's failure: the message on standard error, exit code 1.
int fail(std::string_view message) {
  write_stderr("tovik: " + std::string(message) + "\n");
  return 1;
}

// All of standard input, refusing more than `max_hook_event_bytes`.
Result<std::string> read_event() {
  std::string text;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) return text;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{files::system_error(errno)};
    }
    if (text.size() + static_cast<std::size_t>(n) > max_hook_event_bytes) {
      return Error{"input exceeds the " + std::to_string(max_hook_event_bytes >> 20) +
                   " MiB limit of a hook event"};
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

CommandResult claude_code_hook_command(const cli::ClaudeCodeArgs& args) {
  auto text = read_event();
  if (!text) return fail("Cannot read UTF-8 stdin: " + text.error());
  auto event = read_hook_event(*text);
  if (!event) return fail(event.error());
  const std::string& cwd = event->cwd;
  const std::string& file_path = event->file_path;

  // Only a Markdown file is checked; a directory is never checked in its place, whatever its name.
  if (!workspace::is_markdown_path(file_path)) return 0;
  if (is_directory(paths::normalize(paths::join(cwd, file_path)))) return 0;

  CheckRequest request;
  request.current_dir = paths::normalize(cwd);
  request.paths = {file_path};
  request.config = args.config;
  request.preview = args.selection.preview;
  request.select = args.selection.select;
  request.extend_select = args.selection.extend_select;
  // An editor hook never writes to disk, and that includes the parse cache: one file parses fast.
  request.no_cache = true;

  std::optional<Result<CheckReport>> pass;
  try {
    pass = run_check(request);
  } catch (const std::exception& exception) {
    // The editor gets a message and an exit code for every event, even when the pass itself breaks.
    return fail(exception.what());
  }
  if (!pass->ok()) return fail(pass->error());
  const CheckReport& report = **pass;
  if (report.diagnostics.empty() && report.incomplete_reasons.empty()) return 0;

  if (int err = write_stderr(diagnostics::render_concise(report.diagnostics)); err != 0) {
    return fail("Cannot write hook diagnostics: " + files::system_error(err));
  }
  if (report.incomplete_reasons.empty()) return 2;
  for (const IncompleteReason& reason : report.incomplete_reasons) {
    write_stderr(reason.path + ": " + reason.message + "\n");
  }
  return 1;
}

}  // namespace tovik::commands
