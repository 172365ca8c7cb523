// The six normative rules: what each reports and its check over one sentence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "md/document.hpp"
#include "rules/normative/phrase_lists.hpp"
#include "rules/normative/sentence_text.hpp"

namespace tovik::rules::normative {

// What relative link destinations of the document are resolved against.
struct LinkBase {
  std::string root;                     // the workspace root, absolute
  std::optional<std::string> document;  // the document's workspace-relative path
  // Filled by `index_links`: the document's non-image links in order of their start, and the
  // furthest end among each prefix of that order, so that a sentence finds its links by search
  // instead of scanning every link of the document.
  bool indexed = false;
  std::vector<std::uint32_t> links_by_start;
  std::vector<std::uint32_t> prefix_end;
};

void index_links(LinkBase& base, const md::Document& doc);

// What a rule reports: the code, and the texts it stands beside.
struct RuleText {
  std::string_view code;
  std::string_view message;
  std::string_view suggestion;
};

extern const RuleText kCurrentValueSnapshot;      // STL001
extern const RuleText kCommitSnapshot;            // STL003
extern const RuleText kRepositoryRootPointer;     // PTR001
extern const RuleText kUnspecifiedSourcePointer;  // PTR003
extern const RuleText kDesignChoiceHeading;       // RAT002
extern const RuleText kRequesterConversation;     // VOX001

// Each check returns the source spans to report for one sentence.

// A current-state marker in prose with a value that can change, and no constraint or range.
std::optional<md::Span> current_value_snapshot(SentenceText& s, const PhraseList& stale_markers,
                                               const PhraseList& constraint_markers);
// Hexadecimal identifiers right after a commit context, other than the page's sample hashes.
std::vector<md::Span> commit_snapshots(SentenceText& s, const PhraseList& commit_contexts,
                                       const md::Document& doc);
// Links of a pointer sentence that lead to a repository root.
std::vector<md::Span> repository_root_pointers(SentenceText& s, const PhraseList& pointer_markers,
                                               const md::Document& doc, const LinkBase& base);
// A source pointer in a sentence that names no file, symbol or anchor.
std::optional<md::Span> unspecified_source_pointer(SentenceText& s, const PhraseList& source_pointers);
// A heading that opens with a design-choice phrase.
std::optional<md::Span> design_choice_heading(SentenceText& s, const md::Document& doc,
                                              const PhraseList& rationale_headings);
// The first conversation marker that its clause does not make a condition or requirement.
std::optional<md::Span> requester_conversation(SentenceText& s, const PhraseList& conversation_markers);

}  // namespace tovik::rules::normative
