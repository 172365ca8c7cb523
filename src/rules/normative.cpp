// The normative runner: STL001, STL003, PTR001, PTR003, RAT002 and VOX001 over the sentences of
// one document, in that order, each only when enabled for the file.
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "paths/paths.hpp"
#include "rules/normative/rules.hpp"
#include "rules/runners.hpp"

namespace tovik::rules {

namespace {

using normative::RuleText;

// Turns the rules' spans into diagnostics of one file; the line table is built on the first one.
class Reporter {
 public:
  // Holds a reference to the file, so a Reporter must not outlive the RunFile it was built from.
  explicit Reporter(const RunFile& file) : file_(file) {}

  // Of several findings of one code on one span only the first is kept.
  void report(const RuleText& rule, md::Span span) {
    // Duplicates are keyed by code and span together. Two codes on one span are both reported,
    // while the same code on the same span yields only one diagnostic. The search is linear over
    // every earlier finding.
    const std::pair<std::string_view, md::Span> key{rule.code, span};
    if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) return;
    reported_.push_back(key);
    const std::string_view source = file_.document->source;
    if (!lines_) lines_.emplace(source);
    diagnostics_.push_back(diagnostics::make_diagnostic(
        std::string(rule.code), std::string(rule.message), std::string(file_.display_path), source, *lines_,
        {span.start, span.end}, std::string(rule.suggestion)));
  }

  // Moves the diagnostics out; call it once, after every report.
  std::vector<diagnostics::Diagnostic> take() { return std::move(diagnostics_); }

 private:
  const RunFile& file_;
  std::optional<diagnostics::LineTable> lines_;
  std::vector<std::pair<std::string_view, md::Span>> reported_;
  std::vector<diagnostics::Diagnostic> diagnostics_;
};

// Holds one flag per md::Language, indexed by its numeric value. A language is selected when its
// name appears in lint.languages, so an empty list selects none and every sentence is skipped.
std::array<bool, 3> selected_languages(const config::LintSettings& lint) {
  std::array<bool, 3> selected{};
  for (md::Language language : {md::Language::en, md::Language::zh, md::Language::ja}) {
    selected[static_cast<std::size_t>(language)] =
        std::find(lint.languages.begin(), lint.languages.end(), md::language_name(language)) !=
        lint.languages.end();
  }
  return selected;
}

}  // namespace

RunnerOutput run_normative(const FileContext& context) {
  using namespace normative;
  RunnerOutput out;
  // Files without a configuration read default-constructed settings, built once and shared across
  // calls.
  static const config::LintSettings defaults;
  const config::LintSettings& lint = context.file.config ? context.file.config->settings.lint : defaults;
  const md::Document& doc = *context.file.document;
  const bool stl001 = context.enabled_code("STL001"), stl003 = context.enabled_code("STL003"),
             ptr001 = context.enabled_code("PTR001"), ptr003 = context.enabled_code("PTR003"),
             rat002 = context.enabled_code("RAT002"), vox001 = context.enabled_code("VOX001");
  // With all six codes disabled, the runner returns before it builds phrase lists or indexes
  // links.
  if (!(stl001 || stl003 || ptr001 || ptr003 || rat002 || vox001)) return out;

  const std::array<bool, 3> selected = selected_languages(lint);
  PhraseLists phrases(lint);
  LinkBase base;
  // Links are indexed only when PTR001 is on, since only that rule receives base. base.document is
  // the file's path relative to the input root, when relative_to yields one.
  if (ptr001) {
    base.root = context.input.root;
    base.document = paths::relative_to(context.file.path, context.input.root);
    normative::index_links(base, doc);
  }
  Reporter reporter(context.file);

  for (const md::Sentence& sentence : doc.sentences) {
    const md::Language language = sentence.language;
    // A sentence in an unselected language is skipped by every rule.
    if (!selected[static_cast<std::size_t>(language)]) continue;
    SentenceText text(sentence);
    // Picks the category's phrase list for this sentence's language, so each sentence is matched
    // against phrases of its own language.
    auto list = [&](LexiconCategory category) -> const PhraseList& {
      return phrases.get(category, language);
    };
    // The rules run in a fixed order for each sentence, which sets the order of diagnostics within
    // a sentence. STL003, PTR001 and RAT002 also read the whole document.
    if (stl001) {
      if (auto span = current_value_snapshot(text, list(LexiconCategory::stale_markers),
                                             list(LexiconCategory::constraint_markers))) {
        reporter.report(kCurrentValueSnapshot, *span);
      }
    }
    if (stl003) {
      for (md::Span span : commit_snapshots(text, list(LexiconCategory::commit_contexts), doc)) {
        reporter.report(kCommitSnapshot, span);
      }
    }
    if (ptr001) {
      for (md::Span span :
           repository_root_pointers(text, list(LexiconCategory::pointer_markers), doc, base)) {
        reporter.report(kRepositoryRootPointer, span);
      }
    }
    if (ptr003) {
      if (auto span = unspecified_source_pointer(text, list(LexiconCategory::source_pointers))) {
        reporter.report(kUnspecifiedSourcePointer, *span);
      }
    }
    if (rat002) {
      if (auto span = design_choice_heading(text, doc, list(LexiconCategory::rationale_headings))) {
        reporter.report(kDesignChoiceHeading, *span);
      }
    }
    if (vox001) {
      if (auto span = requester_conversation(text, list(LexiconCategory::conversation_markers))) {
        reporter.report(kRequesterConversation, *span);
      }
    }
  }
  // Only diagnostics are set, so this runner never marks a rule incomplete.
  out.diagnostics = reporter.take();
  return out;
}

}  // namespace tovik::rules
