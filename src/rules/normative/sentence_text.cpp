// The sentence text the normative rules read: the quick phrase test and the views built on demand.
#include "rules/normative/sentence_text.hpp"

#include <algorithm>

#include "rules/normative/word_set.hpp"
#include "support/unicode.hpp"

namespace tovik::rules::normative {

SentenceText::SentenceText(const md::Sentence& sentence) : sentence_(sentence) {
  // Words run on from one piece of text into the next as in the views (inline code is padded
  // with spaces there). Only when a word does is the joined text needed.
  const md::Fragment* previous = nullptr;
  bool joined = false;
  for (const md::Fragment& f : sentence.fragments) {
    if (f.kind == md::FragmentKind::link_destination || f.text.empty()) continue;
    if (previous && previous->kind != md::FragmentKind::inline_code &&
        f.kind != md::FragmentKind::inline_code && is_word_byte(previous->text.back()) &&
        is_word_byte(f.text.front())) {
      joined = true;
      break;
    }
    previous = &f;
  }
  if (joined) {
    words_.add_text(folded());
    return;
  }
  for (const md::Fragment& f : sentence.fragments) {
    if (f.kind != md::FragmentKind::link_destination) words_.add_text(f.text);
  }
}

const std::string& SentenceText::folded() {
  if (!folded_) {
    // The code view's text before URLs are blanked: every view of the sentence is a part of it.
    std::string text;
    for (const md::Fragment& f : sentence_.fragments) {
      if (f.kind == md::FragmentKind::link_destination) continue;
      const bool code = f.kind == md::FragmentKind::inline_code;
      if (code) text += ' ';
      text += f.text;
      if (code) text += ' ';
    }
    for (char& c : text) c = unicode::ascii_lower(c);
    folded_ = std::move(text);
  }
  return *folded_;
}

bool SentenceText::may_contain(const PhraseList& list) {
  if (!list.wordless && !words_.intersects(list.key_words)) return false;
  return std::any_of(list.probes.begin(), list.probes.end(), [&](const PhraseProbe& probe) {
    return words_.has_all(probe.word_bits) && folded().find(probe.folded) != std::string::npos;
  });
}

bool SentenceText::may_contain(std::string_view folded_text) {
  return folded().find(folded_text) != std::string::npos;
}

const std::vector<md::TextView>& SentenceText::plain() {
  if (!plain_) plain_ = md::sentence_views(sentence_, false);
  return *plain_;
}

const md::TextView* SentenceText::code() {
  if (!code_) code_ = md::sentence_views(sentence_, true);
  return code_->empty() ? nullptr : &code_->front();
}

}  // namespace tovik::rules::normative
