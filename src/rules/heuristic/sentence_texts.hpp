// The texts through which the sentence rules read one sentence, each made on first use: the
// quote-masked plain views (inline code left out) and their text joined with single spaces, the
// quote-masked code views (inline code included) and their joined text; and what every rule asks
// first: the sentence's gate and whether its plain text holds a conditional word.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "md/document.hpp"
#include "md/prose.hpp"
#include "rules/heuristic/gate.hpp"

namespace tovik::rules::heuristic {

class SentenceTexts {
 public:
  SentenceTexts(const md::Sentence& sentence, const SentenceGate& gate) : sentence_(sentence), gate_(gate) {}
  SentenceTexts(const md::Sentence&&, const SentenceGate&) = delete;

  const md::Sentence& sentence() const { return sentence_; }
  const SentenceGate& gate() const { return gate_; }
  bool conditional();
  const std::vector<md::TextView>& plain_views();
  const std::string& plain_text();
  const std::vector<md::TextView>& code_views();
  const std::string& code_text();

 private:
  const md::Sentence& sentence_;
  SentenceGate gate_;
  std::optional<bool> conditional_;
  std::optional<std::vector<md::TextView>> plain_views_;
  std::optional<std::string> plain_text_;
  std::optional<std::vector<md::TextView>> code_views_;
  std::optional<std::string> code_text_;
};

// The texts of views joined with single spaces.
std::string joined_text(const std::vector<md::TextView>& views);

}  // namespace tovik::rules::heuristic
