// Cheap necessary conditions for the sentence rules, read in one pass over a sentence's fragments
// before any masked view is built. Every English phrase a rule looks for holds one of the rule's
// anchor words as a whole ASCII word, and every version it reports holds a digit, a dot and a
// digit; a sentence without them cannot produce a finding or leave the rule undecided, so the rule
// passes over it. Sentences with Chinese or Japanese characters are always examined in full.
#pragma once

#include <cstdint>

#include "md/document.hpp"

namespace tovik::rules::heuristic {

struct SentenceGate {
  bool cjk = false;            // holds kana or Han characters (or a letter that folds into ASCII)
  bool dotted_number = false;  // holds a digit, a dot and a digit in a row
  std::uint32_t anchors = 0;   // the anchor groups whose words occur

  bool deployment_state() const;   // STL002
  bool version_statement() const;  // STL004
  bool excluded_scope() const;     // VOX002
  bool process_heading() const;    // VOX003 in headings
  bool first_person() const;       // VOX003 elsewhere
  bool evaluation() const;         // EVD001
  bool decision() const;           // RAT001 and MIX001 decision prose
};

SentenceGate scan_sentence(const md::Document& doc, const md::Sentence& sentence);

}  // namespace tovik::rules::heuristic
