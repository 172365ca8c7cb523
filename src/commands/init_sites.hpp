// The documentation sites `init` suggests: the root and its first level, then every deeper
// directory the workspace walk reaches.
#pragma once

#include <string>
#include <vector>

#include "config/site_detection.hpp"

namespace tovik::commands {

// Sites of the workspace at `root`. Deeper directories come from a walk that honours the ignore
// files; hidden directories, vendor, target, third_party, node_modules and the trees of
// `exclusions` (the suggested "{dir}/**" globs) are not examined.
std::vector<config::DetectedSite> suggested_sites(const std::string& root,
                                                  const std::vector<std::string>& exclusions);

}  // namespace tovik::commands
