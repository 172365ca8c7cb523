// Decision phrases and decision headings.
#include "rules/heuristic/decision.hpp"

#include <string>

#include "md/phrase.hpp"
#include "sections/section_text.hpp"
#include "support/unicode.hpp"

namespace tovik::rules::heuristic {

namespace {

// The phrase lists are indexed by the sentence's language; a paragraph is tested only against the
// list of each sentence's own language.
constexpr std::string_view kDecisionPhrasesEn[] = {
    "we chose", "we choose", "we decided", "we opted", "our decision", "the trade-off is", "the tradeoff is"};
constexpr std::string_view kDecisionPhrasesZh[] = {"我们选择", "我们决定", "之所以选择", "选择的原因",
                                                   "选择了这个方案"};
constexpr std::string_view kDecisionPhrasesJa[] = {"を選んだ理由", "を採用した理由", "を採用しました"};

// These headings must match exactly after normalising, while the starts below only need to open
// the heading.
constexpr std::string_view kDecisionHeadings[] = {"rationale", "design decisions", "设计决策",  "设计理由",
                                                  "设计权衡",  "設計判断",         "設計の理由"};
constexpr std::string_view kDecisionHeadingStarts[] = {"why we chose", "why we choose", "why we use",
                                                       "为什么选择", "採用した理由"};

// "If we choose to stabilise this", "whether we chose the absolute or relative path": a choice
// weighed in a condition is not a decision taken.
bool is_conditional_choice(std::string_view text, md::Span at) {
  // The code steps back over white space, then over ASCII letters, to get the word just before the
  // match. For "If we choose", with the match at 3: end becomes 2, start 0, and the word is "if".
  // A match at the text start yields an empty word, which is not conditional.
  std::size_t end = at.start;
  while (end > 0 && unicode::is_white_space(static_cast<unsigned char>(text[end - 1]))) --end;
  std::size_t start = end;
  while (start > 0 && unicode::is_ascii_letter(static_cast<unsigned char>(text[start - 1]))) --start;
  const std::string word = unicode::ascii_lower(text.substr(start, end - start));
  return word == "if" || word == "whether" || word == "unless" || word == "when";
}

// "We communicate our decision to those who need it": "our decision" as the object of a verb
// names a decision without arguing for it; it states one only where it opens a clause.
bool is_object_of_verb(std::string_view text, std::string_view phrase, md::Span at) {
  // Only "our decision" can be an object; every other phrase passes this test.
  if (unicode::ascii_lower(phrase) != "our decision") return false;
  std::size_t end = at.start;
  while (end > 0 && unicode::is_white_space(static_cast<unsigned char>(text[end - 1]))) --end;
  std::size_t start = end;
  while (start > 0 && unicode::is_ascii_letter(static_cast<unsigned char>(text[start - 1]))) --start;
  // With no word before it, the phrase opens the text and so states a decision. "communicate our
  // decision" gives "communicate", an object; "and our decision" gives "and", which opens a
  // clause.
  if (start == end) return false;
  const std::string word = unicode::ascii_lower(text.substr(start, end - start));
  return word != "and" && word != "but" && word != "so" && word != "then";
}

bool holds_decision(std::string_view text, std::span<const std::string_view> phrases) {
  for (std::string_view phrase : phrases) {
    for (const md::Span& at : md::find_phrase(text, phrase)) {
      // One occurrence that is neither conditional nor an object is enough.
      if (!is_conditional_choice(text, at) && !is_object_of_verb(text, phrase, at)) return true;
    }
  }
  return false;
}

}  // namespace

std::span<const std::string_view> decision_phrases(md::Language language) {
  switch (language) {
    case md::Language::en:
      return kDecisionPhrasesEn;
    case md::Language::zh:
      return kDecisionPhrasesZh;
    case md::Language::ja:
      return kDecisionPhrasesJa;
  }
  // Reached only for a value outside the three enumerators; English is the fallback.
  return kDecisionPhrasesEn;
}

bool is_decision_heading(std::string_view heading) {
  const std::string h = sections::normalize_heading(heading);
  return sections::is_one_of(h, kDecisionHeadings) || md::begins_with_phrase(h, kDecisionHeadingStarts);
}

bool is_decision_paragraph(Context& context, std::uint32_t block) {
  const md::Document& doc = context.doc();
  // Only paragraph blocks qualify; headings are judged by is_decision_heading.
  if (doc.blocks[block].kind != md::BlockKind::paragraph) return false;
  for (std::uint32_t s : doc.blocks[block].sentences()) {
    const md::Language language = doc.sentences[s].language;
    // The cheap gate and the language selection come before the sentence text is built or
    // searched.
    if (context.selected(language) && context.gate(s).decision() &&
        holds_decision(context.texts().sentence(s), decision_phrases(language))) {
      return true;
    }
  }
  return false;
}

}  // namespace tovik::rules::heuristic
