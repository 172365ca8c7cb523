// Conversion of findings to protocol diagnostics.
#include "server/findings.hpp"

#include "server/document_store.hpp"

namespace tovik::server {

namespace {
// Every finding is sent as a protocol warning.
constexpr int kSeverityWarning = 2;
}

LspRange finding_range(const diagnostics::Diagnostic& diagnostic, const LineIndex& lines) {
  return lines.range_of(diagnostic.byte_range.start, diagnostic.byte_range.end);
}

// The suggestion is appended to the message after a line break. A related location is dropped when
// the lookup knows nothing of its file, and relatedInformation is left out when none remain.
Json diagnostic_json(const diagnostics::Diagnostic& diagnostic, const LineIndex& lines,
                     const RelatedLookup& related) {
  Json out = Json::object();
  out["range"] = range_json(finding_range(diagnostic, lines));
  out["severity"] = kSeverityWarning;
  out["code"] = diagnostic.code;
  if (diagnostic.url) out["codeDescription"] = {{"href", *diagnostic.url}};
  out["source"] = "tovik";
  std::string message = diagnostic.message;
  if (!diagnostic.suggestion.empty()) message += "\nSuggestion: " + diagnostic.suggestion;
  out["message"] = message;
  Json infos = Json::array();
  for (const auto& location : diagnostic.related) {
    auto file = related(location.filename);
    if (!file) continue;
    LspRange range;
    if (file->text) {
      // With the file's text, the byte range converts exactly into UTF-16 positions.
      range = LineIndex(*file->text).range_of(location.byte_range.start, location.byte_range.end);
    } else {
      // Without the text, the record's own rows and columns are the best estimate.
      auto to_lsp = [](const diagnostics::Position& p) {
        // Rows and columns are taken as one-based and shifted down by one; the column is used as
        // given, not recounted in UTF-16 units.
        return LspPosition{static_cast<std::uint32_t>(p.row - 1), static_cast<std::uint32_t>(p.column - 1)};
      };
      range = {to_lsp(location.location), to_lsp(location.end_location)};
    }
    infos.push_back(
        {{"location", {{"uri", file->uri}, {"range", range_json(range)}}}, {"message", location.message}});
  }
  if (!infos.empty()) out["relatedInformation"] = std::move(infos);
  return out;
}

}  // namespace tovik::server
