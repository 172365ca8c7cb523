// The `json` output: the diagnostics as a JSON array, keyed in record order or, inside a larger
// value tree, in byte order; and the indented printing every JSON output shares.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "diagnostics/diagnostic.hpp"
#include "diagnostics/outputs/text.hpp"
#include "support/result.hpp"

namespace tovik::diagnostics {

// The array of diagnostics with each object's keys in the record's field order.
nlohmann::ordered_json diagnostics_record_json(const std::vector<Diagnostic>& diagnostics);
// The same array as a value tree: every object's keys in ascending byte order.
nlohmann::json diagnostics_tree_json(const std::vector<Diagnostic>& diagnostics);

// A JSON document as printed: two-space indentation, invalid UTF-8 replaced, a final line feed.
Result<std::string> print_json_document(const nlohmann::json& value);
Result<std::string> print_json_document(const nlohmann::ordered_json& value);

// The `json` format: the record-shaped array, printed.
Result<std::string> render_json(const std::vector<Diagnostic>& diagnostics);
// The same text handed to `sink` in pieces of about 64 KB as it is written, without a value tree
// or the whole text ever held. False when the sink refused a piece.
bool write_json(const std::vector<Diagnostic>& diagnostics, const TextSink& sink);
// `{"diagnostics": [...], "statistics": ...}` in tree shape (every object's keys in byte order),
// handed to `sink` the same way: one finding's tree at a time.
bool write_json_with_statistics(const std::vector<Diagnostic>& diagnostics, const nlohmann::json& statistics,
                                const TextSink& sink);

}  // namespace tovik::diagnostics
