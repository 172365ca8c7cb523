// Conversion between protocol positions and byte offsets, one line table per text.
#include "server/positions.hpp"

#include <algorithm>

namespace tovik::server {

namespace {

// A UTF-8 continuation byte has the bit pattern 10xxxxxx.
bool continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The byte length of the character starting at `at` and its UTF-16 length.
std::pair<std::size_t, std::uint32_t> character_at(std::string_view text, std::size_t at) {
  unsigned char c = static_cast<unsigned char>(text[at]);
  // The lead byte gives the expected length, and a stray continuation byte counts as one byte. A
  // truncated sequence stops at its first non-continuation byte. Only a complete four-byte
  // sequence is two UTF-16 units: F0 9F 98 80 gives {4, 2}, C3 A9 gives {2, 1}.
  std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  std::size_t n = 1;
  while (n < length && at + n < text.size() && continuation(static_cast<unsigned char>(text[at + n]))) ++n;
  return {n, n == 4 ? 2u : 1u};
}

}  // namespace

LineIndex::LineIndex(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      starts_.push_back(i + 1);
    } else if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      starts_.push_back(i + 1);
    }
  }
}

// The last line runs to the end of the text. Other lines end before their "\n", "\r\n" or lone
// "\r".
std::size_t LineIndex::line_end(std::size_t line) const {
  if (line + 1 >= starts_.size()) return text_.size();
  std::size_t end = starts_[line + 1];
  if (end > 0 && text_[end - 1] == '\n') --end;
  if (end > starts_[line] && text_[end - 1] == '\r') --end;
  return end;
}

// Characters are walked until the requested count of UTF-16 units is reached. In "😀x", character 1
// falls inside the pair and gives offset 0. `clamped` is set only when the request passes the
// line's end: character 5 of "ab" gives offset 2.
std::size_t LineIndex::offset_of(LspPosition position, bool* clamped) const {
  if (clamped) *clamped = false;
  if (position.line >= starts_.size()) {
    if (clamped) *clamped = true;
    return text_.size();
  }
  std::size_t at = starts_[position.line];
  std::size_t end = line_end(position.line);
  std::uint32_t units = 0;
  while (at < end && units < position.character) {
    auto [bytes, width] = character_at(text_, at);
    if (units + width > position.character) break;  // inside a surrogate pair
    units += width;
    at += bytes;
  }
  if (at > end) at = end;
  if (units < position.character && at == end && clamped) *clamped = true;
  return at;
}

LspPosition LineIndex::position_of(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  while (offset > 0 && offset < text_.size() && continuation(static_cast<unsigned char>(text_[offset])))
    --offset;
  auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
  std::size_t line = static_cast<std::size_t>(it - starts_.begin()) - 1;
  std::size_t end = std::min(offset, line_end(line));
  std::uint32_t units = 0;
  for (std::size_t at = starts_[line]; at < end;) {
    auto [bytes, width] = character_at(text_, at);
    units += width;
    at += bytes;
  }
  return {static_cast<std::uint32_t>(line), units};
}

}  // namespace tovik::server
