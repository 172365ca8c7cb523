// Unbuffered output with the system's error text on failure.
#include "commands/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "support/files.hpp"

namespace tovik::commands {

// Loops because write may accept fewer bytes than asked; EINTR is retried and any other error
// stops with errno's description. Empty text writes nothing and returns true.
bool write_stdout(std::string_view text, std::string& error) {
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(STDOUT_FILENO, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = files::system_error(errno);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// The pending text is cleared even when the write fails, so a refused piece is dropped, not
// retried.
bool JsonStdout::flush() {
  const bool written = write_stdout(text_, error_);
  text_.clear();
  return written;
}

void write_errors(diagnostics::JsonWriter& out, const std::vector<workspace::PathMessage>& errors) {
  out.key("errors");
  out.begin_array();
  for (const auto& error : errors) {
    out.begin_object();
    out.member("filename", error.path);
    out.member("message", error.message);
    out.end_object();
  }
  out.end_array();
}

// Flushes after every message so that standard error keeps its order against the unbuffered writes
// to standard output.
void print_stderr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tovik::commands
