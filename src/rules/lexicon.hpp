// The seven configurable phrase categories of the prose rules: their built-in lists per language
// and the user's `[lint.lexicon.<language>]` extensions, which extend and never shrink them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.hpp"
#include "md/document.hpp"

namespace tovik::rules {

enum class LexiconCategory : std::uint8_t {
  stale_markers,
  constraint_markers,
  commit_contexts,
  pointer_markers,
  source_pointers,
  rationale_headings,
  conversation_markers,
};

// The built-in phrases of a category in one language, in their fixed order.
const std::vector<std::string_view>& builtin_phrases(LexiconCategory category, md::Language language);

// The built-in list followed by the user's entries for the same language and category, in
// configuration order; no de-duplication, no sorting; other languages are never consulted.
std::vector<std::string_view> lexicon_phrases(LexiconCategory category, md::Language language,
                                              const config::LintSettings& lint);

}  // namespace tovik::rules
