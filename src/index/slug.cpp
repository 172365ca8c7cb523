// Heading slugs.
#include "index/slug.hpp"

#include <cctype>

#include "support/regex.hpp"
#include "support/unicode.hpp"
#include "support/unicode_forms.hpp"

namespace tovik::index {

namespace {

// Any byte of 0x80 or above means the text holds non-ASCII UTF-8.
bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The characters a slug drops: other numbers, punctuation but connectors, symbols, control and
// format characters and separators, except letters, the space and the hyphen-minus.
const regex::Regex& removed_characters() {
  // The lookahead keeps alphabetic characters, the space and "-" even where a listed category
  // covers them: "-" is Pd and the space is Zs.
  static const regex::Regex pattern(
      R"((?![\p{Alphabetic} \-])[\p{No}\p{Pe}\p{Pf}\p{Pi}\p{Ps}\p{Po}\p{Pd}\p{S}\p{C}\p{Z}])");
  return pattern;
}

}  // namespace

std::string slugify(std::string_view text) {
  std::string slug;
  slug.reserve(text.size());
  if (is_ascii(text)) {
    // In ASCII only letters, digits, "_", the space and "-" survive.
    for (char c : text) {
      // Other ASCII white space is dropped rather than turned into "-": "A\tB" gives "ab", and
      // "Hello, World!" gives "hello-world".
      c = unicode::ascii_lower(c);
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
        slug.push_back(c);
      } else if (c == ' ') {
        slug.push_back('-');
      }
    }
    return slug;
  }
  std::string lowered = unicode::to_lower(text);
  std::size_t kept = 0;
  for (const auto& match : removed_characters().find_all(lowered)) {
    // Copies the kept span before each removed match; offsets index lowered, not text, because
    // lowercasing can change byte lengths.
    slug.append(lowered, kept, match.start - kept);
    kept = match.end;
  }
  slug.append(lowered, kept, std::string::npos);
  for (char& c : slug) {
    if (c == ' ') c = '-';
  }
  return slug;
}

namespace {

bool is_vitepress_separator(char32_t c) {
  static constexpr std::u32string_view kSpecial =
      U"~`!@#$%^&*()-_+=[]{}|\\;:\"'\u201C\u201D\u2018\u2019<>,.?/";
  return unicode::is_white_space(c) || kSpecial.find(c) != std::u32string_view::npos;
}

}  // namespace

std::string vitepress_slug(std::string_view text) {
  std::string decomposed = unicode::nfkd(text);
  std::string slug;
  slug.reserve(decomposed.size());
  bool pending_dash = false;
  for (std::size_t i = 0; i < decomposed.size();) {
    auto d = unicode::decode(decomposed, i);
    i += d.length;
    char32_t c = d.code_point;
    // Combining marks left by NFKD are dropped, so "é" decomposes to "e" plus U+0301 and yields
    // "e".
    if ((c >= 0x300 && c <= 0x36F) || c < 0x20) continue;
    if (is_vitepress_separator(c)) {
      pending_dash = true;
      continue;
    }
    // Leading separators are trimmed; inner runs become one "-"; trailing ones never get written.
    if (pending_dash && !slug.empty()) slug.push_back('-');
    pending_dash = false;
    unicode::append(slug, c);
  }
  // The check runs before lowercasing and looks only at an ASCII digit: "1. Intro" gives
  // "_1-intro".
  if (!slug.empty() && slug[0] >= '0' && slug[0] <= '9') slug.insert(slug.begin(), '_');
  return unicode::to_lower(slug);
}

std::string mkdocs_slug(std::string_view text) {
  std::string kept;
  // ASCII input skips NFKD; otherwise decomposition lets an accented letter keep its base letter
  // before the non-ASCII bytes are dropped.
  for (char c : is_ascii(text) ? std::string(text) : unicode::nfkd(text)) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) continue;
    // Tab through carriage return and the bytes 0x1C to 0x1F count as white space and become a
    // space.
    bool space = c == ' ' || (c >= '\t' && c <= '\r') || (byte >= 0x1C && byte <= 0x1F);
    if (std::isalnum(byte) || c == '_' || c == '-' || space)
      kept.push_back(space ? ' ' : unicode::ascii_lower(c));
  }
  std::string_view trimmed = kept;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  std::string slug;
  slug.reserve(trimmed.size());
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    // A run mixing spaces and hyphens collapses to one "-": "a - b" gives "a-b".
    if (trimmed[i] == ' ' || trimmed[i] == '-') {
      slug.push_back('-');
      while (i + 1 < trimmed.size() && (trimmed[i + 1] == ' ' || trimmed[i + 1] == '-')) ++i;
    } else {
      slug.push_back(trimmed[i]);
    }
  }
  return slug;
}

std::string mdbook_slug(std::string_view text) {
  std::string slug;
  slug.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto d = unicode::decode(text, i);
    i += d.length;
    char32_t c = d.code_point;
    // ASCII is handled bytewise; other code points are kept unchanged, not lowercased, when they
    // are letters or numbers.
    if (c < 0x80) {
      char a = static_cast<char>(c);
      if (std::isalnum(static_cast<unsigned char>(a)) || a == '_' || a == '-') {
        slug.push_back(unicode::ascii_lower(a));
      } else if (unicode::is_white_space(c)) {
        // Each white space character gives its own "-", so two spaces make "--".
        slug.push_back('-');
      }
    } else if (unicode::is_letter(c) || unicode::is_numeric(c)) {
      unicode::append(slug, c);
    } else if (unicode::is_white_space(c)) {
      slug.push_back('-');
    }
  }
  return slug;
}

}  // namespace tovik::index
