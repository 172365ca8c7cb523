// "file" URIs and the absolute paths they name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovik::server {

// The normalised absolute path of a "file" URI on this machine, or nothing for another scheme,
// another host or a malformed escape.
std::optional<std::string> uri_to_path(std::string_view uri);
// The "file" URI of an absolute path, with every byte outside the unreserved set and "/" escaped.
std::string path_to_uri(std::string_view path);

}  // namespace tovik::server
