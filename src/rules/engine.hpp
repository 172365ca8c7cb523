// The rule run: the cross-file pass, the per-file runners in their fixed order, suppressions,
// the generated-kind discard and the retention of findings in files that were not selected.
#pragma once

#include <string>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "rules/run_input.hpp"
#include "rules/runners.hpp"
#include "rules/suppression.hpp"

namespace tovik::rules {

struct FileRuleResult {
  std::vector<diagnostics::Diagnostic> diagnostics;  // emission order
  std::vector<std::string> incomplete_reasons;
  std::vector<SuppressionDeclaration> declarations;
  EnabledCodes enabled;  // shared with the file's own record
  CodeSet incomplete;
};

// One finding that makes the run incomplete: a display path and a message.
struct RunIncompleteReason {
  std::string path;
  std::string message;
  auto operator<=>(const RunIncompleteReason&) const = default;
};

struct RunOutput {
  std::vector<diagnostics::Diagnostic> diagnostics;     // kept diagnostics, unsorted
  std::vector<RunIncompleteReason> incomplete_reasons;  // sorted by path, then message; unique
  // Per file of the input (same order): its evaluated suppression declarations, or nothing
  // when the file took no part in the run.
  std::vector<std::vector<SuppressionDeclaration>> declarations;
};

// The per-file runners on one checked document: kind rules, normative, heuristic, STL001
// de-duplication, LNK001.
FileRuleResult run_file_rules(const RunFile& file, const RunInput& input, const Runners& runners = {});

// The part of run_file_rules that reads the document alone (everything but LNK001): it can run
// as soon as the document is parsed, before the workspace index exists. `input` supplies only
// the workspace root.
FileRuleResult run_document_rules(const RunFile& file, const RunInput& input, const Runners& runners = {});
// The rest: LNK001 over the workspace index, added to `result`.
void run_link_rules(const RunFile& file, const RunInput& input, FileRuleResult& result,
                    const Runners& runners = {});

RunOutput run_rules(const RunInput& input, const Runners& runners = {});

}  // namespace tovik::rules
