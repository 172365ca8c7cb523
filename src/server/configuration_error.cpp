// Reading the file and position out of a configuration error message.
#include "server/configuration_error.hpp"

#include <sys/stat.h>

#include <cctype>

namespace tovik::server {

namespace {

bool regular_file(const std::string& path) {
  struct stat info {};
  // `stat` follows symbolic links, and only regular files are accepted.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::uint32_t> number_after(std::string_view text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    std::size_t i = at + word.size();
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 9) {
      value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
      ++i;
      ++digits;
    }
    if (digits > 0) return static_cast<std::uint32_t>(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<ErrorLocation> configuration_error_location(std::string_view message) {
  for (std::size_t start = message.find('/'); start != std::string_view::npos;
       start = message.find('/', start + 1)) {
    // A path must start at a '/' that opens the message or follows a space, so only absolute paths
    // are found.
    if (start > 0 && message[start - 1] != ' ') continue;
    // Each later ": " is tried as the path's end until a regular file exists, so paths that
    // contain ": " still resolve.
    for (std::size_t end = message.find(": ", start); end != std::string_view::npos;
         end = message.find(": ", end + 1)) {
      std::string path(message.substr(start, end - start));
      if (!regular_file(path)) continue;
      ErrorLocation location{path, 0, 0};
      std::string_view rest = message.substr(end);
      if (auto line = number_after(rest, "line "); line && *line > 0) location.line = *line - 1;
      if (auto column = number_after(rest, "column "); column && *column > 0) location.column = *column - 1;
      return location;
    }
  }
  return std::nullopt;
}

}  // namespace tovik::server
