// Suppression comments: recognition and parsing of declarations, their placement and scope, the
// matching of a file's diagnostics against them, and the SUP001/SUP002 findings.
#include "rules/suppression.hpp"

#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>

#include "catalogue/catalogue.hpp"
#include "md/document_json.hpp"
#include "rules/fixes.hpp"
#include "support/unicode.hpp"

namespace tovik::rules {

namespace detail {

// Splits the comment body into views into `content`. For " tovik: allow STL001, PTR001 -- why "
// the command is "allow", the arguments are "STL001, PTR001 -- why", the codes are "STL001, PTR001
// " and the reason is " why". Trimming the codes and reason is left to the callers.
std::optional<DeclarationText> read_declaration_text(std::string_view content) {
  std::string_view trimmed = unicode::trim(content);
  if (!trimmed.starts_with(kDeclarationPrefix)) return std::nullopt;
  std::string_view rest = unicode::trim(trimmed.substr(kDeclarationPrefix.size()));
  DeclarationText out;
  std::size_t i = 0;
  // Scans by decoded code point rather than by byte, so a multi-byte white-space character also
  // ends the command.
  while (i < rest.size()) {
    unicode::Decoded d = unicode::decode(rest, i);
    if (unicode::is_white_space(d.code_point)) break;
    i += d.length;
  }
  out.command = rest.substr(0, i);
  // Nothing follows the command, so `arguments` stays empty, which parse_declaration reports as a
  // missing argument list.
  if (i == rest.size()) return out;
  // Skips exactly the one white-space character that ended the command; any further white space
  // stays at the front of `arguments`.
  std::string_view after = rest.substr(i + unicode::decode(rest, i).length);
  out.arguments = after;
  std::size_t dash = after.find("--");
  // Without "--" the codes and reason stay empty, and parse_declaration then fails with "the
  // reason must follow `--`".
  if (dash == std::string_view::npos) return out;
  // Only the first "--" splits, so the reason itself may contain "--".
  out.codes = after.substr(0, dash);
  out.reason = after.substr(dash + 2);
  return out;
}

// Example: "STL001, ,PTR001" yields "STL001", "" and "PTR001". An empty input yields one empty
// string, so the result is never empty.
std::vector<std::string> split_codes(std::string_view codes) {
  std::vector<std::string> out;
  while (true) {
    std::size_t comma = codes.find(',');
    // With no comma left, substr(0, npos) takes the whole remainder as the last piece, and the
    // loop then ends.
    out.emplace_back(unicode::trim(codes.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    codes.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace detail

namespace {

constexpr std::string_view kSup001 = "SUP001";
constexpr std::string_view kSup002 = "SUP002";

bool whitespace_only(std::string_view text) {
  return unicode::trim(text).empty();
}

// Both '\n' and '\r' count as line breaks, so in a "\r\n" pair the line ends at the '\r'.
std::size_t line_start_before(std::string_view text, std::size_t offset) {
  while (offset > 0 && text[offset - 1] != '\n' && text[offset - 1] != '\r') --offset;
  return offset;
}

std::size_t line_end_after(std::string_view text, std::size_t offset) {
  while (offset < text.size() && text[offset] != '\n' && text[offset] != '\r') ++offset;
  return offset;
}

// True when the comment is the only visible text on its lines: only white space from the line
// start to span.start, and from span.end to the line end. Offsets past the source are clamped
// first so that substr stays in range.
bool is_standalone(std::string_view source, md::Span span) {
  std::size_t start = std::min<std::size_t>(span.start, source.size());
  std::size_t end = std::min<std::size_t>(span.end, source.size());
  std::size_t line_start = line_start_before(source, start);
  std::size_t line_end = line_end_after(source, end);
  return whitespace_only(source.substr(line_start, start - line_start)) &&
         whitespace_only(source.substr(end, line_end - end));
}

// Both ends are inclusive, so a span contains itself.
bool contains(md::Span outer, md::Span inner) {
  return outer.start <= inner.start && inner.end <= outer.end;
}

std::uint64_t length(md::Span span) {
  return span.end - span.start;
}

constexpr const char* kAllowFilePlacement =
    "`allow-file` must appear after frontmatter and before all content";
constexpr const char* kStandalonePlacement = "a standalone `allow` must precede a supported content block";
constexpr const char* kInlinePlacement =
    "inline `allow` must be inside a paragraph, list item, or table cell";

// Whether an `allow-file` comment stands on its own line after the frontmatter with nothing but white
// space and other comments before it.
bool allow_file_placed(const md::Document& document, const md::HtmlComment& comment) {
  // A comment that shares its line with other text fails at once, before the scan below.
  if (!is_standalone(document.source, comment.span)) return false;
  // Without frontmatter the scan starts at offset 0. A comment that starts inside the frontmatter
  // is rejected.
  std::uint64_t from = document.frontmatter ? document.frontmatter->span.end : 0;
  if (comment.span.start < from) return false;
  // These are earlier comments between the frontmatter and this one. They may stand in front of
  // `allow-file`, so the scan jumps over their spans.
  std::vector<md::Span> others;
  for (const md::HtmlComment& other : document.comments) {
    if (other.span.start >= from && other.span.end <= comment.span.start && other.span != comment.span) {
      others.push_back(other.span);
    }
  }
  // Sorting by start lets the single cursor `next` move forward only, in step with `pos`.
  std::sort(others.begin(), others.end(), [](const md::Span& a, const md::Span& b) {
    return std::tie(a.start, a.end) < std::tie(b.start, b.end);
  });
  std::string_view source = document.source;
  std::size_t pos = static_cast<std::size_t>(from);
  std::size_t limit = std::min<std::size_t>(comment.span.start, source.size());
  std::size_t next = 0;
  while (pos < limit) {
    while (next < others.size() && others[next].start < pos) ++next;
    if (next < others.size() && others[next].start == pos) {
      pos = static_cast<std::size_t>(others[next].end);
      continue;
    }
    // Any other character must be white space. The first visible character means content comes
    // before the comment.
    unicode::Decoded d = unicode::decode(source, pos);
    if (!unicode::is_white_space(d.code_point)) return false;
    pos += d.length;
  }
  return true;
}

// A standalone `allow` covers its next sibling block. The smallest html_comment block holding the
// comment fixes the nesting level: its parent, or the top level when it has no parent or no such
// block exists. The earliest non-comment block at that level that starts at or after the comment's
// end is then chosen.
std::optional<md::Span> standalone_allow_scope(const md::Document& document, const md::HtmlComment& comment) {
  const auto& blocks = document.blocks;
  std::optional<std::uint32_t> holder;
  for (std::uint32_t i = 0; i < blocks.size(); ++i) {
    const md::Block& b = blocks[i];
    if (b.kind != md::BlockKind::html_comment || !contains(b.span, comment.span)) continue;
    // Because of `<=`, a later holder of equal length replaces an earlier one.
    if (!holder || length(b.span) <= length(blocks[*holder].span)) holder = i;
  }
  // Top-level blocks have no parent; the sentinel stands for that in the comparison below.
  constexpr std::uint32_t kTopLevel = std::numeric_limits<std::uint32_t>::max();
  const std::uint32_t parent = holder ? blocks[*holder].parent.value_or(kTopLevel) : kTopLevel;
  std::optional<std::uint32_t> target;
  for (std::uint32_t i = 0; i < blocks.size(); ++i) {
    const md::Block& b = blocks[i];
    // Skips blocks at other levels, other comments, and blocks that start before the comment ends.
    // Another comment between the `allow` and its block therefore does not stop the match.
    if (b.parent.value_or(kTopLevel) != parent || b.kind == md::BlockKind::html_comment ||
        b.span.start < comment.span.end)
      continue;
    // Blocks come in pre-order, so of two blocks with the same start the first is the outermost.
    if (!target || b.span.start < blocks[*target].span.start) target = i;
  }
  // Example: a top-level `allow` followed by a paragraph covers that paragraph's span. When
  // nothing follows at its level, or the next block is of a kind not listed below, there is no
  // scope and parse_declaration reports kStandalonePlacement.
  if (!target) return std::nullopt;
  switch (blocks[*target].kind) {
    case md::BlockKind::heading:
    case md::BlockKind::paragraph:
    case md::BlockKind::list:
    case md::BlockKind::table:
    case md::BlockKind::code:
      return blocks[*target].span;
    default:
      return std::nullopt;
  }
}

// The smallest list item or table cell holding the comment wins, even when a paragraph inside it
// holds the comment more tightly. Only without such a container does the smallest enclosing
// paragraph serve; with neither, nothing is returned.
std::optional<md::Span> inline_allow_scope(const md::Document& document, const md::HtmlComment& comment) {
  std::optional<md::Span> container;
  std::optional<md::Span> paragraph;
  for (const md::Block& b : document.blocks) {
    if (!contains(b.span, comment.span)) continue;
    if (b.kind == md::BlockKind::list_item || b.kind == md::BlockKind::table_cell) {
      if (!container || length(b.span) <= length(*container)) container = b.span;
    } else if (b.kind == md::BlockKind::paragraph) {
      if (!paragraph || length(b.span) <= length(*paragraph)) paragraph = b.span;
    }
  }
  return container ? container : paragraph;
}

// Checks run in a fixed order and the first failure wins: arguments present, known command, "--"
// present, single line, nonempty reason, known and unique codes, then placement.
SuppressionDeclaration parse_declaration(const md::Document& document, const md::HtmlComment& comment,
                                         const detail::DeclarationText& text, const CodeSet& enabled,
                                         const CodeSet& incomplete) {
  SuppressionDeclaration decl;
  decl.span = comment.span;
  decl.command = std::string(text.command);
  // Marks every code split so far as invalid and returns the declaration. Failures before
  // split_codes leave `codes` and `states` empty. A bad code or a placement failure marks all
  // listed codes invalid.
  auto fail = [&](std::string message) {
    decl.error = std::move(message);
    for (const std::string& code : decl.codes) decl.states[code] = CodeState{SuppressionState::invalid, 0};
    return decl;
  };
  if (!text.arguments) return fail("expected a command, full rule codes, and a reason");
  if (text.command != "allow" && text.command != "allow-file") {
    return fail("unknown command `" + std::string(text.command) + "`");
  }
  if (!text.codes) return fail("the reason must follow `--`");
  decl.reason = std::string(unicode::trim(*text.reason));
  // Tests the raw comment content, so a line break anywhere in the comment fails, even one inside
  // the reason.
  if (comment.content.find_first_of("\r\n") != std::string::npos)
    return fail("the declaration must fit on one line");
  if (decl.reason.empty()) return fail("a nonempty reason is required");
  decl.codes = detail::split_codes(*text.codes);
  for (std::size_t i = 0; i < decl.codes.size(); ++i) {
    const std::string& code = decl.codes[i];
    // Each code is looked up before the duplicate test. Duplicates are found by searching only the
    // codes before i, so the second occurrence is the one named.
    if (!catalogue::rule_spec(code)) return fail("`" + code + "` is not a known full rule code");
    if (std::find(decl.codes.begin(), decl.codes.begin() + static_cast<std::ptrdiff_t>(i), code) !=
        decl.codes.begin() + static_cast<std::ptrdiff_t>(i)) {
      return fail("rule `" + code + "` is listed more than once");
    }
  }
  // `allow-file` is judged only by file placement. An `allow` alone on its line takes the next
  // block as its scope; any other `allow` takes its enclosing container.
  if (text.command == "allow-file") {
    if (!allow_file_placed(document, comment)) return fail(kAllowFilePlacement);
    decl.scope = SuppressionScope{SuppressionScope::Kind::file, {}};
  } else if (is_standalone(document.source, comment.span)) {
    auto span = standalone_allow_scope(document, comment);
    if (!span) return fail(kStandalonePlacement);
    decl.scope = SuppressionScope{SuppressionScope::Kind::block, *span};
  } else {
    auto span = inline_allow_scope(document, comment);
    if (!span) return fail(kInlinePlacement);
    decl.scope = SuppressionScope{SuppressionScope::Kind::block, *span};
  }
  // Every code of a valid declaration starts stale, meaning it has suppressed nothing yet. A code
  // not enabled for the file becomes rule_disabled, which takes precedence over incomplete; an
  // enabled code whose check did not complete becomes incomplete.
  for (const std::string& code : decl.codes) {
    SuppressionState state = SuppressionState::stale;
    if (!enabled.contains(code)) {
      state = SuppressionState::rule_disabled;
    } else if (incomplete.contains(code)) {
      state = SuppressionState::incomplete;
    }
    decl.states[code] = CodeState{state, 0};
  }
  return decl;
}

// The declaration that suppresses a diagnostic of `code` starting at `offset`: block scopes before
// the file scope, then the smaller block, then the earlier declaration.
std::optional<std::size_t> find_winner(const std::vector<SuppressionDeclaration>& declarations,
                                       const std::string& code, std::uint64_t offset,
                                       std::optional<std::size_t> excluded) {
  // best_key is read only once best is set.
  std::optional<std::size_t> best;
  std::tuple<int, std::uint64_t, std::size_t> best_key;
  for (std::size_t i = 0; i < declarations.size(); ++i) {
    const SuppressionDeclaration& d = declarations[i];
    // Declarations with an error never suppress. `excluded` keeps a SUP002 finding from being
    // matched against the declaration it reports.
    if (i == excluded || d.error || !d.scope) continue;
    auto it = d.states.find(code);
    if (it == d.states.end()) continue;
    // Disabled and invalid codes never suppress; stale, active, not_evaluated and incomplete codes
    // do.
    if (it->second.state == SuppressionState::rule_disabled || it->second.state == SuppressionState::invalid)
      continue;
    bool block = d.scope->kind == SuppressionScope::Kind::block;
    // Block scopes are half-open, so an offset equal to span.end is outside. Only the diagnostic's
    // start offset is tested.
    if (block && !(d.scope->span.start <= offset && offset < d.scope->span.end)) continue;
    // Keys compare lexicographically: 0 for a block and 1 for the file, then the block length,
    // then the index. Example: a file scope (index 0), a 500-byte block (1) and a 40-byte block
    // (2) all covering the offset give (1,0,0), (0,500,1) and (0,40,2); index 2 wins.
    std::tuple<int, std::uint64_t, std::size_t> key{block ? 0 : 1, block ? length(d.scope->span) : 0, i};
    if (!best || key < best_key) {
      best = i;
      best_key = key;
    }
  }
  return best;
}

// The first hit turns a stale or not_evaluated code active with count 1. Later hits, and hits on
// an incomplete code, add one. Disabled and invalid codes keep their state.
void record_hit(CodeState& state) {
  switch (state.state) {
    case SuppressionState::stale:
    case SuppressionState::not_evaluated:
      state.state = SuppressionState::active;
      state.count = 1;
      break;
    case SuppressionState::active:
    case SuppressionState::incomplete:
      ++state.count;
      break;
    default:
      break;
  }
}

// The file's line table, built on the first finding: most files have no suppression finding.
class LazyLines {
 public:
  // Holds only a view, so the text must outlive this object.
  explicit LazyLines(std::string_view text) : text_(text) {}
  // Builds the table on the first call and returns that same table afterwards.
  const diagnostics::LineTable& get() {
    if (!table_) table_.emplace(text_);
    return *table_;
  }

 private:
  std::string_view text_;
  std::optional<diagnostics::LineTable> table_;
};

// Builds the SUP002 finding for one unused code, spanning the whole declaration comment.
// `unused_code` records which code it is.
diagnostics::Diagnostic unused_code_diagnostic(const md::Document& document, LazyLines& lines,
                                               const std::string& filename,
                                               const SuppressionDeclaration& decl, const std::string& code) {
  auto d = diagnostics::make_diagnostic(
      std::string(kSup002), "Suppression for " + code + " did not suppress any diagnostic.", filename,
      document.source, lines.get(), {decl.span.start, decl.span.end},
      "Remove " + code + " from the declaration, or remove the comment if it lists no other rules.");
  d.unused_code = code;
  return d;
}

}  // namespace

// The trailing return covers values outside the enumerators.
std::string_view suppression_state_name(SuppressionState state) {
  switch (state) {
    case SuppressionState::active:
      return "active";
    case SuppressionState::stale:
      return "stale";
    case SuppressionState::not_evaluated:
      return "not_evaluated";
    case SuppressionState::rule_disabled:
      return "rule_disabled";
    case SuppressionState::incomplete:
      return "incomplete";
    case SuppressionState::invalid:
      return "invalid";
  }
  return "invalid";
}

// Comments that do not start with "tovik:" are skipped without any finding.
std::vector<SuppressionDeclaration> parse_declarations(const md::Document& document, const CodeSet& enabled,
                                                       const CodeSet& incomplete) {
  std::vector<const md::HtmlComment*> comments;
  for (const md::HtmlComment& comment : document.comments) comments.push_back(&comment);
  // Sorting by start puts the declarations in source order; stable_sort keeps the document's order
  // among equal starts.
  std::stable_sort(comments.begin(), comments.end(), [](const md::HtmlComment* a, const md::HtmlComment* b) {
    return a->span.start < b->span.start;
  });
  std::vector<SuppressionDeclaration> out;
  for (const md::HtmlComment* comment : comments) {
    auto text = detail::read_declaration_text(comment->content);
    if (!text) continue;
    out.push_back(parse_declaration(document, *comment, *text, enabled, incomplete));
  }
  return out;
}

// The order of steps matters. SUP001 findings join the list before matching, so declarations can
// suppress them. SUP002 findings are built only after all matching, once the stale states are
// final.
SuppressionResult evaluate_suppressions(const md::Document& document, const std::string& filename,
                                        std::vector<diagnostics::Diagnostic> diagnostics,
                                        const CodeSet& enabled, const CodeSet& incomplete) {
  SuppressionResult result;
  std::vector<SuppressionDeclaration>& decls = result.declarations;
  decls = parse_declarations(document, enabled, incomplete);
  LazyLines lines(document.source);

  // One SUP001 per declaration with an error. When SUP001 is not enabled the errors produce no
  // finding, but their codes stay invalid.
  if (enabled.contains(kSup001)) {
    for (const SuppressionDeclaration& decl : decls) {
      if (!decl.error) continue;
      diagnostics.push_back(
          diagnostics::make_diagnostic(std::string(kSup001), "Invalid suppression: " + *decl.error, filename,
                                       document.source, lines.get(), {decl.span.start, decl.span.end},
                                       "Use `<!-- tovik: allow CODE -- reason -->` before a block or inside "
                                       "a paragraph, list item, or table cell; "
                                       "put `allow-file` before the first content block."));
    }
  }

  // Suppressed findings leave the list in place, in order; the rest is the result without a copy.
  std::erase_if(diagnostics, [&](const diagnostics::Diagnostic& d) {
    // Each diagnostic is matched at its byte_range start and counts as one hit on the winning
    // code.
    auto winner = find_winner(decls, d.code, d.byte_range.start, std::nullopt);
    if (winner) record_hit(decls[*winner].states.at(d.code));
    return winner.has_value();
  });
  result.diagnostics = std::move(diagnostics);

  // SUP002 is skipped when it is not enabled or when it is incomplete for the file.
  if (enabled.contains(kSup002) && !incomplete.contains(kSup002)) {
    const std::string sup002(kSup002);
    for (std::size_t i = 0; i < decls.size(); ++i) {
      // Only stale codes count as unused, so incomplete codes are not reported. The SUP002 code
      // itself is left for the second pass.
      for (const auto& [code, state] : decls[i].states) {
        if (state.state != SuppressionState::stale || code == kSup002) continue;
        auto d = unused_code_diagnostic(document, lines, filename, decls[i], code);
        // A hit on another declaration's SUP002 makes that SUP002 active. This must happen before
        // the second pass decides which SUP002 codes are stale.
        if (auto winner = find_winner(decls, sup002, d.byte_range.start, i)) {
          record_hit(decls[*winner].states.at(sup002));
        } else {
          result.diagnostics.push_back(std::move(d));
        }
      }
    }
    // Second pass: a listed SUP002 that suppressed no finding in the first pass is itself unused.
    // These findings are appended without being matched against any declaration.
    for (const SuppressionDeclaration& decl : decls) {
      if (decl.error) continue;
      auto it = decl.states.find(sup002);
      if (it == decl.states.end() || it->second.state != SuppressionState::stale) continue;
      result.diagnostics.push_back(unused_code_diagnostic(document, lines, filename, decl, sup002));
    }
  }

  // Runs on the final list, after every SUP002 finding exists.
  build_unused_code_fixes(document.source, decls, result.diagnostics);
  return result;
}

std::vector<SuppressionDeclaration> policy_declarations(const md::Document& document,
                                                        const CodeSet& enabled) {
  // The incomplete set is empty, so enabled codes start stale and then become not_evaluated.
  // Disabled and invalid codes keep their states.
  auto decls = parse_declarations(document, enabled, {});
  for (SuppressionDeclaration& decl : decls) {
    for (auto& [code, state] : decl.states) {
      if (state.state == SuppressionState::stale) state.state = SuppressionState::not_evaluated;
    }
  }
  return decls;
}

nlohmann::json declaration_json(const SuppressionDeclaration& declaration) {
  nlohmann::json out = nlohmann::json::object();
  out["codes"] = declaration.codes;
  // "error" is null for a valid declaration, and "scope" is null for one with an error.
  out["error"] = declaration.error ? nlohmann::json(*declaration.error) : nlohmann::json(nullptr);
  out["reason"] = declaration.reason;
  if (!declaration.scope) {
    out["scope"] = nullptr;
  } else if (declaration.scope->kind == SuppressionScope::Kind::file) {
    out["scope"] = {{"kind", "file"}};
  } else {
    out["scope"] = {{"kind", "block"}, {"span", nlohmann::json(md::to_json(declaration.scope->span))}};
  }
  out["span"] = nlohmann::json(md::to_json(declaration.span));
  nlohmann::json states = nlohmann::json::object();
  for (const auto& [code, state] : declaration.states) {
    nlohmann::json value = {{"state", suppression_state_name(state.state)}};
    // Only active and incomplete states carry "count"; the other states show just the name.
    if (state.state == SuppressionState::active || state.state == SuppressionState::incomplete) {
      value["count"] = state.count;
    }
    states[code] = std::move(value);
  }
  out["states"] = std::move(states);
  return out;
}

}  // namespace tovik::rules
