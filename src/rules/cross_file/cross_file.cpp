// The cross-file runner: one pass over the whole workspace, first the link rules (LNK002,
// PTR002), then the duplication and ownership rules (DUP001-DUP003, OWN001, OWN002).
#include "rules/cross_file/duplication.hpp"
#include "rules/cross_file/links.hpp"
#include "rules/runners.hpp"

namespace tovik::rules {

CrossFileOutput run_cross_file(const RunInput& input) {
  CrossFileOutput out;
  cross_file::check_links(input, out);
  cross_file::check_duplication(input, out);
  return out;
}

}  // namespace tovik::rules
