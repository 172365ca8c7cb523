// Recursive directory walk over POSIX directory streams.
#include "workspace/walk.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "paths/paths.hpp"
#include "support/files.hpp"
#include "workspace/gitignore.hpp"

namespace tovik::workspace {

namespace {

struct Entry {
  std::string name;
  EntryType type;
  bool reserved;  // .git or .tovik_cache: recorded, never walked
};

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

class Walker {
 public:
  explicit Walker(const WalkOptions& options) : options_(options) {}

  // `rel` is `dir` relative to the root ("" for the root itself). False when `dir` could not be
  // listed.
  bool walk(const std::string& dir, const std::string& rel) {
    if (done_) return true;
    std::vector<Entry> entries;
    Listing listing;
    if (!list(dir, entries, listing)) return false;
    if (!listing.config_name) result_.config_free_dirs.insert(dir);

    bool pushed = false;
    if (options_.apply_gitignore && listing.gitignore) {
      auto read = read_ignore_file(dir, rel, ignores_);
      if (!read.ok()) {
        result_.problems.push_back({paths::join(dir, ".gitignore"), read.error(), true});
      } else {
        pushed = *read;
      }
    }

    // Visiting each directory's entries in byte order of their names gives path order overall.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::vector<InventoryEntry>& inventory = result_.inventory.entries;
    for (const Entry& entry : entries) {
      if (done_) break;
      std::string entry_rel = rel.empty() ? entry.name : rel + "/" + entry.name;
      bool is_dir = entry.type == EntryType::directory;
      // Entries are recorded before their subtree, which keeps the inventory in path order.
      std::size_t recorded = inventory.size();
      if (options_.record_inventory)
        inventory.push_back({entry_rel, entry.type, !(entry.reserved && is_dir)});
      if (entry.reserved || entry.type == EntryType::other) continue;
      if (!is_dir && !is_markdown_path(entry.name)) continue;
      if (options_.apply_gitignore && ignores_.ignored(entry_rel, is_dir)) {
        if (options_.record_inventory && is_dir) inventory[recorded].walked = false;
        continue;
      }
      std::string path = paths::join(dir, entry.name);
      if (is_dir) {
        if (!walk(path, entry_rel) && options_.record_inventory) inventory[recorded].walked = false;
      } else {
        result_.files.push_back(std::move(path));
        if (options_.stop_at_first) done_ = true;
      }
    }
    if (pushed) ignores_.pop();
    return true;
  }

  WalkResult take() { return std::move(result_); }

 private:
  // Reads the directory's entries with their types (not through symbolic links). .git and
  // .tovik_cache are kept only when the inventory is recorded, marked as reserved.
  struct Listing {
    bool gitignore = false;    // an entry named .gitignore
    bool config_name = false;  // an entry named like a configuration file
  };

  bool list(const std::string& dir, std::vector<Entry>& entries, Listing& listing) {
    DIR* stream = ::opendir(dir.c_str());
    if (stream == nullptr) {
      result_.problems.push_back({dir, files::system_error(errno), false});
      return false;
    }
    while (true) {
      errno = 0;
      const dirent* d = ::readdir(stream);
      if (d == nullptr) {
        if (errno != 0) result_.problems.push_back({dir, files::system_error(errno), false});
        break;
      }
      std::string_view name = d->d_name;
      if (name == "." || name == "..") continue;
      bool reserved = name == ".git" || name == ".tovik_cache";
      if (reserved && !options_.record_inventory) continue;
      if (name == ".gitignore") listing.gitignore = true;
      if (name == ".tovik.toml" || name == "tovik.toml" || name == "pyproject.toml")
        listing.config_name = true;
      unsigned char type = d->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st {};
        std::string path = paths::join(dir, name);
        if (::lstat(path.c_str(), &st) == 0) {
          type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_LNK;
        }
      }
      EntryType kind = type == DT_REG   ? EntryType::file
                       : type == DT_DIR ? EntryType::directory
                                        : EntryType::other;
      // Without an inventory only files and directories matter.
      if (kind == EntryType::other && !options_.record_inventory) continue;
      entries.push_back({std::string(name), kind, reserved});
    }
    ::closedir(stream);
    return true;
  }

  const WalkOptions& options_;
  IgnoreStack ignores_;
  WalkResult result_;
  bool done_ = false;
};

}  // namespace

bool is_markdown_path(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view extension = name.substr(dot + 1);
  return equals_ignoring_ascii_case(extension, "md") || equals_ignoring_ascii_case(extension, "markdown");
}

WalkResult walk_markdown(const std::string& root, const std::string& dir, const WalkOptions& options) {
  Walker walker(options);
  bool listed = walker.walk(dir, paths::relative_to(dir, root).value_or(""));
  WalkResult result = walker.take();
  result.inventory.root_walked = listed && options.record_inventory;
  return result;
}

}  // namespace tovik::workspace
