// EVD001: an evaluative claim (faster, best, recommended) with no measurement or source nearby.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "md/phrase.hpp"
#include "rules/heuristic/phrases.hpp"
#include "rules/heuristic/rules.hpp"
#include "sections/blocks.hpp"
#include "sections/section_text.hpp"
#include "support/regex.hpp"
#include "support/unicode.hpp"

namespace tovik::rules::heuristic {

namespace {

using md::BlockKind;

constexpr std::string_view kMessage = "This evaluative claim has no nearby measurement or source.";
constexpr std::string_view kSuggestion =
    "Link the source, or the dated record that holds the measurement, in this or an adjacent block, or "
    "replace "
    "the judgment with the specific behavior.";

constexpr std::string_view kClaimsEn[] = {
    "is faster",         "is the fastest", "is better",    "is the best",          "is superior",
    "is more efficient", "is recommended", "we recommend", "recommended approach", "best performance"};
constexpr std::string_view kClaimsZh[] = {"更快",   "性能更好", "最高效",  "最佳方案",
                                          "最好的", "推荐使用", "我们推荐"};
constexpr std::string_view kClaimsJa[] = {"より高速",   "最も高速",   "最適な方法",
                                          "最高の性能", "推奨します", "を推奨"};

constexpr std::string_view kRecommendations[] = {"recommend", "recommended", "推荐", "推奨"};
constexpr std::string_view kComparatives[] = {"faster",    "fastest", "better", "best",   "superior",
                                              "efficient", "更快",    "性能",   "最高效", "高速"};
// Besides the comparative words, what makes a recommendation a comparison of options. " over " is
// matched with its spaces.
constexpr std::string_view kChoiceWords[] = {"rather than", "优于"};
constexpr std::string_view kOver = " over ";
constexpr std::string_view kJustifications[] = {
    "because",     "since",         "so that", "to avoid", "to ensure", "consistency",
    "this avoids", "this prevents", "因为",    "为了",     "避免",      "一致性",
    "区分",        "一貫性",        "区別",    "ため",     "防ぐ"};
// Longer words that hold a justification word without giving a reason: "case-sensitive" and
// "anew".
constexpr LongerWord kLongerJustifications[] = {{"区分", "区分大小写"}, {"ため", "あらため"}};
constexpr std::string_view kBenchmarkWords[] = {"measured",    "benchmark",    "benchmarks",
                                                "measurement", "测试结果",     "基准测试",
                                                "实测",        "ベンチマーク", "測定結果"};

constexpr char32_t kAsideOpen[] = {U',', U'，', U'、', U'(', U'（'};
constexpr char32_t kAsideClose[] = {U',', U'，', U'、', U')', U'）'};

const regex::Regex& measurement_pattern() {
  static const regex::Regex pattern(
      R"((?i)\b[0-9]+(?:\.[0-9]+)?\s*(?:%|ms\b|seconds?\b|requests?/s\b|ops/s\b|mb/s\b|gb/s\b|倍|秒))");
  return pattern;
}

std::span<const std::string_view> claims(md::Language language) {
  switch (language) {
    case md::Language::en:
      return kClaimsEn;
    case md::Language::zh:
      return kClaimsZh;
    case md::Language::ja:
      return kClaimsJa;
  }
  return kClaimsEn;
}

template <std::size_t N>
bool is_one_of(char32_t c, const char32_t (&set)[N]) {
  return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

// A claim set off between commas or inside parentheses is an aside, not the sentence's point.
bool is_aside(std::string_view source, md::Span span) {
  std::size_t at = span.start;
  char32_t before = 0;
  while (at > 0) {
    unicode::Decoded d = unicode::decode_before(source, at);
    at -= d.length;
    if (!unicode::is_white_space(d.code_point)) {
      before = d.code_point;
      break;
    }
  }
  at = span.end;
  char32_t after = 0;
  while (at < source.size()) {
    unicode::Decoded d = unicode::decode(source, at);
    at += d.length;
    if (!unicode::is_white_space(d.code_point)) {
      after = d.code_point;
      break;
    }
  }
  return is_one_of(before, kAsideOpen) && is_one_of(after, kAsideClose);
}

// A sentence that ends with a question mark (closing brackets and quotes aside) asks; it claims
// nothing.
bool is_question(std::string_view text) {
  constexpr std::string_view kClosing[] = {")", "）", "]", "」", "』", "\"", "”", "’", "'"};
  bool stripped = true;
  while (stripped) {
    text = unicode::trim_end(text);
    stripped = false;
    for (std::string_view mark : kClosing) {
      if (text.ends_with(mark)) {
        text.remove_suffix(mark.size());
        stripped = true;
      }
    }
  }
  return text.ends_with("?") || text.ends_with("？");
}

bool compares_options(std::string_view plain) {
  return md::contains_phrase(plain, kComparatives) || md::contains_phrase(plain, kChoiceWords) ||
         unicode::ascii_lower(plain).find(kOver) != std::string::npos;
}

// The claim block and its neighbours among the section's blocks at the same nesting level
// (headings, comments, breaks and quoted blocks left out).
std::vector<std::uint32_t> evidence_window(const md::Document& doc, std::uint32_t claim) {
  const md::Block& block = doc.blocks[claim];
  std::vector<std::uint32_t> candidates;
  std::size_t position = 0;
  for (std::uint32_t b : doc.sections[block.section].blocks) {
    const md::Block& candidate = doc.blocks[b];
    if (candidate.parent != block.parent || sections::is_quoted(doc, b)) continue;
    if (candidate.kind == BlockKind::heading || candidate.kind == BlockKind::html_comment ||
        candidate.kind == BlockKind::thematic_break) {
      continue;
    }
    if (b == claim) position = candidates.size();
    candidates.push_back(b);
  }
  std::vector<std::uint32_t> window;
  if (position > 0) window.push_back(candidates[position - 1]);
  window.push_back(claim);
  if (position + 1 < candidates.size()) window.push_back(candidates[position + 1]);
  return window;
}

bool is_measured(const md::Sentence& sentence) {
  const std::string code = joined_text(md::masked_sentence_views(sentence, true));
  return measurement_pattern().is_match(code) || md::contains_phrase(code, kBenchmarkWords);
}

bool in_code(const md::Document& doc, const md::Block& block, std::uint64_t offset) {
  for (std::uint32_t s : block.sentences()) {
    for (const md::Fragment& f : doc.sentences[s].fragments) {
      if ((f.kind == md::FragmentKind::inline_code || f.kind == md::FragmentKind::link_destination) &&
          f.span.start <= offset && offset < f.span.end) {
        return true;
      }
    }
  }
  return false;
}

// A footnote reference (`[^label]`) in a prose block. The document keeps no record of footnote
// references, as they are not prose, so the block's source is read, code spans excepted; an
// undefined reference, which stays in the text, is found the same way.
bool has_footnote_reference(const md::Document& doc, std::uint32_t block) {
  const md::Block& b = doc.blocks[block];
  const std::string_view source =
      std::string_view(doc.source).substr(b.span.start, b.span.end - b.span.start);
  for (std::size_t at = source.find("[^"); at != std::string_view::npos; at = source.find("[^", at + 1)) {
    const std::size_t close = source.find_first_of("] \t\n", at + 2);
    if (close == std::string_view::npos || source[close] != ']' || close == at + 2) continue;
    if (!in_code(doc, b, b.span.start + at)) return true;
  }
  return false;
}

// A link (not an image) inside the block, or a prose block in it that holds a measurement, a
// benchmark word or a footnote reference.
bool holds_evidence(const md::Document& doc, std::uint32_t block) {
  const md::Span span = doc.blocks[block].span;
  for (const md::RawLink& link : doc.links) {
    if (!link.image && link.span.start >= span.start && link.span.end <= span.end) return true;
  }
  std::vector<std::uint32_t> pending{block};
  while (!pending.empty()) {
    std::uint32_t b = pending.back();
    pending.pop_back();
    if (sections::is_quoted(doc, b)) continue;
    const md::Block& nested = doc.blocks[b];
    for (std::uint32_t s : nested.sentences()) {
      if (is_measured(doc.sentences[s])) return true;
    }
    if (!nested.sentences().empty() && has_footnote_reference(doc, b)) return true;
    pending.insert(pending.end(), nested.children().begin(), nested.children().end());
  }
  return false;
}

// Whether `name` is how notes name a person: one or two words, each opening with a capital ASCII
// letter and made of letters and dots ("Morgan", "Robert B.", "Tim B"), and not a label such as
// "Note" or "Optional".
bool names_a_speaker(std::string_view name) {
  if (name.empty() || name.size() > 30) return false;
  std::size_t words = 0;
  for (std::size_t i = 0; i < name.size();) {
    while (i < name.size() && name[i] == ' ') ++i;
    if (i == name.size()) break;
    if (!unicode::is_ascii_letter(static_cast<unsigned char>(name[i])) ||
        name[i] != static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])))) {
      return false;
    }
    while (i < name.size() && name[i] != ' ') {
      if (!unicode::is_ascii_letter(static_cast<unsigned char>(name[i])) && name[i] != '.') return false;
      ++i;
    }
    ++words;
  }
  constexpr std::string_view kLabels[] = {"note",   "tip",      "warning",  "important",    "caution",
                                          "hint",   "example",  "summary",  "update",       "result",
                                          "answer", "question", "optional", "experimental", "deprecated",
                                          "beta",   "alpha",    "todo",     "recommended",  "required"};
  const std::string label = unicode::ascii_lower(name);
  return words >= 1 && words <= 2 &&
         std::find(std::begin(kLabels), std::end(kLabels), label) == std::end(kLabels);
}

// "Morgan: more people is better.", "[Ben] We knew ...", "(Adolfo) So being transparent is
// better.": notes that record what a named person said; the page reports the remark, it does not
// make the claim. Labels such as "Note:" are not speakers.
bool is_attributed(std::string_view plain) {
  plain = unicode::trim_start(plain);
  if (plain.starts_with('[') || plain.starts_with('(')) {
    const std::size_t close = plain.find(plain.front() == '[' ? ']' : ')');
    return close != std::string_view::npos && close + 1 < plain.size() && plain[close + 1] == ' ' &&
           names_a_speaker(plain.substr(1, close - 1));
  }
  const std::size_t colon = plain.find(':');
  return colon != std::string_view::npos && names_a_speaker(plain.substr(0, colon));
}

// A speaker named at the start of a paragraph or list item speaks for its later sentences too:
// "Robert B: but then there's a thousand comments. The KEP proposal is better."
bool opens_with_speaker(Context& context, std::uint32_t block) {
  const md::Block& b = context.doc().blocks[block];
  return !b.sentences().empty() && is_attributed(context.texts().sentence(b.sentences().front()));
}

// Claims whose words are an idiom, a purpose or an option description, or that give their reason
// in the same sentence: "better suited", "the best place to ask", "for the best performance",
// "nothing is better than", "level 1 is the fastest", "X is better here, because Y".
bool claims_nothing_to_measure(std::string_view plain, std::string_view view, std::size_t start,
                               std::size_t end) {
  const std::string before = unicode::ascii_lower(view.substr(0, start));
  const std::string claim = unicode::ascii_lower(view.substr(start, end - start));
  const std::string after = unicode::ascii_lower(view.substr(end));
  constexpr std::string_view kIdiomsAfterBetter[] = {" suited", " served", " off "};
  constexpr std::string_view kIdiomsAfterBest[] = {" place", " point", " person", " people", " contact"};
  if (claim == "is better") {
    for (std::string_view idiom : kIdiomsAfterBetter) {
      if (after.starts_with(idiom) || (idiom == " off " && after == " off")) return true;
    }
  }
  if (claim == "is the best") {
    for (std::string_view idiom : kIdiomsAfterBest) {
      if (after.starts_with(idiom)) return true;
    }
  }
  if (claim == "best performance" && (before.ends_with("for the ") || before.ends_with("with the ")))
    return true;
  if (before.ends_with("nothing ")) return true;
  // "level 1 is the fastest": the claim describes one setting of an option.
  std::string_view head = before;
  while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
  std::size_t digits = head.size();
  while (digits > 0 && unicode::is_ascii_digit(static_cast<unsigned char>(head[digits - 1]))) --digits;
  if (digits < head.size() && std::string_view(head.substr(0, digits)).ends_with("level ")) return true;
  // "Come up with a word that is better": a wish for something not yet named.
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < before.size();) {
    while (i < before.size() && unicode::is_white_space(static_cast<unsigned char>(before[i]))) ++i;
    std::size_t j = i;
    while (j < before.size() && !unicode::is_white_space(static_cast<unsigned char>(before[j]))) ++j;
    if (j > i) words.push_back(std::string_view(before).substr(i, j - i));
    i = j;
  }
  if (words.size() >= 3 && (words.back() == "that" || words.back() == "which")) {
    const std::string_view det = words[words.size() - 3];
    if (det == "a" || det == "an" || det == "any" || det == "some") return true;
  }
  // A reason that is itself a judgment ("because it is better") supports nothing.
  constexpr std::string_view kReasons[] = {"because", "since", "which is why", "so that"};
  for (std::string_view reason : kReasons) {
    for (const md::Span& at : md::find_phrase(after, reason)) {
      if (!md::contains_phrase(std::string_view(after).substr(at.end), kComparatives)) return true;
    }
  }
  // "For example, `storage.Interface` is better than ...": the comparison illustrates a rule stated
  // before it.
  constexpr std::string_view kExampleLeads[] = {"for example", "e.g."};
  if (md::begins_with_phrase(unicode::ascii_lower(unicode::trim_start(plain)), kExampleLeads)) return true;
  return is_attributed(plain);
}

}  // namespace

void check_unsupported_evaluation(Context& context, SentenceTexts& sentence) {
  const md::Document& doc = context.doc();
  const std::uint32_t claim_block = sentence.sentence().block;
  if (doc.blocks[claim_block].kind == BlockKind::heading || !sentence.gate().evaluation()) return;
  if (sentence.conditional()) return;
  const std::string& plain = sentence.plain_text();
  if (is_question(plain)) return;
  auto found = first_occurrence(sentence.plain_views(), claims(sentence.sentence().language));
  if (!found) return;
  const md::Span claim = occurrence_span(sentence.plain_views(), *found);
  if (is_aside(doc.source, claim)) return;
  if (claims_nothing_to_measure(plain, sentence.plain_views()[found->view].text, found->start, found->end))
    return;
  if (opens_with_speaker(context, claim_block)) return;

  const bool recommendation =
      md::contains_phrase(plain, kRecommendations) && !md::contains_phrase(plain, kComparatives);
  static const GuardedPhrases justifications(kJustifications, kLongerJustifications);
  if (recommendation && justifications.found_in(context.texts().block(claim_block))) return;

  const std::uint64_t claim_end = doc.blocks[claim_block].span.end;
  for (std::uint32_t b : evidence_window(doc, claim_block)) {
    if (recommendation && doc.blocks[b].span.start >= claim_end &&
        sections::is_instruction(context.texts(), b)) {
      return;
    }
    if (holds_evidence(doc, b)) return;
  }
  if (recommendation && !compares_options(plain)) {
    // A plain recommendation may rest on reasons the rule cannot see.
    context.incomplete("EVD001");
    return;
  }
  context.report("EVD001", kMessage, kSuggestion, claim);
}

}  // namespace tovik::rules::heuristic
