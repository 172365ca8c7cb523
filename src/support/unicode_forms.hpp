// Unicode normalisation forms and the numeric property, through ICU, for the heading ids that
// site generators compute.
#pragma once

#include <string>
#include <string_view>

namespace tovik::unicode {

// The compatibility decomposition (NFKD) of `text`; invalid bytes become U+FFFD.
std::string nfkd(std::string_view text);

// The Numeric_Type property is set (decimal digits, letter numbers, other numbers).
bool is_numeric(char32_t c);

}  // namespace tovik::unicode
