// The workspace index: every parsed Markdown document of a run, sorted by path, with what other
// documents' links and the cross-file rules ask about it, and the entries the walk found.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/kind.hpp"
#include "config/settings.hpp"
#include "index/anchors.hpp"
#include "md/document.hpp"
#include "workspace/gitignore.hpp"
#include "workspace/inventory.hpp"

namespace tovik::index {

// A documentation site that renders a document: the mapping as configured, and its directories
// joined to the configuration's base directory.
struct Site {
  config::SiteMapping mapping;
  std::string root;                       // absolute, normalised
  std::optional<std::string> public_dir;  // absolute, normalised
  std::string base;                       // URL path prefix, always ending in "/"
  config::SiteGenerator generator = config::SiteGenerator::none;
  std::optional<std::string> docs;  // absolute, normalised: another content folder of the site
  std::string docs_base;            // its URL path prefix, ending in "/" (when `docs` is set)
};

Site resolve_site(const config::SiteMapping& mapping, std::string_view base_dir);

// A document's site, shared by the documents one mapping serves; reads like an optional Site.
class SharedSite {
 public:
  SharedSite() = default;
  SharedSite(Site site) : site_(std::make_shared<const Site>(std::move(site))) {}
  SharedSite(std::shared_ptr<const Site> site) : site_(std::move(site)) {}

  bool has_value() const { return site_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const Site& operator*() const { return *site_; }
  const Site* operator->() const { return site_.get(); }

 private:
  std::shared_ptr<const Site> site_;
};

// A document's anchor map, computed on first request (from any thread); most documents are never
// asked, so nothing is allocated until then.
class AnchorCell {
 public:
  AnchorCell() = default;
  AnchorCell(AnchorCell&& other) noexcept : anchors_(other.anchors_.exchange(nullptr)) {}
  AnchorCell& operator=(AnchorCell&& other) noexcept {
    if (this != &other) delete anchors_.exchange(other.anchors_.exchange(nullptr));
    return *this;
  }
  ~AnchorCell() { delete anchors_.load(); }

  const PageAnchors& get(const md::Document& document, config::SiteGenerator generator) const;
  // Holds `anchors`, computed beforehand for the same document and generator, unless the cell
  // holds some already.
  void set(std::unique_ptr<const PageAnchors> anchors);

 private:
  mutable std::atomic<const PageAnchors*> anchors_{nullptr};
};

struct IndexedDocument {
  std::string path;  // workspace-relative, "/" separators: the lookup key
  std::string display_path;
  std::optional<config::DocumentKind> kind;  // none when unresolved
  std::string domain;                        // "" when no domain applies
  md::Language language = md::Language::en;
  bool canonical = false;
  std::shared_ptr<const md::Document> document;
  SharedSite site;
  AnchorCell anchor_cell;
};

// The inventory's paths by their lowercase form, built on first use. Only the paths that differ
// from their lowercase form are listed; the others are found by their own path.
struct CaseFoldedPaths {
  std::once_flag once;
  std::unordered_map<std::string, std::size_t> entries;  // lowercase path to inventory position
};

// Routes that Docusaurus pages declare (front matter, dated blog names), built on first use:
// the workspace-relative route below the content folder to the document's path.
struct PageRoutes {
  std::once_flag once;
  std::unordered_map<std::string, std::string> routes;
};

// Which missing link targets the workspace's ignore files cover, as asked so far.
struct IgnoredPaths {
  std::mutex mutex;
  std::unordered_map<std::string, bool> known;
  // Each directory's parsed .gitignore (none when it has none), read on first use.
  std::unordered_map<std::string, std::optional<workspace::IgnoreFile>> files;
};

struct WorkspaceIndex {
  std::string root;                        // absolute, normalised workspace root
  std::vector<IndexedDocument> documents;  // sorted by path (bytes); paths are unique
  // True when `documents` holds every Markdown file of the workspace that discovery would check.
  bool complete = true;
  // The walk's entries; without one, link targets are looked up on disk.
  std::optional<workspace::Inventory> inventory;
  std::unique_ptr<CaseFoldedPaths> case_folded = std::make_unique<CaseFoldedPaths>();
  std::unique_ptr<PageRoutes> page_routes = std::make_unique<PageRoutes>();
  std::unique_ptr<IgnoredPaths> ignored_paths = std::make_unique<IgnoredPaths>();
};

// Sorts the documents by path and the inventory into path order (a no-op for a walk's own).
void finish_index(WorkspaceIndex& index);

const IndexedDocument* find_document(const WorkspaceIndex& index, std::string_view path);
// The document at `absolute_path` (absolute, normalised), if the index holds it.
const IndexedDocument* find_document_at(const WorkspaceIndex& index, std::string_view absolute_path);
const AnchorMap& anchors_of(const IndexedDocument& document);
// The anchors with whether the built page may hold ids its source does not show.
const PageAnchors& page_anchors_of(const IndexedDocument& document);

// The inventory entry at `path` (workspace-relative), if the walk found one.
const workspace::InventoryEntry* find_entry(const WorkspaceIndex& index, std::string_view path);
// The inventory entry whose lowercase path is `lowered`, if any (the first in path order).
const workspace::InventoryEntry* find_case_folded(const WorkspaceIndex& index, std::string_view lowered);

// The lowercase form that letter-case comparisons of paths use (full Unicode mapping).
std::string fold_case(std::string_view path);

// How a workspace-relative path is shown in messages: "." for the root, invalid UTF-8 replaced
// by U+FFFD, every backslash shown as "/".
std::string display_text(std::string_view path);

}  // namespace tovik::index
