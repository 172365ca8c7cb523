// Diagnostics: positions, range normalisation, documentation links and ordering.
#include "diagnostics/diagnostic.hpp"

#include <algorithm>

#include "catalogue/catalogue.hpp"
#include "support/utf8.hpp"

namespace tovik::diagnostics {

// Whether the text holds any '\r' is decided once, and it picks the line scanner for every line.
LineTable::LineTable(std::string_view text)
    : text_(text), carriage_returns_(text.find('\r') != std::string_view::npos) {}

// Appends one line per call, with the end excluding its terminator. "\r\n" counts as one break and
// a lone "\r" as a break. Example: "a\r\nb" first gives {0,1} and next_ = 3. A text ending in "\n"
// gets a final empty line {size,size}, so "a\n" has two lines.
void LineTable::read_line() const {
  const std::size_t start = next_;
  std::size_t end = text_.size(), after = text_.size();
  if (!carriage_returns_) {
    // The usual case: lines end at "\n" only, found by the library's fast search.
    if (std::size_t at = text_.find('\n', start); at != std::string_view::npos) {
      end = at;
      after = at + 1;
    }
  } else {
    for (std::size_t i = start; i < text_.size(); ++i) {
      if (text_[i] != '\n' && text_[i] != '\r') continue;
      end = i;
      after = i + ((text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ? 2 : 1);
      break;
    }
  }
  lines_.push_back({start, end});
  if (end == text_.size()) {
    complete_ = true;
  } else {
    next_ = after;
  }
}

std::size_t LineTable::line_of(std::size_t offset) const {
  // The line holding `offset` is known once the next unread line starts after it.
  while (!complete_ && next_ <= offset) read_line();
  auto it = std::upper_bound(lines_.begin(), lines_.end(), offset,
                             [](std::size_t value, const Line& line) { return value < line.start; });
  return static_cast<std::size_t>(it - lines_.begin()) - 1;
}

// Reads only as far as `index` needs; nothing past the last line.
std::optional<LineTable::Line> LineTable::line(std::size_t index) const {
  while (!complete_ && lines_.size() <= index) read_line();
  if (index >= lines_.size()) return std::nullopt;
  return lines_[index];
}

// block_chars_[k] caches the character count of the first k * kBlock bytes and grows on demand.
// Example: offset 2 * kBlock + 5 gives the cached count for two blocks plus a direct count of 5
// bytes.
std::size_t LineTable::chars_before(std::size_t offset) const {
  const std::size_t block = offset / kBlock;
  if (block_chars_.empty()) block_chars_.push_back(0);
  while (block_chars_.size() <= block) {
    const std::size_t k = block_chars_.size();
    block_chars_.push_back(block_chars_[k - 1] + utf8::count_chars(text_.substr((k - 1) * kBlock, kBlock)));
  }
  return block_chars_[block] + utf8::count_chars(text_.substr(block * kBlock, offset - block * kBlock));
}

// The offset is floored to a character boundary and clamped to the line's end, so an offset inside
// a terminator reports the column just past the line's last character. Line and column are both
// 1-based, and the column counts characters, not bytes.
Position LineTable::position_of(std::string_view text, std::size_t offset) const {
  offset = utf8::floor_boundary(text, offset);
  std::size_t index = line_of(offset);
  const Line line = lines_[index];
  std::size_t upto = std::min(offset, line.end);
  // A short stretch is counted directly; a long one through the block counts of this table's text.
  if (upto - line.start <= kBlock || text.data() != text_.data() || text.size() != text_.size()) {
    return {index + 1, utf8::count_chars(text.substr(line.start, upto - line.start)) + 1};
  }
  return {index + 1, chars_before(upto) - chars_before(line.start) + 1};
}

// Builds a throwaway table; for many positions in one text, keep a LineTable instead.
Position position_of(std::string_view text, std::size_t offset) {
  return LineTable(text).position_of(text, offset);
}

// Both ends are clamped to the text size and floored to character boundaries, and an inverted
// range collapses to empty at its start. Example: {10,4} in a 20-byte ASCII text becomes {10,10}.
ByteRange normalize_range(std::string_view text, ByteRange range) {
  std::size_t start =
      utf8::floor_boundary(text, static_cast<std::size_t>(std::min<std::uint64_t>(range.start, text.size())));
  std::size_t end =
      utf8::floor_boundary(text, static_cast<std::size_t>(std::min<std::uint64_t>(range.end, text.size())));
  if (end < start) end = start;
  return {start, end};
}

// Only codes that the catalogue knows get a link.
std::optional<std::string> documentation_url(std::string_view code) {
  if (!catalogue::rule_spec(code)) return std::nullopt;
  return catalogue::rule_doc_url("docs/rules/" + std::string(code) + ".md");
}

// The static vector is built on first use, matched to codes by catalogue index; an unknown code
// gets an empty SharedText.
SharedText shared_documentation_url(std::string_view code) {
  // The catalogue is fixed, so the links are built once, in catalogue order.
  static const std::vector<SharedText> urls = [] {
    std::vector<SharedText> built;
    for (const auto& spec : catalogue::catalogue()) built.emplace_back(*documentation_url(spec.code));
    return built;
  }();
  const auto catalogue = catalogue::catalogue();
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    if (catalogue[i].code == code) return urls[i];
  }
  return {};
}

// Builds its own LineTable for a single diagnostic; callers making many diagnostics for one text
// can pass a shared table to the overload below.
Diagnostic make_diagnostic(std::string code, std::string message, std::string filename, std::string_view text,
                           ByteRange range, std::string suggestion) {
  return make_diagnostic(std::move(code), std::move(message), std::move(filename), text, LineTable(text),
                         range, std::move(suggestion));
}

Diagnostic make_diagnostic(std::string code, std::string message, std::string filename, std::string_view text,
                           const LineTable& lines, ByteRange range, std::string suggestion) {
  Diagnostic d;
  // The URL is looked up before `code` is moved from.
  d.url = shared_documentation_url(code);
  d.code = std::move(code);
  d.message = std::move(message);
  d.filename = std::move(filename);
  d.byte_range = normalize_range(text, range);
  // Positions come from the normalised range, so they always agree with `byte_range`.
  d.location = lines.position_of(text, d.byte_range.start);
  d.end_location = lines.position_of(text, d.byte_range.end);
  d.suggestion = std::move(suggestion);
  return d;
}

RelatedLocation make_related(std::string filename, std::string_view text, ByteRange range,
                             std::string message) {
  RelatedLocation r;
  r.filename = SharedString(std::move(filename));
  r.byte_range = normalize_range(text, range);
  LineTable table(text);
  r.location = table.position_of(text, r.byte_range.start);
  r.end_location = table.position_of(text, r.byte_range.end);
  r.message = SharedString(std::move(message));
  return r;
}

namespace {

// Three-way result (-1, 0, 1) built from operator< alone.
template <typename T>
int cmp(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int cmp_str(std::string_view a, std::string_view b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// For optional-like values: std::optional and SharedText.
template <typename Optional, typename F>
int cmp_optional(const Optional& a, const Optional& b, F f) {
  // A missing value sorts before a present one, and two missing values are equal.
  if (!a || !b) return cmp(a.has_value(), b.has_value());
  return f(*a, *b);
}

// Lexicographic: the first differing element decides, and otherwise the shorter list sorts first.
template <typename T, typename F>
int cmp_list(const std::vector<T>& a, const std::vector<T>& b, F f) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (int c = f(a[i], b[i])) return c;
  }
  return cmp(a.size(), b.size());
}

int cmp_edit(const Edit& a, const Edit& b) {
  if (int c = cmp(a.byte_range, b.byte_range)) return c;
  return cmp_str(a.content, b.content);
}

int cmp_fix(const Fix& a, const Fix& b) {
  if (int c = cmp_str(a.message, b.message)) return c;
  if (int c = cmp(a.applicability, b.applicability)) return c;
  return cmp_list(a.edits, b.edits, cmp_edit);
}

}  // namespace

int compare(const RelatedLocation& a, const RelatedLocation& b) {
  if (int c = cmp_str(a.filename, b.filename)) return c;
  if (int c = cmp(a.location, b.location)) return c;
  if (int c = cmp(a.end_location, b.end_location)) return c;
  if (int c = cmp(a.byte_range, b.byte_range)) return c;
  return cmp_str(a.message, b.message);
}

// Sorts by file, start position, code and message first; the remaining fields only break ties, so
// two diagnostics compare equal only when every compared field matches.
int compare(const Diagnostic& a, const Diagnostic& b) {
  if (int c = cmp_str(a.filename, b.filename)) return c;
  if (int c = cmp(a.location, b.location)) return c;
  if (int c = cmp_str(a.code, b.code)) return c;
  if (int c = cmp_str(a.message, b.message)) return c;
  if (int c = cmp(a.end_location, b.end_location)) return c;
  if (int c = cmp(a.byte_range, b.byte_range)) return c;
  if (int c = cmp_optional(a.fix, b.fix, cmp_fix)) return c;
  if (int c = cmp_optional(a.url, b.url, cmp_str)) return c;
  if (int c = cmp_list(a.related, b.related,
                       [](const RelatedLocation& x, const RelatedLocation& y) { return compare(x, y); }))
    return c;
  if (int c = cmp_str(a.suggestion, b.suggestion)) return c;
  return cmp_optional(a.unused_code, b.unused_code, cmp_str);
}

// Each diagnostic's related locations are sorted first, so comparing related lists sees them in a
// fixed order. stable_sort keeps elements that compare equal in their input order.
void sort_diagnostics(std::vector<Diagnostic>& diagnostics) {
  for (auto& d : diagnostics) {
    std::stable_sort(d.related.begin(), d.related.end(),
                     [](const RelatedLocation& a, const RelatedLocation& b) { return compare(a, b) < 0; });
  }
  std::stable_sort(diagnostics.begin(), diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return compare(a, b) < 0; });
}

}  // namespace tovik::diagnostics
