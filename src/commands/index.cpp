// The index report: {"errors", "index"}, keys in byte order, errors repeated on standard error.
#include "commands/index.hpp"

#include <string>

#include <nlohmann/json.hpp>

#include "commands/analysis.hpp"
#include "commands/output.hpp"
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

  // Written one document at a time: the index of a large workspace (22 MB of JSON for 40 000 short
  // pages) would take fifteen times its size as a value tree.
  const index::WorkspaceIndex& workspace = *analysis->index;
  JsonStdout report;
  diagnostics::JsonWriter& out = report.out;
  out.begin_object();
  write_errors(out, analysis->incomplete_reasons);
  out.key("index");
  out.begin_object();
  out.key("complete");
  out.value(nlohmann::json(workspace.complete));
  out.key("files");
  out.begin_array();
  for (const auto& doc : workspace.documents) {
    out.value(index::index_document_json(workspace, doc));
    if (!report.flush_if_large()) return CommandError{"Cannot write output: " + report.error()};
  }
  out.end_array();
  out.end_object();
  out.end_object();
  if (!report.finish()) return CommandError{"Cannot write output: " + report.error()};
  for (const auto& error : analysis->incomplete_reasons)
    print_stderr(error.path + ": " + error.message + "\n");
  return analysis->incomplete_reasons.empty() ? 0 : 2;
}

}  // namespace tovik::commands
