// Rendering of the `json` format. One builder serves both shapes: an ordered_json keeps the
// insertion order below (the record's field order), a json sorts the same keys by bytes.
#include "diagnostics/outputs/json.hpp"

#include "diagnostics/outputs/json_writer.hpp"

namespace tovik::diagnostics {

namespace {

template <typename Json>
Json position_json(const Position& position) {
  Json value = Json::object();
  value["row"] = position.row;
  value["column"] = position.column;
  return value;
}

template <typename Json>
Json range_json(const ByteRange& range) {
  Json value = Json::object();
  value["start"] = range.start;
  value["end"] = range.end;
  return value;
}

template <typename Json>
Json fix_json(const std::optional<Fix>& fix) {
  // An absent fix prints as null rather than being left out, so every key stays present.
  if (!fix) return Json(nullptr);
  Json edits = Json::array();
  for (const Edit& edit : fix->edits) {
    Json value = Json::object();
    value["byte_range"] = range_json<Json>(edit.byte_range);
    value["content"] = edit.content;
    edits.push_back(std::move(value));
  }
  Json value = Json::object();
  value["message"] = fix->message;
  value["applicability"] = fix->applicability == Applicability::safe ? "safe" : "unsafe";
  value["edits"] = std::move(edits);
  return value;
}

template <typename Json>
Json related_json(const RelatedLocation& related) {
  Json value = Json::object();
  // SharedString reads as an empty std::string when it holds no text, so an empty filename or
  // message prints as "", never null.
  value["filename"] = related.filename;
  value["location"] = position_json<Json>(related.location);
  value["end_location"] = position_json<Json>(related.end_location);
  value["byte_range"] = range_json<Json>(related.byte_range);
  value["message"] = related.message;
  return value;
}

// Every key is always present; `unused_code` is internal and never printed.
template <typename Json>
Json diagnostic_json(const Diagnostic& d) {
  Json related = Json::array();
  for (const RelatedLocation& r : d.related) related.push_back(related_json<Json>(r));
  Json value = Json::object();
  value["code"] = d.code;
  value["message"] = d.message;
  value["filename"] = d.filename;
  value["location"] = position_json<Json>(d.location);
  value["end_location"] = position_json<Json>(d.end_location);
  value["byte_range"] = range_json<Json>(d.byte_range);
  value["fix"] = fix_json<Json>(d.fix);
  value["url"] = d.url ? Json(*d.url) : Json(nullptr);
  value["related"] = std::move(related);
  value["suggestion"] = d.suggestion;
  return value;
}

template <typename Json>
Json diagnostics_json(const std::vector<Diagnostic>& diagnostics) {
  Json array = Json::array();
  for (const Diagnostic& d : diagnostics) array.push_back(diagnostic_json<Json>(d));
  return array;
}

template <typename Json>
Result<std::string> print_document(const Json& value) {
  try {
    // Indentation of two spaces, non-ASCII characters printed as they are, and invalid UTF-8
    // replaced by U+FFFD instead of throwing; the catch turns any exception that still leaves dump
    // into an Error.
    return value.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  } catch (const std::exception& error) {
    return Error{std::string("Cannot serialize output: ") + error.what()};
  }
}

}  // namespace

// Keys keep the insertion order of diagnostic_json.
nlohmann::ordered_json diagnostics_record_json(const std::vector<Diagnostic>& diagnostics) {
  return diagnostics_json<nlohmann::ordered_json>(diagnostics);
}

// nlohmann::json keeps object members in a sorted map, so the same builder yields keys in
// ascending byte order.
nlohmann::json diagnostics_tree_json(const std::vector<Diagnostic>& diagnostics) {
  return diagnostics_json<nlohmann::json>(diagnostics);
}

Result<std::string> print_json_document(const nlohmann::json& value) {
  return print_document(value);
}

Result<std::string> print_json_document(const nlohmann::ordered_json& value) {
  return print_document(value);
}

namespace {

// The record shape once more, written as it goes (the same bytes as the record tree printed).
// A member whose value is an object of two numbers.
void write_pair(JsonWriter& out, std::string_view name, std::string_view first_name, std::uint64_t first,
                std::string_view second_name, std::uint64_t second) {
  out.key(name);
  out.begin_object();
  out.member(first_name, first);
  out.member(second_name, second);
  out.end_object();
}

void write_position(JsonWriter& out, std::string_view name, const Position& position) {
  write_pair(out, name, "row", position.row, "column", position.column);
}

void write_range(JsonWriter& out, std::string_view name, const ByteRange& range) {
  write_pair(out, name, "start", range.start, "end", range.end);
}

// The key goes out before the check because the member is present either way; an absent fix gives
// "fix": null.
void write_fix(JsonWriter& out, const std::optional<Fix>& fix) {
  out.key("fix");
  if (!fix) {
    out.null();
    return;
  }
  out.begin_object();
  out.member("message", fix->message);
  out.member("applicability", fix->applicability == Applicability::safe ? "safe" : "unsafe");
  out.key("edits");
  out.begin_array();
  for (const Edit& edit : fix->edits) {
    out.begin_object();
    write_range(out, "byte_range", edit.byte_range);
    out.member("content", edit.content);
    out.end_object();
  }
  out.end_array();
  out.end_object();
}

// Members go out in the order diagnostic_json inserts them, so this text equals the ordered_json
// record printed by print_document; a field added to one must be added to the other at the same
// place.
void write_diagnostic(JsonWriter& out, const Diagnostic& d) {
  out.begin_object();
  out.member("code", d.code);
  out.member("message", d.message);
  out.member("filename", d.filename);
  write_position(out, "location", d.location);
  write_position(out, "end_location", d.end_location);
  write_range(out, "byte_range", d.byte_range);
  write_fix(out, d.fix);
  out.key("url");
  if (d.url) {
    out.string(*d.url);
  } else {
    out.null();
  }
  out.key("related");
  out.begin_array();
  for (const RelatedLocation& r : d.related) {
    out.begin_object();
    out.member("filename", r.filename);
    write_position(out, "location", r.location);
    write_position(out, "end_location", r.end_location);
    write_range(out, "byte_range", r.byte_range);
    out.member("message", r.message);
    out.end_object();
  }
  out.end_array();
  out.member("suggestion", d.suggestion);
  out.end_object();
}

}  // namespace

// Each finding is written in full before pass_piece sees the text, so pieces break only between
// findings, and a refusal stops the writing with false. With no findings the output is "[]" and a
// line feed, as the tree printer gives for an empty array.
bool write_json(const std::vector<Diagnostic>& diagnostics, const TextSink& sink) {
  std::string text;
  JsonWriter out(text);
  out.begin_array();
  for (const Diagnostic& d : diagnostics) {
    write_diagnostic(out, d);
    if (!pass_piece(text, sink)) return false;
  }
  out.end_array();
  text.push_back('\n');
  // Whatever text remains, at least the closing bracket and line feed, goes to the sink, whose
  // answer is the result.
  return sink(text);
}

// Each finding goes through a json tree so its keys come out in byte order like the statistics
// tree beside it; only one finding's tree exists at a time.
bool write_json_with_statistics(const std::vector<Diagnostic>& diagnostics, const nlohmann::json& statistics,
                                const TextSink& sink) {
  std::string text;
  JsonWriter out(text);
  out.begin_object();
  out.key("diagnostics");
  out.begin_array();
  for (const Diagnostic& d : diagnostics) {
    out.value(diagnostic_json<nlohmann::json>(d));
    if (!pass_piece(text, sink)) return false;
  }
  out.end_array();
  out.key("statistics");
  out.value(statistics);
  out.end_object();
  text.push_back('\n');
  return sink(text);
}

// The sink accepts every piece, so write_json's result is not needed and the Result always holds
// the text.
Result<std::string> render_json(const std::vector<Diagnostic>& diagnostics) {
  std::string text;
  write_json(diagnostics, [&](std::string_view piece) {
    text.append(piece);
    return true;
  });
  return text;
}

}  // namespace tovik::diagnostics
