// The `sarif` output: a SARIF 2.1.0 log with one run, its rule list and one result per finding.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "diagnostics/diagnostic.hpp"
#include "diagnostics/outputs/text.hpp"
#include "support/result.hpp"

namespace tovik::diagnostics {

inline constexpr std::string_view sarif_schema_uri = "https://json.schemastore.org/sarif-2.1.0.json";

// The log as a value tree; `properties` of the run holds the convention version.
nlohmann::json sarif_log(const std::vector<Diagnostic>& diagnostics);
Result<std::string> render_sarif(const std::vector<Diagnostic>& diagnostics);
// The printed log handed to `sink` in pieces of about 64 KB as it is written, without the tree or
// the whole text ever held. False when the sink refused a piece.
// With `properties`, the run's properties are that value instead of the convention version.
bool write_sarif(const std::vector<Diagnostic>& diagnostics, const TextSink& sink,
                 const nlohmann::json* properties = nullptr);

// The message, then "\nSuggestion: ..." when there is one, then "\nHelp: URL" when there is a URL.
std::string result_text(const Diagnostic& d);

// A file path as a URI reference: relative paths stay relative, absolute ones get a file:
// scheme, and every byte outside the unreserved set is percent-encoded.
std::string artifact_uri(std::string_view path);

}  // namespace tovik::diagnostics
