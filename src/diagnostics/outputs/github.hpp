// The `github` output: one workflow-command annotation line per finding, with file paths
// relative to the repository that holds the workspace.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "diagnostics/outputs/text.hpp"

namespace tovik::diagnostics {

// The nearest directory at or above `workspace_root` holding an entry named ".git", if any.
std::optional<std::string> repository_root(std::string_view workspace_root);

// Finds the repository root of `workspace_root` and renders against it.
std::string render_github(const std::vector<Diagnostic>& diagnostics, std::string_view workspace_root);
// Paths are the workspace root joined with the display path, made relative to `repository`
// when it holds them; without a repository they stay absolute.
std::string render_github(const std::vector<Diagnostic>& diagnostics, std::string_view workspace_root,
                          const std::optional<std::string>& repository);
// The same handed to `sink` in pieces of about 64 KB as it is written. False when the sink
// refused a piece.
bool write_github(const std::vector<Diagnostic>& diagnostics, std::string_view workspace_root,
                  const std::optional<std::string>& repository, const TextSink& sink);

// Workflow-command escaping of a message ("%", CR, LF) and of a property value (also ":" and ",").
std::string escape_data(std::string_view text);
std::string escape_property(std::string_view text);

}  // namespace tovik::diagnostics
