// Percent-decoding and encoding of file URIs.
#include "server/uri.hpp"

#include <cctype>

#include "paths/paths.hpp"

namespace tovik::server {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> uri_to_path(std::string_view uri) {
  constexpr std::string_view scheme = "file://";
  if (uri.size() < scheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return std::nullopt;
  }
  uri.remove_prefix(scheme.size());
  std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  // The slash stays, so the decoded path starts with "/".
  uri.remove_prefix(slash);
  // Query and fragment are cut before decoding, so an escaped "%3F" stays part of the path.
  if (auto end = uri.find_first_of("?#"); end != std::string_view::npos) uri = uri.substr(0, end);
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    // An escape needs two more characters: a trailing "%4" gives nothing.
    if (i + 2 >= uri.size()) return std::nullopt;
    int high = hex_value(uri[i + 1]);
    int low = hex_value(uri[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example "%41" gives 4 * 16 + 1 = 65, the letter "A".
    char c = static_cast<char>(high * 16 + low);
    // An escape that decodes to a NUL byte makes the whole URI invalid.
    if (c == '\0') return std::nullopt;
    path += c;
    i += 2;
  }
  return paths::normalize(path);
}

std::string path_to_uri(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char ch : path) {
    auto c = static_cast<unsigned char>(ch);
    // For example a space (0x20) becomes "%20": high nibble 2, low nibble 0.
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

}  // namespace tovik::server
