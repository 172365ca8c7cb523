// Finding the main flow and what precedes it.
#include "rules/heuristic/main_flow.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "sections/blocks.hpp"
#include "sections/section_text.hpp"
#include "support/unicode.hpp"

namespace tovik::rules::heuristic {

namespace {

using md::BlockKind;

// Code languages that are plain text or a transcript, whatever their first line holds.
constexpr std::string_view kPlainCodeLanguages[] = {"text", "console", "plaintext"};

std::string_view block_source(const md::Document& doc, std::uint32_t block) {
  const md::Span span = doc.blocks[block].span;
  return std::string_view(doc.source).substr(span.start, span.end - span.start);
}

bool is_fence(std::string_view line) {
  line = unicode::trim(line);
  return line.starts_with("```") || line.starts_with("~~~");
}

// Whether a code block holds anything but white space between its fences.
bool has_content(const md::Document& doc, std::uint32_t block) {
  std::string_view text = block_source(doc, block);
  std::size_t first_end = text.find('\n');
  std::string_view first = text.substr(0, first_end);
  if (is_fence(first)) {
    if (first_end == std::string_view::npos) return false;
    text.remove_prefix(first_end + 1);
    std::string_view body = unicode::trim_end(text);
    std::size_t last_start = body.rfind('\n');
    std::string_view last = last_start == std::string_view::npos ? body : body.substr(last_start + 1);
    if (is_fence(last))
      body = last_start == std::string_view::npos ? std::string_view() : body.substr(0, last_start);
    text = body;
  }
  return !unicode::trim(text).empty();
}

// A code block the instruction test cannot place: tagged with a language other than plain text,
// holding something, and neither runnable nor program output.
bool is_unclassified_code(Context& context, std::uint32_t block) {
  const md::Document& doc = context.doc();
  const md::Block& b = doc.blocks[block];
  if (b.kind != BlockKind::code || !b.code_language() || sections::is_quoted(doc, block)) return false;
  if (sections::is_one_of(unicode::ascii_lower(*b.code_language()), kPlainCodeLanguages)) return false;
  if (sections::is_output_section(doc, b.section) || sections::is_output_block(context.texts(), block)) {
    return false;
  }
  return !sections::is_runnable_example(context.texts(), block) && has_content(doc, block);
}

// The instruction test of a sentence without Chinese or Japanese, decided from the opening of its
// text where that is safe. The masked text the test reads is the sentence's text views (inline
// code left out, views joined with single spaces) with URLs and quotations blanked, and the test
// reads at most 31 bytes after leading white space. So an opening without anything masking could
// blank, and either the whole text or long enough, decides the test as the masked text would.
// Building the masked text of every paragraph's first sentence is what this spares. Returns
// nothing when the opening cannot decide.
std::optional<bool> instruction_opening(const md::Sentence& sentence) {
  constexpr std::size_t kDecidingBytes = 32;
  constexpr std::size_t kOpeningBytes = 96;
  std::string opening;
  bool view_has_pieces = false, view_break = false, whole = true;
  for (const md::Fragment& f : sentence.fragments) {
    if (opening.size() >= kOpeningBytes) {
      whole = false;
      break;
    }
    if (f.kind == md::FragmentKind::link_destination) continue;
    if (f.kind == md::FragmentKind::inline_code) {
      view_break = view_break || view_has_pieces;
      view_has_pieces = false;
      continue;
    }
    if (view_break) opening += ' ';
    view_break = false;
    opening += f.text;
    view_has_pieces = true;
  }
  for (std::string_view mark : {"://", "\"", "“", "‘", "「", "『"}) {
    if (opening.find(mark) != std::string::npos) return std::nullopt;
  }
  for (std::size_t at = 0; at + 3 <= opening.size(); ++at) {
    if ((opening[at] | 0x20) == 'w' && (opening[at + 1] | 0x20) == 'w' && (opening[at + 2] | 0x20) == 'w') {
      return std::nullopt;
    }
  }
  const std::string_view text = unicode::trim_start(opening);
  if (whole) return text.empty() || sections::is_instruction_text(text);
  // A URL's scheme may run to the end of the opening and meet its "://" after it.
  std::size_t tail = text.size();
  while (tail > 0 && (unicode::is_ascii_alphanumeric(text[tail - 1]) || text[tail - 1] == '+' ||
                      text[tail - 1] == '.' || text[tail - 1] == '-')) {
    --tail;
  }
  if (tail < kDecidingBytes) return std::nullopt;
  return sections::is_instruction_text(text);
}

// "[Test Organization](ch11-03.md)": a paragraph made only of link labels is an entry of a
// contents or reading list; the verb that may open it is part of a title.
bool is_bare_link(const md::Document& doc, const md::Block& paragraph) {
  bool link = false;
  for (std::uint32_t s : paragraph.sentences()) {
    for (const md::Fragment& f : doc.sentences[s].fragments) {
      if (f.kind == md::FragmentKind::link_text) link = true;
      if (f.kind == md::FragmentKind::inline_code) return false;
      if (f.kind == md::FragmentKind::text && !unicode::trim(f.text).empty()) return false;
    }
  }
  return link;
}

// "**Test Grids**:" or "**Build Yourself a Redux** <br/>": a paragraph that opens with a strong
// phrase standing alone on its line, a colon aside, captions what follows; it gives no order.
bool opens_with_caption(std::string_view source) {
  source = unicode::trim_start(source);
  if (!source.starts_with("**") && !source.starts_with("__")) return false;
  const std::size_t close = source.find(source.substr(0, 2), 2);
  if (close == std::string_view::npos || close == 2) return false;
  if (source.substr(2, close - 2).find('\n') != std::string_view::npos) return false;
  std::string_view rest = source.substr(close + 2);
  while (rest.starts_with(' ') || rest.starts_with('\t')) rest.remove_prefix(1);
  if (rest.starts_with(":")) rest.remove_prefix(1);
  if (rest.starts_with("\uFF1A")) rest.remove_prefix(std::string_view("\uFF1A").size());
  while (rest.starts_with(' ') || rest.starts_with('\t')) rest.remove_prefix(1);
  return rest.empty() || rest.starts_with('\n') || rest.starts_with('\r') || rest.starts_with("<br");
}

// Paragraphs whose opening word names something instead of telling the reader to act.
bool is_title(const md::Document& doc, std::uint32_t block) {
  const md::Block& b = doc.blocks[block];
  return b.kind == BlockKind::paragraph &&
         (is_bare_link(doc, b) || opens_with_caption(block_source(doc, block)));
}

}  // namespace

bool is_opaque_container(const md::Document& doc, std::uint32_t block) {
  if (doc.blocks[block].kind != BlockKind::html) return false;
  std::string_view text = block_source(doc, block);
  if (text.find("```") != std::string_view::npos || text.find("~~~") != std::string_view::npos) return false;
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (at + 1 < text.size() && text[at + 1] >= 'A' && text[at + 1] <= 'Z') return true;
  }
  return false;
}

bool is_contents_entry(const md::Document& doc, std::uint32_t block) {
  const md::Block& b = doc.blocks[block];
  if (b.kind != BlockKind::paragraph || !is_bare_link(doc, b)) return false;
  for (std::uint32_t s : b.sentences()) {
    for (const md::Fragment& f : doc.sentences[s].fragments) {
      if (f.kind == md::FragmentKind::link_destination && !unicode::trim(f.text).starts_with('#'))
        return false;
    }
  }
  return true;
}

bool has_opaque_container(const md::Document& doc) {
  for (std::uint32_t b = 0; b < doc.blocks.size(); ++b) {
    if (is_opaque_container(doc, b)) return true;
  }
  return false;
}

bool in_troubleshooting(Context& context, std::uint32_t section) {
  for (std::optional<std::uint32_t> at = section; at; at = context.doc().sections[*at].parent) {
    if (context.troubleshooting(*at)) return true;
  }
  return false;
}

// A cheap test that lets most blocks through to the instruction test without reading all their
// text: only paragraphs, code blocks and numbered lists can be instructions, and instruction text
// is judged by how it begins, apart from the Japanese request forms (kana) that count anywhere.
// So a paragraph whose first sentence has text, and which holds no Chinese or Japanese, is an
// instruction only if that first sentence is instruction text.
bool may_instruct(Context& context, std::uint32_t block) {
  const md::Document& doc = context.doc();
  const md::Block& b = doc.blocks[block];
  if (b.kind == BlockKind::code || (b.kind == BlockKind::list && b.ordered.value_or(false))) return true;
  if (b.kind != BlockKind::paragraph || b.sentences().empty()) return b.kind == BlockKind::paragraph;
  for (std::uint32_t s : b.sentences()) {
    if (context.gate(s).cjk) return true;
  }
  if (std::optional<bool> decided = instruction_opening(doc.sentences[b.sentences().front()])) return *decided;
  const std::string& first = context.texts().sentence(b.sentences().front());
  return unicode::trim(first).empty() || sections::is_instruction_text(first);
}

std::optional<MainFlow> find_main_flow(Context& context) {
  const md::Document& doc = context.doc();
  std::optional<std::uint32_t> flow;
  for (std::uint32_t b = 0; b < doc.blocks.size(); ++b) {
    if (may_instruct(context, b) && sections::is_instruction(context.texts(), b) && !is_title(doc, b) &&
        !in_troubleshooting(context, doc.blocks[b].section)) {
      flow = b;
      break;
    }
  }
  if (!flow) return std::nullopt;
  const std::uint64_t start = doc.blocks[*flow].span.start;
  MainFlow result{*flow, {}};
  for (std::uint32_t b = 0; b < doc.blocks.size(); ++b) {
    if (doc.blocks[b].span.start >= start) continue;
    if (is_opaque_container(doc, b) || is_unclassified_code(context, b)) return std::nullopt;
  }
  for (std::uint32_t b = 0; b < doc.blocks.size(); ++b) {
    if (doc.blocks[b].span.end <= start && !sections::is_quoted(doc, b)) result.before.push_back(b);
  }
  return result;
}

}  // namespace tovik::rules::heuristic
