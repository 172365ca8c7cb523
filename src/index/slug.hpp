// Heading slugs: the anchor name a heading's text gives, as GitHub-style renderers compute it.
#pragma once

#include <string>
#include <string_view>

namespace tovik::index {

// Lowercases `text` (full Unicode mapping), removes punctuation, symbols, control and format
// characters, separators and other numbers (keeping letters, decimal digits, "_", spaces and
// "-"), then turns every space into "-" without trimming or collapsing.
std::string slugify(std::string_view text);

// VitePress heading ids: NFKD with the combining diacritics U+0300-U+036F and the C0 controls
// removed; each run of white space and of the characters ~`!@#$%^&*()-_+=[]{}|\;:"'“”‘’<>,.?/
// becomes one "-"; "-" trimmed at both ends; "_" put before a leading digit; lowercased.
std::string vitepress_slug(std::string_view text);

// MkDocs heading ids (Python-Markdown's table of contents): NFKD with everything outside ASCII
// dropped; characters other than letters, digits, "_", white space and "-" removed; trimmed and
// lowercased; each run of "-" and white space becomes one "-".
std::string mkdocs_slug(std::string_view text);

// mdBook heading ids: letters, numbers, "_" and "-" kept (ASCII letters lowercased), each white
// space character becomes "-", everything else is dropped.
std::string mdbook_slug(std::string_view text);

}  // namespace tovik::index
