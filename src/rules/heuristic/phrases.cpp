// Shared phrase searches of the heuristic rules.
#include "rules/heuristic/phrases.hpp"

#include <algorithm>

#include "md/phrase.hpp"
#include "rules/normative/word_set.hpp"

namespace tovik::rules::heuristic {

namespace {

// Whether the occurrence [start, end) of `phrase` in `text` is a piece of `word`.
bool inside_word(std::string_view text, std::size_t start, std::string_view phrase, std::string_view word) {
  // Walks each offset `at` where `phrase` sits inside `word` and checks whether the text, read
  // from `start - at` for the word's length, spells `word`. Example: phrase `例`, word `实例` (three
  // bytes a character): `at` is 3, so an occurrence at byte 9 compares text bytes 6 to 11 with
  // `实例`.
  for (std::size_t at = word.find(phrase); at != std::string_view::npos; at = word.find(phrase, at + 1)) {
    // Offsets come back in rising order, so once one passes `start` the word would begin before
    // the text and no later offset can fit; stopping here also keeps `start - at` from going below
    // zero.
    if (at > start) break;
    if (text.substr(start - at, word.size()) == word) return true;
  }
  return false;
}

// A byte at 0x80 or above belongs to a multi-byte UTF-8 character, so this tells apart texts that
// are pure ASCII.
bool has_non_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Decides whether a phrase goes to `guarded_` or `free_`: a phrase counts as guarded if any entry
// of `longer` names it.
bool has_longer(std::string_view phrase, std::span<const LongerWord> longer) {
  return std::any_of(longer.begin(), longer.end(), [&](const LongerWord& l) { return l.phrase == phrase; });
}

}  // namespace

// Views are tried in order, and the first view with any match decides, so a match early in a later
// view never beats one in an earlier view. Within a view, only the first span that `find_phrase`
// returns for each phrase takes part.
std::optional<Occurrence> first_occurrence(const std::vector<md::TextView>& views,
                                           std::span<const std::string_view> phrases) {
  for (std::size_t v = 0; v < views.size(); ++v) {
    std::optional<Occurrence> best;
    for (std::string_view phrase : phrases) {
      std::vector<md::Span> found = md::find_phrase(views[v].text, phrase);
      if (found.empty()) continue;
      const md::Span& first = found.front();
      // The earlier start wins; on the same start the later end wins, so of two phrases matched at
      // one byte, the longer one is reported.
      if (!best || first.start < best->start || (first.start == best->start && first.end > best->end)) {
        best = Occurrence{v, first.start, first.end};
      }
    }
    if (best) return best;
  }
  return std::nullopt;
}

md::Span occurrence_span(const std::vector<md::TextView>& views, const Occurrence& occurrence) {
  return md::view_span(views[occurrence.view], occurrence.start, occurrence.end);
}

// Each phrase gets a probe holding the word-set positions of its words and its non-ASCII flag.
// `longer_` is a span over the caller's array, so that array must outlive this object.
GuardedPhrases::GuardedPhrases(std::span<const std::string_view> phrases, std::span<const LongerWord> longer)
    : longer_(longer) {
  for (std::string_view phrase : phrases) {
    normative::WordSet words;
    words.add_text(phrase);
    Probe probe{phrase, words.positions(), has_non_ascii(phrase)};
    (has_longer(phrase, longer) ? guarded_ : free_).push_back(std::move(probe));
  }
}

bool GuardedPhrases::found_in(std::string_view text) const {
  // The phrase search finds a phrase only where each of its ASCII words stands whole in the text;
  // the word set of the text rules most phrases out before any search.
  normative::WordSet words;
  words.add_text(text);
  const bool non_ascii = has_non_ascii(text);
  // A phrase with bytes above ASCII cannot occur in a pure ASCII text. A phrase whose words are
  // not all in the text's word set is ruled out before any search.
  auto may_hold = [&](const Probe& probe) {
    return (non_ascii || !probe.non_ascii) && words.has_all(probe.words);
  };
  std::vector<std::string_view> candidates;
  for (const Probe& probe : free_) {
    if (may_hold(probe)) candidates.push_back(probe.phrase);
  }
  // Unguarded phrases that pass the probe go to one combined search.
  if (!candidates.empty() && md::contains_phrase(text, candidates)) return true;
  for (const Probe& probe : guarded_) {
    if (!may_hold(probe)) continue;
    const std::string_view phrase = probe.phrase;
    // A guarded phrase counts as soon as one of its occurrences is not part of any longer word
    // listed for it. If every occurrence is swallowed, the next phrase is tried.
    for (const md::Span& occurrence : md::find_phrase(text, phrase)) {
      bool swallowed = std::any_of(longer_.begin(), longer_.end(), [&](const LongerWord& l) {
        return l.phrase == phrase && inside_word(text, occurrence.start, phrase, l.word);
      });
      if (!swallowed) return true;
    }
  }
  return false;
}

}  // namespace tovik::rules::heuristic
