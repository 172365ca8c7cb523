// Conditional words: a sentence holding one describes a condition, a check, an obligation or a
// plan rather than a state, and STL002, STL004 and EVD001 leave it alone.
#pragma once

#include <string_view>

namespace tovik::rules::heuristic {

// Whether the text holds a conditional word of any language. `当` ("when") does not count inside
// `当前` ("current"), nor `若` ("if") inside `若干` ("several").
bool has_conditional(std::string_view text);

}  // namespace tovik::rules::heuristic
