// VOX002: a heading framed around what a piece of work left out.
#include "rules/heuristic/phrases.hpp"
#include "rules/heuristic/rules.hpp"

namespace tovik::rules::heuristic {

namespace {

constexpr std::string_view kMessage = "This heading frames the section around excluded scope.";
constexpr std::string_view kSuggestion =
    "Name the capability or boundary readers need; keep project non-goals in a plan or ADR.";

// Each language has its own list, chosen by the sentence's language below.
constexpr std::string_view kPhrasesEn[] = {"what this does not", "what we did not", "what is not included",
                                           "out of scope",       "non-goals",       "without the"};
constexpr std::string_view kPhrasesZh[] = {"不包含的", "不包括的", "不在范围",
                                           "本次不做", "非目标",   "未包含"};
constexpr std::string_view kPhrasesJa[] = {"対象外", "含まれない", "今回実施しない", "非目標"};

std::span<const std::string_view> phrases(md::Language language) {
  switch (language) {
    case md::Language::en:
      return kPhrasesEn;
    case md::Language::zh:
      return kPhrasesZh;
    case md::Language::ja:
      return kPhrasesJa;
  }
  return kPhrasesEn;
}

}  // namespace

void check_excluded_scope_heading(Context& context, SentenceTexts& sentence) {
  // Only sentences inside heading blocks are checked; the same wording in body text never reports.
  if (context.doc().blocks[sentence.sentence().block].kind != md::BlockKind::heading) return;
  // The gate is checked before the phrase search; it passes any sentence with CJK text.
  if (!sentence.gate().excluded_scope()) return;
  // Only the first occurrence is reported, so a heading gets at most one finding per sentence.
  if (auto found = first_occurrence(sentence.plain_views(), phrases(sentence.sentence().language))) {
    context.report("VOX002", kMessage, kSuggestion, occurrence_span(sentence.plain_views(), *found));
  }
}

}  // namespace tovik::rules::heuristic
