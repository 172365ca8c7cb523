// The link part of the cross-file pass: LNK002 (fragments missing from an indexed Markdown
// target) and PTR002 (links to directories that are not declared catalogs).
#pragma once

#include "rules/runners.hpp"

namespace tovik::rules::cross_file {

// Adds the LNK002 and PTR002 findings of every document that enables either code, and the codes
// that could not be decided for it.
void check_links(const RunInput& input, CrossFileOutput& out);

}  // namespace tovik::rules::cross_file
