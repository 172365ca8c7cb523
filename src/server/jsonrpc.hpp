// JSON-RPC 2.0 as the language server protocol uses it: what an incoming body is, and the bodies
// of responses, errors and notifications.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovik::server {

using Json = nlohmann::json;

// Error codes the protocol defines.
namespace error_code {
inline constexpr int parse_error = -32700;
inline constexpr int invalid_request = -32600;
inline constexpr int method_not_found = -32601;
inline constexpr int invalid_params = -32602;
inline constexpr int internal_error = -32603;
inline constexpr int server_not_initialized = -32002;
inline constexpr int request_failed = -32803;
}  // namespace error_code

struct Incoming {
  enum class Kind { request, notification, response, invalid, unparsable };
  Kind kind = Kind::invalid;
  Json id;  // requests and responses; null when unknown
  std::string method;
  Json params;          // null when absent
  Json result;          // responses: the result, or the error object
  bool failed = false;  // responses: an error object instead of a result
  std::string problem;  // invalid and unparsable: why
};

Incoming classify(std::string_view body);

std::string response_body(const Json& id, Json result);
std::string error_body(const Json& id, int code, std::string_view message);
std::string notification_body(std::string_view method, Json params);
std::string request_body(const Json& id, std::string_view method, Json params);

// Compact JSON that never fails on text that is not UTF-8.
std::string dump(const Json& value);

}  // namespace tovik::server
