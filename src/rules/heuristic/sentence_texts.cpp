// Lazily built sentence texts.
#include "rules/heuristic/sentence_texts.hpp"

#include "rules/heuristic/conditional.hpp"

namespace tovik::rules::heuristic {

// Puts one space between neighbouring views and none at the ends; no views give an empty string.
std::string joined_text(const std::vector<md::TextView>& views) {
  std::string text;
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (i > 0) text += ' ';
    text += views[i].text;
  }
  return text;
}

const std::vector<md::TextView>& SentenceTexts::plain_views() {
  // `false` asks for the views with inline code left out. They are built on the first call and
  // then kept, so the returned reference stays valid as long as this object does.
  if (!plain_views_) plain_views_ = md::masked_sentence_views(sentence_, false);
  return *plain_views_;
}

const std::string& SentenceTexts::plain_text() {
  // Builds the plain views first if no earlier call has done so.
  if (!plain_text_) plain_text_ = joined_text(plain_views());
  return *plain_text_;
}

const std::vector<md::TextView>& SentenceTexts::code_views() {
  if (!code_views_) code_views_ = md::masked_sentence_views(sentence_, true);
  return *code_views_;
}

const std::string& SentenceTexts::code_text() {
  if (!code_text_) code_text_ = joined_text(code_views());
  return *code_text_;
}

// Reads the plain text, so inline code never supplies the conditional word.
bool SentenceTexts::conditional() {
  if (!conditional_) conditional_ = has_conditional(plain_text());
  return *conditional_;
}

}  // namespace tovik::rules::heuristic
