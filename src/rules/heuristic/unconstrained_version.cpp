// STL004: a version label or version-state statement with no requirement or history around it.
#include "md/phrase.hpp"
#include "rules/heuristic/phrases.hpp"
#include "rules/heuristic/rules.hpp"
#include "support/regex.hpp"
#include "support/unicode.hpp"

namespace tovik::rules::heuristic {

namespace {

constexpr std::string_view kMessage = "This version has no lasting constraint or historical context.";
constexpr std::string_view kSuggestion =
    "State the supported version range, or link to the manifest or release record that owns the version.";

// Words that place a version in history, in a range, in a compatibility statement or in an example.
constexpr std::string_view kContexts[] = {
    "versioned", "compatibility", "compatible", "introduced in", "added in", "deprecated in", "removed in",
    "fixed in", "license", "许可证", "ライセンス", "中得到解决", "since", "starting with", "example",
    "such as", "or higher", "or greater", "or earlier", "or lower", "prior to", "older than", "newer than",
    "up to", "for example", "e.g.", "支持", "兼容", "引入", "弃用", "例如", "対応", "以降", "導入", "例",
    "以前", "より前",
    // A range written in words ("6.0 and later") and a statement dated by its own wording.
    "and later", "and newer", "and above", "and higher", "and earlier", "and older", "at time of writing",
    "at the time of writing", "as of this writing", "as of writing"};
// `例` ("example") does not count inside `例外` ("exception").
// "Exception" and "instance" hold the word for "example".
constexpr LongerWord kLongerContexts[] = {{"例", "例外"}, {"例", "实例"}};

// Wording that states which version is in force.
constexpr std::string_view kStateRelations[] = {
    "version is",     "version:", "release is", "release:", "runs version", "running version",
    "we use version", "版本为",   "版本是",     "版本：",   "バージョンは", "バージョン:"};
constexpr std::string_view kVersionWords[] = {"version", "release", "版本", "バージョン"};

const regex::Regex& range_pattern() {
  // Matches `>=`, `<=`, `≥`, `≤`, or a number followed by `+`, as in `3.8+`.
  static const regex::Regex pattern(R"((?:>=|<=|≥|≤|\d(?:\.\d+)*\+))");
  return pattern;
}
const regex::Regex& comparison_pattern() {
  // Matches any single comparison character among `<>≤≥~=^`, or a dotted number followed by `+`, a
  // hyphen or an en dash, as in `1.2–1.4`.
  static const regex::Regex pattern(R"((?:[<>≤≥~=^]|\d+(?:\.\d+)+\s*(?:\+|[-–])))");
  return pattern;
}
const regex::Regex& label_pattern() {
  // Matches a view that opens, after white space, with `version` or `release`, an optional `:` or
  // `=`, an optional `v`, digits and a dot, as in `Version: v2.1`; case is ignored.
  static const regex::Regex pattern(R"((?i)^\s*(?:version|release)\s*[:=]?\s*v?[0-9]+\.)");
  return pattern;
}
const regex::Regex& version_pattern() {
  // Matches a dotted version with two or three numbers, an optional `v`, and an optional suffix
  // such as `-rc.1`; case is ignored.
  static const regex::Regex pattern(
      R"((?i)\bv?[0-9]+\.[0-9]+(?:\.[0-9]+)?(?:[-+][a-z0-9]+(?:[.-][a-z0-9]+)*)?\b)");
  return pattern;
}

bool has_constraint(Context& context, SentenceTexts& sentence) {
  // Reads the code text, so a constraint inside inline code also counts.
  const std::string& code = sentence.code_text();
  return md::contains_phrase(code, context.constraint_markers(sentence.sentence().language)) ||
         range_pattern().is_match(code);
}

bool has_context(std::string_view plain) {
  // Built on the first call and reused for every later sentence.
  static const GuardedPhrases contexts(kContexts, kLongerContexts);
  return contexts.found_in(plain);
}

// A version glued to a word, path or name before it, as in `lib-1.2` or `src/1.2`, is not a
// standalone version. A colon attaches only in an unlabelled view; in `version:2.0` it separates
// the label from the number.
bool attached_before(std::string_view text, std::size_t start, bool labelled) {
  if (start == 0) return false;
  const char32_t c = unicode::decode_before(text, start).code_point;
  if (c == ':') return !labelled;
  return unicode::is_alphanumeric(c) || c == '_' || c == '.' || c == '/' || c == '\\' || c == '-';
}

// A period attaches only when a letter or digit follows it, so the full stop in `runs 2.0.` still
// leaves the version standalone.
bool attached_after(std::string_view text, std::size_t end) {
  if (end >= text.size()) return false;
  const unicode::Decoded next = unicode::decode(text, end);
  const char32_t c = next.code_point;
  if (c == '.') {
    const std::size_t after = end + next.length;
    return after < text.size() && unicode::is_alphanumeric(unicode::decode(text, after).code_point);
  }
  return unicode::is_alphanumeric(c) || c == '\\' || c == '_' || c == '/';
}

}  // namespace

// Any constraint, conditional word or context phrase in the sentence clears every version in it;
// only after these checks are the code views scanned.
void check_unconstrained_version(Context& context, SentenceTexts& sentence) {
  if (!sentence.gate().version_statement() || has_constraint(context, sentence)) return;
  const std::string& plain = sentence.plain_text();
  if (sentence.conditional() || has_context(plain)) return;
  // Both tests read the sentence's whole plain text, not one view.
  const bool stated = md::contains_phrase(plain, kStateRelations);
  const bool named = md::contains_phrase(plain, kVersionWords);
  for (const md::TextView& view : sentence.code_views()) {
    const bool labelled = label_pattern().is_match(view.text);
    // A view is scanned only if it is labelled or the sentence states a version relation, and a
    // view holding any comparison is skipped.
    if (!(labelled || stated) || comparison_pattern().is_match(view.text)) continue;
    for (const regex::Match& m : version_pattern().find_all(view.text)) {
      if (attached_before(view.text, m.start, labelled) || attached_after(view.text, m.end)) continue;
      // When the sentence names no version word, only versions written with a leading `v` or `V`
      // are reported.
      if (!named && view.text[m.start] != 'v' && view.text[m.start] != 'V') continue;
      context.report("STL004", kMessage, kSuggestion, md::view_span(view, m.start, m.end));
    }
  }
}

}  // namespace tovik::rules::heuristic
