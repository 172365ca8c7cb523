// Writing a command's report to standard output and side messages to standard error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/outputs/json_writer.hpp"
#include "diagnostics/outputs/text.hpp"
#include "workspace/discover.hpp"

namespace tovik::commands {

// Writes all of `text`; on failure returns false with the system's description in `error`.
bool write_stdout(std::string_view text, std::string& error);
void print_stderr(const std::string& text);

// A JSON report written to standard output in pieces of about 64 KB as it grows, so that the
// report of a large workspace is never held whole.
class JsonStdout {
 public:
  JsonStdout() : out(text_) {}
  JsonStdout(const JsonStdout&) = delete;
  JsonStdout& operator=(const JsonStdout&) = delete;

  // Writes what has grown to a piece; false when standard output refused it (see error()).
  bool flush_if_large() { return text_.size() < diagnostics::kPieceSize || flush(); }
  // Ends the report with a line feed and writes the rest.
  bool finish() {
    text_.push_back('\n');
    return flush();
  }
  const std::string& error() const { return error_; }

 private:
  bool flush();
  std::string text_;
  std::string error_;

 public:
  diagnostics::JsonWriter out;  // writes into the pending text
};

// The "errors" member of a report: one {"filename", "message"} object per unreadable input.
void write_errors(diagnostics::JsonWriter& out, const std::vector<workspace::PathMessage>& errors);

}  // namespace tovik::commands
