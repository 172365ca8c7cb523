// VOX003: a page narrates how its deliverable was made: an implementation-process heading, or a
// first-person account of the work in the text.
#include <algorithm>
#include <utility>

#include "rules/heuristic/phrases.hpp"
#include "rules/heuristic/rules.hpp"

namespace tovik::rules::heuristic {

namespace {

constexpr std::string_view kMessage = "This text narrates how the deliverable was produced.";
constexpr std::string_view kSuggestion =
    "Describe the resulting behavior or procedure; move implementation history to an ADR, plan, or change "
    "record.";

// Heading phrases, chosen when the sentence belongs to a heading block.
constexpr std::string_view kHeadingsEn[] = {"implementation notes", "implementation approach",
                                            "what i changed",       "what we changed",
                                            "changes made",         "how i built",
                                            "how we built",         "my approach"};
constexpr std::string_view kHeadingsZh[] = {"实现过程",   "实现思路", "本次修改",
                                            "我做的修改", "修改说明", "制作过程"};
constexpr std::string_view kHeadingsJa[] = {"実装メモ", "実装方針", "今回の変更", "作成過程", "変更した内容"};

// Phrases looked for in body sentences, as a first-person account of the work.
constexpr std::string_view kFirstPersonEn[] = {"i have implemented", "i implemented",
                                               "i have added",       "i updated",
                                               "i created this",     "this page demonstrates"};
constexpr std::string_view kFirstPersonZh[] = {"我已经实现", "我已实现", "我添加了", "我修改了",
                                               "本页面展示了实现过程"};
constexpr std::string_view kFirstPersonJa[] = {"私は実装しました", "私が追加した",
                                               "このページを作成しました"};

// Selects the list by the sentence's language and by whether it is in a heading. A language
// outside the three cases falls through to the English first-person list, even for headings.
std::span<const std::string_view> phrases(md::Language language, bool heading) {
  switch (language) {
    case md::Language::en:
      return heading ? std::span<const std::string_view>(kHeadingsEn) : kFirstPersonEn;
    case md::Language::zh:
      return heading ? std::span<const std::string_view>(kHeadingsZh) : kFirstPersonZh;
    case md::Language::ja:
      return heading ? std::span<const std::string_view>(kHeadingsJa) : kFirstPersonJa;
  }
  return kFirstPersonEn;
}

// The text views blank quotations that stand on one line; a quotation broken by one soft line
// break is just as much a quotation: `The reply "I have implemented\nthe parser" was rejected.`
bool in_broken_quotation(std::string_view text, std::size_t start, std::size_t end) {
  // Opening and closing marks in pairs; the straight double quote both opens and closes.
  constexpr std::pair<std::string_view, std::string_view> kMarks[] = {
      {"\"", "\""}, {"“", "”"}, {"‘", "’"}, {"「", "」"}, {"『", "』"}};
  for (const auto& [open, close] : kMarks) {
    // Finds the last opening mark that begins at or before the match.
    const std::size_t opened = text.rfind(open, start);
    if (opened == std::string_view::npos) continue;
    // For pairs with distinct marks, a closing mark between that opening and the match means the
    // quotation ended before the match, so this pair does not enclose it. The test is skipped for
    // the straight quote, whose opening mark would match itself.
    if (open != close && text.substr(opened, start - opened).find(close) != std::string_view::npos) continue;
    // The closing mark must begin at or after the match's end.
    const std::size_t closed = text.find(close, end);
    if (closed == std::string_view::npos) continue;
    const std::string_view inside = text.substr(opened, closed - opened);
    // Exactly one newline between the marks counts as a quotation broken by one soft line break.
    // With none, the views have already blanked it; with two or more, it is not treated as a
    // quotation.
    if (std::count(inside.begin(), inside.end(), '\n') == 1) return true;
  }
  return false;
}

}  // namespace

// Headings are tested against the process-heading gate and the heading list; other sentences are
// tested against the first-person gate and the first-person list.
void check_production_narration(Context& context, SentenceTexts& sentence) {
  const bool heading = context.doc().blocks[sentence.sentence().block].kind == md::BlockKind::heading;
  // The gate test comes first, so sentences it rejects never build their plain views.
  if (!(heading ? sentence.gate().process_heading() : sentence.gate().first_person())) return;
  if (auto found = first_occurrence(sentence.plain_views(), phrases(sentence.sentence().language, heading))) {
    // Only the first occurrence is checked: if it sits in a broken quotation, the sentence gives
    // no finding, even when a later phrase stands outside any quotation.
    if (in_broken_quotation(sentence.plain_views()[found->view].text, found->start, found->end)) return;
    context.report("VOX003", kMessage, kSuggestion, occurrence_span(sentence.plain_views(), *found));
  }
}

}  // namespace tovik::rules::heuristic
