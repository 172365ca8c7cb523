// What the duplication and ownership rules need of one document, built from that document alone:
// its definition blocks, section units, identifiers and paragraph shingles. A caller that keeps
// one summary per document can run the workspace comparison again after one document changes by
// rebuilding only that document's summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "md/document.hpp"
#include "rules/cross_file/dup_units.hpp"
#include "rules/run_input.hpp"

namespace tovik::rules::cross_file {

// The distinct shingles of one paragraph as integers: a shingle of at most seven bytes is its
// bytes and its length packed into one number, which is exact; longer ones (characters outside
// ASCII) keep their text as offsets into `text`.
struct ParagraphShingles {
  md::Span span;
  std::vector<std::uint64_t> short_keys;  // distinct, in the order they first occur (ascending when
                                          // the paragraph has more than 65 536 of them)
  std::string text;                       // the normalized paragraph, kept only for long shingles
  std::vector<std::pair<std::uint32_t, std::uint32_t>> long_shingles;  // offset and length, distinct texts

  std::size_t distinct() const { return short_keys.size() + long_shingles.size(); }
  std::string_view long_shingle(std::size_t i) const {
    return std::string_view(text).substr(long_shingles[i].first, long_shingles[i].second);
  }
};

// A section unit with the destination of the link it ends with, if any.
struct SummarySection {
  SectionUnit unit;
  std::optional<std::string_view> trailing_destination;
};

// The texts are views into the document, which must outlive the summary.
struct DuplicationSummary {
  std::vector<DefinitionBlock> definitions;
  std::vector<SummarySection> sections;
  std::vector<std::string_view> identifiers;  // the whole document's, distinct
  std::vector<ParagraphShingles> paragraphs;  // those with at least eight distinct shingles
  // The standalone paragraphs' texts until they are cut into shingles (then empty): far smaller
  // than their shingles while a summary waits for the workspace comparison.
  std::vector<ParagraphText> paragraph_texts;
  int rank = 1;               // ownership rank
  bool dated_record = false;  // an ADR or changelog without `canonical: true`
};

// The packed key of a shingle of at most seven bytes; the empty optional for longer ones.
std::optional<std::uint64_t> short_shingle_key(std::string_view shingle);

// The slot of a packed shingle key in an open-addressing table of `mask + 1` slots (a power of two).
inline std::size_t shingle_slot(std::uint64_t key, std::size_t mask) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// The distinct shingles of a normalized paragraph text.
ParagraphShingles paragraph_shingles(std::string text, std::uint64_t size);

// The summary of one file of a run, with that file's duplication settings.
DuplicationSummary summarize_for_duplication(const RunFile& file);

// The same in two steps: everything but the shingles (the paragraphs stay texts), then the
// shingles of those texts. The first step reads the document's sentences, the second does not.
DuplicationSummary summarize_document(const RunFile& file);
void shingle_paragraphs(DuplicationSummary& summary, const RunFile& file);

}  // namespace tovik::rules::cross_file
