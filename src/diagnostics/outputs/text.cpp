// Rendering of the `text` and `concise` formats.
#include "diagnostics/outputs/text.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "support/utf8.hpp"

namespace tovik::diagnostics {

// Only CR and LF are escaped, so a field cannot break the line layout. A field holding a, CR, LF,
// b prints as a\r\nb.
std::string escape_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

namespace {

// The layout is file:row:column: code message; for example, row 3 and column 7 of docs/a.md give
// "docs/a.md:3:7: " followed by the code and the message.
void append_header(std::string& out, const Diagnostic& d) {
  out += escape_field(d.filename);
  out += ':';
  out += std::to_string(d.location.row);
  out += ':';
  out += std::to_string(d.location.column);
  out += ": ";
  out += escape_field(d.code);
  out += ' ';
  out += escape_field(d.message);
}

void append_related(std::string& out, const RelatedLocation& r) {
  out += escape_field(r.filename);
  out += ':';
  out += std::to_string(r.location.row);
  out += ':';
  out += std::to_string(r.location.column);
  out += ": ";
  out += escape_field(r.message);
}

// A line longer than this many bytes (far beyond a written paragraph) is shown as a window of at
// most this size, starting a little before the finding, with "…" where it was cut: many findings on one long
// line (a minified page, a generated dump) then cost a bounded excerpt each instead of the whole line each.
constexpr std::size_t kExcerptWidth = 1024;
constexpr std::size_t kExcerptContext = 256;

// Lines of up to kExcerptWidth bytes print whole. For a line of bytes 0 to 5000 with focus 3000,
// the window runs from about 2744 to 3768, with an ellipsis on each side. With focus 4990, it
// starts at 4734 and reaches the line end, so only the left ellipsis appears and the window is
// shorter than kExcerptWidth.
void append_line(std::string& out, std::string_view text, LineTable::Line line, std::size_t focus) {
  if (line.end - line.start <= kExcerptWidth) {
    out.append(text.substr(line.start, line.end - line.start));
    return;
  }
  focus = std::clamp(focus, line.start, line.end);
  // The start backs off by at most kExcerptContext bytes, never before the line start, and both
  // cut points pass through utf8::floor_boundary.
  std::size_t from = utf8::floor_boundary(text, focus - std::min(kExcerptContext, focus - line.start));
  std::size_t to = std::min(line.end, from + kExcerptWidth);
  if (to < line.end) to = utf8::floor_boundary(text, to);
  if (from > line.start) out += "\u2026";
  out.append(text.substr(from, to - from));
  if (to < line.end) out += "\u2026";
}

void append_excerpt(std::string& out, const Diagnostic& d, std::string_view text, const LineTable& table) {
  ByteRange range = normalize_range(text, d.byte_range);
  std::size_t first = table.line_of(range.start);
  std::size_t last = table.line_of(range.end);
  // Without this step, a range ending exactly at the start of a later line (one that takes in a
  // line's newline) would also show that next line.
  if (last > first && table.line(last)->start == range.end) --last;

  std::size_t width = std::to_string(last + 1).size();
  std::string empty_gutter = " " + std::string(width, ' ') + " |\n";
  out += empty_gutter;
  for (std::size_t i = first; i <= last; ++i) {
    const auto line = table.line(i);
    if (!line) break;
    std::string number = std::to_string(i + 1);
    out += ' ';
    out.append(width - number.size(), ' ');
    out += number;
    out += " | ";
    // Every line is windowed around the range start; on lines after the first, the clamp moves
    // that focus to the line's own start.
    append_line(out, text, *line, range.start);
    out += '\n';
  }
  out += empty_gutter;
}

}  // namespace

bool write_text(const std::vector<Diagnostic>& diagnostics, const SourceMap& sources, const TextSink& sink) {
  std::string out;
  // Diagnostics come sorted by file, so one line table serves every finding of a file.
  std::string_view table_file;
  std::optional<LineTable> table;
  for (const auto& d : diagnostics) {
    append_header(out, d);
    out += '\n';
    // A file missing from sources still gets its header, suggestion and related lines, but no
    // excerpt.
    if (auto it = sources.find(d.filename); it != sources.end()) {
      if (!table || table_file != d.filename) {
        table.emplace(it->second);
        // table_file is a view of the map's key, which outlives the loop, rather than of the
        // diagnostic's filename.
        table_file = it->first;
      }
      append_excerpt(out, d, it->second, *table);
    }
    out += "   = suggestion: ";
    out += escape_field(d.suggestion);
    out += '\n';
    for (const auto& r : d.related) {
      out += "   = related: ";
      append_related(out, r);
      out += '\n';
    }
    out += '\n';
    if (!pass_piece(out, sink)) return false;
  }
  // The summary is added after the last piece check, so the final sink call always happens, even
  // for an empty list.
  if (diagnostics.empty()) {
    out += "No diagnostics.\n";
  } else if (diagnostics.size() == 1) {
    out += "Found 1 diagnostic.\n";
  } else {
    out += "Found " + std::to_string(diagnostics.size()) + " diagnostics.\n";
  }
  return sink(out);
}

std::string render_text(const std::vector<Diagnostic>& diagnostics, const SourceMap& sources) {
  std::string out;
  write_text(diagnostics, sources, [&](std::string_view piece) {
    out.append(piece);
    return true;
  });
  return out;
}

bool write_concise(const std::vector<Diagnostic>& diagnostics, const TextSink& sink) {
  std::string out;
  for (const auto& d : diagnostics) {
    append_header(out, d);
    out += " Suggestion: ";
    out += escape_field(d.suggestion);
    for (const auto& r : d.related) {
      out += " Related: ";
      append_related(out, r);
    }
    out += '\n';
    if (!pass_piece(out, sink)) return false;
  }
  // Unlike write_text, this adds no summary. When nothing is left over, or there are no
  // diagnostics at all, the sink is not called again and the result is true.
  return out.empty() || sink(out);
}

std::string render_concise(const std::vector<Diagnostic>& diagnostics) {
  std::string out;
  write_concise(diagnostics, [&](std::string_view piece) {
    out.append(piece);
    return true;
  });
  return out;
}

}  // namespace tovik::diagnostics
