// Link resolution: which candidate a destination reaches and what the link's status is.
// Resolution never guesses: what cannot be decided is an undetermined status, never "missing".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/candidates.hpp"
#include "index/inspect.hpp"
#include "index/link_status.hpp"
#include "index/workspace_index.hpp"

namespace tovik::index {

struct LinkResolution {
  // The workspace-relative path the link resolves to, or was resolved to when that is missing.
  std::optional<std::string> target;
  std::optional<std::string> anchor;  // the decoded fragment, when the destination has a "#"
  std::optional<std::string> error;   // the system's error when the target could not be inspected
  LinkStatus status = LinkStatus::missing;
};

struct TargetChoice {
  TargetInspection inspection;
  std::string target;  // the candidate the inspection concerns
};

// Inspects the candidates in order: a file ends the search, so does a directory reached by the
// path as written (by any candidate with `any_directory_ends`); an undetermined or failed
// inspection ends it too. A page source that differs from an existing file only by a lowercased
// route is replaced by the existing spelling. Exhausted: a remembered directory, then a remembered
// case mismatch, then "missing" for the path as written.
TargetChoice choose_target(const WorkspaceIndex& index, const std::vector<Candidate>& candidates,
                           bool any_directory_ends = false);

// Resolves `destination` written in the document at `document` (workspace-relative), which
// belongs to `site` (or none).
LinkResolution resolve_link(const WorkspaceIndex& index, std::string_view document, const Site* site,
                            std::string_view destination);

}  // namespace tovik::index
