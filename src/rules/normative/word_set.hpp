// A quick test for phrases: the ASCII words of a text as a small bit set.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tovik::rules::normative {

// The bytes words are made of: ASCII letters and digits.
inline constexpr std::array<bool, 256> kAsciiAlphanumeric = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return table;
}();

inline bool is_word_byte(char c) {
  return kAsciiAlphanumeric[static_cast<unsigned char>(c)];
}

// The ASCII words (runs of letters and digits, folded to lower case) of a text, hashed into a
// small bit set. A phrase found by the phrase search has each of its ASCII words as a whole word
// of the text, so a set that lacks one of them rules the phrase out without searching.
class WordSet {
 public:
  // Adds the words of `text`; a word ends at the end of the text.
  void add_text(std::string_view text);
  // The positions of the set bits, and whether all of them are set here.
  std::vector<std::uint16_t> positions() const;
  bool has_all(std::span<const std::uint16_t> positions) const;
  // Whether any bit of `mask` is set here.
  bool intersects(const std::array<std::uint64_t, 8>& mask) const;
  const std::array<std::uint64_t, 8>& bits() const { return bits_; }

 private:
  // `readable` bytes from `word` on lie inside the text.
  void add_word(const char* word, std::size_t size, std::size_t readable);
  std::array<std::uint64_t, 8> bits_{};
};

}  // namespace tovik::rules::normative
