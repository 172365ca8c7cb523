// What exists at a candidate link target: looked up in the walk's inventory, or on disk where the
// walk did not look.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "index/workspace_index.hpp"

namespace tovik::index {

enum class TargetKind : std::uint8_t {
  file,
  directory,
  case_mismatch,  // only an entry spelled with other letter case exists
  missing,
  undetermined,       // something on the way is neither a file nor a directory
  outside_workspace,  // symbolic links lead out of the workspace
  error,              // the file system refused to answer
};

struct TargetInspection {
  TargetKind kind = TargetKind::missing;
  std::string existing;  // case_mismatch: the workspace-relative path as it exists
  std::string error;     // error: the message
};

// `path` is workspace-relative and normalised ("" is the root).
TargetInspection inspect_target(const WorkspaceIndex& index, std::string_view path);

// The same question asked of the file system, following symbolic links: used without an
// inventory, and below directories the walk did not list.
TargetInspection inspect_on_disk(const WorkspaceIndex& index, std::string_view path);

}  // namespace tovik::index
