// The shared state of one heuristic run.
#include "rules/heuristic/context.hpp"

#include "rules/lexicon.hpp"
#include "sections/heading.hpp"

namespace tovik::rules::heuristic {

// References to the document, enabled codes, settings and output are kept, so all four must
// outlive the Context. The filename is copied into a string. The text cache is built from the same
// document.
Context::Context(const md::Document& doc, std::string_view filename, const CodeSet& enabled,
                 const config::LintSettings& lint, RunnerOutput& out)
    : doc_(doc), filename_(filename), enabled_(enabled), lint_(lint), out_(out), texts_(doc) {
  // Each configured name is compared with the name of each of the three languages. A match sets
  // that language's flag; unknown names are ignored, and a repeated name sets the same flag again.
  // Each enumerator cast to size_t must stay below 3 to index the array.
  for (const std::string& name : lint.languages) {
    for (md::Language language : {md::Language::en, md::Language::zh, md::Language::ja}) {
      if (name == md::language_name(language)) languages_[static_cast<std::size_t>(language)] = true;
    }
  }
}

const sections::SectionAnnotation& Context::annotation(std::uint32_t section) {
  // On the first call, one empty slot is made per section. The index is not bounds-checked, so it
  // must be below the section count.
  if (annotations_.empty()) annotations_.resize(doc_.sections.size());
  std::optional<sections::SectionAnnotation>& entry = annotations_[section];
  // Each section is annotated at most once; later calls return the cached value.
  if (!entry) entry = sections::annotate_section(texts_, section);
  return *entry;
}

bool Context::troubleshooting(std::uint32_t section) {
  // Every section's heading is classified in one pass on the first call and cached for all later
  // calls.
  if (!troubleshooting_headings_) {
    // The heading text the annotator classifies: the section's unquoted headings, as read through
    // their masked views, joined with single spaces.
    std::vector<bool> headings(doc_.sections.size(), false);
    for (std::uint32_t s = 0; s < doc_.sections.size(); ++s) {
      if (!doc_.sections[s].heading) continue;
      std::string text;
      for (std::uint32_t b : doc_.sections[s].blocks) {
        // Only unquoted heading blocks count. Two headings "Known" and "issues" give the text
        // "Known issues".
        if (doc_.blocks[b].kind != md::BlockKind::heading || sections::is_quoted(doc_, b)) continue;
        if (!text.empty()) text += ' ';
        text += texts_.block(b);
      }
      headings[s] = sections::classify_heading(text) == sections::SectionType::troubleshooting;
    }
    troubleshooting_headings_ = std::move(headings);
  }
  // The cached heading test runs first and short-circuits, so a section is annotated only when its
  // heading classifies as troubleshooting. Both tests must agree.
  return (*troubleshooting_headings_)[section] &&
         annotation(section).section_type == sections::SectionType::troubleshooting;
}

const SentenceGate& Context::gate(std::uint32_t sentence) {
  // All sentences are scanned together on the first call. With no sentences nothing is built, and
  // no index is valid.
  if (gates_.empty() && !doc_.sentences.empty()) {
    gates_.reserve(doc_.sentences.size());
    for (const md::Sentence& s : doc_.sentences) gates_.push_back(scan_sentence(doc_, s));
  }
  return gates_[sentence];
}

const diagnostics::LineTable& Context::lines() {
  // The line table is built from the source once, then shared by every report.
  if (!lines_) lines_.emplace(doc_.source);
  return *lines_;
}

const std::vector<std::string_view>& Context::constraint_markers(md::Language language) {
  // Each language has its own cached slot, so the configured lexicon is read once per language.
  // The slot never moves, so the returned reference stays valid.
  auto& markers = constraint_markers_[static_cast<std::size_t>(language)];
  if (!markers) markers = lexicon_phrases(LexiconCategory::constraint_markers, language, lint_);
  return *markers;
}

void Context::report(std::string_view code, std::string_view message, std::string_view suggestion,
                     md::Span span, std::optional<md::Span> related) {
  const std::string_view text = doc_.source;
  const diagnostics::LineTable& table = lines();
  diagnostics::Diagnostic d =
      diagnostics::make_diagnostic(std::string(code), std::string(message), filename_, text, table,
                                   {span.start, span.end}, std::string(suggestion));
  if (related) {
    // Built here rather than by make_related so that the file's one line table serves it too.
    diagnostics::RelatedLocation r;
    r.filename = filename_;
    // The related range is normalised first, and both positions are looked up from the normalised
    // range.
    r.byte_range = diagnostics::normalize_range(text, {related->start, related->end});
    r.location = table.position_of(text, r.byte_range.start);
    r.end_location = table.position_of(text, r.byte_range.end);
    r.message = std::string(kMainFlowHere);
    d.related.push_back(std::move(r));
  }
  // Findings are appended in the order rules report them, with no merging of repeats.
  out_.diagnostics.push_back(std::move(d));
}

}  // namespace tovik::rules::heuristic
