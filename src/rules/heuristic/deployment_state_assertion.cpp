// STL002: a long-lived page asserts that something is, or is not yet, deployed.
#include <algorithm>
#include <string>

#include "md/phrase.hpp"
#include "rules/heuristic/phrases.hpp"
#include "rules/heuristic/rules.hpp"
#include "support/unicode.hpp"

namespace tovik::rules::heuristic {

namespace {

constexpr std::string_view kMessage = "This sentence asserts a deployment state in a long-lived page.";
constexpr std::string_view kSuggestion =
    "Replace the state with the command or dashboard that checks it; keep dated results in a release record.";

// These phrases are matched against the sentence's plain views; for English a match alone is not
// yet enough to report, see the signal check below.
constexpr std::string_view kStatesEn[] = {"is deployed",
                                          "are deployed",
                                          "is currently deployed",
                                          "are currently deployed",
                                          "has been deployed",
                                          "have been deployed",
                                          "is live",
                                          "is running in production",
                                          "is not yet deployed",
                                          "has not been deployed",
                                          "not yet shipped"};
constexpr std::string_view kStatesZh[] = {"已部署",   "已经部署", "已上线",          "已经上线",
                                          "尚未部署", "尚未上线", "正在生产环境运行"};
constexpr std::string_view kStatesJa[] = {"デプロイ済み", "デプロイされています", "本番稼働中",
                                          "まだデプロイされていません", "リリース済み"};

// What turns an English deployment phrase into a statement about a release rather than a
// description of how a tool works.
constexpr std::string_view kSignalsEn[] = {"currently",
                                           "now",
                                           "already",
                                           "has been deployed",
                                           "have been deployed",
                                           "has not been deployed",
                                           "not yet",
                                           "is live",
                                           "in production",
                                           "to production"};

std::span<const std::string_view> states(md::Language language) {
  switch (language) {
    case md::Language::en:
      return kStatesEn;
    case md::Language::zh:
      return kStatesZh;
    case md::Language::ja:
      return kStatesJa;
  }
  return kStatesEn;
}

// "The variable is live across the await point": liveness of a value in a program, not a release.
bool is_liveness(std::string_view view, std::size_t start, std::size_t end) {
  // A holder word must come right before the phrase, or a scope word right after it; either alone
  // marks liveness.
  constexpr std::string_view kHolders[] = {"variable", "value",     "borrow", "reference", "register",
                                           "binding",  "lifetime",  "loan",   "temporary", "pointer",
                                           "local",    "variables", "values", "borrows",   "references"};
  constexpr std::string_view kScopes[] = {"across", "until", "during", "while", "whenever", "past"};
  // The previous word is found by skipping white space backwards, then ASCII letters. The next
  // word is found the same way forwards from the match end.
  std::size_t stop = start;
  while (stop > 0 && unicode::is_white_space(static_cast<unsigned char>(view[stop - 1]))) --stop;
  std::size_t begin = stop;
  while (begin > 0 && unicode::is_ascii_letter(static_cast<unsigned char>(view[begin - 1]))) --begin;
  const std::string before = unicode::ascii_lower(view.substr(begin, stop - begin));
  std::size_t from = end;
  while (from < view.size() && unicode::is_white_space(static_cast<unsigned char>(view[from]))) ++from;
  std::size_t to = from;
  while (to < view.size() && unicode::is_ascii_letter(static_cast<unsigned char>(view[to]))) ++to;
  const std::string after = unicode::ascii_lower(view.substr(from, to - from));
  // "The variable is live across the await" gives before "variable" and after "across", so it is
  // liveness. "The service is live." gives "service" and an empty word, so it is not.
  return std::find(std::begin(kHolders), std::end(kHolders), before) != std::end(kHolders) ||
         std::find(std::begin(kScopes), std::end(kScopes), after) != std::end(kScopes);
}

}  // namespace

void check_deployment_state_assertion(Context& context, SentenceTexts& sentence) {
  // The gate rejects sentences without a deployment anchor or CJK text before any search;
  // conditional sentences never report.
  if (!sentence.gate().deployment_state() || sentence.conditional()) return;
  const md::Language language = sentence.sentence().language;
  auto found = first_occurrence(sentence.plain_views(), states(language));
  if (!found) return;
  // Only English "is live" gets the liveness test, compared in lower case so that "Is Live" counts
  // too.
  if (language == md::Language::en) {
    const std::string_view view = sentence.plain_views()[found->view].text;
    const std::string_view phrase = view.substr(found->start, found->end - found->start);
    if (unicode::ascii_lower(phrase) == "is live" && is_liveness(view, found->start, found->end)) return;
  }
  // English needs a release signal in the sentence's code text. Some states are also signals: "has
  // been deployed" finds and signals at once. "Files are deployed to a branch" finds "are
  // deployed" with no signal and leaves STL002 incomplete. "It is currently deployed" has
  // "currently" and reports. Chinese and Japanese matches skip this check.
  if (language == md::Language::en && !md::contains_phrase(sentence.code_text(), kSignalsEn)) {
    // A bare passive ("Files are deployed to a branch.") may describe a mechanism.
    context.incomplete("STL002");
    return;
  }
  // The occurrence inside one view is mapped back to a span of the document.
  context.report("STL002", kMessage, kSuggestion, occurrence_span(sentence.plain_views(), *found));
}

}  // namespace tovik::rules::heuristic
