// The check command: one or more analysis passes, rendering, side messages and the exit code.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/args.hpp"
#include "commands/command.hpp"
#include "diagnostics/diagnostic.hpp"
#include "diagnostics/outputs/text.hpp"
#include "rules/suppression.hpp"
#include "support/result.hpp"

namespace tovik::commands {

struct IncompleteReason {
  std::string path;  // display path, or "." for the whole workspace
  std::string message;
  auto operator<=>(const IncompleteReason&) const = default;
};

struct Notice {
  std::string path;  // display path, or "." for the whole workspace
  std::string message;
  bool operator==(const Notice&) const = default;
};

struct StdinInput {
  std::string filename;
  std::string text;
};

struct CheckRequest {
  std::string current_dir;
  std::vector<std::string> paths;
  std::optional<std::string> config;
  bool preview = false;
  std::optional<std::vector<std::string>> select;
  std::vector<std::string> extend_select;
  std::optional<StdinInput> stdin_input;
  bool no_cache = false;
};

struct CheckInput {
  std::string display_path;
  std::string file_path;
  std::string source;
  std::size_t enabled_rule_count = 0;
  bool selected = false;
  // Its suppression comments with their evaluated states, in source order.
  std::vector<rules::SuppressionDeclaration> suppressions;
  bool operator==(const CheckInput&) const = default;
};

struct CheckReport {
  std::string workspace_root;
  std::vector<CheckInput> inputs;
  std::vector<IncompleteReason> incomplete_reasons;
  std::vector<Notice> notices;
  std::vector<std::string> selected_files;
  // Whether any file's policy has preview rules on.
  bool any_preview = false;
  std::vector<diagnostics::Diagnostic> diagnostics;
};

// One complete analysis pass.
Result<CheckReport> run_check(const CheckRequest& request);

// Whether a verification pass reproduced `first`: the same diagnostics in every field, and the
// same input files in the same order with the same source texts.
bool same_report(const CheckReport& first, const CheckReport& second);

// The statistics value: {"rules": {code: count}, "suppressions": [record, ...]}.
nlohmann::json statistics(const CheckReport& report);
// Its text form: rule counts, then one line per suppression record.
std::string statistics_text(const CheckReport& report);

// Writes the report in `format` to `sink` in pieces as it is rendered, never holding it whole.
// With statistics: json becomes {"diagnostics", "statistics"} in tree shape, the SARIF run's
// properties hold only the statistics, the text formats append the statistics text, and github
// is unchanged (its statistics go to standard error). False when the sink refused a piece.
bool write_report(const CheckReport& report, cli::OutputFormat format, bool with_statistics,
                  const diagnostics::TextSink& sink);
// The report in `format`, whole.
Result<std::string> render(const CheckReport& report, cli::OutputFormat format);

// Sorts incomplete reasons by path then message and drops exact duplicates.
void normalize_incomplete(std::vector<IncompleteReason>& reasons);

// What `--changed-since` selects in a workspace.
struct ChangeSelection {
  std::string root;                        // the workspace root
  std::vector<std::string> paths;          // absolute: the changed Markdown files of the workspace
  std::vector<std::string> affected;       // absolute: unchanged documents with a link the change broke
  std::set<std::string> changed_display;   // display paths of `paths`
  std::set<std::string> affected_display;  // display paths of `affected`
  std::set<std::pair<std::string, std::uint64_t>> broken_links;  // (display path, link start byte)
};

// The Markdown files of the workspace that differ from `ref` in Git (or from the merge base of
// `ref` and HEAD), and the unchanged documents whose local links point at a path the change removed.
Result<ChangeSelection> select_changes(const CheckRequest& request, const std::string& ref, bool merge_base);

// Keeps, of the findings in the documents selected only for their broken links, those links and the
// cross-file findings that point into a changed file; those documents count as unselected.
void keep_change_findings(CheckReport& report, const ChangeSelection& selection);

CommandResult check_command(const cli::CheckArgs& args);

}  // namespace tovik::commands
