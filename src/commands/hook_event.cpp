// The Claude Code hook's event. It is read through a streaming JSON reader that keeps only the
// members the hook needs, so neither a large event nor deep nesting costs more than the input.
#include "commands/hook_event.hpp"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/utf8.hpp"

namespace tovik::commands {

namespace {

constexpr std::string_view kNeedsCwd = "Claude Code hook input needs a non-empty cwd path.";
constexpr std::string_view kBadCwd = "Claude Code hook cwd must be an existing absolute directory.";
constexpr std::string_view kNeedsFilePath =
    "Claude Code hook input needs tool_input.file_path; use a PostToolUse Write|Edit matcher.";

// Reads the event as a stream of JSON tokens and keeps "cwd" and "tool_input"."file_path" of the
// top-level object. A member given twice counts with its last value, as in a parsed object.
class EventReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool is_object = false;
  std::optional<std::string> cwd;  // when the member is a string
  bool tool_input_is_object = false;
  std::optional<std::string> file_path;  // when the member is a string
  std::string error;                     // the parser's description of malformed input

  bool null() override { return scalar(nullptr); }
  bool boolean(bool) override { return scalar(nullptr); }
  bool number_integer(number_integer_t) override { return scalar(nullptr); }
  bool number_unsigned(number_unsigned_t) override { return scalar(nullptr); }
  bool number_float(number_float_t, const string_t&) override { return scalar(nullptr); }
  bool string(string_t& value) override { return scalar(&value); }
  bool binary(binary_t&) override { return scalar(nullptr); }

  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    member_ = Member::other;
    if (depth_ == 1 && name == "cwd") member_ = Member::cwd;
    if (depth_ == 1 && name == "tool_input") member_ = Member::tool_input;
    if (depth_ == 2 && inside_tool_input_ && name == "file_path") member_ = Member::file_path;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception) override {
    error = exception.what();
    return false;
  }

 private:
  enum class Member { other, cwd, tool_input, file_path };

  // A value starts at the current depth; `text` is set for a string.
  void begin_value(const std::string* text, bool object) {
    auto as_string = [text]() { return text ? std::optional<std::string>(*text) : std::nullopt; };
    if (depth_ == 0) {
      is_object = object;
    } else if (depth_ == 1 && member_ == Member::cwd) {
      cwd = as_string();
    } else if (depth_ == 1 && member_ == Member::tool_input) {
      tool_input_is_object = object;
      file_path.reset();
    } else if (depth_ == 2 && inside_tool_input_ && member_ == Member::file_path) {
      file_path = as_string();
    }
    member_ = Member::other;
  }
  bool scalar(const std::string* text) {
    begin_value(text, false);
    return true;
  }
  bool open(bool object) {
    bool enters_tool_input = object && depth_ == 1 && member_ == Member::tool_input;
    begin_value(nullptr, object);
    ++depth_;
    if (enters_tool_input) inside_tool_input_ = true;
    return true;
  }
  bool close() {
    --depth_;
    if (depth_ <= 1) inside_tool_input_ = false;
    member_ = Member::other;
    return true;
  }

  std::size_t depth_ = 0;  // containers open around the next token
  bool inside_tool_input_ = false;
  Member member_ = Member::other;  // the member whose value comes next
};

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Result<HookEvent> read_hook_event(std::string_view text) {
  if (!utf8::is_valid(text)) return Error{"Cannot read UTF-8 stdin: stream did not contain valid UTF-8"};
  EventReader event;
  if (!nlohmann::json::sax_parse(text, &event)) {
    return Error{"Cannot read Claude Code hook JSON: " + event.error +
                 "; configure a PostToolUse Write|Edit hook."};
  }
  if (!event.is_object || !event.cwd || event.cwd->empty()) return Error{std::string(kNeedsCwd)};
  // A NUL byte would end the path the system sees, so such a cwd names no directory.
  const std::string& cwd = *event.cwd;
  if (cwd.front() != '/' || cwd.find('\0') != std::string::npos || !is_directory(cwd)) {
    return Error{std::string(kBadCwd)};
  }
  if (!event.tool_input_is_object || !event.file_path || event.file_path->empty() ||
      event.file_path->find('\0') != std::string::npos) {
    return Error{std::string(kNeedsFilePath)};
  }
  return HookEvent{std::move(*event.cwd), std::move(*event.file_path)};
}

}  // namespace tovik::commands
