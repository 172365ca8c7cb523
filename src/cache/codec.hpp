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
