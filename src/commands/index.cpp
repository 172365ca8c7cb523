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

  nlohmann::json errors = nlohmann::json::array();
  for (const auto& error : analysis->incomplete_reasons) {
    errors.push_back(nlohmann::json{{"filename", error.path}, {"message", error.message}});
  }
  nlohmann::json report{{"errors", std::move(errors)}, {"index", index::index_json(*analysis->index)}};

  std::string text = report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::string write_error;
  if (!write_stdout(text, write_error)) return CommandError{"Cannot write output: " + write_error};
  for (const auto& error : analysis->incomplete_reasons)
    print_stderr(error.path + ": " + error.message + "\n");
  return analysis->incomplete_reasons.empty() ? 0 : 2;
}

}  // namespace tovik::commands
