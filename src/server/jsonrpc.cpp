// Classification of incoming bodies and the shapes of outgoing ones.
#include "server/jsonrpc.hpp"

namespace tovik::server {

// Indent -1 gives compact output. Invalid UTF-8 is replaced with U+FFFD instead of making dump
// throw.
std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Parsing runs with exceptions off. Failures produce unparsable; every other rejection stays
// invalid. The id is captured before the version check, so a later error reply can still echo it.
Incoming classify(std::string_view body) {
  Incoming in;
  Json value = Json::parse(body.begin(), body.end(), nullptr, false);
  if (value.is_discarded()) {
    in.kind = Incoming::Kind::unparsable;
    in.problem = "The message is not valid JSON.";
    return in;
  }
  if (!value.is_object()) {
    in.problem = "A message must be a JSON object.";
    return in;
  }
  auto id = value.find("id");
  bool has_id = id != value.end();
  // Boolean, floating-point, object and array ids leave in.id null.
  if (has_id && (id->is_string() || id->is_number_integer() || id->is_number_unsigned())) in.id = *id;
  auto version = value.find("jsonrpc");
  if (version == value.end() || *version != "2.0") {
    in.problem = "A message must have \"jsonrpc\": \"2.0\".";
    return in;
  }
  // An explicit null id passes here. Because has_id stays true, a null-id message with a method is
  // classified as a request.
  if (has_id && !id->is_null() && in.id.is_null()) {
    in.problem = "A message id must be an integer or a string.";
    return in;
  }
  auto method = value.find("method");
  if (method == value.end()) {
    auto result = value.find("result");
    auto error = value.find("error");
    // A response needs an id and exactly one of result or error. Both or neither make the message
    // invalid.
    if (has_id && (result != value.end()) != (error != value.end())) {
      in.kind = Incoming::Kind::response;
      in.failed = error != value.end();
      in.result = in.failed ? *error : *result;
      return in;
    }
    in.problem = "A message needs a method, or an id with a result or an error.";
    return in;
  }
  if (!method->is_string()) {
    in.problem = "A message's method must be a string.";
    return in;
  }
  in.method = method->get<std::string>();
  if (auto params = value.find("params"); params != value.end()) {
    if (!params->is_object() && !params->is_array()) {
      in.problem = "A message's params must be an object or an array.";
      return in;
    }
    // Params are moved out of the parsed value, which is local and discarded afterwards.
    in.params = std::move(*params);
  }
  in.kind = has_id ? Incoming::Kind::request : Incoming::Kind::notification;
  return in;
}

// The id is echoed as given, null included; the other builders likewise put "jsonrpc": "2.0"
// first.
std::string response_body(const Json& id, Json result) {
  Json out = {{"jsonrpc", "2.0"}, {"id", id}};
  out["result"] = std::move(result);
  return dump(out);
}

std::string error_body(const Json& id, int code, std::string_view message) {
  Json out = {{"jsonrpc", "2.0"}, {"id", id}};
  out["error"] = {{"code", code}, {"message", message}};
  return dump(out);
}

std::string notification_body(std::string_view method, Json params) {
  Json out = {{"jsonrpc", "2.0"}, {"method", method}};
  out["params"] = std::move(params);
  return dump(out);
}

std::string request_body(const Json& id, std::string_view method, Json params) {
  Json out = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  out["params"] = std::move(params);
  return dump(out);
}

}  // namespace tovik::server
