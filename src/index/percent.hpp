// Percent-decoding of link destinations.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovik::index {

// Every "%" must be followed by two hexadecimal digits, which give one byte; "+" is not special.
// Nothing when an escape is malformed or the decoded bytes are not valid UTF-8.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace tovik::index
