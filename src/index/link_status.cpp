// Names of link statuses.
#include "index/link_status.hpp"

namespace tovik::index {

// The returned views point at string literals, so they stay valid for the whole run; note that
// templated is named "template", not after its enumerator.
std::string_view link_status_name(LinkStatus status) {
  switch (status) {
    case LinkStatus::external:
      return "external";
    case LinkStatus::templated:
      return "template";
    case LinkStatus::outside_workspace:
      return "outside_workspace";
    case LinkStatus::missing:
      return "missing";
    case LinkStatus::directory:
      return "directory";
    case LinkStatus::file:
      return "file";
    case LinkStatus::anchor_found:
      return "anchor_found";
    case LinkStatus::anchor_missing:
      return "anchor_missing";
    case LinkStatus::anchor_unknown:
      return "anchor_unknown";
    case LinkStatus::unreadable:
      return "unreadable";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from a byte above 9.
  return "unknown";
}

}  // namespace tovik::index
