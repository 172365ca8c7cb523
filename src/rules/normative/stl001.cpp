// STL001: a current-state marker paired with a value that changes (a version, hash, image tag or
// count), in a sentence that states no requirement or range.
#include <algorithm>

#include "md/phrase.hpp"
#include "rules/normative/rules.hpp"
#include "support/regex.hpp"
#include "support/unicode.hpp"

namespace tovik::rules::normative {

const RuleText kCurrentValueSnapshot{
    "STL001", "This sentence pairs a current-state marker with a value that can change.",
    "Link to the source that owns the value, or state a lasting requirement with its constraint."};

namespace {

const regex::Regex& range_pattern() {
  static const regex::Regex pattern(R"((?:>=|<=|≥|≤|\d(?:\.\d+)*\+))");
  return pattern;
}

// A dotted version, a hexadecimal string, an image reference with its tag, or a whole number.
const regex::Regex& value_pattern() {
  static const regex::Regex pattern(
      R"((?i)(?:v?[0-9]+(?:\.[0-9]+)+(?:[-+][a-z0-9.-]+)?|[a-f0-9]{7,40}|[a-z][a-z0-9_.-]*(?:/[a-z0-9_.-]+)*:[a-z0-9_.-]+|[0-9]+))");
  return pattern;
}

// "End 3 minutes before the next session at the latest": a deadline, that is a bound, not the
// current state. These idioms stop the check like the configured constraint markers.
constexpr std::string_view kBoundIdioms[] = {"at the latest"};

bool is_ascii_word_byte(char c) {
  return c == '_' || unicode::is_ascii_alphanumeric(static_cast<unsigned char>(c));
}

// "(1) Alpha, (2) Beta": a number in parentheses of its own labels a list item; it counts nothing.
bool is_enumerator(std::string_view text, const regex::Match& m) {
  return m.start > 0 && m.end < text.size() && text[m.start - 1] == '(' && text[m.end] == ')' &&
         std::all_of(text.begin() + m.start, text.begin() + m.end,
                     [](char c) { return unicode::is_ascii_digit(static_cast<unsigned char>(c)); });
}

}  // namespace

std::optional<md::Span> current_value_snapshot(SentenceText& s, const PhraseList& stale_markers,
                                               const PhraseList& constraint_markers) {
  if (!s.may_contain(stale_markers)) return std::nullopt;
  const std::vector<md::TextView>& plain = s.plain();
  const bool marked = std::any_of(plain.begin(), plain.end(), [&](const md::TextView& view) {
    return md::contains_phrase(view.text, stale_markers.phrases);
  });
  const md::TextView* code = marked ? s.code() : nullptr;
  if (!code) return std::nullopt;
  const md::TextView& view = *code;
  const std::string_view text = view.text;
  if (md::contains_phrase(text, constraint_markers.phrases) || range_pattern().is_match(text)) {
    return std::nullopt;
  }
  if (s.sentence().language == md::Language::en && md::contains_phrase(text, kBoundIdioms)) {
    return std::nullopt;
  }
  for (const regex::Match& m : value_pattern().find_all(text)) {
    // A value glued to letters or digits is part of a longer token (`abc1.2.3`, `x86`).
    if (m.start > 0 && is_ascii_word_byte(text[m.start - 1])) continue;
    if (m.end < text.size() && is_ascii_word_byte(text[m.end])) continue;
    if (is_enumerator(text, m)) continue;
    md::Span span = md::view_span(view, m.start, m.end);
    if (span.end > span.start) return span;
  }
  return std::nullopt;
}

}  // namespace tovik::rules::normative
