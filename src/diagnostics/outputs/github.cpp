// Rendering of the `github` format: "::error file=...,line=...::text" lines.
#include "diagnostics/outputs/github.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "diagnostics/outputs/sarif.hpp"
#include "paths/paths.hpp"
#include "support/utf8.hpp"

namespace tovik::diagnostics {

namespace {

// lstat does not follow a final symbolic link, so an entry counts whatever its kind: a directory,
// a plain file or a link that points nowhere.
bool has_entry(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The workspace root joined with the display path, made relative to the repository when one is
// given and relative_to yields a path; otherwise the joined path stands. Backslashes become
// forward slashes in the result.
std::string annotation_path(std::string_view workspace_root, std::string_view filename,
                            const std::optional<std::string>& repository) {
  std::string joined = paths::join(workspace_root, filename);
  std::optional<std::string> relative;
  if (repository) relative = paths::relative_to(joined, *repository);
  std::string text = utf8::to_valid(relative ? *relative : joined);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace

std::string escape_data(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%') {
      out += "%25";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string escape_property(std::string_view text) {
  // Data escaping runs first: escaping ':' and ',' first would let the '%' of "%3A" be escaped
  // again into "%253A".
  std::string data = escape_data(text);
  std::string out;
  out.reserve(data.size());
  for (char c : data) {
    if (c == ':') {
      out += "%3A";
    } else if (c == ',') {
      out += "%2C";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::string> repository_root(std::string_view workspace_root) {
  std::string current = paths::normalize(workspace_root);
  // Walks up one parent at a time; the loop ends when paths::parent gives back an empty path or
  // the same path, as at the top of the tree.
  while (true) {
    if (has_entry(paths::join(current, ".git"))) return current;
    std::string up = paths::parent(current);
    if (up.empty() || up == current) return std::nullopt;
    current = std::move(up);
  }
}

std::string render_github(const std::vector<Diagnostic>& diagnostics, std::string_view workspace_root) {
  return render_github(diagnostics, workspace_root, repository_root(workspace_root));
}

std::string render_github(const std::vector<Diagnostic>& diagnostics, std::string_view workspace_root,
                          const std::optional<std::string>& repository) {
  std::string out;
  // The sink never refuses, so the result of write_github is not needed and every piece lands in
  // out.
  write_github(diagnostics, workspace_root, repository, [&](std::string_view piece) {
    out.append(piece);
    return true;
  });
  return out;
}

bool write_github(const std::vector<Diagnostic>& diagnostics, std::string_view workspace_root,
                  const std::optional<std::string>& repository, const TextSink& sink) {
  std::string out;
  for (const Diagnostic& d : diagnostics) {
    out += "::error file=";
    out += escape_property(annotation_path(workspace_root, d.filename, repository));
    out += ",line=" + std::to_string(d.location.row);
    out += ",endLine=" + std::to_string(d.end_location.row);
    out += ",title=" + escape_property(d.code);
    // Columns are written only for a finding on one row. Example: columns 5 to 9 give
    // col=5,endColumn=8; an empty range at column 5 gives last 4, and max keeps endColumn=5.
    if (d.location.row == d.end_location.row) {
      // The annotation's end column is inclusive; an empty range still marks its own column.
      std::uint64_t last = d.end_location.column > 0 ? d.end_location.column - 1 : 0;
      out += ",col=" + std::to_string(d.location.column);
      out += ",endColumn=" + std::to_string(std::max(d.location.column, last));
    }
    std::string text = result_text(d);
    // Related locations go into the message text with no property escaping; escape_data below
    // covers the whole text.
    for (const RelatedLocation& r : d.related) {
      text += "\nRelated: " + annotation_path(workspace_root, r.filename, repository) + ":" +
              std::to_string(r.location.row) + ":" + std::to_string(r.location.column) + ": " + r.message;
    }
    out += "::";
    out += escape_data(text);
    out += '\n';
    if (!pass_piece(out, sink)) return false;
  }
  // An empty out, as with no findings, leaves nothing to hand over, so the sink is not called and
  // the result is true.
  return out.empty() || sink(out);
}

}  // namespace tovik::diagnostics
