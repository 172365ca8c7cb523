// The record of one finding, its positions and the order in which findings are reported.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::diagnostics {

struct Position {
  std::uint64_t row = 1;
  std::uint64_t column = 1;
  auto operator<=>(const Position&) const = default;
};

struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  auto operator<=>(const ByteRange&) const = default;
};

// A text that copies share, read like an optional string: every finding of a code links the same
// documentation page, so the findings hold one copy of it.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}
  explicit SharedText(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}

  bool has_value() const { return text_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const std::string& operator*() const { return *text_; }
  const std::string* operator->() const { return text_.get(); }
  void reset() { text_.reset(); }
  bool operator==(const SharedText& other) const {
    return text_ == other.text_ || (text_ && other.text_ && *text_ == *other.text_);
  }

 private:
  std::shared_ptr<const std::string> text_;
};

// A text that many records repeat (the file and the message of related locations: one finding
// may list hundreds, all naming a few files with one of two messages). Copies share one string.
class SharedString {
 public:
  SharedString() = default;
  SharedString(std::string text) : text_(text.empty() ? SharedText() : SharedText(std::move(text))) {}
  SharedString(std::string_view text) : SharedString(std::string(text)) {}
  SharedString(const char* text) : SharedString(std::string(text)) {}

  const std::string& str() const {
    static const std::string empty;
    return text_ ? *text_ : empty;
  }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  bool empty() const { return str().empty(); }

  friend bool operator==(const SharedString& a, const SharedString& b) { return a.text_ == b.text_; }
  friend bool operator==(const SharedString& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const SharedString& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedString& a, const char* b) { return a.str() == b; }
  friend std::string operator+(std::string a, const SharedString& b) { return a += b.str(); }
  friend std::string operator+(const SharedString& a, std::string_view b) { return a.str() + std::string(b); }
  friend std::string operator+(const SharedString& a, const char* b) { return a.str() + b; }

 private:
  SharedText text_;  // absent for the empty text
};

struct RelatedLocation {
  SharedString filename;
  Position location;
  Position end_location;
  ByteRange byte_range;
  SharedString message;
  bool operator==(const RelatedLocation&) const = default;
};

enum class Applicability : std::uint8_t { safe, unsafe };

struct Edit {
  ByteRange byte_range;
  std::string content;
  bool operator==(const Edit&) const = default;
};

struct Fix {
  std::string message;
  Applicability applicability = Applicability::safe;
  std::vector<Edit> edits;
  bool operator==(const Fix&) const = default;
};

struct Diagnostic {
  std::string code;
  std::string message;
  std::string filename;
  Position location;
  Position end_location;
  ByteRange byte_range;
  std::optional<Fix> fix;
  SharedText url;
  std::vector<RelatedLocation> related;
  std::string suggestion;
  // On an unused-suppression finding: the code reported as unused. Never printed.
  std::optional<std::string> unused_code;
  bool operator==(const Diagnostic&) const = default;
};

// Line starts and ends of a text; lines end at "\n", "\r" or "\r\n". Lines are read as far as the
// queries need them, so positions near the start of a long text cost little. The table views the
// text, which must outlive it.
class LineTable {
 public:
  explicit LineTable(std::string_view text);
  struct Line {
    std::size_t start;
    std::size_t end;  // the terminator excluded
  };
  // Zero-based index of the line holding `offset` (the last line for offsets past the text).
  std::size_t line_of(std::size_t offset) const;
  // Line `index`, or nothing when the text has fewer lines.
  std::optional<Line> line(std::size_t index) const;
  Position position_of(std::string_view text, std::size_t offset) const;

 private:
  void read_line() const;
  // Unicode scalar values in the first `offset` bytes of the text.
  std::size_t chars_before(std::size_t offset) const;

  // Counts of scalar values are kept at every multiple of this many bytes, so that a column on a
  // long line costs at most one block of counting, however many findings share the line.
  static constexpr std::size_t kBlock = 512;

  std::string_view text_;
  bool carriage_returns_ = false;
  mutable std::vector<Line> lines_;
  mutable std::size_t next_ = 0;  // start of the first line not read yet
  mutable bool complete_ = false;
  mutable std::vector<std::size_t> block_chars_;  // [k]: scalar values before byte k * kBlock
};

Position position_of(std::string_view text, std::size_t offset);

// Clamps a range into the text and onto character boundaries, with end >= start.
ByteRange normalize_range(std::string_view text, ByteRange range);

// The rule's documentation page link, or nothing for a code outside the catalogue.
std::optional<std::string> documentation_url(std::string_view code);
// The same link, built once per code and shared by every finding of the code.
SharedText shared_documentation_url(std::string_view code);

Diagnostic make_diagnostic(std::string code, std::string message, std::string filename, std::string_view text,
                           ByteRange range, std::string suggestion);
// The same with the text's line table, for callers that report several findings in one text.
Diagnostic make_diagnostic(std::string code, std::string message, std::string filename, std::string_view text,
                           const LineTable& lines, ByteRange range, std::string suggestion);
RelatedLocation make_related(std::string filename, std::string_view text, ByteRange range,
                             std::string message);

// Three-way comparisons of the reporting order.
int compare(const Diagnostic& a, const Diagnostic& b);
int compare(const RelatedLocation& a, const RelatedLocation& b);
// Sorts each diagnostic's related locations, then the diagnostics; stable, removes nothing.
void sort_diagnostics(std::vector<Diagnostic>& diagnostics);

}  // namespace tovik::diagnostics
