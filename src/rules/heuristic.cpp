// The heuristic runner: which sentences and pages the nine heuristic rules look at, and in what
// order they run.
#include "rules/heuristic/runner.hpp"

#include <optional>
#include <vector>

#include "md/phrase.hpp"
#include "rules/heuristic/context.hpp"
#include "rules/heuristic/main_flow.hpp"
#include "rules/heuristic/rules.hpp"
#include "rules/heuristic/sentence_texts.hpp"
#include "rules/runners.hpp"
#include "sections/section_text.hpp"
#include "support/unicode.hpp"

namespace tovik::rules {

namespace heuristic {

namespace {

// Per-sentence codes: run_heuristic_rules walks the sentences only when at least one of these is
// enabled.
constexpr std::string_view kSentenceCodes[] = {"STL002", "STL004", "VOX002", "VOX003", "EVD001"};
// MIX001 needs only the sections. The other three codes also appear in kFlowCodes because they
// need the main flow.
constexpr std::string_view kStructureCodes[] = {"MIX001", "RAT001", "ORD001", "ORD002"};
constexpr std::string_view kFlowCodes[] = {"RAT001", "ORD001", "ORD002"};

// Headings of sections that show sample output or conversations: nothing under them is the page's
// own statement.
constexpr std::string_view kExampleHeadings[] = {"example output",
                                                 "sample output",
                                                 "example usage",
                                                 "sample conversation",
                                                 "example conversation",
                                                 "示例输出",
                                                 "输出示例",
                                                 "示例对话",
                                                 "使用示例",
                                                 "出力例",
                                                 "会話例",
                                                 "使用例"};

// Returns at the first enabled code; an empty list gives false.
bool any_enabled(const Context& context, std::span<const std::string_view> codes) {
  for (std::string_view code : codes) {
    if (context.enabled(code)) return true;
  }
  return false;
}

// Whether a heading names a section of sample output or conversation. Every English example
// heading holds "example" or "sample"; an ASCII heading without either holds none of them.
bool is_example_heading(std::string_view heading) {
  // An ASCII heading skips phrase matching unless "example" or "sample" appears in any case. A
  // heading with any non-ASCII byte always goes to contains_phrase, because the Chinese and
  // Japanese headings hold neither word.
  bool ascii = true;
  for (char c : heading) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    const std::string lower = unicode::ascii_lower(heading);
    if (lower.find("example") == std::string::npos && lower.find("sample") == std::string::npos) return false;
  }
  return md::contains_phrase(heading, kExampleHeadings);
}

// For each section, whether it or a section above it has an example heading. Parents come before
// their children in the section list.
std::vector<bool> example_sections(const md::Document& doc) {
  std::vector<bool> example(doc.sections.size(), false);
  for (std::size_t i = 0; i < doc.sections.size(); ++i) {
    const md::Section& section = doc.sections[i];
    // A parent's index is below its child's, so example[*section.parent] is already final.
    // Example: an "Example output" section at 2 marks its child at 4. A section without a heading
    // is marked only through its parent.
    example[i] = (section.parent && example[*section.parent]) ||
                 (section.heading && is_example_heading(*section.heading));
  }
  return example;
}

void run_sentence_rules(Context& context) {
  const md::Document& doc = context.doc();
  const std::vector<bool> example = example_sections(doc);
  const bool stl002 = context.enabled("STL002"), stl004 = context.enabled("STL004"),
             vox002 = context.enabled("VOX002"), vox003 = context.enabled("VOX003"),
             evd001 = context.enabled("EVD001");
  // The quoted-or-example test is made again only when the block changes, so neighbouring
  // sentences of one block share one test.
  std::optional<std::uint32_t> block;
  bool skipped_block = false;
  for (std::uint32_t i = 0; i < doc.sentences.size(); ++i) {
    const md::Sentence& s = doc.sentences[i];
    if (s.block != block) {
      block = s.block;
      skipped_block = sections::is_quoted(doc, s.block) || example[doc.blocks[s.block].section];
    }
    // Sentences in quoted blocks or under example sections are skipped, and so are sentences whose
    // own language is not selected.
    if (skipped_block || !context.selected(s.language)) continue;
    // One SentenceTexts per sentence serves all five checks.
    SentenceTexts sentence(s, context.gate(i));
    if (stl002) check_deployment_state_assertion(context, sentence);
    if (stl004) check_unconstrained_version(context, sentence);
    if (vox002) check_excluded_scope_heading(context, sentence);
    if (vox003) check_production_narration(context, sentence);
    if (evd001) check_unsupported_evaluation(context, sentence);
  }
}

void run_structure_rules(Context& context) {
  // Computed once and passed only to MIX001.
  const bool opaque = has_opaque_container(context.doc());
  if (context.enabled("MIX001")) check_conflicting_section_role(context, opaque);
  if (!any_enabled(context, kFlowCodes)) return;
  std::optional<MainFlow> flow = find_main_flow(context);
  // Without a main flow, each enabled flow code is marked incomplete instead of passing silently;
  // MIX001 has already run.
  if (!flow) {
    for (std::string_view code : kFlowCodes) {
      if (context.enabled(code)) context.incomplete(code);
    }
    return;
  }
  if (context.enabled("RAT001")) check_rationale_before_procedure(context, *flow);
  if (context.enabled("ORD001")) check_long_preamble(context, *flow);
  if (context.enabled("ORD002")) check_exceptions_before_procedure(context, *flow);
}

}  // namespace

// Sentence rules filter by each sentence's language. Structure rules run only when the document's
// own language is selected.
RunnerOutput run_heuristic_rules(const md::Document& doc, std::string_view filename, const CodeSet& enabled,
                                 const config::LintSettings& lint) {
  RunnerOutput out;
  Context context(doc, filename, enabled, lint, out);
  if (any_enabled(context, kSentenceCodes)) run_sentence_rules(context);
  if (any_enabled(context, kStructureCodes) && context.selected(doc.language)) {
    run_structure_rules(context);
  }
  return out;
}

}  // namespace heuristic

RunnerOutput run_heuristic(const FileContext& context) {
  // A file with no config reads default settings; the object is static, so the reference stays
  // valid through the call.
  static const config::LintSettings defaults;
  const config::LintSettings& lint = context.file.config ? context.file.config->settings.lint : defaults;
  return heuristic::run_heuristic_rules(*context.file.document, context.file.display_path, context.enabled,
                                        lint);
}

}  // namespace tovik::rules
