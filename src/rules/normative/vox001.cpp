// VOX001: leftovers of a conversation with whoever asked for the page: replies to a request,
// closing pleasantries, and reports of what "the user" confirmed or approved.
#include <algorithm>

#include "md/phrase.hpp"
#include "rules/normative/rules.hpp"
#include "support/unicode.hpp"

namespace tovik::rules::normative {

const RuleText kRequesterConversation{"VOX001",
                                      "This phrase refers to the requester of an earlier conversation.",
                                      "State the document's instructions or facts directly for its readers."};

namespace {

// A marker right after one of these is negated or pending (未经用户授权, 需经用户确认).
constexpr std::u32string_view kPendingBefore = U"未需须应不待等请若当";
// Characters that end a clause.
constexpr std::u32string_view kClauseSeparators = U"!,.:;?！，：；？、。";
// Clause words that make a marker a condition or a requirement.
constexpr std::string_view kChineseConditions[] = {"如果", "一旦", "只有", "除非", "确认", "确保", "检查",
                                                   "验证", "核实", "必须", "需要", "要求", "是否", "判断"};
constexpr std::string_view kConditionWords[] = {
    "if",     "once",    "when",    "sure",    "must",     "need",     "only",    "wait",
    "after",  "until",   "check",   "needs",   "unless",   "before",   "verify",  "ensure",
    "should", "whether", "confirm", "require", "whenever", "requires", "required"};
// A marker followed by one of these describes a later step (经用户确认后, 用户已同意的).
constexpr std::string_view kFollowingStep[] = {"的", "后", "之后", "以后", "时"};

bool contains(std::u32string_view set, char32_t c) {
  return set.find(c) != std::u32string_view::npos;
}

// The part of `prefix` after its last clause separator.
std::string_view clause_of(std::string_view prefix) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < prefix.size();) {
    unicode::Decoded d = unicode::decode(prefix, i);
    i += d.length;
    if (contains(kClauseSeparators, d.code_point)) start = i;
  }
  return prefix.substr(start);
}

bool has_condition_word(std::string_view clause) {
  for (std::size_t i = 0; i < clause.size();) {
    unicode::Decoded d = unicode::decode(clause, i);
    if (!unicode::is_alphanumeric(d.code_point)) {
      i += d.length;
      continue;
    }
    std::size_t end = i;
    while (end < clause.size()) {
      unicode::Decoded next = unicode::decode(clause, end);
      if (!unicode::is_alphanumeric(next.code_point)) break;
      end += next.length;
    }
    const std::string word = unicode::ascii_lower(clause.substr(i, end - i));
    if (std::find(std::begin(kConditionWords), std::end(kConditionWords), word) !=
        std::end(kConditionWords)) {
      return true;
    }
    i = end;
  }
  return false;
}

bool is_exempt(std::string_view prefix, std::string_view suffix) {
  const std::string_view before = unicode::trim_end(prefix);
  if (before.size() > 2 &&
      contains(kPendingBefore, unicode::decode_before(before, before.size()).code_point)) {
    return true;
  }
  const std::string_view clause = clause_of(prefix);
  for (std::string_view word : kChineseConditions) {
    if (clause.find(word) != std::string_view::npos) return true;
  }
  if (has_condition_word(clause)) return true;
  const std::string_view after = unicode::trim_start(suffix);
  return std::any_of(std::begin(kFollowingStep), std::end(kFollowingStep),
                     [&](std::string_view step) { return after.starts_with(step); });
}

}  // namespace

std::optional<md::Span> requester_conversation(SentenceText& s, const PhraseList& conversation_markers) {
  if (!s.may_contain(conversation_markers)) return std::nullopt;
  for (const md::TextView& view : s.plain()) {
    const std::string_view text = view.text;
    if (!md::contains_phrase(text, conversation_markers.phrases)) continue;
    std::vector<md::Span> occurrences;
    for (std::string_view marker : conversation_markers.phrases) {
      for (const md::Span& found : md::find_phrase(text, marker)) occurrences.push_back(found);
    }
    // Left to right; of two markers at one place the earlier one in the list.
    std::stable_sort(occurrences.begin(), occurrences.end(),
                     [](const md::Span& a, const md::Span& b) { return a.start < b.start; });
    for (const md::Span& o : occurrences) {
      if (!is_exempt(text.substr(0, o.start), text.substr(o.end))) return md::view_span(view, o.start, o.end);
    }
  }
  return std::nullopt;
}

}  // namespace tovik::rules::normative
