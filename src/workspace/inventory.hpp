// The entries a workspace walk found below the root (files, directories and everything else,
// ignored and non-Markdown entries included), so link targets can be checked without touching
// the file system again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovik::workspace {

enum class EntryType : std::uint8_t { file, directory, other };

struct InventoryEntry {
  std::string path;  // relative to the root, "/" between components, the bytes of the names
  EntryType type = EntryType::file;
  // For a directory: false when the walk did not list it (ignored by .gitignore, a .git or
  // .tovik_cache directory, or a listing that failed), so nothing below it is recorded.
  bool walked = true;
};

struct Inventory {
  bool root_walked = false;             // false when the root itself could not be listed
  std::vector<InventoryEntry> entries;  // path order (paths::path_cmp)
};

}  // namespace tovik::workspace
