// The index report: {"errors", "index"}, keys in byte order, errors repeated on standard error.
#include "commands/index.hpp"

#include <string>

#include <nlohmann/json.hpp>

#include "commands/analysis.hpp"
#include "commands/output.hpp"
#include "diagnostics/outputs/json_writer.hpp"
#include "index/index_json.hpp"

namespace tovik::commands {

CommandResult index_command(const cli::IndexArgs& args) {
  auto cwd = current_directory();
  if (auto* error = std::get_if<CommandError>(&cwd)) return *error;

  AnalysisRequest request;
  request.current_dir = std::get<std::string>(cwd);
  request.config = args.config;
  request.no_cache = args.no_cache;
  request.mode = workspace::DiscoveryMode::report;
  auto analysis = analyze(request);
  if (!analysis) return CommandError{analysis.error()};

  nlohmann::json errors = nlohmann::json::array();
  for (const auto& error : analysis->incomplete_reasons) {
    errors.push_back(nlohmann::json{{"filename", error.path}, {"message", error.message}});
  }
  // Written one document at a time: the index of a large workspace (22 MB of JSON for 40 000 short
  // pages) would take fifteen times its size as a value tree.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string write_error;
  std::string text;
  diagnostics::JsonWriter out(text);
  auto flush = [&] {
    const bool written = write_stdout(text, write_error);
    text.clear();
    return written;
  };
  const index::WorkspaceIndex& workspace = *analysis->index;
  out.begin_object();
  out.key("errors");
  out.value(errors);
  out.key("index");
  out.begin_object();
  out.key("complete");
  out.value(nlohmann::json(workspace.complete));
  out.key("files");
  out.begin_array();
  for (const auto& doc : workspace.documents) {
    out.value(index::index_document_json(workspace, doc));
    if (text.size() >= kPiece && !flush()) return CommandError{"Cannot write output: " + write_error};
  }
  out.end_array();
  out.end_object();
  out.end_object();
  text.push_back('\n');
  if (!flush()) return CommandError{"Cannot write output: " + write_error};
  for (const auto& error : analysis->incomplete_reasons)
    print_stderr(error.path + ": " + error.message + "\n");
  return analysis->incomplete_reasons.empty() ? 0 : 2;
}

}  // namespace tovik::commands
