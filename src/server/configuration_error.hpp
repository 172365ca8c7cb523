// Where a configuration error points: the file its message names and, when the message gives
// them, a line and a column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovik::server {

struct ErrorLocation {
  std::string path;          // absolute
  std::uint32_t line = 0;    // zero-based
  std::uint32_t column = 0;  // zero-based
};

// The first absolute path in `message` that names an existing regular file (the message goes on
// with ": " after it), with "line N" and "column M" read from the rest when present.
std::optional<ErrorLocation> configuration_error_location(std::string_view message);

}  // namespace tovik::server
