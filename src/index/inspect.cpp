// Target inspection against the inventory, with the file system as the fallback.
#include "index/inspect.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "paths/paths.hpp"
#include "support/files.hpp"

namespace tovik::index {

namespace {

using workspace::EntryType;
using workspace::InventoryEntry;

TargetInspection of_kind(TargetKind kind) {
  return TargetInspection{kind, {}, {}};
}

TargetInspection failure(std::string message) {
  return TargetInspection{TargetKind::error, {}, std::move(message)};
}

// A null buffer makes realpath allocate the result, which has to be released with free. errno is
// saved before any other call can overwrite it.
std::optional<std::string> real_path(const std::string& path, int& error) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    error = errno;
    return std::nullopt;
  }
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// ENOTDIR means a component on the way is not a directory, so the target counts as missing rather
// than as an error.
bool is_absent(int error) {
  return error == ENOENT || error == ENOTDIR;
}

// An empty path names the workspace root itself.
std::string absolute_target(const WorkspaceIndex& index, std::string_view path) {
  return path.empty() ? index.root : paths::join(index.root, path);
}

// The spelling on disk of `path` (workspace-relative), matching each component by its lowercase
// form where the exact name is not listed. Stops at symbolic links and at directories that cannot
// be listed, so nothing outside the workspace is read.
std::optional<std::string> spelling_on_disk(const WorkspaceIndex& index, std::string_view path) {
  std::string dir = index.root;
  std::string spelled;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view component = path.substr(start, slash - start);
    start = slash + 1;

    // Each component is matched against a listing of the directory reached so far. An exact name
    // ends the scan, and otherwise the first case-folded match is kept.
    DIR* stream = ::opendir(dir.c_str());
    if (stream == nullptr) return std::nullopt;
    std::optional<std::string> found;
    std::string folded = fold_case(component);
    while (const dirent* d = ::readdir(stream)) {
      std::string_view name = d->d_name;
      if (name == component) {
        found = std::string(name);
        break;
      }
      if (!found && fold_case(name) == folded) found = std::string(name);
    }
    ::closedir(stream);
    if (!found) return std::nullopt;
    if (!spelled.empty()) spelled.push_back('/');
    spelled += *found;
    dir = paths::join(dir, *found);
    if (start < path.size()) {
      struct stat st {};
      // lstat does not follow links, so a symbolic link or a non-directory before the last
      // component ends the walk. The last component is not checked.
      if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    }
  }
  return spelled;
}

TargetInspection case_mismatch_or(const WorkspaceIndex& index, std::string_view path,
                                  TargetInspection otherwise) {
  auto spelled = spelling_on_disk(index, path);
  // A spelling identical to `path` is no mismatch, so the caller's result stands.
  if (spelled && *spelled != path)
    return TargetInspection{TargetKind::case_mismatch, std::move(*spelled), {}};
  return otherwise;
}

// The entry of the first leading part of `path` (a prefix ending before a "/") that rules out a
// plain lookup: an `other` entry, or a directory the walk did not list.
const InventoryEntry* blocking_prefix(const WorkspaceIndex& index, std::string_view path) {
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    const InventoryEntry* entry = find_entry(index, path.substr(0, slash));
    // A file or unlisted prefix leaves nothing blocking: the ordinary lookup then decides.
    if (entry == nullptr || entry->type == EntryType::file) return nullptr;
    if (entry->type == EntryType::other || !entry->walked) return entry;
  }
  return nullptr;
}

// Whether a leading part of `lowered` is, case aside, a directory the walk did not list.
bool below_unlisted_directory(const WorkspaceIndex& index, std::string_view lowered) {
  for (std::size_t slash = lowered.find('/'); slash != std::string_view::npos;
       slash = lowered.find('/', slash + 1)) {
    // The scan stops at the first prefix with no case-folded entry, since nothing below it can be
    // an unlisted directory.
    const InventoryEntry* entry = find_case_folded(index, lowered.substr(0, slash));
    if (entry == nullptr) return false;
    if (entry->type == EntryType::directory && !entry->walked) return true;
  }
  return false;
}

}  // namespace

TargetInspection inspect_on_disk(const WorkspaceIndex& index, std::string_view path) {
  int error = 0;
  // Both the root and the target are resolved, so `within` compares link-free paths and a link
  // leading out of the workspace is caught.
  auto root = real_path(index.root, error);
  if (!root) return failure("Cannot inspect workspace: " + files::system_error(error));
  auto target = real_path(absolute_target(index, path), error);
  if (!target) {
    // An absent target may still exist under another letter case, which the directory walk in
    // case_mismatch_or finds.
    if (is_absent(error)) return case_mismatch_or(index, path, of_kind(TargetKind::missing));
    return failure("Cannot resolve link target: " + files::system_error(error));
  }
  if (!paths::within(*target, *root)) return of_kind(TargetKind::outside_workspace);
  struct stat st {};
  if (::stat(target->c_str(), &st) != 0) {
    if (is_absent(errno)) return of_kind(TargetKind::missing);
    return failure("Cannot inspect link target: " + files::system_error(errno));
  }
  TargetKind kind = S_ISREG(st.st_mode)   ? TargetKind::file
                    : S_ISDIR(st.st_mode) ? TargetKind::directory
                                          : TargetKind::undetermined;
  // Special files, the root and paths that the index knows as documents skip the spelling check.
  if (kind == TargetKind::undetermined || path.empty() || find_document(index, path) != nullptr) {
    return of_kind(kind);
  }
  // On a file system that ignores letter case the entry may exist under another spelling.
  return case_mismatch_or(index, path, of_kind(kind));
}

TargetInspection inspect_target(const WorkspaceIndex& index, std::string_view path) {
  if (path.empty()) return of_kind(TargetKind::directory);
  // Without a completely walked inventory, only the documents are trusted before asking the disk.
  if (!index.inventory || !index.inventory->root_walked) {
    if (find_document(index, path) != nullptr) return of_kind(TargetKind::file);
    return inspect_on_disk(index, path);
  }
  const InventoryEntry* blocking = blocking_prefix(index, path);
  // An `other` entry on the way makes the answer undetermined before the document lookup runs.
  if (blocking != nullptr && blocking->type == EntryType::other) return of_kind(TargetKind::undetermined);
  if (find_document(index, path) != nullptr) return of_kind(TargetKind::file);
  // A prefix the walk did not list leaves the inventory silent below it, so the disk is asked.
  if (blocking != nullptr) return inspect_on_disk(index, path);
  if (const InventoryEntry* entry = find_entry(index, path)) {
    switch (entry->type) {
      case EntryType::file:
        return of_kind(TargetKind::file);
      case EntryType::directory:
        return of_kind(TargetKind::directory);
      case EntryType::other:
        return of_kind(TargetKind::undetermined);
    }
  }
  std::string lowered = fold_case(path);
  // A match found only after folding case reports the spelling the inventory recorded.
  if (const InventoryEntry* entry = find_case_folded(index, lowered)) {
    return TargetInspection{TargetKind::case_mismatch, entry->path, {}};
  }
  // Below an unlisted directory the inventory cannot rule the path out, so the disk decides.
  if (below_unlisted_directory(index, lowered)) return inspect_on_disk(index, path);
  // Here every directory on the way was listed and holds no such entry, in any letter case.
  return of_kind(TargetKind::missing);
}

}  // namespace tovik::index
