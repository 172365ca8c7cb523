// Rendering of the `json` format. One builder serves both shapes: an ordered_json keeps the
// insertion order below (the record's field order), a json sorts the same keys by bytes.
#include "diagnostics/outputs/json.hpp"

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
    return value.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  } catch (const std::exception& error) {
    return Error{std::string("Cannot serialize output: ") + error.what()};
  }
}

}  // namespace

nlohmann::ordered_json diagnostics_record_json(const std::vector<Diagnostic>& diagnostics) {
  return diagnostics_json<nlohmann::ordered_json>(diagnostics);
}

nlohmann::json diagnostics_tree_json(const std::vector<Diagnostic>& diagnostics) {
  return diagnostics_json<nlohmann::json>(diagnostics);
}

Result<std::string> print_json_document(const nlohmann::json& value) {
  return print_document(value);
}

Result<std::string> print_json_document(const nlohmann::ordered_json& value) {
  return print_document(value);
}

Result<std::string> render_json(const std::vector<Diagnostic>& diagnostics) {
  return print_json_document(diagnostics_record_json(diagnostics));
}

}  // namespace tovik::diagnostics
