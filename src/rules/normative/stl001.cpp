// STL001: a current-state marker paired with a value that changes (a version, hash, image tag or
// count), in a sentence that states no requirement or range.
#include <algorithm>
#include <span>
#include <string>

#include "md/phrase.hpp"
#include "rules/normative/rules.hpp"
#include "support/regex.hpp"
#include "support/unicode.hpp"

namespace tovik::rules::normative {

const RuleText kCurrentValueSnapshot{
    "STL001", "This sentence pairs a current-state marker with a value that can change.",
    "Link to the source that owns the value, or state a lasting requirement with its constraint."};

namespace {

const regex::Regex& range_pattern() {
  static const regex::Regex pattern(R"((?:>=|<=|≥|≤|\d(?:\.\d+)*\+))");
  return pattern;
}

// A dotted version, a hexadecimal string, an image reference with its tag, or a whole number.
const regex::Regex& value_pattern() {
  static const regex::Regex pattern(
      R"((?i)(?:v?[0-9]+(?:\.[0-9]+)+(?:[-+][a-z0-9.-]+)?|[a-f0-9]{7,40}|[a-z][a-z0-9_.-]*(?:/[a-z0-9_.-]+)*:[a-z0-9_.-]+|[0-9]+))");
  return pattern;
}

// "End 3 minutes before the next session at the latest": a deadline, that is a bound, not the
// current state. "1.6 and later" is the range `1.6+` written in words. These idioms stop the check
// like the configured constraint markers.
constexpr std::string_view kBoundIdioms[] = {"at the latest", "and later",   "and newer", "and above",
                                             "and higher",    "and earlier", "and older", "or older",
                                             "or earlier",    "or above",    "or higher"};

// A value that follows one of these in the sentence is an example of a form, not the state.
constexpr std::string_view kExampleLeads[] = {"e.g.", "for example", "for instance", "such as"};

// Words whose number is a name or a label: `RFC 1242`, `Section 6.3`, `step 3`, `Tier 1`.
constexpr std::string_view kLabelWords[] = {"adr",     "appendix", "article", "chapter", "edition", "figure",
                                            "issue",   "item",     "kep",     "listing", "note",    "option",
                                            "part",    "pep",      "phase",   "pr",      "rfc",     "rule",
                                            "section", "stage",    "step",    "table",   "ticket",  "tier"};

constexpr std::string_view kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december",
                                        "jan",     "feb",      "mar",       "apr",     "jun",      "jul",
                                        "aug",     "sep",      "sept",      "oct",     "nov",      "dec"};

// Image tags that follow a channel rather than pin a build: `kubemark:latest` names the same tag
// tomorrow.
constexpr std::string_view kFloatingTags[] = {"latest", "stable", "nightly", "edge", "main", "master"};

bool is_ascii_word_byte(char c) {
  return c == '_' || unicode::is_ascii_alphanumeric(static_cast<unsigned char>(c));
}

// "(1) Alpha, (2) Beta": a number in parentheses of its own labels a list item; it counts nothing.
bool is_enumerator(std::string_view text, const regex::Match& m) {
  return m.start > 0 && m.end < text.size() && text[m.start - 1] == '(' && text[m.end] == ')' &&
         std::all_of(text.begin() + m.start, text.begin() + m.end,
                     [](char c) { return unicode::is_ascii_digit(static_cast<unsigned char>(c)); });
}

bool is_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return unicode::is_ascii_digit(static_cast<unsigned char>(c));
  });
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The word that ends right before `end` (white space between), lowercased; empty when none.
std::string word_before(std::string_view text, std::size_t end) {
  if (end == 0 || !is_blank(text[end - 1])) return {};
  std::size_t stop = end - 1;
  while (stop > 0 && is_blank(text[stop - 1])) --stop;
  std::size_t start = stop;
  while (start > 0 && unicode::is_ascii_alphanumeric(static_cast<unsigned char>(text[start - 1]))) --start;
  return unicode::ascii_lower(text.substr(start, stop - start));
}

bool listed(std::string_view word, std::span<const std::string_view> list) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// A number that names something rather than measures it: an issue or pull request (`#12235`,
// `cargo#12235`), a label (`RFC 1242`, `option 2`, `Section 6.3`), a name form (`UTF-8`, `N-2`,
// `16-bit`), an edition (`Rust 2021`) or the year of a date (`May 2017`).
bool names_something(std::string_view text, const regex::Match& m) {
  const std::string_view value = text.substr(m.start, m.end - m.start);
  if (m.start > 0 && text[m.start - 1] == '#') return true;
  if (m.start > 1 && text[m.start - 1] == '-' &&
      unicode::is_ascii_letter(static_cast<unsigned char>(text[m.start - 2]))) {
    return true;
  }
  const std::string after = unicode::ascii_lower(text.substr(m.end, 6));
  if (is_digits(value) && (after.starts_with("-bit") || after.starts_with("-byte"))) return true;
  const std::string word = word_before(text, m.start);
  if (listed(word, kLabelWords)) return true;
  if (word == "request" && word_before(text, text.rfind("request", m.start)) == "pull") return true;
  const bool year =
      value.size() == 4 && is_digits(value) && (value.starts_with("19") || value.starts_with("20"));
  if (year && word == "rust") return true;
  if (year && listed(word, kMonths)) return true;
  if (year && word == "of" && listed(word_before(text, text.rfind("of", m.start)), kMonths)) return true;
  return false;
}

bool is_floating_tag(std::string_view value) {
  const std::size_t colon = value.rfind(':');
  return colon != std::string_view::npos &&
         listed(unicode::ascii_lower(value.substr(colon + 1)), kFloatingTags);
}

// "compatible with version 0.10.1": a bound of an interface, not the state of the day.
bool follows_compatibility(std::string_view text, std::size_t start) {
  constexpr std::size_t kReach = 40;  // "compatible with version" and the white space around it
  const std::size_t from = start > kReach ? start - kReach : 0;
  std::string before = unicode::ascii_lower(text.substr(from, start - from));
  while (!before.empty() && is_blank(before.back())) before.pop_back();
  if (before.ends_with("version")) before.resize(before.size() - 7);
  while (!before.empty() && is_blank(before.back())) before.pop_back();
  for (char& c : before) {
    if (is_blank(c)) c = ' ';
  }
  return before.ends_with("compatible with");
}

// Markers that describe what the program sees when it runs, not the day the page was written:
// "the currently logged-in user", "the 5 latest entries", "在当前目录中", "現在のディレクトリ".
bool describes_run_time(std::string_view text, std::string_view marker, const md::Span& at) {
  const std::string folded = unicode::ascii_lower(marker);
  const std::string_view after = text.substr(at.end);
  if (folded == "currently") {
    const std::string word = word_before(text, at.start);
    return word == "the" || word == "a" || word == "an" || word == "any" || word == "all" || word == "each";
  }
  if (folded == "latest") {
    if (is_digits(word_before(text, at.start))) return true;
    std::size_t i = 0;
    while (i < after.size() && is_blank(after[i])) ++i;
    std::size_t j = i;
    while (j < after.size() && unicode::is_ascii_digit(static_cast<unsigned char>(after[j]))) ++j;
    return i > 0 && j > i && (j == after.size() || is_blank(after[j]));
  }
  static constexpr std::string_view kZhRunTime[] = {"目录", "工作目录", "用户", "路径", "分支", "窗口",
                                                    "会话", "进程",     "文件", "页面", "时间", "上下文"};
  static constexpr std::string_view kJaRunTime[] = {
      "のディレクトリ", "の作業ディレクトリ", "のユーザー", "のブランチ", "のファイル", "時刻", "の時刻",
      "のページ"};
  if (marker == "当前") {
    return std::any_of(std::begin(kZhRunTime), std::end(kZhRunTime),
                       [&](std::string_view w) { return after.starts_with(w); });
  }
  if (marker == "現在") {
    return std::any_of(std::begin(kJaRunTime), std::end(kJaRunTime),
                       [&](std::string_view w) { return after.starts_with(w); });
  }
  return false;
}

// Whether a view holds a marker of the document's time: one that is not about run time.
bool has_stale_marker(std::string_view text, const PhraseList& stale_markers) {
  for (std::string_view phrase : stale_markers.phrases) {
    const std::string_view trimmed = unicode::trim(phrase);
    for (const md::Span& at : md::find_phrase(text, phrase)) {
      if (!describes_run_time(text, trimmed, at)) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<md::Span> current_value_snapshot(SentenceText& s, const PhraseList& stale_markers,
                                               const PhraseList& constraint_markers) {
  if (!s.may_contain(stale_markers)) return std::nullopt;
  const std::vector<md::TextView>& plain = s.plain();
  const bool marked = std::any_of(plain.begin(), plain.end(), [&](const md::TextView& view) {
    return has_stale_marker(view.text, stale_markers);
  });
  const md::TextView* code = marked ? s.code() : nullptr;
  if (!code) return std::nullopt;
  const md::TextView& view = *code;
  const std::string_view text = view.text;
  if (md::contains_phrase(text, constraint_markers.phrases) || range_pattern().is_match(text)) {
    return std::nullopt;
  }
  if (s.sentence().language == md::Language::en && md::contains_phrase(text, kBoundIdioms)) {
    return std::nullopt;
  }
  std::size_t examples_from = std::string_view::npos;
  for (std::string_view lead : kExampleLeads) {
    std::vector<md::Span> found = md::find_phrase(text, lead);
    if (!found.empty()) examples_from = std::min<std::size_t>(examples_from, found.front().start);
  }
  for (const regex::Match& m : value_pattern().find_all(text)) {
    // A value glued to letters or digits is part of a longer token (`abc1.2.3`, `x86`).
    if (m.start > 0 && is_ascii_word_byte(text[m.start - 1])) continue;
    if (m.end < text.size() && is_ascii_word_byte(text[m.end])) continue;
    if (is_enumerator(text, m)) continue;
    if (names_something(text, m) || is_floating_tag(text.substr(m.start, m.end - m.start))) continue;
    if (m.start >= examples_from || follows_compatibility(text, m.start)) continue;
    md::Span span = md::view_span(view, m.start, m.end);
    if (span.end > span.start) return span;
  }
  return std::nullopt;
}

}  // namespace tovik::rules::normative
