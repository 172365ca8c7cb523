// The comparison units of one document for the duplication and ownership rules: definition
// blocks with their keys, section units, standalone paragraphs with their shingles, and the
// ownership rank that decides which side of a match is reported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/kind.hpp"
#include "md/document.hpp"

namespace tovik::rules::cross_file {

// Higher owns: 7 canonical, 6 generated, 5 reference, 4 adr, 3 howto, 2 readme, 1 the rest
// (runbook, agents, plan, changelog, unresolved).
int ownership_rank(std::optional<config::DocumentKind> kind, bool canonical);
// Whether the document's frontmatter is valid and declares `canonical: true`.
bool declares_canonical(const md::Document& document);

// A top-level list or a table that defines at least one key. Texts point into the document.
struct DefinitionBlock {
  md::Span span;
  std::vector<std::string_view> identifiers;  // distinct texts of every identifier inside the block
  std::vector<std::string_view> keys;         // distinct keys, in document order
};

std::vector<DefinitionBlock> definition_blocks(const md::Document& document);

// One section from its start to its first sub-section (or its own end), and the distinct texts
// of the identifiers that belong to the section itself.
struct SectionUnit {
  md::Span span;
  std::vector<std::string_view> identifiers;
};

// One unit per section, in section order.
std::vector<SectionUnit> section_units(const md::Document& document);
// The distinct texts of all identifiers of the document.
std::vector<std::string_view> document_identifiers(const md::Document& document);
// The link a unit ends with: the non-image link inside the unit that ends last (the first of
// them in the document's list when several end together), when only white space and sentence
// punctuation follow it up to the unit's end. Made once per document, so that asking for every
// section costs time in proportion to the links rather than to sections times links.
class TrailingLinks {
 public:
  explicit TrailingLinks(const md::Document& document);
  std::optional<std::uint32_t> in(md::Span unit) const;

 private:
  const md::Document& doc_;
  std::vector<std::uint32_t> by_end_;  // non-image links, ordered by their end
};

// A paragraph outside lists, tables and block quotes, with its visible text lowercased and its
// white space collapsed.
struct ParagraphText {
  md::Span span;
  std::string normalized;
};

// The standalone paragraphs holding at least `min_chars` letters or digits.
std::vector<ParagraphText> standalone_paragraphs(const md::Document& document, std::uint64_t min_chars);
// Every run of `size` consecutive characters of `text` (with repeats), as views into it.
std::vector<std::string_view> shingles(std::string_view text, std::uint64_t size);

}  // namespace tovik::rules::cross_file
