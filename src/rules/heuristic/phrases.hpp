// Phrase searches the heuristic rules share, built on the one phrase matcher: the first phrase of
// a list in a sentence's views, and a list test that lets a longer word keep its own meaning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "md/document.hpp"
#include "md/prose.hpp"

namespace tovik::rules::heuristic {

// Where a phrase was found: the view and the byte range in its text.
struct Occurrence {
  std::size_t view = 0;
  std::size_t start = 0;
  std::size_t end = 0;
};

// The first occurrence of any of `phrases` in `views`: views in order, and within a view the
// occurrence that starts first (the longest one when several start at the same byte).
std::optional<Occurrence> first_occurrence(const std::vector<md::TextView>& views,
                                           std::span<const std::string_view> phrases);

// The source span of an occurrence.
md::Span occurrence_span(const std::vector<md::TextView>& views, const Occurrence& occurrence);

// A Chinese or Japanese phrase matches inside runs of characters, so a short word can sit inside a
// longer one that means something else (`当` "when" inside `当前` "current"). An occurrence of
// `phrase` that is part of `word` in the text does not count.
struct LongerWord {
  std::string_view phrase;
  std::string_view word;
};

// A fixed phrase list whose short words may be guarded by longer words; built once, then only read.
class GuardedPhrases {
 public:
  GuardedPhrases(std::span<const std::string_view> phrases, std::span<const LongerWord> longer);
  // Whether any phrase occurs in `text`, occurrences inside one of their longer words left out.
  bool found_in(std::string_view text) const;

 private:
  // A phrase with what a text must hold for the phrase to occur in it: its ASCII words (as word
  // set positions), and bytes above ASCII when the phrase has any.
  struct Probe {
    std::string_view phrase;
    std::vector<std::uint16_t> words;
    bool non_ascii = false;
  };
  std::vector<Probe> free_;     // phrases no longer word guards: one search for those the probe passes
  std::vector<Probe> guarded_;  // the others, searched occurrence by occurrence
  std::span<const LongerWord> longer_;
};

}  // namespace tovik::rules::heuristic
