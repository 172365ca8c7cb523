// Classification of a link destination and the workspace paths it may name: the path as written
// and, for a document a documentation site renders, the site's routes and page sources.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/link_status.hpp"
#include "index/workspace_index.hpp"

namespace tovik::index {

enum class CandidateOrigin : std::uint8_t {
  as_written,   // the path joined to the document's directory or to the workspace root
  site_route,   // a route joined to the site's root or public directory
  page_source,  // a Markdown page a generator would render for a route
  page_route,   // a route a page declares for itself (front matter, dated blog file names)
};

struct Candidate {
  std::string path;  // workspace-relative, normalised; "" is the workspace root
  CandidateOrigin origin = CandidateOrigin::as_written;
};

struct LinkCandidates {
  // Set when classification decides alone: external, templated, outside_workspace, or
  // anchor_unknown for a malformed percent escape. The other fields are then empty.
  std::optional<LinkStatus> early;
  std::vector<Candidate> candidates;    // in the order they are tried
  std::optional<std::string> fragment;  // the decoded text after the first "#", when there is one
};

// True for "<", ">", "$", "{", "}" and NUL: the destination is a placeholder, not a path.
bool has_template_character(std::string_view text);

// `root` is the absolute workspace root, `document` the linking document's workspace-relative
// path, `site` its site or null. With `path_only` the query and the fragment are not examined.
LinkCandidates link_candidates(std::string_view root, std::string_view document, std::string_view destination,
                               const Site* site, bool path_only = false);

}  // namespace tovik::index
