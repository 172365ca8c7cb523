// The phrase lists the normative rules search for, with what the quick test needs of each phrase.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.hpp"
#include "md/document.hpp"
#include "rules/lexicon.hpp"

namespace tovik::rules::normative {

using Phrases = std::span<const std::string_view>;

// One phrase of a list, trimmed and with A-Z folded to a-z, and the words it needs.
struct PhraseProbe {
  std::string folded;
  std::vector<std::uint16_t> word_bits;  // WordSet positions of its words
};

// One category's phrases in one language, built-in then configured, with their probes for the
// quick test of `SentenceText::may_contain`.
struct PhraseList {
  std::vector<std::string_view> phrases;
  std::vector<PhraseProbe> probes;
  // The longest word of each phrase: a sentence with none of them holds none of the phrases,
  // unless a phrase has no ASCII word at all (Chinese and Japanese ones).
  std::array<std::uint64_t, 8> key_words{};
  bool wordless = false;
};

// The lexicon of one configuration: each category's phrases per language, on first use. Lists
// without configured phrases are the built-in ones, prepared once per process.
class PhraseLists {
 public:
  explicit PhraseLists(const config::LintSettings& lint) : lint_(lint) {}
  const PhraseList& get(LexiconCategory category, md::Language language);

 private:
  const config::LintSettings& lint_;
  std::array<std::array<const PhraseList*, 3>, 7> lists_{};
  std::array<std::array<std::optional<PhraseList>, 3>, 7> extended_;
};

}  // namespace tovik::rules::normative
