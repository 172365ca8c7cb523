// The check command and its analysis pass.
#include "commands/check.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "cache/parse_cache.hpp"
#include "catalogue/selector.hpp"
#include "commands/analysis.hpp"
#include "commands/fix_writer.hpp"
#include "commands/output.hpp"
#include "commands/print_error.hpp"
#include "config/loader.hpp"
#include "diagnostics/outputs/github.hpp"
#include "diagnostics/outputs/json.hpp"
#include "diagnostics/outputs/sarif.hpp"
#include "diagnostics/outputs/text.hpp"
#include "index/resolve.hpp"
#include "paths/paths.hpp"
#include "rules/cross_file/duplication.hpp"
#include "rules/cross_file/links.hpp"
#include "rules/engine.hpp"
#include "support/allocator.hpp"
#include "support/files.hpp"
#include "support/quote.hpp"
#include "support/stage_times.hpp"
#include "support/utf8.hpp"
#include "workspace/git_changes.hpp"
#include "workspace/walk.hpp"

namespace tovik::commands {

// Each format streams through the one sink; a false return from any sink call ends the write. In
// the text and concise formats, `&&` short-circuits, so the statistics text is sent only when
// requested and only after every diagnostic piece was accepted.
bool write_report(const CheckReport& report, cli::OutputFormat format, bool with_statistics,
                  const diagnostics::TextSink& sink) {
  switch (format) {
    case cli::OutputFormat::text: {
      // The text writer takes excerpts from the sources, keyed by display path; with two inputs of
      // the same display path, emplace keeps the first.
      diagnostics::SourceMap sources;
      for (const auto& input : report.inputs) sources.emplace(input.display_path, input.source);
      return diagnostics::write_text(report.diagnostics, sources, sink) &&
             (!with_statistics || sink(statistics_text(report)));
    }
    case cli::OutputFormat::concise:
      return diagnostics::write_concise(report.diagnostics, sink) &&
             (!with_statistics || sink(statistics_text(report)));
    case cli::OutputFormat::json:
      return with_statistics ? diagnostics::write_json_with_statistics(report.diagnostics, statistics(report), sink)
                             : diagnostics::write_json(report.diagnostics, sink);
    case cli::OutputFormat::sarif: {
      if (!with_statistics) return diagnostics::write_sarif(report.diagnostics, sink);
      // The statistics object travels under a single "statistics" key of the SARIF properties.
      const nlohmann::json properties = {{"statistics", statistics(report)}};
      return diagnostics::write_sarif(report.diagnostics, sink, &properties);
    }
    case cli::OutputFormat::github:
      // The github format takes no statistics here, because check_command sends them to standard
      // error. The repository root is derived from the workspace root.
      return diagnostics::write_github(report.diagnostics, report.workspace_root,
                                       diagnostics::repository_root(report.workspace_root), sink);
  }
  // Reached only when `format` holds a value outside the handled enumerators.
  return false;
}

// The sink accepts every piece, so write_report's result is not checked. Statistics are never
// included in the rendered text.
Result<std::string> render(const CheckReport& report, cli::OutputFormat format) {
  std::string text;
  write_report(report, format, false, [&](std::string_view piece) {
    text.append(piece);
    return true;
  });
  return text;
}

// The ordering comes from IncompleteReason's defaulted `<=>`, which compares path, then message.
// After sorting, all equal entries are adjacent, so `unique` removes every duplicate and not just
// neighbours from the input order.
void normalize_incomplete(std::vector<IncompleteReason>& reasons) {
  std::sort(reasons.begin(), reasons.end());
  reasons.erase(std::unique(reasons.begin(), reasons.end()), reasons.end());
}

namespace {

// The set join of the duplication rules, found in `cache` when the same units were compared before,
// otherwise joined and stored.
rules::cross_file::MatchGraph cached_match_sets(cache::ParseCache& cache,
                                                std::vector<rules::cross_file::SetUnit>& units,
                                                bool plan_pairs_only) {
  // With the cache off or no units, the join is computed and nothing is stored. The key covers
  // both the units and the `plan_pairs_only` flag, so the two modes never share an entry.
  if (!cache.enabled() || units.empty()) return rules::cross_file::match_sets(units, plan_pairs_only);
  const cache::MatchesKey key = cache::matches_key(units, plan_pairs_only);
  // A hit is moved out. A miss falls through, and the freshly joined graph is stored under the
  // same key.
  if (auto found = cache.find_matches(key, units)) return std::move(*found);
  rules::cross_file::MatchGraph graph = rules::cross_file::match_sets(units, plan_pairs_only);
  cache.store_matches(key, graph);
  return graph;
}

// The rule run with the cross-file pass's set comparisons going through `cache`: the same pass as
// the default runner (link rules, then duplication and ownership rules).
rules::RunOutput run_rules_cached(const rules::RunInput& input, cache::ParseCache& cache) {
  rules::Runners runners;
  // Only the cross-file runner is replaced. It holds `cache` by reference, which is valid because
  // run_rules finishes before this function returns. Link checks run before duplication checks, in
  // the same order as the default pass.
  runners.cross_file = [&cache](const rules::RunInput& in) {
    rules::CrossFileOutput out;
    rules::cross_file::check_links(in, out);
    rules::cross_file::check_duplication(
        in, out, [&cache](std::vector<rules::cross_file::SetUnit>& units, bool plan_pairs_only) {
          return cached_match_sets(cache, units, plan_pairs_only);
        });
    return out;
  };
  return rules::run_rules(input, runners);
}

}  // namespace

// One pass works in three stages: analyze the requested paths, run the rules with the parse cache,
// then move sources, suppressions and findings into a sorted report. An analysis error is returned
// unchanged.
Result<CheckReport> run_check(const CheckRequest& request) {
  AnalysisRequest analysis_request;
  analysis_request.current_dir = request.current_dir;
  analysis_request.paths = request.paths;
  analysis_request.config = request.config;
  analysis_request.selection = {request.preview, request.select, request.extend_select};
  if (request.stdin_input) {
    analysis_request.stdin_file =
        workspace::StdinFile{request.stdin_input->filename, request.stdin_input->text};
  }
  analysis_request.no_cache = request.no_cache;
  analysis_request.mode = workspace::DiscoveryMode::check;
  analysis_request.rules_while_parsing = true;
  auto analysis = analyze(analysis_request);
  if (!analysis) return Error{analysis.error()};

  rules::RunInput input = run_input(*analysis, request.current_dir, request.paths);
  if (analysis->files.size() >= kMinInputsForWorkers) allocator::use_huge_pages();
  // The cache lives under the analysed workspace root and is disabled by `--no-cache`.
  cache::ParseCache cache(cache::cache_directory(analysis->root), !request.no_cache);
  rules::RunOutput run = run_rules_cached(input, cache);
  // Display path maps to that file's suppression declarations, matched by index into
  // `run.declarations`. The pointers aim into `run`, so they stay valid only while `run` is alive,
  // which covers the loop below. With duplicate display paths, the last index wins.
  std::map<std::string_view, std::vector<rules::SuppressionDeclaration>*> declarations;
  for (std::size_t i = 0; i < input.files.size(); ++i)
    declarations[input.files[i].display_path] = &run.declarations[i];

  CheckReport report;
  report.workspace_root = analysis->root;
  // From here on only the sources are read: each document hands its source over as it is let go.
  // The index shares the documents and goes first.
  analysis->index.reset();
  for (auto& file : analysis->files) {
    // `release_source` takes each document's source text. Suppressions start empty and are filled
    // just below.
    CheckInput checked{file.display_path,         file.path,     cache::release_source(file.document),
                       file.enabled_rules.size(), file.selected, {}};
    // Files with no entry in the rule input keep an empty suppression list.
    if (auto it = declarations.find(file.display_path); it != declarations.end()) {
      checked.suppressions = std::move(*it->second);
    }
    report.inputs.push_back(std::move(checked));
    if (file.preview) report.any_preview = true;
    if (file.selected) report.selected_files.push_back(file.display_path);
  }
  report.diagnostics = std::move(run.diagnostics);
  // Analysis reasons come first and rule reasons after, but this order does not survive, since
  // normalize_incomplete sorts them all.
  for (auto& reason : analysis->incomplete_reasons) {
    report.incomplete_reasons.push_back({std::move(reason.path), std::move(reason.message)});
  }
  for (auto& reason : run.incomplete_reasons) {
    report.incomplete_reasons.push_back({std::move(reason.path), std::move(reason.message)});
  }
  for (auto& note : analysis->notes)
    report.notices.push_back({std::move(note.path), std::move(note.message)});
  // Sorting gives every pass the same order, which same_report's element-wise comparison depends
  // on.
  diagnostics::sort_diagnostics(report.diagnostics);
  normalize_incomplete(report.incomplete_reasons);
  return report;
}

// Only diagnostics and each input's paths and source are compared. Rule counts, selection,
// suppressions, incomplete reasons and notices are ignored. For example, a file edited between
// passes changes its `source`, so the result is false and fixes are withheld.
bool same_report(const CheckReport& first, const CheckReport& second) {
  if (first.diagnostics != second.diagnostics) return false;
  if (first.inputs.size() != second.inputs.size()) return false;
  for (std::size_t i = 0; i < first.inputs.size(); ++i) {
    const CheckInput& a = first.inputs[i];
    const CheckInput& b = second.inputs[i];
    if (a.display_path != b.display_path || a.file_path != b.file_path || a.source != b.source) return false;
  }
  return true;
}

namespace {

// The inputs whose suppression records the statistics list: selected, or holding a diagnostic.
std::vector<const CheckInput*> statistics_inputs(const CheckReport& report) {
  // Each file with at least one diagnostic is collected once. Inputs keep report order, so records
  // appear per input in report order, then in declaration order.
  std::set<std::string_view> with_diagnostics;
  for (const auto& d : report.diagnostics) with_diagnostics.insert(d.filename);
  std::vector<const CheckInput*> inputs;
  for (const auto& input : report.inputs) {
    if (input.selected || with_diagnostics.count(input.display_path)) inputs.push_back(&input);
  }
  return inputs;
}

// A std::map keeps codes in ascending order. For example, diagnostics with codes B, A, B give {A:
// 1, B: 2}.
std::map<std::string, std::size_t> rule_counts(const CheckReport& report) {
  std::map<std::string, std::size_t> counts;
  for (const auto& d : report.diagnostics) ++counts[d.code];
  return counts;
}

// True only for a fix marked safe that has at least one edit. Without such a fix, check_command
// skips the verification pass entirely.
bool has_safe_edits(const CheckReport& report) {
  return std::any_of(
      report.diagnostics.begin(), report.diagnostics.end(), [](const diagnostics::Diagnostic& d) {
        return d.fix && d.fix->applicability == diagnostics::Applicability::safe && !d.fix->edits.empty();
      });
}

}  // namespace

// The rule counts and the suppression records come from the same helpers as statistics_text, so
// the JSON and text forms always list the same items.
nlohmann::json statistics(const CheckReport& report) {
  nlohmann::json rules_value = nlohmann::json::object();
  for (const auto& [code, count] : rule_counts(report)) rules_value[code] = count;
  nlohmann::json suppressions = nlohmann::json::array();
  for (const CheckInput* input : statistics_inputs(report)) {
    for (const auto& declaration : input->suppressions)
      suppressions.push_back(rules::declaration_json(declaration));
  }
  nlohmann::json value = nlohmann::json::object();
  value["rules"] = std::move(rules_value);
  value["suppressions"] = std::move(suppressions);
  return value;
}

// Each suppression record becomes one line: display path, codes as compact JSON, the reason, then
// the states in parentheses.
std::string statistics_text(const CheckReport& report) {
  std::string out = "Rule counts:\n";
  for (const auto& [code, count] : rule_counts(report))
    out += "  " + code + ": " + std::to_string(count) + "\n";
  out += "Suppressions:\n";
  for (const CheckInput* input : statistics_inputs(report)) {
    for (const auto& declaration : input->suppressions) {
      nlohmann::json record = rules::declaration_json(declaration);
      std::string reason = declaration.reason;
      // Carriage returns and line feeds in the reason become spaces, so a multi-line reason cannot
      // split one record over several lines.
      std::replace(reason.begin(), reason.end(), '\r', ' ');
      std::replace(reason.begin(), reason.end(), '\n', ' ');
      // `dump(-1, ' ', false, replace)` gives compact JSON without ASCII escaping, and replaces
      // invalid UTF-8 instead of throwing.
      out += "  " + input->display_path + ": " +
             record["codes"].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + " -- " +
             reason + " (" + record["states"].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
             ")\n";
    }
  }
  return out;
}

namespace {

// The canonical form of `path`, or `path` itself when it cannot be resolved.
std::string canonical_or_same(const std::string& path) {
  // When realpath fails, for example on a path that does not exist, the input is returned
  // unchanged rather than an error.
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return path;
  return buffer;
}

// Whether the workspace-relative `target` names a path that the change removed, or a directory
// that held one.
bool removed_target(const std::set<std::string>& removed, const std::string& target) {
  // True for an exact match, or when some removed path lies under `target` + "/". For example,
  // with removed {"docs/a.md"}, the target "docs" gives prefix "docs/". lower_bound lands on
  // "docs/a.md", which matches. The target "doc" gives prefix "doc/", and the same entry fails
  // starts_with. An empty target matches any non-empty set.
  if (removed.count(target)) return true;
  const std::string prefix = target.empty() ? std::string() : target + "/";
  auto it = removed.lower_bound(prefix);
  return it != removed.end() && it->starts_with(prefix);
}

// Records the links of unchanged documents whose target the change removed: those documents are
// checked too, for these links only.
Result<bool> find_broken_links(const CheckRequest& request, const std::set<std::string>& removed,
                               ChangeSelection& selection) {
  // This is a second analysis of the whole workspace: no paths, no stdin file. It lets unchanged
  // documents be resolved against the current index.
  AnalysisRequest all;
  all.current_dir = request.current_dir;
  all.config = request.config;
  all.selection = {request.preview, request.select, request.extend_select};
  all.no_cache = request.no_cache;
  all.mode = workspace::DiscoveryMode::check;
  auto analysis = analyze(all);
  if (!analysis) return Error{analysis.error()};
  const index::WorkspaceIndex& workspace = *analysis->index;
  const std::set<std::string> changed(selection.paths.begin(), selection.paths.end());
  for (const AnalyzedFile& file : analysis->files) {
    // Changed files are skipped, because they are checked in full anyway.
    if (changed.count(file.path)) continue;
    // The workspace-relative path is used for index lookups. When it cannot be computed, the
    // display path is used instead.
    std::string path = paths::relative_to(file.path, workspace.root).value_or(file.display_path);
    const index::IndexedDocument* indexed = index::find_document(workspace, path);
    const index::Site* site = indexed != nullptr && indexed->site ? &*indexed->site : nullptr;
    bool affected = false;
    for (const md::RawLink& link : file.document->links) {
      index::LinkCandidates found =
          index::link_candidates(workspace.root, path, link.destination, site, /*path_only=*/true);
      // Destinations for which link_candidates reports an early result are not examined further.
      if (found.early) continue;
      index::TargetChoice choice =
          index::choose_target(workspace, found.candidates, /*any_directory_ends=*/true);
      // Only a link whose target now resolves as missing can count as broken by the change.
      if (choice.inspection.kind != index::TargetKind::missing) continue;
      // A missing target is blamed on the change only when one of its candidates was removed or
      // lies under a removed directory.
      bool broken = std::any_of(found.candidates.begin(), found.candidates.end(),
                                [&](const index::Candidate& c) { return removed_target(removed, c.path); });
      if (!broken) continue;
      affected = true;
      // Key: display path and the link's start byte. keep_change_findings matches this against the
      // start of an LNK001 diagnostic's byte range.
      selection.broken_links.insert({file.display_path, link.span.start});
    }
    // A document with several broken links is added to `affected` only once.
    if (affected) {
      selection.affected.push_back(file.path);
      selection.affected_display.insert(file.display_path);
    }
  }
  return true;
}

}  // namespace

// Git paths are mapped into the workspace. Changed Markdown files that still exist become `paths`.
// Removed paths of any kind trigger the broken-link search.
Result<ChangeSelection> select_changes(const CheckRequest& request, const std::string& ref, bool merge_base) {
  auto workspace = config::load_workspace_config(request.current_dir, request.config);
  if (!workspace) return Error{workspace.error()};
  const std::string root = paths::normalize(workspace->root);
  auto changes = workspace::git_changes(request.current_dir, ref, merge_base);
  if (!changes) return Error{changes.error()};

  ChangeSelection selection;
  selection.root = root;
  // Git names files below its canonical top level; the workspace may have been reached through a
  // symbolic link, so both sides are compared in canonical form.
  const std::string canonical_root = canonical_or_same(root);
  const std::string top = canonical_or_same(changes->top_level);
  // Yields the path relative to the canonical root. It gives nullopt for paths outside the
  // workspace and for the root itself.
  auto in_workspace = [&](const std::string& rel) -> std::optional<std::string> {
    std::string path = paths::normalize(top + "/" + rel);
    auto below = paths::relative_to(path, canonical_root);
    if (!below || below->empty()) return std::nullopt;
    return *below;
  };
  for (const auto& rel : changes->changed) {
    auto below = in_workspace(rel);
    if (!below || !workspace::is_markdown_path(*below)) continue;
    // The path is joined to the root as given, not its canonical form, so selected paths keep the
    // form through which the workspace was reached.
    std::string path = paths::join(root, *below);
    struct stat info;
    // lstat succeeds for a symbolic link even when its target is gone, so such links are still
    // selected.
    if (::lstat(path.c_str(), &info) != 0) continue;  // gone again since Git listed it
    selection.paths.push_back(path);
    selection.changed_display.insert(paths::display_path(root, path));
  }
  std::set<std::string> removed;
  for (const auto& rel : changes->removed) {
    // Removed paths are not filtered to Markdown, so a removed image or directory still marks the
    // links pointing at it.
    if (auto below = in_workspace(rel)) removed.insert(*below);
  }
  // With nothing removed, the whole-workspace analysis is skipped.
  if (!removed.empty()) {
    auto found = find_broken_links(request, removed, selection);
    if (!found) return Error{found.error()};
  }
  return selection;
}

// Only diagnostics in the affected documents are filtered. Elsewhere, every finding stays.
void keep_change_findings(CheckReport& report, const ChangeSelection& selection) {
  if (selection.affected_display.empty()) return;
  auto kept = [&](const diagnostics::Diagnostic& d) {
    // A diagnostic outside the affected documents is kept unchanged.
    if (!selection.affected_display.count(d.filename)) return true;
    // Kept: an LNK001 starting at a recorded broken link. Kept too: any finding with a related
    // location in a changed file. Every other finding in an affected document is dropped.
    if (d.code == "LNK001" && selection.broken_links.count({d.filename, d.byte_range.start})) return true;
    return std::any_of(d.related.begin(), d.related.end(), [&](const diagnostics::RelatedLocation& r) {
      return selection.changed_display.count(r.filename) != 0;
    });
  };
  std::erase_if(report.diagnostics, [&](const diagnostics::Diagnostic& d) { return !kept(d); });
  for (auto& input : report.inputs) {
    // These documents are marked unselected, so statistics and the "no rules enabled" check treat
    // them as not chosen.
    if (selection.affected_display.count(input.display_path)) input.selected = false;
  }
  std::erase_if(report.selected_files,
                [&](const std::string& path) { return selection.affected_display.count(path) != 0; });
}

CommandResult check_command(const cli::CheckArgs& args) {
  auto cwd = current_directory();
  if (auto* error = std::get_if<CommandError>(&cwd)) return *error;

  CheckRequest request;
  request.current_dir = std::get<std::string>(cwd);
  request.paths = args.paths;
  request.config = args.config;
  request.preview = args.selection.preview;
  request.select = args.selection.select;
  request.extend_select = args.selection.extend_select;
  request.no_cache = args.no_cache;
  if (args.stdin_filename) {
    auto text = files::read_stdin();
    // Standard input must be readable and valid UTF-8; otherwise the command fails before any
    // analysis.
    if (!text) return CommandError{"Cannot read UTF-8 stdin: " + text.error()};
    if (!utf8::is_valid(*text))
      return CommandError{"Cannot read UTF-8 stdin: stream did not contain valid UTF-8"};
    request.stdin_input = StdinInput{*args.stdin_filename, std::move(*text)};
  }

  // With --changed-since the changed Markdown files are checked as if named on the command line,
  // together with the unchanged documents whose links the change broke (for those links only).
  std::optional<ChangeSelection> changes;
  if (args.changed_since) {
    auto selected = select_changes(request, *args.changed_since, args.merge_base);
    if (!selected) return CommandError{selected.error()};
    changes = std::move(*selected);
    // The changed and affected files replace the command-line paths rather than adding to them.
    request.paths = changes->paths;
    request.paths.insert(request.paths.end(), changes->affected.begin(), changes->affected.end());
  }
  // Every pass rebuilds the report from the same request. With `--changed-since` and nothing
  // selected, it returns an empty report with a notice instead of checking with an empty path
  // list.
  auto pass = [&]() -> Result<CheckReport> {
    if (changes && request.paths.empty()) {
      CheckReport nothing;
      nothing.workspace_root = changes->root;
      nothing.notices.push_back(
          {".", "No Markdown files changed since " + quote(*args.changed_since) + "; nothing to check."});
      return nothing;
    }
    auto report = run_check(request);
    if (report && changes) keep_change_findings(*report, *changes);
    return report;
  };

  auto first = pass();
  if (!first) return CommandError{first.error()};
  CheckReport report = std::move(*first);

  // Fixes are written only after a second pass has reproduced the first report exactly; what is
  // printed then comes from a fresh pass over the fixed files.
  if (args.fix && report.incomplete_reasons.empty() && has_safe_edits(report)) {
    auto second = pass();
    if (!second) return CommandError{second.error()};
    // An incomplete or different second report means inputs changed. A workspace-wide reason is
    // added and nothing is written, which later yields exit code 2.
    if (!second->incomplete_reasons.empty() || !same_report(report, *second)) {
      report.incomplete_reasons.push_back(
          {".", "Workspace inputs changed during the check; rerun before applying fixes."});
      normalize_incomplete(report.incomplete_reasons);
    } else {
      // Documents checked only for their broken links are never fixed.
      FixWriteResult written;
      if (changes && !changes->affected_display.empty()) {
        // Diagnostics of documents checked only for their broken links are removed from a copy, so
        // apply_fixes never touches those files.
        CheckReport changed_only = *second;
        std::erase_if(changed_only.diagnostics, [&](const diagnostics::Diagnostic& d) {
          return changes->affected_display.count(d.filename) != 0;
        });
        written = apply_fixes(changed_only);
      } else {
        written = apply_fixes(*second);
      }
      // A third pass runs only when some file was written. Otherwise, the verified second report
      // is printed.
      if (written.written > 0) {
        auto third = pass();
        if (!third) return CommandError{third.error()};
        report = std::move(*third);
      } else {
        report = std::move(*second);
      }
      // Write failures are added after the report is replaced, so they survive into the printed
      // result and the exit code.
      for (auto& reason : written.reasons) report.incomplete_reasons.push_back(std::move(reason));
      normalize_incomplete(report.incomplete_reasons);
    }
  }

  const bool github = args.output_format == cli::OutputFormat::github;
  {
    // The timed scope covers only rendering and writing to standard output.
    stage_times::Scope timed(stage_times::Stage::output);
    std::string write_error;
    // Written as it is rendered: a report of many findings, each with its excerpt or its related
    // locations, can be many times the size of the files it is about.
    if (!write_report(report, args.output_format, args.statistics,
                      [&](std::string_view piece) { return write_stdout(piece, write_error); }))
      return CommandError{"Cannot write output: " + write_error};
  }

  // Side messages: under `github` every line goes through print_command_error so that no log
  // line reads as a workflow command; otherwise warnings and notices get the "tovik: " prefix.
  auto side_message = [github](const std::string& text, bool prefixed) {
    if (github) {
      print_command_error(text);
    } else {
      print_stderr((prefixed ? "tovik: " : "") + text + "\n");
    }
  };
  // Under github, statistics are never in the main output; they go to standard error here instead.
  if (args.statistics && github) print_command_error(statistics_text(report));
  for (const auto& reason : report.incomplete_reasons)
    side_message(reason.path + ": " + reason.message, false);
  // The preview hint is skipped when `--preview` is given or any file's policy already enables
  // preview rules. It checks the selectors from both `--select` and `--extend-select`.
  if (!args.selection.preview && !report.any_preview) {
    std::vector<std::string> given = args.selection.select.value_or(std::vector<std::string>{});
    given.insert(given.end(), args.selection.extend_select.begin(), args.selection.extend_select.end());
    for (const auto& selector : given) {
      if (!catalogue::selects_only_preview(selector)) continue;
      side_message(selector +
                       " selects only preview rules, which are not enabled; add --preview or set "
                       "`preview = true`.",
                   true);
    }
  }
  for (const auto& notice : report.notices) {
    // Workspace-wide notices, with path ".", print only their message.
    side_message(notice.path == "." ? notice.message : notice.path + ": " + notice.message, true);
  }

  // Incomplete results take precedence: exit code 2, even with `--exit-zero`.
  if (!report.incomplete_reasons.empty()) return 2;
  // The enabled rule counts of selected inputs are summed. For example, two selected files with 0
  // and 3 rules give 3, so the hint is skipped.
  std::size_t enabled_total = 0;
  for (const auto& input : report.inputs) {
    if (input.selected) enabled_total += input.enabled_rule_count;
  }
  // The hint needs selected files, no enabled rules and no findings, because a file with findings
  // clearly had rules.
  if (!report.selected_files.empty() && enabled_total == 0 && report.diagnostics.empty()) {
    side_message(
        "No rules enabled for the selected files. Inspect `tovik policy` for the effective selection and "
        "file kinds.",
        true);
  }
  // `--exit-zero` turns only a findings result into success; exit code 2 was already returned
  // above.
  if (args.exit_zero) return 0;
  return report.diagnostics.empty() ? 0 : 1;
}

}  // namespace tovik::commands
