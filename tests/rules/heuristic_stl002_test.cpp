// STL002: deployment-state assertions, the English signal, conditional words, and the sentences
// the rule never reads.
#include <gtest/gtest.h>

#include "heuristic_support.hpp"

namespace tovik::rules {
namespace {

using namespace heuristic_testing;

// incomplete defaults to false, so only the cases that expect STL002 to stay undecided set it.
struct Case {
  const char* name;
  std::string body;
  Found found;
  bool incomplete = false;
};

TEST(Stl002, Sentences) {
  // English needs a production signal unless the phrase carries one itself, as "has been
  // deployed", "is live" and "not yet" do; Chinese and Japanese phrases need none. A signal counts
  // inside a code span, but a conditional word there does not. Only the first matching phrase of a
  // sentence is reported.
  const Case cases[] = {
      {"passive with a production signal", "The service is deployed to production.", {"STL002 is deployed"}},
      {"currently", "The service is currently deployed.", {"STL002 is currently deployed"}},
      {"the phrase is its own signal", "The API has been deployed.", {"STL002 has been deployed"}},
      {"live", "The new site is live.", {"STL002 is live"}},
      {"not yet", "The fix is not yet deployed.", {"STL002 is not yet deployed"}},
      {"has not been deployed",
       "The refund worker has not been deployed yet.",
       {"STL002 has not been deployed"}},
      {"word split by emphasis", "The service is de*ployed* to production.", {"STL002 is de*ployed"}},
      {"case is folded", "The Service Is Deployed To Production.", {"STL002 Is Deployed"}},
      {"signal inside a code span", "The service is deployed `now`.", {"STL002 is deployed"}},
      {"the first phrase in the sentence wins",
       "The worker is deployed and billing is live.",
       {"STL002 is deployed"}},
      {"a heading is a sentence too", "## Billing is live", {"STL002 is live"}},
      {"table cell", "| service | state |\n|---|---|\n| billing | is live |", {"STL002 is live"}},
      {"chinese needs no signal", "已部署到生产环境。", {"STL002 已部署"}},
      {"chinese not yet", "退款服务尚未上线。", {"STL002 尚未上线"}},
      {"japanese", "課金サービスはデプロイ済みです。", {"STL002 デプロイ済み"}},
      // Near misses.
      {"bare passive is undecided", "Files are deployed to a branch.", {}, true},
      {"words between the verb and deployed", "Billing is now deployed.", {}},
      {"conditional whether", "Check whether the service is deployed.", {}},
      {"conditional once", "The service is deployed once the review passes.", {}},
      {"conditional if", "If the service is live, restart it.", {}},
      {"conditional can be", "The service is deployed to production and can be rolled back.", {}},
      {"conditional word inside a code span does not count",
       "The service is deployed to production `if`.",
       {"STL002 is deployed"}},
      {"conditional word is whole-word",
       "The service is deployed to production, iffy as that is.",
       {"STL002 is deployed"}},
      {"phrase in a code span", "The status `is deployed to production` appears.", {}},
      {"phrase in quotes", "The log prints \"the service is deployed to production\" at the end.", {}},
      {"phrase in a link destination", "Read [the status](https://example.com/is-live).", {}},
      {"chinese conditional", "如果已部署到生产环境，请重启。", {}},
      {"japanese conditional", "デプロイ済みかどうかを確認します。", {}},
      {"block quote", "> The service is deployed to production.", {}},
      {"footnote", "See the note.[^a]\n\n[^a]: The service is deployed to production.", {}},
      {"example section", "## Example output\n\nThe service is deployed to production.", {}},
      {"below an example section", "## Sample conversation\n\n### Turn one\n\nThe service is live.", {}},
      {"code block", "```text\nThe service is deployed to production.\n```", {}},
  };
  // Each body sits below an H1 title, so a "## " case is a section heading. An example heading in
  // the body opens a section that is not read, and that also covers its subsections.
  for (const Case& c : cases) {
    Checked r = check("# Billing\n\n" + c.body + "\n", "STL002");
    EXPECT_EQ(r.found(), c.found) << c.name;
    // Only the bare passive is left undecided. A conditional, an extra word such as "now" between
    // the verb and "deployed", quotes, code, a link destination, a block quote, a footnote, an
    // example section or a code block each give a decided no, not an undecided one.
    EXPECT_EQ(r.incomplete("STL002"), c.incomplete) << c.name;
  }
}

// `当` ("when") is a conditional word, but not inside `当前` ("current"), the usual opening of a
// Chinese current-state sentence; nor is `若` ("if") inside `若干` ("several").
TEST(Stl002, ShortConditionalWordsInsideLongerWords) {
  // The whole sentence is scanned for conditional words. A 当 inside 当前 or a 若 inside 若干 does not
  // exempt it, but a free 当 anywhere does, even after a guarded 当前, and 当然 does not count as 当.
  const Case cases[] = {
      {"current", "当前版本已部署到生产环境。", {"STL002 已部署"}},
      {"current twice, then when", "当前服务已上线，当前任务尚未上线。", {"STL002 已上线"}},
      {"several", "若干节点已上线。", {"STL002 已上线"}},
      {"when", "当服务已上线时，通知团队。", {}},
      {"when after current", "当前服务已上线，当任务失败时告警。", {}},
      {"if", "若已部署，请跳过此步骤。", {}},
      // "appropriate", "of course", "applicable", "really": still a plain statement of state.
      {"appropriate", "适当的服务已上线。", {"STL002 已上线"}},
      {"of course", "当然，服务已上线。", {"STL002 已上线"}},
      {"when after of course", "当然，当服务已上线时通知团队。", {}},
  };
  for (const Case& c : cases) {
    Checked r = check("# 服务\n\n" + c.body + "\n", "STL002");
    EXPECT_EQ(r.found(), c.found) << c.name;
  }
}

// The same for Japanese: `当` inside `該当` ("applicable") and `割り当て` ("allocation"), `なら`
// ("if") inside `ならびに` ("as well as"), `とき` ("when") inside `ときどき` ("sometimes").
TEST(Stl002, ShortJapaneseConditionalWordsInsideLongerWords) {
  // The longer Japanese words leave the sentence reported, while なら in 必要なら and とき in 起動したとき make
  // it conditional.
  const Case cases[] = {
      {"applicable", "該当サービスはデプロイ済みです。", {"STL002 デプロイ済み"}},
      {"allocation", "割り当てサービスはデプロイ済みです。", {"STL002 デプロイ済み"}},
      {"as well as", "APIならびにUIはデプロイ済みです。", {"STL002 デプロイ済み"}},
      {"sometimes", "ときどきサービスはデプロイ済みです。", {"STL002 デプロイ済み"}},
      {"if", "必要ならサービスはデプロイ済みです。", {}},
      {"when", "起動したときサービスはデプロイ済みです。", {}},
  };
  for (const Case& c : cases) {
    Checked r = check("# サービス\n\n" + c.body + "\n", "STL002");
    EXPECT_EQ(r.found(), c.found) << c.name;
  }
}

TEST(Stl002, SpanMapsThroughMarkup) {
  // Emphasis splits the text fragments; the range still covers the phrase in the source.
  Checked r = check("# Billing\n\nThe service *is deployed* to production.\n", "STL002");
  ASSERT_EQ(r.out.diagnostics.size(), 1u);
  EXPECT_EQ(r.found(), Found{"STL002 is deployed"});
  EXPECT_EQ(r.out.diagnostics[0].location.row, 3u);
  // Row and column are 1-based. Row 3 is the sentence after the title and the blank line. Column
  // 14 is the "i" of "is": "The service " takes 12 characters and the asterisk is 13, so the range
  // starts inside the emphasis, not at its marker.
  EXPECT_EQ(r.out.diagnostics[0].location.column, 14u);
  // The message and suggestion are compared verbatim, so any change to the rule's wording must be
  // made here too.
  EXPECT_EQ(r.out.diagnostics[0].message, "This sentence asserts a deployment state in a long-lived page.");
  EXPECT_EQ(r.out.diagnostics[0].suggestion,
            "Replace the state with the command or dashboard that checks it; keep dated results in a release "
            "record.");
}

TEST(Stl002, KindsAndLanguages) {
  const std::string text =
      "# Billing\n\nThe service is deployed to production.\n\n已部署到生产环境。\n\nFiles are "
      "deployed to a branch.\n";
  for (auto kind :
       {config::DocumentKind::readme, config::DocumentKind::howto, config::DocumentKind::reference,
        config::DocumentKind::runbook, config::DocumentKind::agents}) {
    // Each of these five kinds reports the English and the Chinese sentence, two findings, while
    // the bare passive adds none.
    EXPECT_EQ(check(text, "STL002", kind).found().size(), 2u) << config::kind_name(kind);
  }
  // Dated records are out of scope: nothing reported, nothing left undecided.
  for (auto kind : {config::DocumentKind::adr, config::DocumentKind::plan, config::DocumentKind::changelog}) {
    Checked r = check(text, "STL002", kind);
    EXPECT_TRUE(r.found().empty()) << config::kind_name(kind);
    EXPECT_FALSE(r.incomplete("STL002")) << config::kind_name(kind);
  }
  // English only keeps the English finding. Chinese only keeps the Chinese one, and because the
  // English bare passive is no longer read, STL002 is not left undecided.
  EXPECT_EQ(check(text, "STL002", config::DocumentKind::howto, "languages = [\"en\"]\n").found(),
            (Found{"STL002 is deployed"}));
  Checked zh_only = check(text, "STL002", config::DocumentKind::howto, "languages = [\"zh\"]\n");
  EXPECT_EQ(zh_only.found(), Found{"STL002 已部署"});
  EXPECT_FALSE(zh_only.incomplete("STL002"));
}

TEST(Stl002, DeclaredLanguageDecidesTheLists) {
  // Declared Chinese: the English phrase list is not consulted.
  Checked r = check("---\nlang: zh\n---\n\n# Billing\n\nThe service is deployed to production.\n", "STL002");
  EXPECT_TRUE(r.found().empty());
}

TEST(Stl002, LivenessAndWhenever) {
  // "is live" is reported for a site but not when the sentence gives the span of a variable or a
  // borrow. "Whenever" works like "if", and dropping it brings the finding back.
  const Case cases[] = {
      {"liveness of a variable", "The variable is live across the await point.", {}},
      {"liveness by its scope", "A borrow is live until its last use.", {}},
      {"site is live", "The new site is live.", {"STL002 is live"}},
      {"whenever is a condition",
       "Whenever the service is deployed to production, the cache is cleared.",
       {}},
      {"same state without the condition",
       "The service is deployed to production, and the cache is cleared.",
       {"STL002 is deployed"}},
  };
  for (const Case& c : cases) {
    Checked r = check("# Billing\n\n" + c.body + "\n", "STL002");
    EXPECT_EQ(r.found(), c.found) << c.name;
    EXPECT_EQ(r.incomplete("STL002"), c.incomplete) << c.name;
  }
}

}  // namespace
}  // namespace tovik::rules
