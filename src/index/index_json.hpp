// The workspace index as the JSON value the index command prints (keys in byte order).
#pragma once

#include <nlohmann/json.hpp>

#include "index/workspace_index.hpp"

namespace tovik::index {

// One document's entry in the index report's "files": its anchors, canonical flag, domain,
// filename, identifiers, kind, language, links with their resolution, and its site when one
// applies. The report itself, {"complete", "files"}, is written around these entries.
nlohmann::json index_document_json(const WorkspaceIndex& index, const IndexedDocument& doc);

}  // namespace tovik::index
