// Cache entries: the key of a source text, the entry file's name and layout, and the checks that
// decide whether an entry file holds the document of a given text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "md/document.hpp"
#include "support/sha256.hpp"

namespace tovik::cache {

// Names the cache format; a change of the format or of the program version changes every key.
inline constexpr std::string_view kEntryTag = "tovik-parse-cache-5-quarnel-varint-le";
// The tag followed by a line feed: the first bytes of every entry file.
inline constexpr std::string_view kEntryTagLine = "tovik-parse-cache-5-quarnel-varint-le\n";
// Tag line plus payload digest; the payload starts here.
inline constexpr std::size_t kEntryHeaderSize = 70;
static_assert(kEntryTag.size() == 37 && kEntryTagLine.size() == 38);
static_assert(kEntryHeaderSize == kEntryTagLine.size() + sha256::Digest{}.size());

using EntryKey = sha256::Digest;

// SHA-256 of the tag, a zero byte, the program version, a zero byte and the text.
EntryKey entry_key(std::string_view text);

// The key in lowercase hexadecimal followed by ".cache".
std::string entry_file_name(const EntryKey& key);

// The 70 bytes that precede `payload` in its entry file: the tag line and the payload's digest.
std::string entry_header(std::string_view payload);
// The same header for a payload whose digest is `digest`.
std::string entry_header(const sha256::Digest& digest);

// The document stored in `file` when it is a sound entry for `text`: long enough, with the tag
// line, the digest of its payload, a payload that decodes with nothing left over, the same source
// text and a consistent document. Anything else is no document. `text` must be valid UTF-8.
std::optional<md::Document> read_entry(std::string_view file, std::string_view text);

}  // namespace tovik::cache
