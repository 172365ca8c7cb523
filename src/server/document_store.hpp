// The documents the client has open: their text as the editor holds it, with incremental edits.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/jsonrpc.hpp"
#include "server/positions.hpp"

namespace tovik::server {

struct OpenDocument {
  std::string uri;                  // as the client wrote it; diagnostics go back to this URI
  std::optional<std::string> path;  // absolute and normalised, for "file" URIs
  std::string language_id;
  std::int64_t version = 0;
  std::string text;
};

// One entry of a change notification: the whole text, or a range and its replacement.
struct TextChange {
  std::optional<LspRange> range;
  std::string text;
};

// The changes of a "contentChanges" array, or why it is malformed.
std::optional<std::vector<TextChange>> read_changes(const Json& changes, std::string& problem);
std::optional<LspRange> read_range(const Json& range);
std::optional<LspPosition> read_position(const Json& position);
Json range_json(const LspRange& range);

// Applies the changes in order. A range past the end of a line or of the text is clamped; each
// clamping adds a sentence to `notes`. A range whose end precedes its start is taken as empty.
void apply_changes(std::string& text, const std::vector<TextChange>& changes,
                   std::vector<std::string>& notes);

class DocumentStore {
 public:
  // Opening a URI again replaces its state.
  OpenDocument& open(OpenDocument document);
  // Forgets everything about the document; false when it was not open.
  bool close(const std::string& uri);
  OpenDocument* find(const std::string& uri);
  const OpenDocument* find(const std::string& uri) const;
  const OpenDocument* find_path(const std::string& path) const;
  const std::map<std::string, OpenDocument>& documents() const { return documents_; }

 private:
  std::map<std::string, OpenDocument> documents_;  // by URI
};

}  // namespace tovik::server
