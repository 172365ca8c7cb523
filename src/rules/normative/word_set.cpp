// Word sets: ASCII words hashed by their length and first eight bytes into 512 bits.
#include "rules/normative/word_set.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tovik::rules::normative {

void WordSet::add_word(const char* word, std::size_t size, std::size_t readable) {
  // The length and the first eight bytes, with 0x20 OR-ed in to fold A-Z to a-z (digits and a-z
  // keep their value). Words that share both collide, which only makes the test say "maybe".
  const std::size_t head = std::min<std::size_t>(8, size);
  std::uint64_t bytes = 0;
  if (std::endian::native == std::endian::little && readable >= 8) {
    std::memcpy(&bytes, word, 8);  // one load; the bytes past the word are masked off below
  } else {
    for (std::size_t i = 0; i < head; ++i)
      bytes |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
  }
  const std::uint64_t keep = head == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * head)) - 1;
  const std::uint64_t key = (((bytes | 0x2020202020202020ull) & keep) ^ size) * 0x9E3779B97F4A7C15ull;
  const std::uint64_t bit = key >> 55;  // the top nine bits: 0 to 511
  bits_[bit >> 6] |= std::uint64_t{1} << (bit & 63u);
}

void WordSet::add_text(std::string_view text) {
  // Blocks of up to 64 bytes become a bit mask of word bytes; words are read off the mask, and a
  // word that reaches the end of a full block starts the next block.
  const std::size_t n = text.size();
  const char* p = text.data();
  std::size_t at = 0;
  while (at < n) {
    const std::size_t count = std::min<std::size_t>(64, n - at);
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < count; ++k) mask |= std::uint64_t{is_word_byte(p[at + k])} << k;
    std::size_t next = at + count;
    while (mask != 0) {
      const unsigned start = static_cast<unsigned>(std::countr_zero(mask));
      const std::uint64_t after = ~mask & (~std::uint64_t{0} << start);
      if (after == 0) {
        // The word runs to the end of a full block.
        if (start > 0) {
          next = at + start;
        } else {
          std::size_t end = at + 64;
          while (end < n && is_word_byte(p[end])) ++end;
          add_word(p + at, end - at, n - at);
          next = end;
        }
        break;
      }
      const unsigned end = static_cast<unsigned>(std::countr_zero(after));
      add_word(p + at + start, end - start, n - at - start);
      mask &= ~std::uint64_t{0} << end;
    }
    at = next;
  }
}

std::vector<std::uint16_t> WordSet::positions() const {
  std::vector<std::uint16_t> out;
  for (std::size_t i = 0; i < bits_.size(); ++i) {
    for (std::uint64_t b = bits_[i]; b != 0; b &= b - 1) {
      out.push_back(static_cast<std::uint16_t>(i * 64 + static_cast<std::size_t>(std::countr_zero(b))));
    }
  }
  return out;
}

bool WordSet::has_all(std::span<const std::uint16_t> positions) const {
  return std::all_of(positions.begin(), positions.end(),
                     [&](std::uint16_t bit) { return (bits_[bit >> 6] >> (bit & 63u)) & 1u; });
}

bool WordSet::intersects(const std::array<std::uint64_t, 8>& mask) const {
  std::uint64_t common = 0;
  for (std::size_t i = 0; i < bits_.size(); ++i) common |= bits_[i] & mask[i];
  return common != 0;
}

}  // namespace tovik::rules::normative
