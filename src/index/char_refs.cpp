// Character references in attribute values.
#include "index/char_refs.hpp"

#include "markdown/tables.hpp"
#include "support/unicode.hpp"

namespace tovik::index {

namespace {

// Code points that numeric references to 0x80..0x9F stand for (0 where the byte has none and the
// value is kept).
constexpr char32_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The digit tests accept ASCII only and do not depend on the locale, so a byte of a UTF-8 sequence
// is never taken for a digit or a letter.
bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// ORing with 0x20 lowercases an ASCII letter, so 'C' (0x43) becomes 'c' and yields 12; callers
// pass only characters that is_hex_digit accepted.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

char32_t numeric_reference(std::string_view digits, bool hex) {
  std::uint64_t value = 0;
  for (char c : digits) {
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(hex ? hex_value(c) : c - '0');
    // The check runs after every digit, so the value stays below 0x10FFFF * 16 + 16 before it
    // returns, and a digit string of any length, such as "&#99999999999999999999;", cannot wrap
    // the 64-bit value.
    if (value > 0x10FFFF) return unicode::kReplacement;  // also stops the overflow
  }
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return unicode::kReplacement;
  // A zero entry in the table keeps the value as written rather than mapping it.
  if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80] != 0) return kWindows1252[value - 0x80];
  return static_cast<char32_t>(value);
}

// Decodes the reference starting at `text[pos]` ("&"); returns its length, or 0 when none starts there.
std::size_t decode_at(std::string_view text, std::size_t pos, std::string& out) {
  std::size_t i = pos + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    std::size_t start = i;
    while (i < text.size() && (hex ? is_hex_digit(text[i]) : is_digit(text[i]))) ++i;
    // A numeric reference needs at least one digit and a closing ';'. "&#;" and "&#38" return 0,
    // so the caller copies them literally.
    if (i == start || i >= text.size() || text[i] != ';') return 0;
    unicode::append(out, numeric_reference(text.substr(start, i - start), hex));
    return i + 1 - pos;
  }
  std::size_t start = i;
  if (i >= text.size() || !is_ascii_letter(text[i])) return 0;
  while (i < text.size() && (is_ascii_letter(text[i]) || is_digit(text[i]))) ++i;
  // A named reference must start with a letter, have at least two characters and end with ';'.
  // "&a;" therefore stays as written without a lookup.
  if (i - start < 2 || i >= text.size() || text[i] != ';') return 0;
  std::string_view replacement = markdown::detail::find_entity(text.substr(start, i - start));
  if (replacement.empty()) return 0;
  out.append(replacement);
  return i + 1 - pos;
}

}  // namespace

std::string decode_character_references(std::string_view text) {
  std::size_t amp = text.find('&');
  // With no '&' the text is returned unchanged, and no scan runs.
  if (amp == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, amp));
  std::size_t i = amp;
  while (i < text.size()) {
    if (text[i] == '&') {
      // When no reference starts here, only the '&' is copied and scanning resumes at the next
      // character. For example, "&&amp;" decodes to "&&".
      if (std::size_t n = decode_at(text, i, out)) {
        i += n;
        continue;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

}  // namespace tovik::index
