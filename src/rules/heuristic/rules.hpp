// The nine heuristic rules. The sentence rules look at one sentence that the runner has already
// let through (selected language, outside quotes, footnotes and example sections); the structure
// rules look at the whole page through its section annotations and main flow.
#pragma once

#include "rules/heuristic/context.hpp"
#include "rules/heuristic/main_flow.hpp"
#include "rules/heuristic/sentence_texts.hpp"

namespace tovik::rules::heuristic {

void check_deployment_state_assertion(Context& context, SentenceTexts& sentence);  // STL002
void check_unconstrained_version(Context& context, SentenceTexts& sentence);       // STL004
void check_excluded_scope_heading(Context& context, SentenceTexts& sentence);      // VOX002
void check_production_narration(Context& context, SentenceTexts& sentence);        // VOX003
void check_unsupported_evaluation(Context& context, SentenceTexts& sentence);      // EVD001

// `opaque`: the page holds an HTML block that may hide content.
void check_conflicting_section_role(Context& context, bool opaque);              // MIX001
void check_rationale_before_procedure(Context& context, const MainFlow& flow);   // RAT001
void check_long_preamble(Context& context, const MainFlow& flow);                // ORD001
void check_exceptions_before_procedure(Context& context, const MainFlow& flow);  // ORD002

}  // namespace tovik::rules::heuristic
