// Character references in HTML attribute values (`&amp;`, `&#38;`, `&#x26;`), decoded the way
// browsers decode them, so an anchor named in markup compares with a link's fragment.
#pragma once

#include <string>
#include <string_view>

namespace tovik::index {

// Decodes every reference of the form "&name;", "&#digits;" or "&#xhex;". Numeric references to
// zero, surrogates or values above U+10FFFF become U+FFFD; 0x80 to 0x9F map through the
// Windows-1252 table; an unknown name stays as written.
std::string decode_character_references(std::string_view text);

}  // namespace tovik::index
