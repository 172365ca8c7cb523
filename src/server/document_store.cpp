// Open documents and the application of their edits.
#include "server/document_store.hpp"

#include <limits>

namespace tovik::server {

// Both fields must be unsigned JSON integers, so negative, fractional or string values make the
// position unreadable. Values above the 32-bit range saturate: a line of 5000000000 reads as
// 4294967295, which offset_of later clamps to the end of the text.
std::optional<LspPosition> read_position(const Json& position) {
  if (!position.is_object()) return std::nullopt;
  auto line = position.find("line");
  auto character = position.find("character");
  if (line == position.end() || character == position.end()) return std::nullopt;
  if (!line->is_number_unsigned() || !character->is_number_unsigned()) return std::nullopt;
  constexpr auto max = std::numeric_limits<std::uint32_t>::max();
  return LspPosition{
      static_cast<std::uint32_t>(std::min<std::uint64_t>(line->get<std::uint64_t>(), max)),
      static_cast<std::uint32_t>(std::min<std::uint64_t>(character->get<std::uint64_t>(), max))};
}

std::optional<LspRange> read_range(const Json& range) {
  // The const operator[] lookups below are only reached after contains has confirmed both keys.
  if (!range.is_object() || !range.contains("start") || !range.contains("end")) return std::nullopt;
  auto start = read_position(range["start"]);
  auto end = read_position(range["end"]);
  if (!start || !end) return std::nullopt;
  return LspRange{*start, *end};
}

Json range_json(const LspRange& range) {
  return {{"start", {{"line", range.start.line}, {"character", range.start.character}}},
          {"end", {{"line", range.end.line}, {"character", range.end.character}}}};
}

// Reading stops at the first bad entry, with `problem` set and no partial list returned. A change
// whose range is absent or JSON null stays a whole-text replacement.
std::optional<std::vector<TextChange>> read_changes(const Json& changes, std::string& problem) {
  if (!changes.is_array()) {
    problem = "contentChanges must be an array.";
    return std::nullopt;
  }
  std::vector<TextChange> out;
  for (const auto& change : changes) {
    if (!change.is_object() || !change.contains("text") || !change["text"].is_string()) {
      problem = "Each content change needs a text string.";
      return std::nullopt;
    }
    TextChange read{std::nullopt, change["text"].get<std::string>()};
    if (auto range = change.find("range"); range != change.end() && !range->is_null()) {
      read.range = read_range(*range);
      if (!read.range) {
        problem = "A content change has a malformed range.";
        return std::nullopt;
      }
    }
    out.push_back(std::move(read));
  }
  return out;
}

// Changes apply strictly in list order, because each range refers to the text as the previous
// changes left it.
void apply_changes(std::string& text, const std::vector<TextChange>& changes,
                   std::vector<std::string>& notes) {
  for (const auto& change : changes) {
    if (!change.range) {
      text = change.text;
      continue;
    }
    // The line table is rebuilt for every ranged change, since the previous replace moved the line
    // starts; it also views `text`, which replace may reallocate.
    LineIndex lines(text);
    bool start_clamped = false;
    bool end_clamped = false;
    std::size_t start = lines.offset_of(change.range->start, &start_clamped);
    std::size_t end = lines.offset_of(change.range->end, &end_clamped);
    if (start_clamped || end_clamped) {
      notes.push_back("A change range reaches past the end of a line or of the document (line " +
                      std::to_string((start_clamped ? change.range->start : change.range->end).line + 1) +
                      "); it was clamped to the text.");
    }
    // A reversed range becomes an insertion at its start offset.
    if (end < start) end = start;
    text.replace(start, end - start, change.text);
  }
}

// The URI is copied before `document` is moved into the map. The returned reference stays valid
// until this URI is closed or opened again, since map nodes do not move.
OpenDocument& DocumentStore::open(OpenDocument document) {
  std::string uri = document.uri;
  return documents_.insert_or_assign(uri, std::move(document)).first->second;
}

bool DocumentStore::close(const std::string& uri) {
  return documents_.erase(uri) > 0;
}

OpenDocument* DocumentStore::find(const std::string& uri) {
  auto it = documents_.find(uri);
  return it == documents_.end() ? nullptr : &it->second;
}

const OpenDocument* DocumentStore::find(const std::string& uri) const {
  auto it = documents_.find(uri);
  return it == documents_.end() ? nullptr : &it->second;
}

// A linear scan in URI order that returns the first match. Documents without a path never compare
// equal to a string, so they are never returned.
const OpenDocument* DocumentStore::find_path(const std::string& path) const {
  for (const auto& [uri, document] : documents_) {
    if (document.path == path) return &document;
  }
  return nullptr;
}

}  // namespace tovik::server
