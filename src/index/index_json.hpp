// The workspace index as the JSON value the index command prints (keys in byte order).
#pragma once

#include <nlohmann/json.hpp>

#include "index/workspace_index.hpp"

namespace tovik::index {

// {"complete", "files"}: per document its anchors, canonical flag, domain, filename, identifiers,
// kind, language, links with their resolution, and its site when one applies.
nlohmann::json index_json(const WorkspaceIndex& index);

}  // namespace tovik::index
