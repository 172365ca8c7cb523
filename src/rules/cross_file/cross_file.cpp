// The cross-file runner (link anchors, directory pointers, duplication and ownership). This build
// has none of its rules yet: every file's enabled cross-file codes are reported as not completed,
// so that no suppression of them is judged unused (or removed by --fix).
#include "rules/runners.hpp"

namespace tovik::rules {

CrossFileOutput run_cross_file(const RunInput& input) {
  CrossFileOutput out;
  for (const auto& file : input.files) {
    CodeSet enabled(file.enabled.begin(), file.enabled.end());
    RunnerOutput unfinished_file = unfinished(FileContext{file, enabled, input}, RuleRunner::cross_file);
    if (!unfinished_file.incomplete.empty())
      out.incomplete[file.display_path] = std::move(unfinished_file.incomplete);
  }
  return out;
}

}  // namespace tovik::rules
