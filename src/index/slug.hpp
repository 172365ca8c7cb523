// Heading slugs: the anchor name a heading's text gives, as GitHub-style renderers compute it.
#pragma once

#include <string>
#include <string_view>

namespace tovik::index {

// Lowercases `text` (full Unicode mapping), removes punctuation, symbols, control and format
// characters, separators and other numbers (keeping letters, decimal digits, "_", spaces and
// "-"), then turns every space into "-" without trimming or collapsing.
std::string slugify(std::string_view text);

}  // namespace tovik::index
