// PTR003: "see the source" and the like in a sentence that names no source file, symbol or anchor
// the reader could search for or follow.
#include <algorithm>

#include "md/phrase.hpp"
#include "rules/normative/rules.hpp"
#include "support/regex.hpp"
#include "support/unicode.hpp"

namespace tovik::rules::normative {

const RuleText kUnspecifiedSourcePointer{
    "PTR003", "This source pointer names no file or symbol.",
    "Name the source file and a searchable symbol, or link directly to the relevant definition."};

namespace {

const regex::Regex& url_pattern() {
  static const regex::Regex pattern(R"((?i)(?:[a-z][a-z0-9+.-]*://|www\.)[^\s<>]+)");
  return pattern;
}

// A file name with a source, configuration or documentation extension, optionally with directories.
const regex::Regex& source_file_pattern() {
  static const regex::Regex pattern(
      R"((?i)(?:^|[^a-z0-9_.-])(?:[a-z0-9_@.+-]+[/\\])*[a-z0-9_@+-]+\.(?:rs|py|pyi|js|jsx|ts|tsx|c|h|cc|cpp|hpp|cs|go|java|kt|swift|rb|php|sh|ps1|json|toml|yaml|yml|md|markdown|txt|xml|html|css|sql|proto|vue|svelte)(?:$|[^a-z0-9_.-]|\.(?:$|\s)))");
  return pattern;
}

// Qualified names, snake_case, calls, CamelCase and CONSTANT_CASE: names a reader can search for.
const regex::Regex& symbol_pattern() {
  static const regex::Regex pattern(
      R"(\b(?:[A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_][A-Za-z0-9_]*)+|[A-Za-z][A-Za-z0-9]*_[A-Za-z0-9_]+|[A-Za-z_][A-Za-z0-9_]*\(\)|[A-Z][a-z]+[A-Z][A-Za-z0-9]*|[A-Z][A-Z0-9_]{2,})(?:$|[^\p{L}\p{N}_]))");
  return pattern;
}

// Files that are found by name alone; the lock file counts only as a link target.
constexpr std::string_view kNamedFiles[] = {"LICENSE", "Makefile", "Dockerfile"};
constexpr std::string_view kLockFile = "Cargo.lock";

bool is_named_file(std::string_view name) {
  return std::find(std::begin(kNamedFiles), std::end(kNamedFiles), name) != std::end(kNamedFiles);
}

bool is_plain_identifier(std::string_view text) {
  if (text.empty()) return false;
  auto word = [](char c) {
    return c == '_' || unicode::is_ascii_alphanumeric(static_cast<unsigned char>(c));
  };
  return (text[0] == '_' || unicode::is_ascii_letter(static_cast<unsigned char>(text[0]))) &&
         std::all_of(text.begin(), text.end(), word);
}

bool destination_is_target(std::string_view destination) {
  const std::size_t fragment = destination.find('#');
  // An anchor on this page or another one.
  if (fragment != std::string_view::npos && fragment + 1 < destination.size()) return true;
  const std::string_view path = destination.substr(0, destination.find_first_of("?#"));
  if (source_file_pattern().is_match(path)) return true;
  const std::string_view last = path.substr(path.rfind('/') + 1);
  return is_named_file(last) || last == kLockFile;
}

std::string without_urls(std::string_view text) {
  std::string out;
  std::size_t from = 0;
  for (const regex::Match& m : url_pattern().find_all(text)) {
    out.append(text.substr(from, m.start - from));
    out.push_back(' ');
    from = m.end;
  }
  out.append(text.substr(from));
  return out;
}

bool prose_is_target(const md::Fragment& fragment, std::string_view text) {
  const std::string cleaned = without_urls(text);
  if (source_file_pattern().is_match(cleaned) || symbol_pattern().is_match(cleaned)) return true;
  return fragment.kind == md::FragmentKind::inline_code && (is_named_file(text) || is_plain_identifier(text));
}

bool names_target(const md::Sentence& sentence) {
  return std::any_of(sentence.fragments.begin(), sentence.fragments.end(), [](const md::Fragment& f) {
    const std::string_view text = unicode::trim(f.text);
    return f.kind == md::FragmentKind::link_destination ? destination_is_target(text)
                                                        : prose_is_target(f, text);
  });
}

// Whether the bytes [start, end) of the view reach into a link label. Such a pointer is a link:
// it has a location, and "see the [Code Organization](…) board" is no pointer to source code.
bool in_link_label(const md::TextView& view, const md::Span& range) {
  return std::any_of(view.pieces.begin(), view.pieces.end(), [&](const md::ViewPiece& piece) {
    const std::size_t end = piece.offset + piece.fragment->text.size();
    return piece.fragment->kind == md::FragmentKind::link_text && piece.offset < range.end &&
           end > range.start;
  });
}

// "When you see the code desugared this way": "see" with a subject or an auxiliary before it
// describes looking at code, not a pointer to where it lives.
bool is_plain_seeing(std::string_view text, const md::Span& found) {
  if (!unicode::ascii_lower(text.substr(found.start, 4)).starts_with("see")) return false;
  std::size_t stop = found.start;
  while (stop > 0 && unicode::is_white_space(static_cast<unsigned char>(text[stop - 1]))) --stop;
  std::size_t start = stop;
  while (start > 0 && unicode::is_ascii_letter(static_cast<unsigned char>(text[start - 1]))) --start;
  const std::string word = unicode::ascii_lower(text.substr(start, stop - start));
  constexpr std::string_view kSubjects[] = {"i",     "you",  "we",    "they", "he",    "she", "can",
                                            "could", "will", "would", "ll",   "might", "may", "to"};
  return std::find(std::begin(kSubjects), std::end(kSubjects), word) != std::end(kSubjects);
}

// The source span of the earliest pointer outside link labels, in the first view that holds one.
std::optional<md::Span> first_pointer(SentenceText& s, Phrases source_pointers) {
  for (const md::TextView& view : s.plain()) {
    if (!md::contains_phrase(view.text, source_pointers)) continue;
    std::optional<md::Span> first;
    for (std::string_view phrase : source_pointers) {
      for (const md::Span& found : md::find_phrase(view.text, phrase)) {
        if (in_link_label(view, found) || is_plain_seeing(view.text, found)) continue;
        if (!first || found.start < first->start) first = found;
        break;
      }
    }
    if (first) return md::view_span(view, first->start, first->end);
  }
  return std::nullopt;
}

}  // namespace

std::optional<md::Span> unspecified_source_pointer(SentenceText& s, const PhraseList& source_pointers) {
  if (!s.may_contain(source_pointers)) return std::nullopt;
  std::optional<md::Span> pointer = first_pointer(s, source_pointers.phrases);
  if (!pointer || names_target(s.sentence())) return std::nullopt;
  return pointer;
}

}  // namespace tovik::rules::normative
