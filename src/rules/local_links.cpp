// The local-link runner (LNK001). This build does not resolve links yet: LNK001 is reported as
// not completed, so that no suppression of it is judged unused (or removed by --fix).
#include "rules/runners.hpp"

namespace tovik::rules {

RunnerOutput run_local_links(const FileContext& context, const RunInput&) {
  return unfinished(context, RuleRunner::local_links);
}

}  // namespace tovik::rules
