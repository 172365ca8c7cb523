// The human-readable outputs: `text` with source excerpts and `concise` with one line per finding.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.hpp"

namespace tovik::diagnostics {

// Display path -> the file's text as the check read it.
using SourceMap = std::map<std::string, std::string_view, std::less<>>;

std::string render_text(const std::vector<Diagnostic>& diagnostics, const SourceMap& sources);
// Takes each piece of rendered text; false stops the rendering (the output cannot be written).
using TextSink = std::function<bool(std::string_view)>;
// The size of the pieces the outputs hand to their sink.
inline constexpr std::size_t kPieceSize = 64 * 1024;
// Hands `text` to `sink` and empties it once it has grown to a piece; false when the sink refused it.
inline bool pass_piece(std::string& text, const TextSink& sink) {
  if (text.size() < kPieceSize) return true;
  if (!sink(text)) return false;
  text.clear();
  return true;
}
// The `text` output handed to `sink` in pieces of about 64 KB as it is rendered, so that a report
// of many findings is never held whole. False when the sink refused a piece.
bool write_text(const std::vector<Diagnostic>& diagnostics, const SourceMap& sources, const TextSink& sink);
std::string render_concise(const std::vector<Diagnostic>& diagnostics);
// The `concise` output handed to `sink` the same way.
bool write_concise(const std::vector<Diagnostic>& diagnostics, const TextSink& sink);

// A field printed on one line: carriage returns as "\r", then line feeds as "\n".
std::string escape_field(std::string_view text);

}  // namespace tovik::diagnostics
