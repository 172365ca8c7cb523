// One sentence as the normative rules read it: a quick test for phrases, and its masked views
// built on demand.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "md/document.hpp"
#include "md/prose.hpp"
#include "rules/normative/phrase_lists.hpp"
#include "rules/normative/word_set.hpp"

namespace tovik::rules::normative {

// A sentence as the rules read it. Most sentences hold no phrase of any category, so the views
// are built only for a sentence that passes a quick test, and then only once.
class SentenceText {
 public:
  explicit SentenceText(const md::Sentence& sentence);
  SentenceText(const md::Sentence&&) = delete;

  const md::Sentence& sentence() const { return sentence_; }
  // False when no phrase of the list can occur in any view: the sentence lacks a word of each
  // phrase, or no phrase is a substring of the sentence's text (inline code padded as in the code
  // view, A-Z folded). True only says "maybe"; the phrase search on the views decides.
  bool may_contain(const PhraseList& list);
  bool may_contain(std::string_view folded);
  // Text and link labels, split at inline code, URLs blanked.
  const std::vector<md::TextView>& plain();
  // Text, link labels and inline code in one view, URLs blanked; null for a sentence made of link
  // destinations only.
  const md::TextView* code();

 private:
  const std::string& folded();

  const md::Sentence& sentence_;
  WordSet words_;
  std::optional<std::string> folded_;
  std::optional<std::vector<md::TextView>> plain_;
  std::optional<std::vector<md::TextView>> code_;
};

}  // namespace tovik::rules::normative
