// The workspace index: lookups and the caches filled on first use.
#include "index/workspace_index.hpp"

#include <algorithm>

#include "paths/paths.hpp"
#include "support/unicode.hpp"
#include "support/utf8.hpp"

namespace tovik::index {

namespace {

// Path order (component by component, bytes) for normalised relative paths, without splitting
// them: "/" sorts before every other byte, and a path sorts before the paths below it.
bool path_order_less(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    if (a[i] == '/') return true;
    if (b[i] == '/') return false;
    return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size();
}

}  // namespace

Site resolve_site(const config::SiteMapping& mapping, std::string_view base_dir) {
  Site site;
  site.mapping = mapping;
  site.root = paths::normalize(paths::join(base_dir, mapping.root));
  if (mapping.public_dir) site.public_dir = paths::normalize(paths::join(base_dir, *mapping.public_dir));
  site.base = mapping.base.empty() ? "/" : mapping.base;
  if (site.base.back() != '/') site.base.push_back('/');
  site.generator = config::parse_site_generator(mapping.generator).value_or(config::SiteGenerator::none);
  if (mapping.docs) {
    site.docs = paths::normalize(paths::join(base_dir, *mapping.docs));
    site.docs_base = mapping.docs_base.value_or("/");
    if (site.docs_base.empty() || site.docs_base.back() != '/') site.docs_base.push_back('/');
  }
  return site;
}

void finish_index(WorkspaceIndex& index) {
  auto by_path = [](const IndexedDocument& a, const IndexedDocument& b) { return a.path < b.path; };
  if (!std::is_sorted(index.documents.begin(), index.documents.end(), by_path))
    std::sort(index.documents.begin(), index.documents.end(), by_path);
  if (index.inventory) {
    auto& entries = index.inventory->entries;
    auto less = [](const workspace::InventoryEntry& a, const workspace::InventoryEntry& b) {
      return path_order_less(a.path, b.path);
    };
    if (!std::is_sorted(entries.begin(), entries.end(), less))
      std::sort(entries.begin(), entries.end(), less);
  }
}

const IndexedDocument* find_document(const WorkspaceIndex& index, std::string_view path) {
  auto it = std::lower_bound(index.documents.begin(), index.documents.end(), path,
                             [](const IndexedDocument& d, std::string_view p) { return d.path < p; });
  if (it == index.documents.end() || it->path != path) return nullptr;
  return &*it;
}

const IndexedDocument* find_document_at(const WorkspaceIndex& index, std::string_view absolute_path) {
  auto rel = paths::relative_to(absolute_path, index.root);
  return rel ? find_document(index, *rel) : nullptr;
}

std::string display_text(std::string_view path) {
  if (path.empty()) return ".";
  std::string text = utf8::to_valid(path);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

const PageAnchors& AnchorCell::get(const md::Document& document, config::SiteGenerator generator) const {
  if (const PageAnchors* ready = anchors_.load(std::memory_order_acquire)) return *ready;
  // Two threads may both compute the map; the first to publish it wins and the other's is dropped.
  auto computed = std::make_unique<const PageAnchors>(page_anchors(document, generator));
  const PageAnchors* expected = nullptr;
  if (anchors_.compare_exchange_strong(expected, computed.get(), std::memory_order_acq_rel)) {
    return *computed.release();
  }
  return *expected;
}

void AnchorCell::set(std::unique_ptr<const PageAnchors> anchors) {
  const PageAnchors* expected = nullptr;
  if (anchors && anchors_.compare_exchange_strong(expected, anchors.get(), std::memory_order_acq_rel))
    anchors.release();
}

const PageAnchors& page_anchors_of(const IndexedDocument& document) {
  auto generator = document.site ? document.site->generator : config::SiteGenerator::none;
  return document.anchor_cell.get(*document.document, generator);
}

const AnchorMap& anchors_of(const IndexedDocument& document) {
  return page_anchors_of(document).names;
}

const workspace::InventoryEntry* find_entry(const WorkspaceIndex& index, std::string_view path) {
  if (!index.inventory) return nullptr;
  const auto& entries = index.inventory->entries;
  auto it = std::lower_bound(
      entries.begin(), entries.end(), path,
      [](const workspace::InventoryEntry& e, std::string_view p) { return path_order_less(e.path, p); });
  if (it == entries.end() || it->path != path) return nullptr;
  return &*it;
}

namespace {

// The lowercase form of `path` when it differs from `path`, or "" when the path is its own
// lowercase form (the usual case, decided without building a string for ASCII paths).
std::string fold_case_if_changed(std::string_view path) {
  bool ascii_lower = std::none_of(path.begin(), path.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
  });
  if (ascii_lower) return {};
  std::string lower = fold_case(path);
  return lower == path ? std::string() : lower;
}

}  // namespace

std::string fold_case(std::string_view path) {
  for (char c : path) {
    if (static_cast<unsigned char>(c) >= 0x80) return unicode::to_lower(path);
  }
  return unicode::ascii_lower(path);
}

const workspace::InventoryEntry* find_case_folded(const WorkspaceIndex& index, std::string_view lowered) {
  if (!index.inventory) return nullptr;
  CaseFoldedPaths& folded = *index.case_folded;
  const auto& entries = index.inventory->entries;
  std::call_once(folded.once, [&] {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string& path = entries[i].path;
      // A name that is not UTF-8 cannot be written in a link, so it has no spelling to suggest.
      if (!utf8::is_valid(path)) continue;
      if (std::string lower = fold_case_if_changed(path); !lower.empty())
        folded.entries.try_emplace(lower, i);
    }
  });
  const workspace::InventoryEntry* first = nullptr;
  if (auto it = folded.entries.find(std::string(lowered)); it != folded.entries.end())
    first = &entries[it->second];
  // An entry that is its own lowercase form is not in the table: it is found by its path.
  const workspace::InventoryEntry* same = find_entry(index, lowered);
  if (same != nullptr && utf8::is_valid(same->path) && fold_case_if_changed(same->path).empty() &&
      (first == nullptr || same < first)) {
    first = same;
  }
  return first;
}

}  // namespace tovik::index
