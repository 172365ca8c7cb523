// Documentation-site generators found in a repository (VitePress, Docusaurus, mdBook, MkDocs),
// turned into candidate `[[sites]]` entries for a new configuration.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::config {

struct DetectedSite {
  std::string label;  // generator and configuration file, e.g. "MkDocs: docs/mkdocs.yml"
  // Workspace-relative directories with '/' separators; "." is the workspace root itself.
  std::string root;
  std::optional<std::string> public_dir;
  std::string generator;            // the `generator` value: "vitepress", "docusaurus", "mkdocs", "mdbook"
  std::optional<std::string> base;  // a URL base other than "/"
  // A Docusaurus docs folder outside the site's root, and the route base it is served at.
  std::optional<std::string> docs;
  std::optional<std::string> docs_base;
};

// Examines `root` (absolute, normalised) and then each of its immediate subdirectories in byte
// order of their names, skipping hidden ones and vendor, target, third_party and node_modules.
// Each examined directory yields at most one site, from the first generator whose configuration
// file it holds; the site is kept only when its root is an existing directory inside the
// workspace that a configuration can name, and its public directory only when that exists.
//
// `deeper` lists more directories to examine after those (workspace-relative, below the first
// level, in path order), for example every directory a workspace walk reached. A Docusaurus site
// whose docs plugin serves a folder outside the site's root gives a second entry for that folder
// right after its own.
std::vector<DetectedSite> detect_sites(const std::string& root, const std::vector<std::string>& deeper = {});

// The string `src` of the `[book]` table of an mdBook book.toml; nothing when the text is not
// TOML or the value is missing or not a string.
std::optional<std::string> mdbook_source_dir(std::string_view book_toml);

}  // namespace tovik::config
