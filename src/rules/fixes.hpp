// Fix edits: the safe fix that removes unused suppression codes, and the verified application of
// a file's safe fixes to its text. Pure functions on strings; nothing here touches the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "rules/suppression.hpp"
#include "support/result.hpp"

namespace tovik::rules {

// Attaches the "Remove unused suppression codes." fix to the SUP002 diagnostics of `diagnostics`
// whose range is a declaration's comment and whose unused code the declaration lists.
void build_unused_code_fixes(std::string_view text, const std::vector<SuppressionDeclaration>& declarations,
                             std::vector<diagnostics::Diagnostic>& diagnostics);

// The new text after applying every safe fix of `diagnostics` (all of one file), nothing when
// the edits leave the text as it is, or one of the refusal messages.
Result<std::optional<std::string>> apply_safe_fixes(std::string_view text,
                                                    const std::vector<diagnostics::Diagnostic>& diagnostics);

}  // namespace tovik::rules
