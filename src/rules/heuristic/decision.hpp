// Decision prose and decision headings: the wording of a design argument, read by RAT001 and
// MIX001 with the same lists the section classifier uses.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "md/document.hpp"
#include "rules/heuristic/context.hpp"

namespace tovik::rules::heuristic {

std::span<const std::string_view> decision_phrases(md::Language language);

// A heading that announces a project decision: exactly `rationale`, `design decisions` (or a
// translation), or one that begins with `why we chose` and the like. `tradeoffs` and `why use`
// are not decision headings. The heading is normalised first.
bool is_decision_heading(std::string_view heading);

// A paragraph with a sentence, in a selected language, whose sentence text holds a decision phrase
// of that sentence's language.
bool is_decision_paragraph(Context& context, std::uint32_t block);

}  // namespace tovik::rules::heuristic
