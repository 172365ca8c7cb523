// Finding documentation-site generators by their configuration files. Only the file names and
// the one setting each generator uses for its page directory are read.
#include "config/site_detection.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <toml++/toml.h>

#include "config/filesystem.hpp"
#include "paths/paths.hpp"
#include "support/files.hpp"
#include "support/regex.hpp"
#include "support/unicode.hpp"
#include "support/utf8.hpp"

namespace tovik::config {

namespace {

constexpr std::array<std::string_view, 4> kSkippedDirectories = {"vendor", "target", "third_party",
                                                                 "node_modules"};

// `rel` (workspace-relative, "." for the root) as an absolute path.
std::string absolute_in(const std::string& root, const std::string& rel) {
  return rel == "." ? root : paths::join(root, rel);
}

bool is_regular_file(const std::string& root, const std::string& rel) {
  auto type = fs::stat_type(absolute_in(root, rel));
  return type.ok() && *type == fs::EntryType::regular;
}

bool is_directory(const std::string& root, const std::string& rel) {
  auto type = fs::stat_type(absolute_in(root, rel));
  return type.ok() && *type == fs::EntryType::directory;
}

// `dir` joined with `rel`, normalised; the root itself is ".".
std::string join_relative(const std::string& dir, std::string_view rel) {
  std::string joined = paths::normalize(paths::join(dir, rel));
  return joined.empty() ? "." : joined;
}

// A name that can stand in a TOML comment and a configuration string: UTF-8 without control
// characters.
bool printable_name(std::string_view name) {
  if (!utf8::is_valid(name)) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// Whether a configuration at the workspace root can name `root` as a site root: relative, inside
// the workspace, not blank, and free of backslashes (which globs read as separators).
bool nameable_root(const std::string& root) {
  if (paths::is_absolute(root) || root == ".." || root.starts_with("../")) return false;
  if (unicode::trim(root).empty()) return false;
  return root.find('\\') == std::string::npos;
}

// The first of `dir`/`base`.`extension` that is a regular file, as a relative path.
std::optional<std::string> first_file(const std::string& root, const std::string& dir, std::string_view base,
                                      std::initializer_list<std::string_view> extensions) {
  for (std::string_view extension : extensions) {
    std::string rel = join_relative(dir, std::string(base) + "." + std::string(extension));
    if (is_regular_file(root, rel)) return rel;
  }
  return std::nullopt;
}

// Group 1 of the first match of `pattern` in the file, or nothing (also for an unreadable file).
std::optional<std::string> first_capture(const std::string& path, const regex::Regex& pattern) {
  auto text = files::read_file(path);
  if (!text) return std::nullopt;
  auto match = pattern.find(*text);
  if (!match || match->groups.size() < 2 || !match->groups[1]) return std::nullopt;
  const regex::Range& group = *match->groups[1];
  return text->substr(group.start, group.end - group.start);
}

struct Candidate {
  std::string label;
  std::string root;
  std::optional<std::string> public_dir;
  std::string generator;
  std::optional<std::string> docs;       // the docs plugin's folder, relative
  std::optional<std::string> docs_base;  // its routeBasePath as a URL base
};

// A route base written as a URL path that starts and ends with "/".
std::string url_base(std::string_view route) {
  std::string base = "/";
  for (char c : route) {
    if (c == '/' && base.back() == '/') continue;
    base.push_back(c);
  }
  if (base.back() != '/') base.push_back('/');
  return base;
}

// The one generator of directory `dir` (relative), by priority.
std::optional<Candidate> detect_in(const std::string& root, const std::string& dir) {
  if (auto config = first_file(root, dir, ".vitepress/config", {"js", "ts", "mjs", "mts", "cjs", "cts"})) {
    static const regex::Regex src_dir(R"(\bsrcDir\s*:\s*['"`]([^'"`]+)['"`])");
    auto captured = first_capture(absolute_in(root, *config), src_dir);
    std::string site_root = captured ? join_relative(dir, *captured) : dir;
    std::string public_dir = join_relative(site_root, "public");
    return Candidate{"VitePress: " + *config, site_root, public_dir, "vitepress", {}, {}};
  }
  if (auto config = first_file(root, dir, "docusaurus.config", {"js", "ts", "mjs", "cjs"})) {
    Candidate site{"Docusaurus: " + *config, dir, join_relative(dir, "static"), "docusaurus", {}, {}};
    // The classic preset's docs plugin: where its pages live and the route they are served at.
    static const regex::Regex docs_path(R"((?s)\bdocs\s*:\s*\{[^{}]*?\bpath\s*:\s*['"`]([^'"`]+)['"`])");
    static const regex::Regex route_base(
        R"((?s)\bdocs\s*:\s*\{[^{}]*?\brouteBasePath\s*:\s*['"`]([^'"`]*)['"`])");
    auto path = first_capture(absolute_in(root, *config), docs_path);
    auto route = first_capture(absolute_in(root, *config), route_base);
    if (path || route) {
      site.docs = join_relative(dir, path.value_or("docs"));
      site.docs_base = url_base(route.value_or("docs"));
    }
    return site;
  }
  if (std::string config = join_relative(dir, "book.toml"); is_regular_file(root, config)) {
    std::optional<std::string> src;
    if (auto text = files::read_file(absolute_in(root, config))) src = mdbook_source_dir(*text);
    return Candidate{
        "mdBook: " + config, join_relative(dir, src.value_or("src")), std::nullopt, "mdbook", {}, {}};
  }
  if (auto config = first_file(root, dir, "mkdocs", {"yml", "yaml"})) {
    static const regex::Regex docs_dir(R"((?m)^docs_dir\s*:\s*['"]?([^'"#\r\n]+?)['"]?\s*(?:#.*)?$)");
    auto captured = first_capture(absolute_in(root, *config), docs_dir);
    return Candidate{
        "MkDocs: " + *config, join_relative(dir, captured.value_or("docs")), std::nullopt, "mkdocs", {}, {}};
  }
  return std::nullopt;
}

// The root itself, then its immediate subdirectories (not links to directories) by name.
std::vector<std::string> examined_directories(const std::string& root) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    std::error_code type_error;
    if (!it->is_directory(type_error) || it->is_symlink(type_error)) continue;
    if (name.starts_with('.')) continue;
    if (std::find(kSkippedDirectories.begin(), kSkippedDirectories.end(), name) != kSkippedDirectories.end())
      continue;
    if (!printable_name(name)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  names.insert(names.begin(), ".");
  return names;
}

}  // namespace

std::vector<DetectedSite> detect_sites(const std::string& root, const std::vector<std::string>& deeper) {
  std::vector<DetectedSite> sites;
  std::vector<std::string> examined = examined_directories(root);
  for (const std::string& dir : deeper) {
    if (dir.find('/') != std::string::npos && printable_name(dir)) examined.push_back(dir);
  }
  for (const std::string& dir : examined) {
    auto candidate = detect_in(root, dir);
    if (!candidate || !nameable_root(candidate->root) || !is_directory(root, candidate->root)) continue;
    DetectedSite site{std::move(candidate->label),
                      std::move(candidate->root),
                      std::nullopt,
                      std::move(candidate->generator),
                      std::nullopt,
                      std::nullopt,
                      std::nullopt};
    if (candidate->public_dir && is_directory(root, *candidate->public_dir))
      site.public_dir = candidate->public_dir;
    std::optional<DetectedSite> docs_site;
    if (candidate->docs && nameable_root(*candidate->docs) && is_directory(root, *candidate->docs)) {
      const std::string& docs = *candidate->docs;
      bool inside = site.root == "." || docs == site.root || docs.starts_with(site.root + "/");
      // Docs inside the site's root are reached through its routes already, unless the plugin
      // serves them at another base than their folder.
      std::string folder_base =
          url_base(site.root == "." ? docs : docs.substr(std::min(docs.size(), site.root.size() + 1)));
      if (!inside || folder_base != *candidate->docs_base) {
        site.docs = docs;
        site.docs_base = candidate->docs_base;
      }
      if (!inside) {
        docs_site = DetectedSite{"Docusaurus docs plugin: " + site.label.substr(site.label.find(": ") + 2),
                                 docs,
                                 site.public_dir,
                                 site.generator,
                                 candidate->docs_base,
                                 std::nullopt,
                                 std::nullopt};
        if (*docs_site->base == "/") docs_site->base.reset();
      }
    }
    sites.push_back(std::move(site));
    if (docs_site) sites.push_back(std::move(*docs_site));
  }
  return sites;
}

std::optional<std::string> mdbook_source_dir(std::string_view book_toml) {
  try {
    toml::table document = toml::parse(book_toml);
    if (const auto* src = document["book"]["src"].as_string()) return src->get();
  } catch (const toml::parse_error&) {
  }
  return std::nullopt;
}

}  // namespace tovik::config
