// RAT001: design arguments stand between the reader and the first step of a how-to or reference.
#include "rules/heuristic/decision.hpp"
#include "rules/heuristic/rules.hpp"
#include "support/unicode.hpp"

namespace tovik::rules::heuristic {

namespace {

constexpr std::string_view kMessage =
    "Design-choice arguments precede the first procedure or runnable example.";
constexpr std::string_view kSuggestion =
    "Move the extended rationale to an ADR and link to it after the main steps.";

// Two decision paragraphs or more, together at least this many characters of sentence text.
constexpr std::size_t kMinParagraphs = 2;
constexpr std::size_t kMinCharacters = 160;

}  // namespace

void check_rationale_before_procedure(Context& context, const MainFlow& flow) {
  const md::Document& doc = context.doc();
  std::vector<std::uint32_t> decisions;
  std::size_t characters = 0;
  for (std::uint32_t b : flow.before) {
    if (!is_decision_paragraph(context, b)) continue;
    decisions.push_back(b);
    for (std::uint32_t s : doc.blocks[b].sentences()) {
      characters += unicode::count_code_points(context.texts().sentence(s));
    }
  }
  if (decisions.size() >= kMinParagraphs && characters >= kMinCharacters) {
    context.report("RAT001", kMessage, kSuggestion, doc.blocks[decisions.front()].span,
                   doc.blocks[flow.block].span);
  }
}

}  // namespace tovik::rules::heuristic
