// MIX001: a procedure, reference or runbook page carries an extended design-rationale section.
#include "rules/heuristic/decision.hpp"
#include "rules/heuristic/rules.hpp"

namespace tovik::rules::heuristic {

namespace {

constexpr std::string_view kMessage =
    "An extended rationale section conflicts with this procedure or reference page.";
constexpr std::string_view kSuggestion =
    "Move the decision rationale to an ADR and keep a link beside the procedure or contract it explains.";

// A section with two paragraphs of its own is an argument rather than a pointer to one.
constexpr std::size_t kMinParagraphs = 2;

}  // namespace

void check_conflicting_section_role(Context& context, bool opaque) {
  const md::Document& doc = context.doc();
  for (std::uint32_t s = 0; s < doc.sections.size(); ++s) {
    const md::Section& section = doc.sections[s];
    if (!section.heading) continue;
    std::size_t paragraphs = 0;
    const bool decision_heading = is_decision_heading(*section.heading);
    bool decision = decision_heading;
    bool worked_example = false;
    for (std::uint32_t b : section.blocks) {
      if (doc.blocks[b].kind == md::BlockKind::code && !sections::is_quoted(doc, b)) worked_example = true;
      if (doc.blocks[b].kind != md::BlockKind::paragraph || sections::is_quoted(doc, b)) continue;
      ++paragraphs;
      decision = decision || is_decision_paragraph(context, b);
    }
    // "We chose `&self` here for the same reason ...": a section that walks through its own code
    // example explains the example's choices; only a heading makes it a rationale section.
    if (worked_example && !decision_heading) continue;
    // The annotations are read last: most pages never need them built.
    if (decision && paragraphs >= kMinParagraphs &&
        context.annotation(s).section_type == sections::SectionType::rationale) {
      context.report("MIX001", kMessage, kSuggestion, section.heading_span.value_or(section.span));
    }
  }
  // Content hidden in a component may hold more rationale.
  if (opaque) context.incomplete("MIX001");
}

}  // namespace tovik::rules::heuristic
