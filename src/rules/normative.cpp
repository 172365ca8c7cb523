// The normative runner. This build has none of its rules yet: every enabled normative code is
// reported as not completed, so that no suppression of it is judged unused (or removed by --fix).
#include "rules/runners.hpp"

namespace tovik::rules {

RunnerOutput run_normative(const FileContext& context) {
  return unfinished(context, RuleRunner::normative);
}

}  // namespace tovik::rules
