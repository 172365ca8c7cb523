// JSON written straight into a string, printed as the value trees print (a line per member or
// element, two spaces of indentation per level, ": " after a key, invalid UTF-8 replaced): a
// report of many thousand findings is written without first building a tree several times the
// size of its text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tovik::diagnostics {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // The key of the object's next member; its value follows.
  void key(std::string_view name);

  void string(std::string_view text);
  void number(std::uint64_t value);
  void null();
  // A whole value tree, printed as the tree prints itself (its keys in the tree's own order).
  void value(const nlohmann::json& tree);
  void value(const nlohmann::ordered_json& tree);

  // A member whose value is a string or a number.
  void member(std::string_view name, std::string_view text) {
    key(name);
    string(text);
  }
  void member(std::string_view name, std::uint64_t value) {
    key(name);
    number(value);
  }

 private:
  void open(char bracket);
  void close(char bracket);
  // Starts a value: in an array, after the previous element on a line of its own.
  void before_value();
  void newline_and_indent();
  void quoted(std::string_view text);
  template <typename Json>
  void tree_value(const Json& tree);

  std::string& out_;
  // One entry per open object or array: whether it has a member or element yet.
  std::vector<bool> filled_;
  bool after_key_ = false;
};

}  // namespace tovik::diagnostics
