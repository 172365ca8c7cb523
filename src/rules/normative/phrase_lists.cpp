// Phrase lists: the lexicon of a configuration, prepared for the quick test.
#include "rules/normative/phrase_lists.hpp"

#include "rules/normative/word_set.hpp"
#include "support/unicode.hpp"

namespace tovik::rules::normative {

namespace {

// The longest run of ASCII letters and digits (the last of equally long ones).
std::string_view longest_word(std::string_view text) {
  std::string_view longest;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && !is_word_byte(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && is_word_byte(text[at])) ++at;
    // The guard skips the empty run left when the text ends in non-word bytes; for "ab cd" the
    // later run wins, giving "cd".
    if (at > start && at - start >= longest.size()) longest = text.substr(start, at - start);
  }
  return longest;
}

PhraseList make_phrase_list(std::vector<std::string_view> phrases) {
  PhraseList list;
  list.phrases = std::move(phrases);
  for (std::string_view phrase : list.phrases) {
    PhraseProbe probe{unicode::ascii_lower(unicode::trim(phrase)), {}};
    if (probe.folded.empty()) continue;  // an empty phrase never matches
    WordSet words;
    words.add_text(probe.folded);
    // Every word's positions go into the probe, so `may_contain` can reject a sentence lacking any
    // one word before searching its text.
    probe.word_bits = words.positions();
    std::string_view longest = longest_word(probe.folded);
    if (longest.empty()) {
      // One phrase without an ASCII word turns off the key-word pretest for the whole list, since
      // no key could stand for that phrase.
      list.wordless = true;
    } else {
      WordSet key;
      key.add_text(longest);
      // The list keeps only the union of each phrase's longest-word bits; a sentence sharing none
      // of them cannot hold a worded phrase.
      for (std::size_t i = 0; i < list.key_words.size(); ++i) list.key_words[i] |= key.bits()[i];
    }
    list.probes.push_back(std::move(probe));
  }
  return list;
}

}  // namespace

const PhraseList& PhraseLists::get(LexiconCategory category, md::Language language) {
  const auto c = static_cast<std::size_t>(category);
  const auto l = static_cast<std::size_t>(language);
  if (!lists_[c][l]) {
    // All 7×3 built-in lists are prepared once per process and shared by every `PhraseLists`.
    static const auto builtin = [] {
      std::array<std::array<PhraseList, 3>, 7> all;
      for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = 0; j < all[i].size(); ++j) {
          all[i][j] = make_phrase_list(
              builtin_phrases(static_cast<LexiconCategory>(i), static_cast<md::Language>(j)));
        }
      }
      return all;
    }();
    std::vector<std::string_view> phrases = lexicon_phrases(category, language, lint_);
    // An equal count is taken to mean no configured phrases were added, so the shared built-in
    // list is reused.
    if (phrases.size() == builtin[c][l].phrases.size()) {
      lists_[c][l] = &builtin[c][l];
    } else {
      extended_[c][l] = make_phrase_list(std::move(phrases));
      // The pointer refers to this object's own `extended_` slot.
      lists_[c][l] = &*extended_[c][l];
    }
  }
  return *lists_[c][l];
}

}  // namespace tovik::rules::normative
