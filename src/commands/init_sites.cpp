// Site suggestions for `init`, below the first directory level too.
#include "commands/init_sites.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "workspace/walk.hpp"

namespace tovik::commands {

namespace {

// A component is skipped when it starts with a dot or equals one of the four names exactly, so
// "vendors" or "my_target" are still examined.
bool skipped_component(std::string_view name) {
  static constexpr std::array<std::string_view, 4> kSkipped = {"vendor", "target", "third_party",
                                                               "node_modules"};
  return name.starts_with('.') || std::find(kSkipped.begin(), kSkipped.end(), name) != kSkipped.end();
}

bool skipped(std::string_view dir, const std::vector<std::string>& exclusions) {
  for (const std::string& glob : exclusions) {
    if (!glob.ends_with("/**")) continue;
    std::string_view tree = std::string_view(glob).substr(0, glob.size() - 3);
    if (dir == tree || (dir.starts_with(tree) && dir[tree.size()] == '/')) return true;
  }
  std::size_t start = 0;
  // The `<=` bound lets the last component be checked, including the whole path when it has no
  // slash; afterwards `start` becomes size + 1 and the loop ends.
  while (start <= dir.size()) {
    std::size_t slash = dir.find('/', start);
    if (slash == std::string_view::npos) slash = dir.size();
    if (skipped_component(dir.substr(start, slash - start))) return true;
    start = slash + 1;
  }
  return false;
}

}  // namespace

std::vector<config::DetectedSite> suggested_sites(const std::string& root,
                                                  const std::vector<std::string>& exclusions) {
  workspace::WalkOptions options;
  options.record_inventory = true;
  workspace::WalkResult walk = workspace::walk_markdown(root, root, options);
  std::vector<std::string> deeper;
  for (const workspace::InventoryEntry& entry : walk.inventory.entries) {
    if (entry.type != workspace::EntryType::directory || !entry.walked) continue;
    // Only directories the walk entered and whose path holds a slash go into `deeper`; entries
    // without a slash are first-level directories and are left out.
    if (entry.path.find('/') == std::string::npos || skipped(entry.path, exclusions)) continue;
    deeper.push_back(entry.path);
  }
  return config::detect_sites(root, deeper);
}

}  // namespace tovik::commands
