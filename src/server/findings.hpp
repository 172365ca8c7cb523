// Findings as the protocol shows them: diagnostics with UTF-16 ranges, the rule's page, related
// locations and the suggestion in the message.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "server/jsonrpc.hpp"
#include "server/positions.hpp"

namespace tovik::server {

// Where a related location's file is: its URI and its text, or nothing when unknown.
struct RelatedFile {
  std::string uri;
  const std::string* text = nullptr;
};
using RelatedLookup = std::function<std::optional<RelatedFile>(const std::string& display_path)>;

Json diagnostic_json(const diagnostics::Diagnostic& diagnostic, const LineIndex& lines,
                     const RelatedLookup& related);

// The protocol range of a finding in its own text.
LspRange finding_range(const diagnostics::Diagnostic& diagnostic, const LineIndex& lines);

}  // namespace tovik::server
