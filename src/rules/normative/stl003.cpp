// STL003: a commit, SHA or build identifier written into the page right after its context word.
#include <algorithm>

#include "md/phrase.hpp"
#include "rules/normative/rules.hpp"
#include "support/regex.hpp"
#include "support/unicode.hpp"

namespace tovik::rules::normative {

const RuleText kCommitSnapshot{"STL003", "A commit or build identifier is embedded in a long-lived document.",
                               "Point to the command or release record that provides the identifier."};

namespace {

// Anchored at the end of a context: separators, then 7 to 40 hexadecimal digits ending the token.
const regex::Regex& hash_pattern() {
  static const regex::Regex pattern(R"(^[\s:=#]*(?P<hash>[a-fA-F0-9]{7,40})(?:$|[^a-zA-Z0-9_]))");
  return pattern;
}

std::size_t hash_group() {
  static const std::size_t index = *hash_pattern().group_index("hash");
  return index;
}

bool is_separator(char32_t c) {
  return c == ':' || c == '=' || c == '#' || unicode::is_white_space(c);
}

// "This is vendored from keyring-rs commit 9635a2f": the commit records where copied code came
// from, a fact that stays true.
constexpr std::string_view kProvenance[] = {"vendored", "fork of", "forked from", "copied from",
                                            "imported from"};

// A hash that the page also uses as one end of a revision range in a command example
// (`git log 0b97430..1.0.0`) is sample input for that command, not the state of a repository.
bool is_sample(const md::Document& doc, std::string_view hash) {
  const std::string_view source = doc.source;
  for (std::size_t at = source.find(hash); at != std::string_view::npos; at = source.find(hash, at + 1)) {
    if (source.substr(at + hash.size()).starts_with("..") || (at >= 2 && source.substr(at - 2, 2) == "..")) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<md::Span> commit_snapshots(SentenceText& s, const PhraseList& commit_contexts,
                                       const md::Document& doc) {
  std::vector<md::Span> found;
  const md::TextView* code = s.may_contain(commit_contexts) ? s.code() : nullptr;
  if (!code) return found;
  const md::TextView& view = *code;
  const std::string_view text = view.text;
  if (!md::contains_phrase(text, commit_contexts.phrases)) return found;
  if (s.sentence().language == md::Language::en && md::contains_phrase(text, kProvenance)) return found;
  for (std::string_view context : commit_contexts.phrases) {
    const std::string_view trimmed = unicode::trim(context);
    // A Latin context needs a separator after it (`commit a1b2c3d`, `build: a1b2c3d`); a Chinese or
    // Japanese one may run straight into the digits (`提交a1b2c3d`).
    const bool needs_separator =
        !trimmed.empty() && unicode::is_ascii_alphanumeric(static_cast<unsigned char>(trimmed.back()));
    for (const md::Span& occurrence : md::find_phrase(text, context)) {
      const std::size_t after = occurrence.end;
      if (needs_separator &&
          (after >= text.size() || !is_separator(unicode::decode(text, after).code_point))) {
        continue;
      }
      std::optional<regex::Match> m = hash_pattern().find(text.substr(after));
      if (!m) continue;
      const regex::Range hash = *m->groups[hash_group()];
      if (is_sample(doc, text.substr(after + hash.start, hash.end - hash.start))) continue;
      md::Span span = md::view_span(view, after + hash.start, after + hash.end);
      if (std::find(found.begin(), found.end(), span) == found.end()) found.push_back(span);
    }
  }
  return found;
}

}  // namespace tovik::rules::normative
