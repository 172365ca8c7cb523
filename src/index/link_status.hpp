// The outcome of resolving one link destination.
#pragma once

#include <cstdint>
#include <string_view>

namespace tovik::index {

// "external", "template", "outside_workspace" and "anchor_unknown" are undetermined outcomes:
// they are never reported as broken links.
enum class LinkStatus : std::uint8_t {
  external = 0,
  templated = 1,
  outside_workspace = 2,
  missing = 3,
  directory = 4,
  file = 5,
  anchor_found = 6,
  anchor_missing = 7,
  anchor_unknown = 8,
  unreadable = 9,
};

// The JSON name: "external", "template", "outside_workspace", ...
std::string_view link_status_name(LinkStatus status);

}  // namespace tovik::index
