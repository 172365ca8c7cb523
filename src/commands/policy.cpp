// The policy report: configurations, per-file policies (excluded files included) and errors.
#include "commands/policy.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/analysis.hpp"
#include "commands/output.hpp"
#include "config/settings_json.hpp"
#include "rules/suppression.hpp"

namespace tovik::commands {

namespace {

using Json = nlohmann::ordered_json;

// `site` must be non-null; both callers check it first. The key order follows insertion because
// the JSON type is ordered, and "public" appears only when a public directory is set.
Json site_json(const config::SiteMapping* site) {
  Json value;
  value["base"] = site->base;
  value["path"] = site->path;
  if (site->public_dir) value["public"] = *site->public_dir;
  value["root"] = site->root;
  return value;
}

Json string_or_null(const std::string* text) {
  // A null pointer becomes JSON null, so the "domain" key is always present.
  return text ? Json(*text) : Json(nullptr);
}

Json codes_json(const rules::EnabledCodes& codes) {
  Json list = Json::array();
  for (auto code : codes) list.push_back(std::string(code));
  return list;
}

}  // namespace

// Returns 2 when the analysis recorded incomplete reasons and 0 otherwise. Failures to read the
// current directory, analyse, or write become a CommandError.
CommandResult policy_command(const cli::PolicyArgs& args) {
  auto cwd = current_directory();
  if (auto* error = std::get_if<CommandError>(&cwd)) return *error;

  AnalysisRequest request;
  request.current_dir = std::get<std::string>(cwd);
  request.config = args.config;
  request.selection = {args.selection.preview, args.selection.select, args.selection.extend_select};
  request.mode = workspace::DiscoveryMode::report;
  auto analysis = analyze(request);
  if (!analysis) return CommandError{analysis.error()};

  // Each document's suppression records: evaluated by a rule run, or parsed without one.
  std::map<std::string, std::vector<rules::SuppressionDeclaration>> declarations;
  if (args.evaluate) {
    // run_rules returns declarations in the same order as input.files, which is what the index
    // pairing below relies on.
    rules::RunInput input = run_input(*analysis, request.current_dir, {});
    rules::RunOutput run = rules::run_rules(input);
    for (std::size_t i = 0; i < input.files.size(); ++i) {
      declarations[std::string(input.files[i].display_path)] = std::move(run.declarations[i]);
    }
  } else {
    for (const auto& file : analysis->files) {
      declarations[file.display_path] = rules::policy_declarations(*file.document, file.enabled_rules.set());
    }
  }

  auto file_entry = [&](const AnalyzedFile& file) {
    Json entry;
    entry["filename"] = file.display_path;
    entry["configuration"] = file.config_name;
    entry["kind"] = config::describe_kind(file.kind);
    entry["domain"] = string_or_null(file.path_policy.domain);
    if (file.path_policy.site) entry["site"] = site_json(file.path_policy.site);
    entry["enabled_rules"] = codes_json(file.enabled_rules);
    entry["excluded"] = nullptr;
    Json records = Json::array();
    // A file with no recorded declarations gets an empty entry inserted by operator[], and so an
    // empty "suppressions" array.
    for (const auto& declaration : declarations[file.display_path]) {
      records.push_back(Json(rules::declaration_json(declaration)));
    }
    entry["suppressions"] = std::move(records);
    return entry;
  };
  // Excluded files are not read: their kind can come only from the configuration.
  auto exclusion_entry = [&](const workspace::Exclusion& exclusion) {
    // `exclusion.config` is dereferenced without a check, so every exclusion must carry its
    // configuration.
    const config::Config& config = *exclusion.config;
    config::PathMappings policy =
        config::path_mappings(config, config::config_path_of(config, exclusion.path));
    Json entry;
    entry["filename"] = exclusion.display_path;
    entry["configuration"] = exclusion.config_name;
    // No frontmatter is passed, so the kind comes from the configuration or is reported as
    // missing.
    entry["kind"] = config::describe_kind(config::resolve_kind(std::nullopt, policy.configured_kind));
    entry["domain"] = string_or_null(policy.domain);
    if (policy.site) entry["site"] = site_json(policy.site);
    entry["enabled_rules"] = Json::array();
    entry["excluded"] = workspace::exclusion_reason(exclusion);
    entry["suppressions"] = Json::array();
    return entry;
  };
  // Files, then exclusions, in path order: an index past the files is an exclusion.
  const std::size_t file_count = analysis->files.size();
  std::vector<std::size_t> order(file_count + analysis->exclusions.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto path_of = [&](std::size_t i) -> const std::string& {
    return i < file_count ? analysis->files[i].display_path : analysis->exclusions[i - file_count].display_path;
  };
  // stable_sort keeps files ahead of exclusions when both have the same display path.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return path_of(a) < path_of(b); });

  // Written one file at a time: the policy of a large workspace is many megabytes of JSON.
  JsonStdout report;
  diagnostics::JsonWriter& out = report.out;
  out.begin_object();
  out.key("configurations");
  out.begin_object();
  for (const auto& [name, settings] : analysis->configurations) {
    out.key(name);
    out.value(Json(config::settings_json(settings)));
  }
  out.end_object();
  out.key("files");
  out.begin_array();
  for (std::size_t i : order) {
    out.value(i < file_count ? file_entry(analysis->files[i]) : exclusion_entry(analysis->exclusions[i - file_count]));
    // Flushing after each entry bounds memory. A write failure returns immediately, leaving the
    // JSON already written unterminated.
    if (!report.flush_if_large()) return CommandError{"Cannot write output: " + report.error()};
  }
  out.end_array();
  // Incomplete reasons go into the JSON before the object closes, and are repeated on stderr only
  // once the report has been fully written.
  write_errors(out, analysis->incomplete_reasons);
  out.end_object();
  if (!report.finish()) return CommandError{"Cannot write output: " + report.error()};
  for (const auto& error : analysis->incomplete_reasons)
    print_stderr(error.path + ": " + error.message + "\n");
  return analysis->incomplete_reasons.empty() ? 0 : 2;
}

}  // namespace tovik::commands
