// Matching files against a configuration's include and exclude globs, and naming configurations.
#include "config/config.hpp"

#include <algorithm>

#include "paths/paths.hpp"
#include "support/utf8.hpp"

namespace tovik::config {

namespace {

// The part of `file` below `dir` when it needs neither normalising nor display repair: strictly
// inside `dir` (absolute, normalised), with no empty, "." or ".." component, no backslash, valid
// UTF-8. The files of a walk are all of this form, and then no path has to be rebuilt.
std::optional<std::string_view> plain_below(std::string_view file, std::string_view dir) {
  if (dir.empty() || dir.front() != '/') return std::nullopt;
  std::size_t skip = dir == "/" ? 1 : dir.size() + 1;
  if (file.size() <= skip || !file.starts_with(dir) || file[skip - 1] != '/') return std::nullopt;
  std::string_view rel = file.substr(skip);
  if (rel.find('\\') != std::string_view::npos || !utf8::is_valid(rel)) return std::nullopt;
  for (std::size_t start = 0; start <= rel.size();) {
    std::size_t end = std::min(rel.find('/', start), rel.size());
    std::string_view part = rel.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    start = end + 1;
  }
  return rel;
}

}  // namespace

std::optional<std::string> config_path_of(const Config& config, std::string_view file) {
  if (auto plain = plain_below(file, config.base_dir)) return std::string(*plain);
  return paths::config_path_of(config.base_dir, file);
}

bool is_included(const Config& config, std::string_view file) {
  auto path = config_path_of(config, file);
  return path && any_matches(config.include, *path);
}

bool is_excluded(const Config& config, std::string_view file) {
  auto path = config_path_of(config, file);
  return path && any_matches(config.exclude, *path);
}

std::string display_name(const Config& config, std::string_view root) {
  if (!config.source) return std::string(defaults_name);
  return paths::display_path(root, *config.source);
}

}  // namespace tovik::config
