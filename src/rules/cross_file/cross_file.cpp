// The cross-file runner: one pass over the whole workspace. The link part (LNK002, PTR002) is
// built; the duplication and ownership rules (DUP001-DUP003, OWN001, OWN002) are not yet, so
// their enabled codes are reported as not completed and no suppression of them is judged unused
// (or removed by --fix).
#include "rules/cross_file/links.hpp"
#include "rules/runners.hpp"

namespace tovik::rules {

namespace {

bool is_duplication_code(std::string_view code) {
  return code.starts_with("DUP") || code.starts_with("OWN");
}

void mark_duplication_unfinished(const RunInput& input, CrossFileOutput& out) {
  for (const auto& file : input.files) {
    for (std::string_view code : file.enabled) {
      const RuleSpec* spec = rule_spec(code);
      if (spec != nullptr && spec->runner == RuleRunner::cross_file && is_duplication_code(code)) {
        out.incomplete[file.display_path].insert(code);
      }
    }
  }
}

}  // namespace

CrossFileOutput run_cross_file(const RunInput& input) {
  CrossFileOutput out;
  cross_file::check_links(input, out);
  mark_duplication_unfinished(input, out);
  return out;
}

}  // namespace tovik::rules
