/*
 * Writes JSON text straight into a caller's string with the layout of the nlohmann trees'
 * two-space printing. Separators come from per-level flags, and key makes the next value follow on
 * its line; callers must pair each begin with an end, give each key one value, and call key only
 * inside an open object.
 */
#include "diagnostics/outputs/json_writer.hpp"

#include <charconv>

#include <nlohmann/json.hpp>

#include "support/utf8.hpp"

namespace tovik::diagnostics {

namespace {

// Whether a string prints as its own bytes between quotes: valid UTF-8 with nothing to escape.
bool prints_as_is(std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Control bytes, quote and backslash need escapes, so such text takes the slower path in
    // quoted.
    if (byte < 0x20 || c == '"' || c == '\\') return false;
  }
  return utf8::is_valid(text);
}

}  // namespace

void JsonWriter::newline_and_indent() {
  out_.push_back('\n');
  out_.append(2 * filled_.size(), ' ');
}

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A value at the top level, with nothing open, takes no comma and no new line.
  if (filled_.empty()) return;
  if (filled_.back()) out_.push_back(',');
  filled_.back() = true;
  newline_and_indent();
}

void JsonWriter::key(std::string_view name) {
  if (filled_.back()) out_.push_back(',');
  filled_.back() = true;
  newline_and_indent();
  quoted(name);
  out_ += ": ";
  after_key_ = true;
}

void JsonWriter::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  filled_.push_back(false);
}

void JsonWriter::close(char bracket) {
  const bool filled = filled_.back();
  // The level is popped before the newline so a closing bracket sits at its parent's indentation;
  // an empty container closes on the same line as {} or [].
  filled_.pop_back();
  if (filled) newline_and_indent();
  out_.push_back(bracket);
}

void JsonWriter::string(std::string_view text) {
  before_value();
  quoted(text);
}

void JsonWriter::quoted(std::string_view text) {
  if (prints_as_is(text)) {
    out_.push_back('"');
    out_ += text;
    out_.push_back('"');
    return;
  }
  // Escapes and replacement characters exactly as the value trees print them.
  out_ += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonWriter::number(std::uint64_t value) {
  before_value();
  // Twenty characters hold the largest 64-bit value, 18446744073709551615, so to_chars cannot run
  // out of room.
  char digits[20];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.append(digits, end);
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

template <typename Json>
void JsonWriter::tree_value(const Json& tree) {
  if (tree.is_object()) {
    begin_object();
    // items() walks the tree in its own order: insertion order for ordered_json, sorted keys for
    // json.
    for (const auto& [name, member] : tree.items()) {
      key(name);
      tree_value(member);
    }
    end_object();
  } else if (tree.is_array()) {
    begin_array();
    for (const auto& element : tree) tree_value(element);
    end_array();
  } else if (tree.is_string()) {
    string(tree.template get_ref<const std::string&>());
  } else {
    // Numbers, truth values and null print the same at any indentation.
    before_value();
    out_ += tree.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

void JsonWriter::value(const nlohmann::json& tree) { tree_value(tree); }
void JsonWriter::value(const nlohmann::ordered_json& tree) { tree_value(tree); }

}  // namespace tovik::diagnostics
