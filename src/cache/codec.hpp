// The binary form of a Document stored in cache entries: every field in declaration order, with
// no names, tags or padding; unsigned integers in a little-endian variable-length form.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "md/document.hpp"
#include "support/result.hpp"

namespace tovik::cache {

// Variable-length unsigned integers: up to 250 one byte; otherwise the byte 251, 252 or 253
// followed by the value in 2, 4 or 8 little-endian bytes. First bytes 254 (a 128-bit value)
// and 255 (reserved) are never written and never accepted.
inline constexpr std::uint8_t kVarint16 = 251;
inline constexpr std::uint8_t kVarint32 = 252;
inline constexpr std::uint8_t kVarint64 = 253;

// Hands `value` in that form, byte by byte, to `put`.
template <typename PutByte>
void put_varint(std::uint64_t value, PutByte&& put) {
  if (value <= 250) {
    put(static_cast<std::uint8_t>(value));
    return;
  }
  int width = 8;
  if (value <= 0xFFFF) {
    put(kVarint16);
    width = 2;
  } else if (value <= 0xFFFFFFFF) {
    put(kVarint32);
    width = 4;
  } else {
    put(kVarint64);
  }
  for (int i = 0; i < width; ++i) put(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Takes an integer in that form from the front of `in`. Nothing on success; otherwise why not (a
// truncated value, a 128-bit or reserved marker, a value not in its shortest form), and `in` is then
// left as it was.
std::optional<std::string_view> take_varint(std::string_view& in, std::uint64_t& out);

// The payload for `doc`, measured first and then written into a buffer of exactly that size.
// Fails only when a string of the document is not valid UTF-8, which no reader would accept.
Result<std::string> encode_document(const md::Document& doc);

// The same payload handed to `append` in pieces of about 64 KB, so that a large document's payload
// is never held whole. False when a string is not valid UTF-8 (checked before any piece goes out) or
// when `append` refuses a piece (nothing more is handed over then).
bool encode_document_in_pieces(const md::Document& doc, const std::function<bool(std::string_view)>& append);

// The document whose encoding is exactly `payload`. Fails on any malformed value (a non-shortest
// integer, a value wider than its field, an unknown enumeration value, a boolean or optional
// marker other than 0 and 1, a string that is not UTF-8), on a count larger than the bytes left
// could hold, on truncation and on bytes left over. Never allocates more than a small multiple
// of the payload's size. With `expected_source` (valid UTF-8), a payload whose source is not those
// very bytes fails too, before anything after the source is read.
Result<md::Document> decode_document(std::string_view payload,
                                     std::optional<std::string_view> expected_source = std::nullopt);

}  // namespace tovik::cache
