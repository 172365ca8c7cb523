// RAT002: a heading of a how-to or reference page that opens with the reasons for a design choice.
#include <algorithm>

#include "md/phrase.hpp"
#include "rules/normative/rules.hpp"
#include "support/regex.hpp"
#include "support/unicode.hpp"

namespace tovik::rules::normative {

const RuleText kDesignChoiceHeading{
    "RAT002", "This heading introduces a design-choice rationale in a how-to or reference page.",
    "Move the decision rationale to an ADR and keep the procedure or contract here."};

namespace {

// "Why … was chosen / is used" in Japanese word order: the verb ends the question.
const regex::Regex& japanese_rationale_pattern() {
  static const regex::Regex pattern(
      R"(^\s*なぜ.{1,100}(?:を選んだ|を選ぶ|を採用した|を採用する|を使わない|を使うのか))");
  return pattern;
}

}  // namespace

std::optional<md::Span> design_choice_heading(SentenceText& s, const md::Document& doc,
                                              const PhraseList& rationale_headings) {
  const bool japanese = s.sentence().language == md::Language::ja;
  if (!s.may_contain(rationale_headings) && !(japanese && s.may_contain("なぜ"))) return std::nullopt;
  if (doc.blocks[s.sentence().block].kind != md::BlockKind::heading) return std::nullopt;
  for (const md::TextView& view : s.plain()) {
    const std::string_view text = view.text;
    const std::size_t start = text.size() - unicode::trim_start(text).size();
    const std::string_view rest = text.substr(start);
    for (std::string_view phrase : rationale_headings.phrases) {
      if (md::begins_with_phrase(rest, phrase)) {
        return md::view_span(view, start, start + unicode::trim(phrase).size());
      }
    }
    if (!japanese) continue;
    if (std::optional<regex::Match> m = japanese_rationale_pattern().find(text)) {
      // The finding starts at なぜ, not at white space the view may open with.
      return md::view_span(view, std::max(m->start, start), m->end);
    }
  }
  return std::nullopt;
}

}  // namespace tovik::rules::normative
