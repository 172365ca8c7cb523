// Writing configuration text.
#include "commands/toml_text.hpp"

namespace tovik::commands {

std::string toml_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default: {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
          static constexpr char kHex[] = "0123456789ABCDEF";
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
      }
    }
  }
  return out + "\"";
}

std::string glob_literal(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Each special character becomes a one-character class: "a*b,c" gives "a[*]b[,]c".
    if (c == '[' || c == ']' || c == '{' || c == '}' || c == '*' || c == '?' || c == ',') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tovik::commands
