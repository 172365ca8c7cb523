// The parse command's report, in text or JSON.
#include "commands/parse.hpp"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/analysis.hpp"
#include "commands/output.hpp"
#include "md/document_json.hpp"
#include "sections/annotate.hpp"
#include "support/files.hpp"
#include "support/utf8.hpp"

namespace tovik::commands {

namespace {

using Json = nlohmann::ordered_json;

// "unknown" whenever the resolution holds no kind, whatever its state.
std::string kind_value(const config::KindResolution& kind) {
  return kind.kind ? std::string(config::kind_name(*kind.kind)) : "unknown";
}

std::string text_report(const Analysis& analysis) {
  std::string out;
  for (const auto& file : analysis.files) {
    const md::Document& doc = *file.document;
    // Reports one fewer than the number of sections, and 0 when there are none, so the subtraction
    // never wraps.
    std::size_t headings = doc.sections.empty() ? 0 : doc.sections.size() - 1;
    out += file.display_path + ": kind=" + kind_value(file.kind) + " (" + config::kind_source(file.kind) +
           "), sections=" + std::to_string(headings) + ", blocks=" + std::to_string(doc.blocks.size()) +
           ", sentences=" + std::to_string(doc.sentences.size()) + "\n";
    // Only a string "problem" member of the kind description is printed, indented under the file's
    // line.
    Json description = config::describe_kind(file.kind);
    if (description["problem"].is_string()) out += "  " + description["problem"].get<std::string>() + "\n";
  }
  out += "Parsed " + std::to_string(analysis.files.size()) + " file(s). No lint rules were run.\n";
  return out;
}

// The JSON report, written one file's tree at a time, so that the report of a whole workspace
// (hundreds of megabytes for a large one) is never held whole.
bool write_json_report(const Analysis& analysis, JsonStdout& report) {
  // Each file's entry is built whole as a JSON value and handed to the streaming writer; after
  // each file, a piece is written once the pending text has grown large enough. A refused write
  // ends the report early with false, and the error text stays in `report`.
  diagnostics::JsonWriter& out = report.out;
  out.begin_object();
  out.key("files");
  out.begin_array();
  for (const auto& file : analysis.files) {
    Json entry;
    entry["filename"] = file.display_path;
    // Null when the file has no configuration or the configuration has no source.
    entry["configuration"] = file.config && file.config->source ? Json(file.config_name) : Json(nullptr);
    entry["kind"] = config::describe_kind(file.kind);
    entry["domain"] = file.path_policy.domain ? Json(*file.path_policy.domain) : Json(nullptr);
    entry["section_annotations"] = sections::to_json(sections::annotate_sections(*file.document));
    entry["document"] = md::to_json(*file.document);
    out.value(entry);
    if (!report.flush_if_large()) return false;
  }
  out.end_array();
  // The "errors" member comes after the files array, inside the same object.
  write_errors(out, analysis.incomplete_reasons);
  out.end_object();
  return report.finish();
}

}  // namespace

CommandResult parse_command(const cli::ParseArgs& args) {
  auto cwd = current_directory();
  if (auto* error = std::get_if<CommandError>(&cwd)) return *error;

  AnalysisRequest request;
  request.current_dir = std::get<std::string>(cwd);
  request.paths = args.paths;
  request.config = args.config;
  request.mode = workspace::DiscoveryMode::parse;
  // Standard input is read and checked for valid UTF-8 before analysis, and it is analysed under
  // the given file name.
  if (args.stdin_filename) {
    auto text = files::read_stdin();
    if (!text) return CommandError{"Cannot read UTF-8 Markdown from stdin: " + text.error()};
    if (!utf8::is_valid(*text)) {
      return CommandError{"Cannot read UTF-8 Markdown from stdin: stream did not contain valid UTF-8"};
    }
    request.stdin_file = workspace::StdinFile{*args.stdin_filename, std::move(*text)};
  }
  auto analysis = analyze(request);
  if (!analysis) return CommandError{analysis.error()};

  // The JSON report is streamed, while the text report is built whole before it is written.
  if (args.output_format == cli::ParseFormat::json) {
    JsonStdout report;
    if (!write_json_report(*analysis, report))
      return CommandError{"Cannot write the parse report: " + report.error()};
  } else {
    std::string write_error;
    if (!write_stdout(text_report(*analysis), write_error))
      return CommandError{"Cannot write the parse report: " + write_error};
  }
  // Incomplete reasons go to standard error after the report, and any of them makes the exit
  // status 2.
  for (const auto& error : analysis->incomplete_reasons)
    print_stderr(error.path + ": " + error.message + "\n");
  return analysis->incomplete_reasons.empty() ? 0 : 2;
}

}  // namespace tovik::commands
