// Rendering of the `sarif` format. The log is built as a value tree, so every object prints
// with its keys in byte order.
#include "diagnostics/outputs/sarif.hpp"

#include <algorithm>
#include <map>

#include "build_info.hpp"
#include "diagnostics/outputs/json.hpp"
#include "diagnostics/outputs/json_writer.hpp"
#include "catalogue/catalogue.hpp"

namespace tovik::diagnostics {

using Json = nlohmann::json;

namespace {

// ASCII letters only; this decides whether a path starts with a drive letter, and it is part of
// the unreserved set below.
bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Bytes in this set are copied into a URI as they are. '/' is included so path separators survive.
// Every other byte, ':' among them, is percent-encoded by artifact_uri.
bool is_unreserved(char c) {
  return is_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '/' || c == '_' || c == '~';
}

// An inverted range gives 0 instead of wrapping the unsigned subtraction: start 10 and end 4 give
// 0, while start 4 and end 10 give 6.
std::uint64_t length_of(const ByteRange& range) {
  return range.end > range.start ? range.end - range.start : 0;
}

Json artifact_location(std::string_view path) {
  return Json{{"uri", artifact_uri(path)}};
}

// The region gives both line/column and byte offset/length for the same span. Columns are counted
// in code points, as the run's columnKind declares.
Json physical_location(std::string_view path, const Position& location, const Position& end_location,
                       const ByteRange& range) {
  Json region = Json::object();
  region["startLine"] = location.row;
  region["startColumn"] = location.column;
  region["endLine"] = end_location.row;
  region["endColumn"] = end_location.column;
  region["byteOffset"] = range.start;
  region["byteLength"] = length_of(range);
  return Json{{"artifactLocation", artifact_location(path)}, {"region", std::move(region)}};
}

Json message(std::string_view text) {
  return Json{{"text", text}};
}

// Only safe fixes with edits are offered: code-scanning services may apply them unattended.
Json fixes(const Diagnostic& d) {
  // The edits are copied so that sorting leaves the diagnostic untouched. Ordering by byte range,
  // then by content, makes the replacements come out alike whatever order they arrived in, and
  // stable_sort keeps exact duplicates in their arrival order.
  std::vector<Edit> edits = d.fix->edits;
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    if (a.byte_range != b.byte_range) return a.byte_range < b.byte_range;
    return a.content < b.content;
  });
  Json replacements = Json::array();
  for (const Edit& edit : edits) {
    replacements.push_back(
        Json{{"deletedRegion",
              {{"byteOffset", edit.byte_range.start}, {"byteLength", length_of(edit.byte_range)}}},
             {"insertedContent", message(edit.content)}});
  }
  // Every edit goes into one change for the diagnostic's own file, and the whole fix is a
  // one-element array.
  Json change =
      Json{{"artifactLocation", artifact_location(d.filename)}, {"replacements", std::move(replacements)}};
  Json fix =
      Json{{"description", message(d.fix->message)}, {"artifactChanges", Json::array({std::move(change)})}};
  return Json::array({std::move(fix)});
}

// rule_index is the position of d.code in the driver's rules array, numbered as in sarif_log.
// Every result is reported at level error.
Json result(const Diagnostic& d, std::size_t rule_index) {
  Json value = Json::object();
  value["ruleId"] = d.code;
  value["ruleIndex"] = rule_index;
  value["level"] = "error";
  value["message"] = message(result_text(d));
  value["locations"] = Json::array(
      {Json{{"physicalLocation", physical_location(d.filename, d.location, d.end_location, d.byte_range)}}});
  if (!d.related.empty()) {
    Json related = Json::array();
    for (std::size_t i = 0; i < d.related.size(); ++i) {
      const RelatedLocation& r = d.related[i];
      // Related locations are numbered from 1, so the third entry gets id 3.
      related.push_back(
          Json{{"id", i + 1},
               {"physicalLocation", physical_location(r.filename, r.location, r.end_location, r.byte_range)},
               {"message", message(r.message)}});
    }
    value["relatedLocations"] = std::move(related);
  }
  // This is the same test as in write_result, so the tree and the streamed log agree. It also
  // guards fixes(), which dereferences d.fix.
  if (d.fix && d.fix->applicability == Applicability::safe && !d.fix->edits.empty())
    value["fixes"] = fixes(d);
  return value;
}

}  // namespace

// With message "Bad", suggestion "Use X" and URL "u", the text is "Bad\nSuggestion: Use X\nHelp:
// u". An empty suggestion or an absent URL drops its line.
std::string result_text(const Diagnostic& d) {
  std::string text = d.message;
  if (!d.suggestion.empty()) text += "\nSuggestion: " + d.suggestion;
  if (d.url) text += "\nHelp: " + *d.url;
  return text;
}

std::string artifact_uri(std::string_view path) {
  std::string slashed(path);
  // Backslashes become slashes first, so Windows paths pass the same drive and root tests as POSIX
  // ones.
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  std::string_view rest = slashed;
  std::string out;
  // A drive needs a letter, a colon and a slash. "C:/x" qualifies; "C:x" does not, so it stays
  // relative and its colon is encoded as %3A.
  bool drive = rest.size() >= 3 && is_letter(rest[0]) && rest[1] == ':' && rest[2] == '/';
  if (drive) {
    out = "file:///";
    out += rest.substr(0, 2);
    rest.remove_prefix(2);
  } else if (rest.starts_with('/')) {
    out = "file://";
    // "//host/share" keeps only the host's path after the scheme's own slashes.
    if (rest.starts_with("//")) rest.remove_prefix(2);
  }
  static constexpr char hex[] = "0123456789ABCDEF";
  for (char c : rest) {
    if (is_unreserved(c)) {
      out.push_back(c);
    } else {
      // The cast makes bytes of 0x80 and above index the table correctly. A multi-byte UTF-8
      // character becomes one %XX triplet per byte.
      auto byte = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(hex[byte >> 4]);
      out.push_back(hex[byte & 0xF]);
    }
  }
  return out;
}

Json sarif_log(const std::vector<Diagnostic>& diagnostics) {
  // One rule per distinct code, in byte order; the first diagnostic of a code supplies its URL.
  std::map<std::string, const Diagnostic*> first_of_code;
  // The keys are copied strings, and rule_index holds string_views into them, so first_of_code
  // must outlive every lookup below.
  for (const Diagnostic& d : diagnostics) first_of_code.emplace(d.code, &d);
  std::map<std::string_view, std::size_t> rule_index;
  Json rules = Json::array();
  for (const auto& [code, d] : first_of_code) {
    // Each code's index is the length of the rules array before its rule is pushed, so codes "a"
    // and "b" get 0 and 1.
    rule_index.emplace(code, rules.size());
    Json rule = Json{{"id", code}};
    if (d->url) rule["helpUri"] = *d->url;
    rules.push_back(std::move(rule));
  }

  Json results = Json::array();
  // Results keep the input order. at() cannot miss, since every code was entered above.
  for (const Diagnostic& d : diagnostics) results.push_back(result(d, rule_index.at(d.code)));

  Json driver = Json::object();
  driver["name"] = "tovik";
  driver["version"] = catalogue::program_version;
  driver["informationUri"] = build_info::repository_url;
  driver["rules"] = std::move(rules);

  Json run = Json::object();
  run["tool"] = Json{{"driver", std::move(driver)}};
  run["properties"] = Json{{"conventionVersion", catalogue::convention_version}};
  run["columnKind"] = "unicodeCodePoints";
  run["defaultEncoding"] = "utf-8";
  run["results"] = std::move(results);

  Json log = Json::object();
  log["$schema"] = sarif_schema_uri;
  log["version"] = "2.1.0";
  log["runs"] = Json::array({std::move(run)});
  return log;
}

namespace {

// The log once more, written as it goes with every object's keys in byte order (the same bytes as
// the tree printed).
void write_message(JsonWriter& out, std::string_view name, std::string_view text) {
  out.key(name);
  out.begin_object();
  out.member("text", text);
  out.end_object();
}

void write_artifact_location(JsonWriter& out, std::string_view path) {
  out.key("artifactLocation");
  out.begin_object();
  out.member("uri", artifact_uri(path));
  out.end_object();
}

// Keys are emitted by hand in byte order to match the tree: artifactLocation comes before region,
// and inside the region the order is byteLength, byteOffset, endColumn, endLine, startColumn,
// startLine.
void write_physical_location(JsonWriter& out, std::string_view path, const Position& location,
                             const Position& end_location, const ByteRange& range) {
  out.key("physicalLocation");
  out.begin_object();
  write_artifact_location(out, path);
  out.key("region");
  out.begin_object();
  out.member("byteLength", length_of(range));
  out.member("byteOffset", range.start);
  out.member("endColumn", end_location.column);
  out.member("endLine", end_location.row);
  out.member("startColumn", location.column);
  out.member("startLine", location.row);
  out.end_object();
  out.end_object();
}

void write_fixes(JsonWriter& out, const Diagnostic& d) {
  // The edits are sorted as pointers instead of copies, with the same ordering as fixes(), so both
  // forms list the replacements alike.
  std::vector<const Edit*> edits;
  for (const Edit& edit : d.fix->edits) edits.push_back(&edit);
  std::stable_sort(edits.begin(), edits.end(), [](const Edit* a, const Edit* b) {
    if (a->byte_range != b->byte_range) return a->byte_range < b->byte_range;
    return a->content < b->content;
  });
  // Key order follows bytes here too: artifactChanges before description, artifactLocation before
  // replacements, and deletedRegion before insertedContent.
  out.key("fixes");
  out.begin_array();
  out.begin_object();
  out.key("artifactChanges");
  out.begin_array();
  out.begin_object();
  write_artifact_location(out, d.filename);
  out.key("replacements");
  out.begin_array();
  for (const Edit* edit : edits) {
    out.begin_object();
    out.key("deletedRegion");
    out.begin_object();
    out.member("byteLength", length_of(edit->byte_range));
    out.member("byteOffset", edit->byte_range.start);
    out.end_object();
    write_message(out, "insertedContent", edit->content);
    out.end_object();
  }
  out.end_array();
  out.end_object();
  out.end_array();
  write_message(out, "description", d.fix->message);
  out.end_object();
  out.end_array();
}

void write_result(JsonWriter& out, const Diagnostic& d, std::size_t rule_index) {
  out.begin_object();
  // fixes sorts before level, so it is written first, followed by locations, message,
  // relatedLocations, ruleId and ruleIndex.
  if (d.fix && d.fix->applicability == Applicability::safe && !d.fix->edits.empty()) write_fixes(out, d);
  out.member("level", "error");
  out.key("locations");
  out.begin_array();
  out.begin_object();
  write_physical_location(out, d.filename, d.location, d.end_location, d.byte_range);
  out.end_object();
  out.end_array();
  write_message(out, "message", result_text(d));
  if (!d.related.empty()) {
    out.key("relatedLocations");
    out.begin_array();
    for (std::size_t i = 0; i < d.related.size(); ++i) {
      const RelatedLocation& r = d.related[i];
      out.begin_object();
      out.member("id", i + 1);
      write_message(out, "message", r.message);
      write_physical_location(out, r.filename, r.location, r.end_location, r.byte_range);
      out.end_object();
    }
    out.end_array();
  }
  out.member("ruleId", d.code);
  out.member("ruleIndex", rule_index);
  out.end_object();
}

}  // namespace

bool write_sarif(const std::vector<Diagnostic>& diagnostics, const TextSink& sink,
                 const nlohmann::json* properties) {
  // Here the map keys are views into the diagnostics' own codes, valid for the length of this
  // call. Indices are assigned in the map's byte order, which gives the same numbers as sarif_log.
  std::map<std::string_view, const Diagnostic*> first_of_code;
  for (const Diagnostic& d : diagnostics) first_of_code.emplace(d.code, &d);
  std::map<std::string_view, std::size_t> rule_index;
  // rule_index.size() is read before the insertion, so the first code gets 0 and the next gets 1.
  for (const auto& [code, d] : first_of_code) rule_index.emplace(code, rule_index.size());

  std::string text;
  JsonWriter out(text);
  out.begin_object();
  // "$schema" sorts before "runs" and "version" because '$' is below every letter.
  out.member("$schema", sarif_schema_uri);
  out.key("runs");
  out.begin_array();
  out.begin_object();
  // The run's keys come in byte order: columnKind, defaultEncoding, properties, results, tool.
  out.member("columnKind", "unicodeCodePoints");
  out.member("defaultEncoding", "utf-8");
  out.key("properties");
  if (properties != nullptr) {
    // A caller's properties value is written in place of the convention-version object.
    out.value(*properties);
  } else {
    out.begin_object();
    out.member("conventionVersion", catalogue::convention_version);
    out.end_object();
  }
  out.key("results");
  out.begin_array();
  for (const Diagnostic& d : diagnostics) {
    write_result(out, d, rule_index.at(d.code));
    // After each result, the buffer goes to the sink once it has reached kPieceSize. A refusal
    // stops writing at once, and nothing further is handed on.
    if (!pass_piece(text, sink)) return false;
  }
  out.end_array();
  out.key("tool");
  out.begin_object();
  out.key("driver");
  out.begin_object();
  out.member("informationUri", build_info::repository_url);
  out.member("name", "tovik");
  out.key("rules");
  out.begin_array();
  for (const auto& [code, d] : first_of_code) {
    out.begin_object();
    // The rules are walked in the same order as rule_index was built, so each result's ruleIndex
    // points at its own rule.
    if (d->url) out.member("helpUri", *d->url);
    out.member("id", code);
    out.end_object();
  }
  out.end_array();
  out.member("version", catalogue::program_version);
  out.end_object();
  out.end_object();
  out.end_object();
  out.end_array();
  out.member("version", "2.1.0");
  out.end_object();
  // The final piece carries whatever is left, including the closing brackets and the newline.
  text.push_back('\n');
  return sink(text);
}

// All pieces are gathered into one string. Because this sink never refuses, the result of
// write_sarif is not needed.
Result<std::string> render_sarif(const std::vector<Diagnostic>& diagnostics) {
  std::string text;
  write_sarif(diagnostics, [&](std::string_view piece) {
    text.append(piece);
    return true;
  });
  return text;
}

}  // namespace tovik::diagnostics
