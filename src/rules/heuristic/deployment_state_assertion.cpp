// STL002: a long-lived page asserts that something is, or is not yet, deployed.
#include "md/phrase.hpp"
#include "rules/heuristic/phrases.hpp"
#include "rules/heuristic/rules.hpp"

namespace tovik::rules::heuristic {

namespace {

constexpr std::string_view kMessage = "This sentence asserts a deployment state in a long-lived page.";
constexpr std::string_view kSuggestion =
    "Replace the state with the command or dashboard that checks it; keep dated results in a release record.";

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

}  // namespace

void check_deployment_state_assertion(Context& context, SentenceTexts& sentence) {
  if (!sentence.gate().deployment_state() || sentence.conditional()) return;
  const md::Language language = sentence.sentence().language;
  auto found = first_occurrence(sentence.plain_views(), states(language));
  if (!found) return;
  if (language == md::Language::en && !md::contains_phrase(sentence.code_text(), kSignalsEn)) {
    // A bare passive ("Files are deployed to a branch.") may describe a mechanism.
    context.incomplete("STL002");
    return;
  }
  context.report("STL002", kMessage, kSuggestion, occurrence_span(sentence.plain_views(), *found));
}

}  // namespace tovik::rules::heuristic
