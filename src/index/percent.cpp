// Percent-decoding of link destinations.
#include "index/percent.hpp"

#include "support/utf8.hpp"

namespace tovik::index {

namespace {

// Value of one hexadecimal digit in either case, or -1 for any other character, which makes the
// caller reject the whole escape.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
  // Text without any "%" only needs the UTF-8 check and skips the byte loop.
  std::size_t percent = text.find('%');
  if (percent == std::string_view::npos) {
    if (!utf8::is_valid(text)) return std::nullopt;
    return std::string(text);
  }
  std::string out(text.substr(0, percent));
  for (std::size_t i = percent; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // An escape needs two more bytes: in "ab%4", i is 2 and the size is 4, so 2 + 2 >= 4 rejects
    // it.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hex_digit(text[i + 1]);
    int low = hex_digit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "%C3%A9" this pushes 0xC3 and then 0xA9; validity is judged only over the whole output,
    // so one character may span several escapes.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  if (!utf8::is_valid(out)) return std::nullopt;
  return out;
}

}  // namespace tovik::index
