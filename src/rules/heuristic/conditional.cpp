// The conditional words, English, Chinese and Japanese together.
#include "rules/heuristic/conditional.hpp"

#include "rules/heuristic/phrases.hpp"

namespace tovik::rules::heuristic {

namespace {

constexpr std::string_view kConditionals[] = {
    "if", "when", "unless", "once", "until", "after", "before", "whether", "verify", "check", "ensure",
    "confirm", "must", "should", "will", "would", "can be", "may be", "如果", "若", "当", "部署后", "部署前",
    "检查", "确认", "确保", "应当", "必须", "将", "可能", "是否", "場合", "とき", "なら", "確認", "必要",
    "してください", "予定", "かどうか",
    // Not in the word "when" as a whole word, yet the same condition.
    "whenever"};

// Longer words that hold a conditional word and mean something else: "current", "several",
// "quite", "appropriate", "of course", "in charge", "allocation", "applicable", "really",
// "as well as", "sometimes".
constexpr LongerWord kLongerWords[] = {{"当", "当前"},       {"若", "若干"},      {"当", "相当"},
                                       {"当", "适当"},       {"当", "当然"},      {"当", "担当"},
                                       {"当", "割り当て"},   {"当", "該当"},      {"当", "本当"},
                                       {"なら", "ならびに"}, {"とき", "ときどき"}};

}  // namespace

bool has_conditional(std::string_view text) {
  static const GuardedPhrases phrases(kConditionals, kLongerWords);
  return phrases.found_in(text);
}

}  // namespace tovik::rules::heuristic
