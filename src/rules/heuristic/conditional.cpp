// The conditional words, English, Chinese and Japanese together.
#include "rules/heuristic/conditional.hpp"

#include "rules/heuristic/phrases.hpp"

namespace tovik::rules::heuristic {

namespace {

constexpr std::string_view kConditionals[] = {
    "if",     "when",    "unless", "once",   "until", "after", "before",       "whether", "verify",  "check",
    "ensure", "confirm", "must",   "should", "will",  "would", "can be",       "may be",  "如果",    "若",
    "当",     "部署后",  "部署前", "检查",   "确认",  "确保",  "应当",         "必须",    "将",      "可能",
    "是否",   "場合",    "とき",   "なら",   "確認",  "必要",  "してください", "予定",    "かどうか"};

// Longer words that hold a conditional word and mean something else.
constexpr LongerWord kLongerWords[] = {{"当", "当前"}, {"若", "若干"}};

}  // namespace

bool has_conditional(std::string_view text) {
  static const GuardedPhrases phrases(kConditionals, kLongerWords);
  return phrases.found_in(text);
}

}  // namespace tovik::rules::heuristic
