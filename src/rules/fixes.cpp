// Fix edits: the safe fix that removes unused suppression codes, and the verified application of
// a file's safe fixes.
#include "rules/fixes.hpp"

#include <algorithm>
#include <set>
#include <tuple>

#include "support/unicode.hpp"
#include "support/utf8.hpp"

namespace tovik::rules {

namespace {

// Delimiters of an HTML comment; unused_code_edit offers an edit only when a declaration's span
// starts with the first and ends with the second.
constexpr std::string_view kOpen = "<!--";
constexpr std::string_view kClose = "-->";

bool whitespace_only(std::string_view text) {
  return unicode::trim(text).empty();
}

bool is_line_break(char c) {
  return c == '\n' || c == '\r';
}

// Walks back to just after the nearest '\n' or '\r' before `offset`, or to 0; an `offset` already
// at a line start comes back unchanged.
std::size_t line_start_before(std::string_view text, std::size_t offset) {
  while (offset > 0 && !is_line_break(text[offset - 1])) --offset;
  return offset;
}

// Stops at the first '\n' or '\r' at or after `offset`, or at the text end.
std::size_t line_end_after(std::string_view text, std::size_t offset) {
  while (offset < text.size() && !is_line_break(text[offset])) ++offset;
  return offset;
}

// Offset just past the line break at `offset` ("\n", "\r" or "\r\n"); `offset` at the text end stays.
std::size_t skip_line_break(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return offset;
  if (text[offset] == '\r' && offset + 1 < text.size() && text[offset + 1] == '\n') return offset + 2;
  return offset + 1;
}

// The edit that removes a declaration none of whose codes remain.
diagnostics::Edit removal_edit(std::string_view text, std::size_t start, std::size_t end) {
  // When other text shares the comment's line, only the comment's bytes go. Otherwise the whole
  // line and its break go, unless both neighbouring lines hold content. Example: "a\n<!-- x
  // -->\n\nb" has start 2 and end 12; the previous line "a" has content and the next line is
  // empty, so the edit covers 2 to 13 and leaves "a\n\nb".
  const diagnostics::Edit comment_only{{start, end}, ""};
  std::size_t line_start = line_start_before(text, start);
  std::size_t line_end = line_end_after(text, end);
  if (!whitespace_only(text.substr(line_start, start - line_start)) ||
      !whitespace_only(text.substr(end, line_end - end))) {
    return comment_only;
  }
  bool previous_has_content = false;
  if (line_start > 0) {
    std::size_t previous_end = line_start - 1;
    // For a "\r\n" break, previous_end steps back onto the '\r', so the previous line's text ends
    // before the whole break.
    if (text[previous_end] == '\n' && previous_end > 0 && text[previous_end - 1] == '\r') --previous_end;
    std::size_t previous_start = line_start_before(text, previous_end);
    previous_has_content = !whitespace_only(text.substr(previous_start, previous_end - previous_start));
  }
  std::size_t next_start = skip_line_break(text, line_end);
  bool next_has_content = false;
  // At the text end there is no next line, which counts as empty; next_start then equals line_end
  // and the edit ends at the text end.
  if (line_end < text.size()) {
    std::size_t next_end = line_end_after(text, next_start);
    next_has_content = !whitespace_only(text.substr(next_start, next_end - next_start));
  }
  if (previous_has_content && next_has_content) return comment_only;
  return {{line_start, next_start}, ""};
}

// The single edit of a declaration's fix, or nothing when the comment no longer reads as the
// declaration.
std::optional<diagnostics::Edit> unused_code_edit(std::string_view text, const SuppressionDeclaration& decl,
                                                  const std::set<std::string>& unused) {
  // Spans that are reversed or run past the text are refused before the casts to size_t.
  if (decl.span.start > decl.span.end || decl.span.end > text.size()) return std::nullopt;
  const auto start = static_cast<std::size_t>(decl.span.start);
  const auto end = static_cast<std::size_t>(decl.span.end);
  std::string_view comment = text.substr(start, end - start);
  // The length test stops the opener and closer from sharing bytes: "<!-->" begins with the opener
  // and ends with the closer but is shorter than their combined 7 bytes.
  if (comment.size() < kOpen.size() + kClose.size() || !comment.starts_with(kOpen) ||
      !comment.ends_with(kClose)) {
    return std::nullopt;
  }
  std::string_view content = comment.substr(kOpen.size(), comment.size() - kOpen.size() - kClose.size());
  // The comment must still parse to the declaration's command and exact code list; if it does not,
  // no edit is offered.
  auto read = detail::read_declaration_text(content);
  if (!read || read->command != decl.command || !read->codes ||
      detail::split_codes(*read->codes) != decl.codes) {
    return std::nullopt;
  }
  // The kept codes stay in the declaration's order.
  std::vector<std::string> remaining;
  for (const std::string& code : decl.codes) {
    if (!unused.contains(code)) remaining.push_back(code);
  }
  if (remaining.empty()) return removal_edit(text, start, end);
  std::string_view codes = unicode::trim(*read->codes);
  // The offset of the trimmed codes inside `content` comes from the pointer difference, which
  // holds only because the trimmed view points into `content`. Example: with the comment at 100
  // and the codes 9 bytes into the content, codes_start is 100 + 4 + 9 = 113.
  std::size_t codes_start = start + kOpen.size() + static_cast<std::size_t>(codes.data() - content.data());
  std::string joined;
  for (const std::string& code : remaining) {
    if (!joined.empty()) joined += ", ";
    joined += code;
  }
  // Only the code list is replaced, so the command and the spacing around the list stay. Example:
  // "A, B, C" with B unused becomes "A, C".
  return diagnostics::Edit{{codes_start, codes_start + codes.size()}, std::move(joined)};
}

// An offset is a boundary at the text end or at a byte that is not a UTF-8 continuation byte, so
// an edge never falls inside a multi-byte character.
bool on_boundary(std::string_view text, std::uint64_t offset) {
  return offset == text.size() ||
         (offset < text.size() && !utf8::is_continuation(static_cast<unsigned char>(text[offset])));
}

bool valid_range(std::string_view text, const diagnostics::ByteRange& range) {
  return range.start <= range.end && range.end <= text.size() && on_boundary(text, range.start) &&
         on_boundary(text, range.end);
}

}  // namespace

// Declarations with an error or no scope get no fix. Each SUP002 diagnostic for a declaration gets
// the same whole fix, which drops every unused code at once; apply_safe_fixes then merges these
// identical edits into one.
void build_unused_code_fixes(std::string_view text, const std::vector<SuppressionDeclaration>& declarations,
                             std::vector<diagnostics::Diagnostic>& diagnostics) {
  for (const SuppressionDeclaration& decl : declarations) {
    if (decl.error || !decl.scope) continue;
    const diagnostics::ByteRange comment{decl.span.start, decl.span.end};
    std::vector<std::size_t> selected;
    std::set<std::string> unused;
    for (std::size_t i = 0; i < diagnostics.size(); ++i) {
      const diagnostics::Diagnostic& d = diagnostics[i];
      if (d.code != "SUP002" || !d.unused_code || d.byte_range != comment) continue;
      if (std::find(decl.codes.begin(), decl.codes.end(), *d.unused_code) == decl.codes.end()) continue;
      selected.push_back(i);
      unused.insert(*d.unused_code);
    }
    if (selected.empty()) continue;
    auto edit = unused_code_edit(text, decl, unused);
    if (!edit) continue;
    diagnostics::Fix fix{"Remove unused suppression codes.", diagnostics::Applicability::safe, {*edit}};
    for (std::size_t i : selected) diagnostics[i].fix = fix;
  }
}

Result<std::optional<std::string>> apply_safe_fixes(std::string_view text,
                                                    const std::vector<diagnostics::Diagnostic>& diagnostics) {
  const std::string outside =
      "Edit coordinates are outside the source or split a UTF-8 character; run the check again.";
  // Pointers into `diagnostics`, which must outlive this call.
  std::vector<const diagnostics::Diagnostic*> safe;
  for (const diagnostics::Diagnostic& d : diagnostics) {
    if (d.fix && d.fix->applicability == diagnostics::Applicability::safe) safe.push_back(&d);
  }
  // Every safe diagnostic must share the first one's file; with no safe fixes the loop never runs,
  // so front() is never read.
  for (const diagnostics::Diagnostic* d : safe) {
    if (d->filename != safe.front()->filename) {
      return Error{"Cannot apply edits for multiple files to one source; group diagnostics by file."};
    }
  }
  const diagnostics::LineTable table(text);
  // Both the byte range and the line and column positions must still match this text before any
  // edit is trusted.
  for (const diagnostics::Diagnostic* d : safe) {
    if (!valid_range(text, d->byte_range)) return Error{outside};
    if (table.position_of(text, d->byte_range.start) != d->location ||
        table.position_of(text, d->byte_range.end) != d->end_location) {
      return Error{"Diagnostic locations no longer match the source; run the check again."};
    }
  }
  using Key = std::tuple<std::uint64_t, std::uint64_t, std::string>;
  // The set sorts edits by start, then end, then content, and merges identical edits that come
  // from different diagnostics.
  std::set<Key> edits;
  for (const diagnostics::Diagnostic* d : safe) {
    for (const diagnostics::Edit& e : d->fix->edits) {
      if (!valid_range(text, e.byte_range)) return Error{outside};
      edits.emplace(e.byte_range.start, e.byte_range.end, e.content);
    }
  }
  const Key* previous = nullptr;
  for (const Key& e : edits) {
    // In sorted order an edit conflicts if it starts before the previous one ends or at the same
    // start. (5,8) then (7,9) is refused and (5,8) then (8,9) is allowed. Two different insertions
    // at one offset are refused too.
    if (previous && (std::get<0>(e) < std::get<1>(*previous) || std::get<0>(e) == std::get<0>(*previous))) {
      return Error{"Safe edits overlap; run the check again before applying fixes."};
    }
    previous = &e;
  }
  std::string out(text);
  // Edits are applied from the last to the first, so replacing text never moves the offsets of the
  // edits still to come.
  for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
    const auto& [start, end, content] = *it;
    out.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), content);
  }
  // When the edits rewrite text to itself, nothing is returned.
  if (out == text) return std::optional<std::string>{};
  return std::optional<std::string>{std::move(out)};
}

}  // namespace tovik::rules
