// What a site builds that the file tree alone does not show: the routes Docusaurus pages declare
// for themselves, and the build outputs the workspace's ignore files cover.
#pragma once

#include <string>
#include <string_view>

#include "index/workspace_index.hpp"

namespace tovik::index {

// The document (workspace-relative path) that declares `route` (a workspace-relative path below a
// Docusaurus site's content folder, without a trailing "/"): a front-matter `id` or `slug`, or a
// dated blog file name. Null when no page declares it.
const std::string* find_page_route(const WorkspaceIndex& index, std::string_view route);

// Whether the workspace's .gitignore files cover `path` (workspace-relative), so a missing entry
// there is a build output rather than a broken link. Answers are kept for the run.
bool is_ignored_output(const WorkspaceIndex& index, std::string_view path);

}  // namespace tovik::index
