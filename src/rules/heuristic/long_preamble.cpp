// ORD001: screens of prose or a long table before the first step of a how-to or runbook.
#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "rules/heuristic/main_flow.hpp"
#include "rules/heuristic/rules.hpp"
#include "support/unicode.hpp"

namespace tovik::rules::heuristic {

namespace {

constexpr std::string_view kMessage = "A long preamble delays the first procedure or runnable example.";
constexpr std::string_view kSuggestion =
    "Put the runnable example or ordered procedure before extended background and reference tables.";

// More occupied lines than these are too many before the first step.
constexpr std::size_t kMaxPreambleLines = 30;
constexpr std::size_t kMaxTableLines = 10;

bool is_line_end(char c) {
  return c == '\n' || c == '\r';
}

// Adds the start offsets of the block's non-blank source lines to `lines` and returns how many
// there are. Reading the block's own lines spares building the line table of a page that has no
// finding to report.
std::size_t occupied_lines(std::string_view source, md::Span span, std::vector<std::size_t>& lines) {
  std::size_t at = std::min<std::size_t>(span.start, source.size());
  while (at > 0 && !is_line_end(source[at - 1])) --at;
  const std::size_t end = std::max<std::size_t>(span.end, span.start + 1);
  std::size_t own = 0;
  while (at < end && at < source.size()) {
    std::size_t line_end = at;
    while (line_end < source.size() && !is_line_end(source[line_end])) ++line_end;
    if (!unicode::trim(source.substr(at, line_end - at)).empty()) {
      lines.push_back(at);
      ++own;
    }
    if (line_end >= source.size()) break;
    at = line_end +
         (source[line_end] == '\r' && line_end + 1 < source.size() && source[line_end + 1] == '\n' ? 2 : 1);
  }
  return own;
}

}  // namespace

void check_long_preamble(Context& context, const MainFlow& flow) {
  const md::Document& doc = context.doc();
  const std::string_view source = doc.source;
  std::vector<std::size_t> lines;
  std::optional<std::uint32_t> long_table, first_paragraph;
  for (std::uint32_t b : flow.before) {
    const md::Block& block = doc.blocks[b];
    if (block.kind == md::BlockKind::paragraph) {
      if (is_contents_entry(doc, b)) continue;
      if (!first_paragraph) first_paragraph = b;
      occupied_lines(source, block.span, lines);
    } else if (block.kind == md::BlockKind::table) {
      if (occupied_lines(source, block.span, lines) > kMaxTableLines) long_table = b;
    }
  }
  // A line shared by two blocks counts once.
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  if (!long_table && lines.size() <= kMaxPreambleLines) return;
  const std::uint32_t at = long_table ? *long_table : first_paragraph.value_or(flow.block);
  context.report("ORD001", kMessage, kSuggestion, doc.blocks[at].span, doc.blocks[flow.block].span);
}

}  // namespace tovik::rules::heuristic
