// VOX001: remnants of a conversation with the requester, and the clauses that exempt a marker.
#include "normative_fixture.hpp"

namespace tovik::rules::normative_test {
namespace {

// A sentence gets one finding, for its first marker outside an exempting clause. A comma or
// semicolon ends such a clause, and a code span starts a new stretch, so the marker after it is
// judged on its own.
TEST(NormativeVox001, FiresOnTheFirstMarkerNotExempt) {
  // Matching ignores letter case and accepts a typographic apostrophe. It reads through emphasis,
  // link brackets and quotation marks, and a closing marker followed by "!" is reported once.
  check_cases(
      {
          {"reply to a request", "⟦As you requested⟧, the rotation runs every Monday.\n", {"VOX001"}},
          {"closing, reported once", "Run it by hand. ⟦I hope this helps⟧!\n", {"VOX001"}},
          {"typographic apostrophe", "⟦Here’s the updated⟧ guide.\n", {"VOX001"}},
          {"letter case", "⟦The User Confirmed⟧ it.\n", {"VOX001"}},
          {"a separator ends the exempting clause",
           "After the review, ⟦the user confirmed⟧ the change.\n",
           {"VOX001"}},
          {"the exempt marker is passed over",
           "If the user confirmed it, fine; ⟦the user approved⟧ the rest.\n",
           {"VOX001"}},
          {"a code span starts a new stretch", "Before `deploy` ⟦the user approved⟧ it.\n", {"VOX001"}},
          {"link label", "[⟦As you requested⟧](notes.md), it runs daily.\n", {"VOX001"}},
          {"marker running into a link label",
           "⟦As you [requested⟧](notes.md), it runs daily.\n",
           {"VOX001"}},
          {"marker split by emphasis", "⟦The user **confirmed⟧** it.\n", {"VOX001"}},
          {"quotation marks do not hide it", "The reply \"⟦hope this helps⟧\" was removed.\n", {"VOX001"}},
          {"Chinese", "⟦根据你的要求⟧，已更新配置。\n", {"VOX001"}},
          {"Chinese report", "该变更⟦经用户授权⟧。\n", {"VOX001"}},
          {"Japanese", "⟦ご要望に応じて⟧設定を変更しました。\n", {"VOX001"}},
      },
      only("VOX001"));
}

// Some words turn the marker into a condition or a later step: "verify", "wait until" and "once",
// or in Chinese 未 or 请 before it. Others are 后 or 之后 after it, a clause word such as 确认 before it,
// or an attributive 的, and white space between them and the marker changes nothing.
TEST(NormativeVox001, ExemptClauses) {
  check_cases(
      {
          {"verify", "Verify that the user has authorized the export.\n", {}},
          {"wait until", "Wait until the user confirmed the plan.\n", {}},
          {"once", "Once the user approved it, deploy.\n", {}},
          {"pending before", "未经用户授权不得发布。\n", {}},
          {"pending after white space", "请 用户已确认。\n", {}},
          {"following step", "经用户确认后再部署。\n", {}},
          {"following step after white space", "经用户同意 之后再部署。\n", {}},
          {"Chinese clause word", "部署前需要确认用户已同意。\n", {}},
          {"attributive", "用户已同意的方案已归档。\n", {}},
      },
      only("VOX001"));
}

// Whole-word matching keeps confirmed_it and "users" quiet, and "hope these help" is no marker.
// Code spans, link destinations and fenced code hide markers, and an English marker in a Chinese
// sentence is not read.
TEST(NormativeVox001, NearMisses) {
  check_cases(
      {
          {"longer word", "Log the user confirmed_it flag.\n", {}},
          {"plural", "The users confirmed the change.\n", {}},
          {"code span", "Avoid `as you requested` in pages.\n", {}},
          {"link destination", "Read [the note](as-you-requested.md).\n", {}},
          {"fenced code", "```\nI hope this helps!\n```\n", {}},
          {"blank words around", "We hope these help.\n", {}},
          {"English marker in a Chinese sentence", "这个说明 as you requested 已更新完毕。\n", {}},
      },
      only("VOX001"));
}

// Conversation markers are per language. The zh entry leaves the English sentence quiet until the
// same phrase is added to en.
TEST(NormativeVox001, ConfiguredMarkers) {
  RunSetup setup = only("VOX001");
  setup.lint.lexicon["zh"].extend_conversation_markers = {"as discussed"};
  check_cases({{"other language's marker", "As discussed, we ship on Monday.\n", {}}}, setup);
  setup.lint.lexicon["en"].extend_conversation_markers = {"as discussed"};
  check_cases({{"own language's marker", "⟦As discussed⟧, we ship on Monday.\n", {"VOX001"}}}, setup);
}

}  // namespace
}  // namespace tovik::rules::normative_test
