// Block tests and their fixed word lists.
#include "sections/blocks.hpp"

#include <array>
#include <string>
#include <vector>

#include "md/phrase.hpp"
#include "sections/section_text.hpp"
#include "support/unicode.hpp"

namespace tovik::sections {

namespace {

using md::BlockKind;

// Any of these phrases found anywhere in the paragraph just before a code block marks that block
// as output. Matching uses `md::contains_phrase` on the whole text of that paragraph.
constexpr std::string_view kOutputLeadIns[] = {
    "following output", "following error", "output looks", "output should",       "expected output",
    "will output",      "will print",      "get an error", "results in an error", "如下输出",
    "以下输出",         "输出如下",        "得到一个错误", "以下のエラー",        "出力は",
    "エラーが発生",     "エラーに"};
// These are matched only against the start of the code block's own section heading, after leading
// whitespace is trimmed. For example, a heading "Output of the build" matches "output".
constexpr std::string_view kOutputHeadingStarts[] = {"output", "expected output", "compiler output", "输出",
                                                     "出力",   "実行結果"};
// These are compared whole against the nearest heading, lowercased in ASCII, with exact equality.
// The ASCII entries must therefore stay lowercase, or they can never match.
constexpr std::string_view kOutputSectionHeadings[] = {"assistant response",
                                                       "sample conversation",
                                                       "example conversation",
                                                       "示例输出",
                                                       "输出示例",
                                                       "示例对话",
                                                       "出力例",
                                                       "会話例"};

// At most one of these prefixes is removed before the start test. The first one that matches wins,
// compared with ASCII case folding and including its trailing space. For example, "then, run make"
// becomes "run make", which then matches "run".
constexpr std::string_view kInstructionPrefixes[] = {"First, ",  "Next, ",      "Then, ",   "Finally, ",
                                                     "You can ", "You should ", "You must "};
// These are tested with `md::begins_with_phrase`, but only within the bucket of the text's first
// byte. An entry whose first byte differs from its text's first byte, after ASCII lower-casing, is
// never reached.
constexpr std::string_view kInstructionStarts[] = {"to start,",
                                                   "to begin,",
                                                   "let's implement",
                                                   "let us implement",
                                                   "run",
                                                   "install",
                                                   "open",
                                                   "create",
                                                   "set",
                                                   "add",
                                                   "select",
                                                   "click",
                                                   "use",
                                                   "start",
                                                   "connect",
                                                   "copy",
                                                   "edit",
                                                   "configure",
                                                   "build",
                                                   "test",
                                                   "download",
                                                   "enter",
                                                   "execute",
                                                   "save",
                                                   "remove",
                                                   "check",
                                                   "verify",
                                                   "restart",
                                                   "ask the user",
                                                   "安装",
                                                   "运行",
                                                   "打开",
                                                   "创建",
                                                   "设置",
                                                   "添加",
                                                   "选择",
                                                   "点击",
                                                   "执行",
                                                   "复制",
                                                   "编辑",
                                                   "配置",
                                                   "下载",
                                                   "输入",
                                                   "保存",
                                                   "检查",
                                                   "确认",
                                                   "首先",
                                                   "然后",
                                                   "接下来",
                                                   "最后",
                                                   "请",
                                                   "让我们通过实现",
                                                   "まず",
                                                   "次に",
                                                   "最後に"};
// These endings are searched for anywhere in the text, but only after the start test has failed.
constexpr std::string_view kJapaneseRequests[] = {"してください", "しましょう"};

// The instruction starts by their first byte (ASCII letters lower-cased), so that a text is
// compared only with the starts that can begin it.
const std::array<std::vector<std::string_view>, 256>& instruction_starts_by_first_byte() {
  // The table is built once, on first use. Each start goes into the bucket of its lower-cased
  // first byte, so multibyte entries share a bucket with every entry that has the same leading
  // UTF-8 byte. `front()` requires every entry to be non-empty.
  static const auto kByFirstByte = [] {
    std::array<std::vector<std::string_view>, 256> by_byte;
    for (std::string_view start : kInstructionStarts) {
      by_byte[static_cast<unsigned char>(unicode::ascii_lower(start.front()))].push_back(start);
    }
    return by_byte;
  }();
  return kByFirstByte;
}

// These are compared after ASCII lower-casing with exact equality. A code block tagged with any of
// them counts as runnable with no further test.
constexpr std::string_view kShellLanguages[] = {"sh",   "cmd",  "bat",   "zsh",       "bash",
                                                "pwsh", "fish", "shell", "powershell"};
// Prompts are checked only for the language "console". They are matched against the trimmed first
// command line, so "$ ls" matches but a lone "$" does not.
constexpr std::string_view kConsolePrompts[] = {"$ ", "> ", "PS> "};

// A paragraph must begin with one of these, or contain a phrase from `kReferencePhrases`. It must
// also hold inline code to count as reference content.
constexpr std::string_view kReferenceStarts[] = {"returns", "return type", "返回值",   "返回类型",
                                                 "函数会",  "戻り値:",     "引数の型:"};
constexpr std::string_view kReferencePhrases[] = {"optional field", "must be annotated"};

// Folds only ASCII letters; other bytes, including those of multibyte characters, must be equal
// exactly. A text shorter than the prefix never matches.
bool starts_with_ascii_folded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (unicode::ascii_lower(text[i]) != unicode::ascii_lower(prefix[i])) return false;
  }
  return true;
}

// A closing fence is, after trimming, a run of only the fence character at least as long as the
// opening run. For example, "```" does not close a block opened with "````".
bool is_fence_line(std::string_view line, char fence, std::size_t min_length) {
  line = unicode::trim(line);
  return line.size() >= min_length && line.find_first_not_of(fence) == std::string_view::npos;
}

// The number of blockquotes around a block: their `>` markers prefix its continuation lines.
std::size_t quote_depth(const md::Document& doc, std::uint32_t block) {
  // Walks parent links to the root and counts only blockquote ancestors. Lists and other
  // containers in between are not counted.
  std::size_t depth = 0;
  for (auto parent = doc.blocks[block].parent; parent; parent = doc.blocks[*parent].parent) {
    if (doc.blocks[*parent].kind == BlockKind::blockquote) ++depth;
  }
  return depth;
}

// Removes up to `depth` markers, each after optional spaces or tabs and followed by at most one
// space. For example, "> > x" at depth 2 gives "x". It stops early at a line with no marker, which
// is kept as it is.
std::string_view strip_quote_markers(std::string_view line, std::size_t depth) {
  for (std::size_t i = 0; i < depth; ++i) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string_view::npos || line[at] != '>') break;
    line.remove_prefix(at + 1);
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  }
  return line;
}

// The lines of a code block's content: fences dropped, quote markers of continuation lines removed.
std::vector<std::string_view> code_lines(const md::Document& doc, std::uint32_t block) {
  const md::Span span = doc.blocks[block].span;
  // The raw source slice of the block, including any fence lines and quote markers.
  std::string_view text = std::string_view(doc.source).substr(span.start, span.end - span.start);
  std::vector<std::string_view> lines;
  const std::size_t depth = quote_depth(doc, block);
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // A trailing '\r' is dropped so CRLF text yields the same lines as LF text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The first line starts at the block's span, so only continuation lines carry markers to
    // strip.
    lines.push_back(lines.empty() ? line : strip_quote_markers(line, depth));
    if (eol == std::string_view::npos) break;
    text.remove_prefix(eol + 1);
  }
  if (lines.empty()) return lines;
  std::string_view opening = unicode::trim_start(lines.front());
  // An indented code block has no fence character here and keeps every line.
  char fence = opening.empty() ? '\0' : opening.front();
  if (fence == '`' || fence == '~') {
    // The length of the opening run of backticks or tildes. For example, "~~~ python" gives 3.
    std::size_t length = opening.find_first_not_of(fence);
    if (length == std::string_view::npos) length = opening.size();
    if (length >= 3) {
      lines.erase(lines.begin());
      // The last line is dropped only if it is a real closing fence. An unclosed fence keeps its
      // final content line.
      if (!lines.empty() && is_fence_line(lines.back(), fence, length)) lines.pop_back();
    }
  }
  return lines;
}

// The first content line of a code block that is neither blank nor a `#` comment, trimmed.
std::optional<std::string_view> first_command_line(const md::Document& doc, std::uint32_t block) {
  // Skips blank lines and lines starting with '#'. A block holding "# install deps" then "pip
  // install x" yields "pip install x".
  for (std::string_view line : code_lines(doc, block)) {
    line = unicode::trim(line);
    if (line.empty() || line.front() == '#') continue;
    return line;
  }
  return std::nullopt;
}

bool preceded_by_instruction(TextCache& texts, std::uint32_t block) {
  // This requires the nearest earlier sibling to be a paragraph; see `preceding_paragraph`.
  auto paragraph = preceding_paragraph(texts.document(), block);
  return paragraph && is_instruction_text(texts.block(*paragraph));
}

bool has_inline_code(const md::Document& doc, std::uint32_t block) {
  // True on the first inline-code fragment in any sentence of the block.
  for (std::uint32_t s : doc.blocks[block].sentences()) {
    for (const md::Fragment& f : doc.sentences[s].fragments) {
      if (f.kind == md::FragmentKind::inline_code) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::uint32_t> preceding_paragraph(const md::Document& doc, std::uint32_t block) {
  const md::Block& target = doc.blocks[block];
  std::optional<std::uint32_t> found;
  // Takes siblings under the same parent that end at or before the block starts, and keeps the
  // last one in the section's block order.
  for (std::uint32_t b : doc.sections[target.section].blocks) {
    const md::Block& candidate = doc.blocks[b];
    if (b == block || candidate.parent != target.parent || candidate.span.end > target.span.start) continue;
    // HTML comments and thematic breaks are skipped, so they do not separate a paragraph from the
    // code after it.
    if (candidate.kind == BlockKind::html_comment || candidate.kind == BlockKind::thematic_break) continue;
    found = b;
  }
  // If the nearest qualifying sibling is not a paragraph, such as a list, there is no preceding
  // paragraph at all.
  if (found && doc.blocks[*found].kind != BlockKind::paragraph) return std::nullopt;
  return found;
}

bool is_output_block(TextCache& texts, std::uint32_t block) {
  const md::Document& doc = texts.document();
  if (doc.blocks[block].kind != BlockKind::code) return false;
  if (auto paragraph = preceding_paragraph(doc, block)) {
    if (md::contains_phrase(texts.block(*paragraph), kOutputLeadIns)) return true;
  }
  // This reads only the block's own section heading. `is_output_section` walks up to an ancestor's
  // heading instead.
  const auto& heading = doc.sections[doc.blocks[block].section].heading;
  return heading && md::begins_with_phrase(unicode::trim_start(*heading), kOutputHeadingStarts);
}

bool is_output_section(const md::Document& doc, std::uint32_t section) {
  // Climbs to the nearest section that has a heading, since the root section may have none. With
  // none anywhere, the result is false.
  std::optional<std::uint32_t> at = section;
  while (at && !doc.sections[*at].heading) at = doc.sections[*at].parent;
  if (!at) return false;
  const std::string heading = unicode::ascii_lower(*doc.sections[*at].heading);
  // The heading is lower-cased but not trimmed. "Sample output" matches through " output", while a
  // bare "Output" matches neither test.
  return heading.ends_with(" output") || is_one_of(heading, kOutputSectionHeadings);
}

bool is_instruction_text(std::string_view text) {
  text = unicode::trim_start(text);
  for (std::string_view prefix : kInstructionPrefixes) {
    if (starts_with_ascii_folded(text, prefix)) {
      text.remove_prefix(prefix.size());
      break;
    }
  }
  if (!text.empty()) {
    const auto first = static_cast<unsigned char>(unicode::ascii_lower(text.front()));
    // Only starts sharing the text's lower-cased first byte are tried. Empty text after the prefix
    // strip skips this test.
    if (md::begins_with_phrase(text, instruction_starts_by_first_byte()[first])) return true;
  }
  // Both request forms begin with "し"; most text holds none.
  return text.find("し") != std::string_view::npos && md::contains_phrase(text, kJapaneseRequests);
}

// Output blocks are rejected first. The tests then run in order: shell language, console prompt,
// and finally an instruction paragraph before the block. For example, a python block after "Run
// the script:" passes through that last test.
bool is_runnable_example(TextCache& texts, std::uint32_t block) {
  const md::Document& doc = texts.document();
  if (doc.blocks[block].kind != BlockKind::code || is_output_block(texts, block)) return false;
  auto line = first_command_line(doc, block);
  // A block with no command line, or whose first command line starts with "{{", is never runnable.
  if (!line || line->starts_with("{{")) return false;
  // A missing language becomes the empty string, which matches no shell language.
  const std::string language = unicode::ascii_lower(doc.blocks[block].code_language().value_or(""));
  if (is_one_of(language, kShellLanguages)) return true;
  if (language == "console") {
    for (std::string_view prompt : kConsolePrompts) {
      if (line->starts_with(prompt)) return true;
    }
  }
  return preceded_by_instruction(texts, block);
}

bool is_instruction(TextCache& texts, std::uint32_t block) {
  const md::Document& doc = texts.document();
  const md::Block& b = doc.blocks[block];
  // Quoted blocks and blocks under an output heading are excluded before the kind is looked at.
  if (is_quoted(doc, block) || is_output_section(doc, b.section)) return false;
  switch (b.kind) {
    case BlockKind::code:
      return is_runnable_example(texts, block);
    case BlockKind::paragraph:
      return is_instruction_text(texts.block(block));
    case BlockKind::list: {
      // Only ordered lists count, judged by the first paragraph of the first item. "1. Install the
      // package" counts; a bulleted list does not.
      if (!b.ordered.value_or(false) || b.children().empty()) return false;
      const md::Block& item = doc.blocks[b.children().front()];
      if (item.children().empty()) return false;
      std::uint32_t first = item.children().front();
      return doc.blocks[first].kind == BlockKind::paragraph && is_instruction_text(texts.block(first));
    }
    default:
      return false;
  }
}

bool is_reference_content(TextCache& texts, std::uint32_t block) {
  const md::Document& doc = texts.document();
  const md::Block& b = doc.blocks[block];
  // Any table counts. A paragraph needs inline code plus a reference phrase, as in "Returns `None`
  // when empty."
  if (b.kind == BlockKind::table) return true;
  if (b.kind != BlockKind::paragraph) return false;
  if (!has_inline_code(doc, block)) return false;
  std::string_view body = unicode::trim_start(texts.block(block));
  return md::begins_with_phrase(body, kReferenceStarts) || md::contains_phrase(body, kReferencePhrases);
}

// Each of these overloads builds a fresh `TextCache`, so texts are rebuilt on every call. Callers
// testing many blocks should pass their own cache to the `TextCache` overloads.
bool is_output_block(const md::Document& doc, std::uint32_t block) {
  TextCache texts(doc);
  return is_output_block(texts, block);
}

bool is_runnable_example(const md::Document& doc, std::uint32_t block) {
  TextCache texts(doc);
  return is_runnable_example(texts, block);
}

bool is_instruction(const md::Document& doc, std::uint32_t block) {
  TextCache texts(doc);
  return is_instruction(texts, block);
}

bool is_reference_content(const md::Document& doc, std::uint32_t block) {
  TextCache texts(doc);
  return is_reference_content(texts, block);
}

}  // namespace tovik::sections
