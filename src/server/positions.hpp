// Positions as the protocol counts them: zero-based lines and UTF-16 code units within a line,
// against the byte offsets into UTF-8 text that the rest of tovik uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tovik::server {

struct LspPosition {
  std::uint32_t line = 0;
  std::uint32_t character = 0;
  auto operator<=>(const LspPosition&) const = default;
};

struct LspRange {
  LspPosition start;
  LspPosition end;
  bool operator==(const LspRange&) const = default;
};

// The line starts of one text. Lines end at "\n", "\r\n" or a lone "\r", as for diagnostics.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  // The byte offset of a position. A character past the end of its line means the line's end, a
  // line past the last one means the end of the text; `clamped` then says so. An offset inside a
  // character (a position between the two halves of a surrogate pair) moves back to its start.
  std::size_t offset_of(LspPosition position, bool* clamped = nullptr) const;
  // The position of a byte offset (clamped to the text, moved back to a character start).
  LspPosition position_of(std::size_t offset) const;
  LspRange range_of(std::size_t start, std::size_t end) const {
    return {position_of(start), position_of(end)};
  }
  std::size_t line_count() const { return starts_.size(); }

 private:
  std::size_t line_end(std::size_t line) const;  // excluding the terminator
  std::string_view text_;
  std::vector<std::size_t> starts_;
};

}  // namespace tovik::server
