// Writing configuration text: TOML strings and globs that match a path literally.
#pragma once

#include <string>
#include <string_view>

namespace tovik::commands {

// A TOML basic string that reads back as `text` (which is UTF-8).
std::string toml_string(std::string_view text);

// A glob matching exactly the path `text`: the glob's special characters are put in
// one-character classes, the one way the glob language has to match them literally.
std::string glob_literal(std::string_view text);

}  // namespace tovik::commands
