// Heading slugs.
#include "index/slug.hpp"

#include "support/regex.hpp"
#include "support/unicode.hpp"

namespace tovik::index {

namespace {

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The characters a slug drops: other numbers, punctuation but connectors, symbols, control and
// format characters and separators, except letters, the space and the hyphen-minus.
const regex::Regex& removed_characters() {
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
    slug.append(lowered, kept, match.start - kept);
    kept = match.end;
  }
  slug.append(lowered, kept, std::string::npos);
  for (char& c : slug) {
    if (c == ' ') c = '-';
  }
  return slug;
}

}  // namespace tovik::index
